#pragma once
// Scenario objects kept per area and per scope. An area node holds a game-level scope node, which
// holds one node per quest, each holding one node per chapter; every node keeps the objects of its
// scope in insertion order. Closing a chapter or a quest deletes exactly the node made for it with
// its objects. The event server keeps one list of area nodes for its events, the engine one per
// linker. Main thread only.
#include "framework/named_object.h"

#include <cstdint>

// The base of every object kept in a scope tree: id = the object's number, key = its scope level
// (0 game, 1 quest, 2 chapter), flag byte = its active flag.
class CScenarioObject : public CNamedObject {
public:
    CScenarioObject(int32_t id, int32_t level) : CNamedObject(nullptr, id, level) {}

    virtual bool IsActive() const { return flags != 0; }
    virtual void SetActive(bool active) { flags = active ? 1 : 0; }
    virtual bool Apply() { return true; }

    int32_t Level() const { return key; }
};

class CScopeNode : public CNamedObject {
public:
    CScopeNode(int32_t id, int32_t level) : CNamedObject(nullptr, id, 0), Level(level) {}
    // Objects and children are owned and go with the node.
    ~CScopeNode() override = default;

    // Deletes the quest node with that number (game node only).
    virtual void DeleteQuest(int32_t quest) {}
    // Deletes the chapter node of that quest (game node: passed to the quest node).
    virtual void DeleteChapter(int32_t quest, int32_t chapter) {}
    // Inserts into the node of the next level for that quest or chapter, created when missing;
    // the chapter node, having no deeper level, refuses.
    virtual bool InsertDeeper(CScenarioObject *object, int32_t quest, int32_t chapter) = 0;

    int32_t Level;
    CObjList Objects;  // CScenarioObject, insertion order
    CObjList Children; // CScopeNode, creation order
    CScopeNode *IterChild = nullptr;
    CNamedObject *IterObject = nullptr;
    bool IterDone = false; // the walk has ended: null until it is restarted

protected:
    // The child with that number, appended when missing.
    template <class Node> CScopeNode *FindOrAddChild(int32_t number);
    void DeleteChild(int32_t number);
};

class CScopeChapterNode : public CScopeNode {
public:
    explicit CScopeChapterNode(int32_t chapter) : CScopeNode(chapter, 2) {}
    bool InsertDeeper(CScenarioObject *object, int32_t quest, int32_t chapter) override { return false; }
};

class CScopeQuestNode : public CScopeNode {
public:
    explicit CScopeQuestNode(int32_t quest) : CScopeNode(quest, 1) {}
    void DeleteChapter(int32_t quest, int32_t chapter) override;
    bool InsertDeeper(CScenarioObject *object, int32_t quest, int32_t chapter) override;
};

class CScopeGameNode : public CScopeNode {
public:
    CScopeGameNode() : CScopeNode(0, 0) {}
    void DeleteQuest(int32_t quest) override;
    void DeleteChapter(int32_t quest, int32_t chapter) override;
    bool InsertDeeper(CScenarioObject *object, int32_t quest, int32_t chapter) override;
};

// One area's objects: id = the area number; destroying it destroys the tree with its objects.
class CAreaNode : public CNamedObject {
public:
    explicit CAreaNode(int32_t area) : CNamedObject(nullptr, area, 0) {}

    CScopeGameNode Root;
};

// Appends the object to the node of its level under the node (quest and chapter name the deeper
// nodes, made on demand). False, the object staying with the caller, when that node already holds
// an object with its id or when its level is deeper than a chapter; the tree owns it otherwise.
bool ScopeTreeInsert(CScopeNode *node, CScenarioObject *object, int32_t quest, int32_t chapter);
// Unlinks the object (not deleted) from the node of its level holding it; false when none does.
bool ScopeTreeRemove(CScopeNode *node, CScenarioObject *object);
// Depth first, a node's own objects before its children's. Clear the root's two cursors
// (ScopeTreeRestart) to begin; null at the end, and on every call after it.
CScenarioObject *ScopeTreeNext(CScopeNode *node);
void ScopeTreeRestart(CScopeNode *node);
// The first object with that id, the node's own first, then its children in order.
CScenarioObject *ScopeTreeFind(const CScopeNode *node, int32_t id);
// The first object with that id among the nodes of that level, in creation order.
CScenarioObject *ScopeTreeFindAtLevel(const CScopeNode *node, int32_t level, int32_t id);
