#pragma once
// A linker: the engine's list of area nodes, each holding one area's scenario objects of one kind
// in its scope tree. The objects outlive the area's decor, which is loaded fresh on every entry, so
// the engine applies them again when their area is entered. Main thread only.
#include "adventure/events/scope_tree.h"
#include "framework/named_object.h"

#include <cstdint>

class CLinker : public CObjList {
public:
    CAreaNode *FindArea(int32_t area) const;
    // The area's node, appended when missing.
    CAreaNode *FindOrAddArea(int32_t area);
    // The first object with that id in the area's tree; null when the area has no node.
    CScenarioObject *Find(int32_t area, int32_t id) const;
    // The first object with that id in the area's tree at that scope level.
    CScenarioObject *FindAtLevel(int32_t area, int32_t level, int32_t id) const;
    // The first object with that id in any area, area nodes in list order.
    CScenarioObject *FindAnywhere(int32_t id) const;
    // Files the object in the area's tree (the node made when missing) under the quest and chapter
    // given; false, the object staying with the caller, when the tree refuses it.
    bool Insert(int32_t area, CScenarioObject *object, int32_t quest, int32_t chapter);
    // Takes the object out of whichever area's tree holds it (not deleted); false when none does.
    bool Remove(CScenarioObject *object);

    // On entering the area: every object of its tree applied in tree order (game level first, so
    // the deepest scope's state is the one left on the element). False when the area has no node.
    bool ApplyArea(int32_t area);

    // Closing a chapter or a quest: the matching scope node of every area goes with its objects.
    void DeleteChapter(int32_t quest, int32_t chapter);
    void DeleteQuest(int32_t quest);

    // Calls the visitor on every object, area nodes in list order, each tree in tree order. The
    // visitor must not add or remove objects.
    template <class Visit> void ForEach(Visit visit) const {
        for (CNamedObject *node = GetHead(); node; node = node->next) {
            CScopeNode *root = &static_cast<CAreaNode *>(node)->Root;
            ScopeTreeRestart(root);
            while (CScenarioObject *object = ScopeTreeNext(root))
                visit(object);
        }
    }
};
