/*
 * Keeps one scope tree per area and passes each request to the tree functions, starting at the
 * area's root node. Calls that name an area look its node up by number, while removal, closing a
 * scope and FindAnywhere go through the whole list. Only Insert and FindOrAddArea make area nodes;
 * lookups leave the list as it is.
 */
#include "adventure/linkers.h"

CAreaNode *CLinker::FindArea(int32_t area) const {
    return static_cast<CAreaNode *>(FindById(area));
}

CAreaNode *CLinker::FindOrAddArea(int32_t area) {
    CAreaNode *node = FindArea(area);
    if (!node) {
        node = new CAreaNode(area);
        CObjList::Insert(node);
    }
    return node;
}

CScenarioObject *CLinker::Find(int32_t area, int32_t id) const {
    const CAreaNode *node = FindArea(area);
    return node ? ScopeTreeFind(&node->Root, id) : nullptr;
}

CScenarioObject *CLinker::FindAtLevel(int32_t area, int32_t level, int32_t id) const {
    const CAreaNode *node = FindArea(area);
    return node ? ScopeTreeFindAtLevel(&node->Root, level, id) : nullptr;
}

CScenarioObject *CLinker::FindAnywhere(int32_t id) const {
    for (CNamedObject *node = GetHead(); node; node = node->next)
        if (CScenarioObject *found = ScopeTreeFind(&static_cast<CAreaNode *>(node)->Root, id))
            return found;
    return nullptr;
}

// The area node is made before the tree decides, so it stays in the list even when the object is
// refused.
bool CLinker::Insert(int32_t area, CScenarioObject *object, int32_t quest, int32_t chapter) {
    return ScopeTreeInsert(&FindOrAddArea(area)->Root, object, quest, chapter);
}

bool CLinker::Remove(CScenarioObject *object) {
    for (CNamedObject *node = GetHead(); node; node = node->next)
        if (ScopeTreeRemove(&static_cast<CAreaNode *>(node)->Root, object))
            return true;
    return false;
}

bool CLinker::ApplyArea(int32_t area) {
    CAreaNode *node = FindArea(area);
    if (!node)
        return false;
    // The cursors live in the tree, so an object's Apply must not start another walk of the same
    // area, which would move this one.
    ScopeTreeRestart(&node->Root);
    while (CScenarioObject *object = ScopeTreeNext(&node->Root))
        object->Apply();
    return true;
}

void CLinker::DeleteChapter(int32_t quest, int32_t chapter) {
    for (CNamedObject *node = GetHead(); node; node = node->next)
        static_cast<CAreaNode *>(node)->Root.DeleteChapter(quest, chapter);
}

void CLinker::DeleteQuest(int32_t quest) {
    for (CNamedObject *node = GetHead(); node; node = node->next)
        static_cast<CAreaNode *>(node)->Root.DeleteQuest(quest);
}
