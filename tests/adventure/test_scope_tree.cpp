// The area's scope tree: insertion by level under the current quest and chapter, refusals,
// iteration order, searches and the deletion of a quest or a chapter.
#include "adventure/events/scope_tree.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Adds nothing to CScenarioObject: an id and a level are all the tree needs to place and find an
// object.
struct Obj : public CScenarioObject {
    Obj(int32_t id, int32_t level) : CScenarioObject(id, level) {}
};

// Restarts first, because the position of the walk outlives each call: without it, a second Walk
// on the same tree would start at the end and return nothing.
std::vector<int32_t> Walk(CScopeNode &root) {
    std::vector<int32_t> ids;
    ScopeTreeRestart(&root);
    while (CScenarioObject *object = ScopeTreeNext(&root))
        ids.push_back(object->id);
    return ids;
}

// `quest` and `chapter` are the current ones at the moment of insertion. The object's level
// decides how much of them counts: both at level 2, the quest alone at level 1, neither at level
// 0.
struct InsertCase {
    const char *name;
    int32_t id, level, quest, chapter;
    bool accepted;
};

// An id must be unique within its node, not within the tree. Id 10 goes into chapters 7 and 8 of
// quest 3, then into quest 5 itself; the second try at quest 5 is refused although the chapter
// changed from 1 to 2, since a level 1 object ignores the chapter.
TEST(ScopeTree, InsertionFollowsTheTable) {
    CAreaNode area(4);
    // Insertions in order, each case against the tree the earlier ones built.
    const InsertCase cases[] = {
        {"chapter object creates quest 3 and its chapter 7", 10, 2, 3, 7, true},
        {"same id, same chapter node", 10, 2, 3, 7, false},
        {"same id, another chapter of quest 3", 10, 2, 3, 8, true},
        {"same id at quest level of another quest", 10, 1, 5, 1, true},
        {"same id at quest level of quest 5 again", 10, 1, 5, 2, false},
        {"level 3 refused", 11, 3, 3, 7, false},
        {"game level", 10, 0, 3, 7, true},
    };
    for (const InsertCase &c : cases) {
        // On the heap because an accepted object is left to the tree, which the loop relies on by
        // deleting only refused ones.
        auto *object = new Obj(c.id, c.level);
        const bool accepted = ScopeTreeInsert(&area.Root, object, c.quest, c.chapter);
        EXPECT_EQ(accepted, c.accepted) << c.name;
        if (!accepted)
            delete object; // a refused object stays with the caller
    }
    auto *quest3 = static_cast<CScopeNode *>(area.Root.Children.FindById(3));
    ASSERT_NE(quest3, nullptr);
    EXPECT_EQ(quest3->Level, 1);
    auto *chapter7 = static_cast<CScopeNode *>(quest3->Children.FindById(7));
    ASSERT_NE(chapter7, nullptr);
    EXPECT_EQ(chapter7->Level, 2);
    // One object: the refused duplicate left no trace, and the other id 10 of quest 3 sits in
    // chapter 8.
    EXPECT_EQ(chapter7->Objects.GetCount(), 1);
}

// A node's own objects come before those of its children, and children follow in creation order.
// So object 4 leads from the root, then quest 3 gives its own 2, chapter 7's 1 and chapter 8's 5,
// and quest 4 ends with 3.
TEST(ScopeTree, GameLevelComesFirstEvenWhenInsertedLast) {
    CAreaNode area(1);
    ASSERT_TRUE(ScopeTreeInsert(&area.Root, new Obj(1, 2), 3, 7));
    ASSERT_TRUE(ScopeTreeInsert(&area.Root, new Obj(2, 1), 3, 7));
    ASSERT_TRUE(ScopeTreeInsert(&area.Root, new Obj(3, 1), 4, 1));
    ASSERT_TRUE(ScopeTreeInsert(&area.Root, new Obj(4, 0), 4, 1));
    ASSERT_TRUE(ScopeTreeInsert(&area.Root, new Obj(5, 2), 3, 8));
    EXPECT_EQ(Walk(area.Root), (std::vector<int32_t>{4, 2, 1, 5, 3}));
    // After the end the walk stays ended until restarted.
    EXPECT_EQ(ScopeTreeNext(&area.Root), nullptr);
    EXPECT_EQ(ScopeTreeNext(&area.Root), nullptr);
    EXPECT_EQ(Walk(area.Root).size(), 5u);
}

TEST(ScopeTree, DeletingAChapterKeepsItsQuestsObjectsAndOtherChapters) {
    CAreaNode area(1);
    ScopeTreeInsert(&area.Root, new Obj(1, 1), 3, 7);
    ScopeTreeInsert(&area.Root, new Obj(2, 2), 3, 7);
    ScopeTreeInsert(&area.Root, new Obj(3, 2), 3, 8);
    ScopeTreeInsert(&area.Root, new Obj(4, 2), 4, 7);
    // Chapter numbers repeat between quests, so the quest is needed too: object 4, in chapter 7 of
    // quest 4, must survive.
    area.Root.DeleteChapter(3, 7);
    EXPECT_EQ(Walk(area.Root), (std::vector<int32_t>{1, 3, 4}));
    area.Root.DeleteQuest(3);
    EXPECT_EQ(Walk(area.Root), (std::vector<int32_t>{4}));
}

// The search by level passes over the id 9 in quest 2, which is at level 2, and stops at quest 5
// before reaching quest 6.
TEST(ScopeTree, FindAtQuestLevelSearchesEveryQuestInCreationOrder) {
    CAreaNode area(1);
    ScopeTreeInsert(&area.Root, new Obj(9, 2), 2, 1);
    auto *inQuest5 = new Obj(9, 1);
    ScopeTreeInsert(&area.Root, inQuest5, 5, 1);
    ScopeTreeInsert(&area.Root, new Obj(9, 1), 6, 1);
    EXPECT_EQ(ScopeTreeFindAtLevel(&area.Root, 1, 9), inQuest5);
    EXPECT_EQ(ScopeTreeFindAtLevel(&area.Root, 0, 9), nullptr);
    // Depth first: quest 2's chapter comes before quest 5.
    EXPECT_EQ(ScopeTreeFind(&area.Root, 9)->Level(), 2);
}

TEST(ScopeTree, RemoveUnlinksOnlyTheObjectItself) {
    CAreaNode area(1);
    auto *kept = new Obj(1, 2);
    ScopeTreeInsert(&area.Root, kept, 3, 7);
    // Same id and level as `kept` but never inserted, so a removal that matched by value would
    // wrongly take `kept` out.
    Obj stranger(1, 2);
    EXPECT_FALSE(ScopeTreeRemove(&area.Root, &stranger));
    EXPECT_TRUE(ScopeTreeRemove(&area.Root, kept));
    EXPECT_EQ(ScopeTreeFind(&area.Root, 1), nullptr);
    // Removal unlinks without deleting, so the object is the caller's again.
    delete kept;
}

} // namespace
