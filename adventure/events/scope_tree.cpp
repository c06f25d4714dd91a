/*
 * Files scenario objects into a three-level tree and walks, searches and prunes it by recursion.
 * An insert compares the object's level with the node's and, when it is deeper, goes through the
 * virtual InsertDeeper, which finds or makes the child and calls ScopeTreeInsert again. The walk
 * keeps its position in the nodes themselves, so one tree carries one walk at a time, and both
 * deletion and removal move those cursors off what they take out.
 */
#include "adventure/events/scope_tree.h"

template <class Node> CScopeNode *CScopeNode::FindOrAddChild(int32_t number) {
    if (CNamedObject *child = Children.FindById(number))
        return static_cast<CScopeNode *>(child);
    auto *child = new Node(number);
    Children.Insert(child);
    return child;
}

void CScopeNode::DeleteChild(int32_t number) {
    CNamedObject *child = Children.FindById(number);
    if (!child)
        return;
    // A cursor left on the deleted node would dangle: the walk goes on with the next child.
    if (IterChild == child) {
        // With IterObject null, ScopeTreeNext restarts this next child before reading from it, so
        // cursors left there by an earlier walk do no harm.
        IterChild = static_cast<CScopeNode *>(child->next);
        IterObject = nullptr;
        IterDone = IterChild == nullptr;
    }
    Children.Remove(child);
    delete child;
}

// The quest number goes unused, since the game node has already picked this node by it.
void CScopeQuestNode::DeleteChapter(int32_t quest, int32_t chapter) {
    DeleteChild(chapter);
}

bool CScopeQuestNode::InsertDeeper(CScenarioObject *object, int32_t quest, int32_t chapter) {
    return ScopeTreeInsert(FindOrAddChild<CScopeChapterNode>(chapter), object, quest, chapter);
}

void CScopeGameNode::DeleteQuest(int32_t quest) {
    DeleteChild(quest);
}

void CScopeGameNode::DeleteChapter(int32_t quest, int32_t chapter) {
    if (CNamedObject *child = Children.FindById(quest))
        static_cast<CScopeNode *>(child)->DeleteChapter(quest, chapter);
}

bool CScopeGameNode::InsertDeeper(CScenarioObject *object, int32_t quest, int32_t chapter) {
    return ScopeTreeInsert(FindOrAddChild<CScopeQuestNode>(quest), object, quest, chapter);
}

bool ScopeTreeInsert(CScopeNode *node, CScenarioObject *object, int32_t quest, int32_t chapter) {
    // A level 2 object given to the game node fails the equality test at levels 0 and 1, passing
    // through the quest and chapter nodes, and is stored where 2 meets 2.
    const int32_t level = object->Level();
    // A level below the game's can never match a node on the way down: refused here rather than
    // walked to the chapter node.
    if (level < node->Level || level > 2)
        return false;
    if (level != node->Level)
        return node->InsertDeeper(object, quest, chapter);
    // Ids need to be unique only within one node: the same id may also stand at another level or
    // under another quest.
    if (node->Objects.FindById(object->id))
        return false;
    node->Objects.Insert(object);
    return true;
}

bool ScopeTreeRemove(CScopeNode *node, CScenarioObject *object) {
    if (object->Level() == node->Level) {
        // Only the object itself: another one with its id is not the caller's to unlink.
        if (node->Objects.FindById(object->id) != object)
            return false;
        // Stepping back lets the next call go on with the object's successor. For the first object
        // the cursor becomes null, and the walk takes the new head.
        if (node->IterObject == object)
            node->IterObject = object->previous;
        node->Objects.Remove(object);
        return true;
    }
    for (CNamedObject *child = node->Children.GetHead(); child; child = child->next)
        if (ScopeTreeRemove(static_cast<CScopeNode *>(child), object))
            return true;
    return false;
}

void ScopeTreeRestart(CScopeNode *node) {
    node->IterChild = nullptr;
    node->IterObject = nullptr;
    node->IterDone = false;
}

CScenarioObject *ScopeTreeNext(CScopeNode *node) {
    // Without this mark the cleared cursors of an ended walk would start it over.
    if (node->IterDone)
        return nullptr;
    // A null IterChild means the walk is still among the node's own objects.
    if (!node->IterChild) {
        node->IterObject = node->IterObject ? node->IterObject->next : node->Objects.GetHead();
        if (node->IterObject)
            return static_cast<CScenarioObject *>(node->IterObject);
        node->IterChild = static_cast<CScopeNode *>(node->Children.GetHead());
        if (!node->IterChild) {
            node->IterDone = true;
            return nullptr;
        }
    }
    for (;;) {
        CScopeNode *child = node->IterChild;
        // While a child is being walked, IterObject only tells whether that child has been
        // entered: null means not yet, so its old cursors are cleared first. An exhausted child
        // sets it to null again, which readies the next one.
        if (!node->IterObject)
            ScopeTreeRestart(child);
        node->IterObject = ScopeTreeNext(child);
        if (node->IterObject)
            return static_cast<CScenarioObject *>(node->IterObject);
        node->IterChild = static_cast<CScopeNode *>(child->next);
        if (!node->IterChild) {
            node->IterDone = true;
            return nullptr;
        }
    }
}

CScenarioObject *ScopeTreeFind(const CScopeNode *node, int32_t id) {
    if (CNamedObject *object = node->Objects.FindById(id))
        return static_cast<CScenarioObject *>(object);
    for (CNamedObject *child = node->Children.GetHead(); child; child = child->next)
        if (CScenarioObject *object = ScopeTreeFind(static_cast<CScopeNode *>(child), id))
            return object;
    return nullptr;
}

// Nodes of the wrong level are only passed through, so an equal id at another level is not
// returned.
CScenarioObject *ScopeTreeFindAtLevel(const CScopeNode *node, int32_t level, int32_t id) {
    if (level == node->Level)
        return static_cast<CScenarioObject *>(node->Objects.FindById(id));
    for (CNamedObject *child = node->Children.GetHead(); child; child = child->next)
        if (CScenarioObject *object = ScopeTreeFindAtLevel(static_cast<CScopeNode *>(child), level, id))
            return object;
    return nullptr;
}
