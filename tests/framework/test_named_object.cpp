/*
 * Checks CNamedObject and CObjList, a doubly linked list whose links are stored in the nodes
 * themselves. The list keeps whatever order its callers insert in; descending key order comes from
 * asking FindInsertPos for the successor before each Insert. It owns its nodes and deletes them in
 * Clear and in its destructor, while Remove and PopBack give them back to the caller. Many tests
 * read the list in both directions, because a wrong link may show in only one of them.
 */
#include "framework/named_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int32_t> Ids(const CObjList &list) {
    std::vector<int32_t> ids;
    for (CNamedObject *node = list.head; node; node = node->next)
        ids.push_back(node->id);
    return ids;
}

// Walks back from the tail too, so a broken previous link shows.
std::vector<int32_t> IdsBackward(const CObjList &list) {
    std::vector<int32_t> ids;
    // Each id goes in at the front, so an intact list gives the same sequence as Ids.
    for (CNamedObject *node = list.tail; node; node = node->previous)
        ids.insert(ids.begin(), node->id);
    return ids;
}

// FindInsertPos gives the first node with a lower key, or null when there is none, and Insert
// takes null as "append".
void InsertOrdered(CObjList &list, CNamedObject *node) {
    list.Insert(node, list.FindInsertPos(node->key));
}

// Every Counted that is destroyed adds to this, in any test, so a test that reads it must set it
// to 0 first.
int gDestroyed = 0;
struct Counted : CNamedObject {
    Counted(int32_t id) : CNamedObject(id, 0) {}
    ~Counted() override { ++gDestroyed; }
};

TEST(NamedObject, ConstructorCopiesTheName) {
    char name[] = "Mouse";
    CNamedObject node(name, 7, 3);
    // Changing the caller's array afterwards shows that the node holds its own copy of the text.
    name[0] = 'X';
    EXPECT_STREQ(node.name, "Mouse");
    EXPECT_EQ(node.id, 7);
    EXPECT_EQ(node.key, 3);
    EXPECT_EQ(node.flags, 0);
    EXPECT_EQ(node.previous, nullptr);
    EXPECT_EQ(node.next, nullptr);
    CNamedObject unnamed(4, 5);
    EXPECT_EQ(unnamed.name, nullptr);
}

// Clone copies name, id, key and flags but not the derived type. The copy has its own name buffer,
// so either object can be deleted without harming the other, and the caller owns the result.
TEST(NamedObject, CloneOfADerivedObjectIsAPlainNamedObject) {
    Counted original(9);
    original.SetName("n");
    original.flags = 0x81;
    original.key = -4;
    CNamedObject *copy = original.Clone();
    EXPECT_EQ(typeid(*copy), typeid(CNamedObject));
    EXPECT_STREQ(copy->name, "n");
    EXPECT_NE(copy->name, original.name);
    EXPECT_EQ(copy->id, 9);
    EXPECT_EQ(copy->key, -4);
    EXPECT_EQ(copy->flags, 0x81);
    delete copy;
}

// Insert returns the index at which the node ends up. Without a successor it appends; d placed
// before b in 3, 1, 2 lands at index 2.
TEST(ObjList, InsertReturnsPositionsAndKeepsLinks) {
    CObjList list;
    auto *a = new CNamedObject(1, 0);
    auto *b = new CNamedObject(2, 0);
    auto *c = new CNamedObject(3, 0);
    EXPECT_EQ(list.Insert(a), 0); // empty list: head and tail
    EXPECT_EQ(list.head, a);
    EXPECT_EQ(list.tail, a);
    EXPECT_EQ(list.Insert(b), 1);
    EXPECT_EQ(list.Insert(c, a), 0); // before the head: new head
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(IdsBackward(list), Ids(list));
    auto *d = new CNamedObject(4, 0);
    EXPECT_EQ(list.Insert(d, b), 2);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{3, 1, 4, 2}));
    EXPECT_EQ(list.count, 4);
}

// Higher keys come first and equal ones keep their order of arrival: ids 1 and 4 with key 10, then
// 0, 2 and 5 with key 5, then 3 with key 1.
TEST(ObjList, EqualKeysKeepInsertionOrderInAnOrderedList) {
    CObjList list;
    int32_t keys[] = {5, 10, 5, 1, 10, 5};
    for (int32_t i = 0; i < 6; ++i)
        InsertOrdered(list, new CNamedObject(i, keys[i]));
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{1, 4, 0, 2, 5, 3}));
    EXPECT_EQ(IdsBackward(list), Ids(list));
}

TEST(ObjList, RemoveAndPopBackHandNodesOver) {
    CObjList list;
    auto *a = new CNamedObject(1, 0);
    auto *b = new CNamedObject(2, 0);
    auto *c = new CNamedObject(3, 0);
    list.Insert(a);
    list.Insert(b);
    list.Insert(c);
    // The result is the number of nodes left, 2 of 3. The removed node's links are cleared, so it
    // can go into a list again.
    EXPECT_EQ(list.Remove(b), 2);
    EXPECT_EQ(b->previous, nullptr);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(IdsBackward(list), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(list.PopBack(), c);
    EXPECT_EQ(list.tail, a);
    EXPECT_EQ(list.PopBack(), a);
    EXPECT_EQ(list.PopBack(), nullptr);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.count, 0);
    // The nodes were handed over, so the list no longer deletes them.
    delete a;
    delete b;
    delete c;
}

// A stray node has null links on both sides, just like the only node of a list. Going by the links
// alone, Remove would take it for head and tail and empty the list.
TEST(ObjList, RemovingANodeThatIsInNoListLeavesTheListIntact) {
    CObjList list;
    list.Insert(new CNamedObject(1, 0));
    CNamedObject stray(2, 0);
    EXPECT_EQ(list.Remove(&stray), 1);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{1}));
}

// With a successor, Splice returns the index that the successor has afterwards: b moves from 1 to
// 3 when two nodes go in ahead of it. With null it returns the count before the splice, which is
// the index of the first node appended.
TEST(ObjList, SpliceMovesEveryNodeAheadOfTheSuccessor) {
    CObjList list, other;
    auto *a = new CNamedObject(1, 0);
    auto *b = new CNamedObject(2, 0);
    list.Insert(a);
    list.Insert(b);
    other.Insert(new CNamedObject(7, 0));
    other.Insert(new CNamedObject(8, 0));
    EXPECT_EQ(list.Splice(other, b), 3);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{1, 7, 8, 2}));
    EXPECT_EQ(IdsBackward(list), Ids(list));
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(other.count, 0);
    EXPECT_EQ(other.head, nullptr);
    EXPECT_EQ(other.tail, nullptr);

    // The source is left empty but usable, so it can be filled and spliced again.
    other.Insert(new CNamedObject(9, 0));
    EXPECT_EQ(list.Splice(other, nullptr), 4); // appending: the old count
    EXPECT_EQ(list.tail->id, 9);
    other.Insert(new CNamedObject(6, 0));
    EXPECT_EQ(list.Splice(other, a), 1);
    EXPECT_EQ(list.head->id, 6);
}

// The same rule holds with nothing to move: b stays at index 1, and appending gives the count 2.
TEST(ObjList, SpliceOfAnEmptyListStillReportsThePosition) {
    CObjList list, empty;
    list.Insert(new CNamedObject(1, 0));
    auto *b = new CNamedObject(2, 0);
    list.Insert(b);
    EXPECT_EQ(list.Splice(empty, b), 1);
    EXPECT_EQ(list.Splice(empty, nullptr), 2);
    EXPECT_EQ(list.count, 2);
}

// The two ends differ: a negative index gives the head, an index equal to the count gives null.
TEST(ObjList, GetAtClampsLowIndicesToTheHead) {
    CObjList list;
    for (int32_t i = 0; i < 3; ++i)
        list.Insert(new CNamedObject(i, 0));
    EXPECT_EQ(list.GetAt(-5)->id, 0);
    EXPECT_EQ(list.GetAt(0)->id, 0);
    EXPECT_EQ(list.GetAt(2)->id, 2);
    EXPECT_EQ(list.GetAt(3), nullptr);
}

// The arguments after the text are the node to search behind, whether to ignore case, and whether
// the whole name must match. By default the search starts at the head, is case-sensitive and wants
// the whole name.
TEST(ObjList, FindByNameExactPrefixAndCase) {
    CObjList list;
    list.Insert(new CNamedObject(1, 0)); // no name: never matches
    list.Insert(new CNamedObject("Mouse", 2, 0));
    list.Insert(new CNamedObject("MouseWheel", 3, 0));
    list.Insert(new CNamedObject("mouse", 4, 0));
    EXPECT_EQ(list.FindByName("Mouse")->id, 2);
    EXPECT_EQ(list.FindByName("MOUSE"), nullptr);
    EXPECT_EQ(list.FindByName("MOUSE", nullptr, true)->id, 2);
    EXPECT_EQ(list.FindByName("Mous"), nullptr);
    EXPECT_EQ(list.FindByName("Mous", nullptr, false, false)->id, 2);
    EXPECT_EQ(list.FindByName("MouseWheelX", nullptr, true, false), nullptr); // name shorter than the text
    EXPECT_EQ(list.FindByName("", nullptr, false, false)->id, 2);             // first node with a name
    // Walking through every match by passing the previous result back.
    std::vector<int32_t> found;
    // The search resumes behind the node passed in. If it included that node, this loop would find
    // the same one for ever.
    for (CNamedObject *n = list.FindByName("mouse", nullptr, true, false); n;
         n = list.FindByName("mouse", n, true, false))
        found.push_back(n->id);
    EXPECT_EQ(found, (std::vector<int32_t>{2, 3, 4}));
}

TEST(ObjList, FindByNameAndIdSkipsNameMatchesWithAnotherId) {
    CObjList list;
    list.Insert(new CNamedObject("a", 1, 0));
    list.Insert(new CNamedObject("b", 2, 0));
    list.Insert(new CNamedObject("A", 2, 0));
    // The first node has the name but id 1, and the second has the id but another name. Only the
    // last fits both, and only when case is ignored.
    EXPECT_EQ(list.FindByNameAndId("a", 2, nullptr, true), list.tail);
    EXPECT_EQ(list.FindByNameAndId("a", 2, nullptr, false), nullptr);
}

TEST(ObjList, FindByIdKeyAndLow16) {
    CObjList list;
    list.Insert(new CNamedObject(1, 0x00010005));
    list.Insert(new CNamedObject(2, 5));
    list.Insert(new CNamedObject(3, -1));
    EXPECT_EQ(list.FindById(2)->id, 2);
    EXPECT_EQ(list.FindById(2, list.GetAt(1)), nullptr);
    EXPECT_EQ(list.FindByKey(5)->id, 2);
    // 0x00010005 and 5 share the low half 5, so the first node matches here although FindByKey(5)
    // passes it over.
    EXPECT_EQ(list.FindByKeyLow16(5)->id, 1);
    EXPECT_EQ(list.FindByKeyLow16(5, list.head)->id, 2);
    EXPECT_EQ(list.FindByKeyLow16(0xFFFF)->id, 3);
    // Only the node's key is cut to 16 bits, not the value searched for, so a value above 0xFFFF
    // cannot match.
    EXPECT_EQ(list.FindByKeyLow16(0x10005), nullptr);
}

// The key must be strictly lower, so a new node goes behind those with the same key: 10 gives the
// node with key 0. The comparison is signed; an unsigned one would take -10 for a huge number and
// find no place ahead of it for 0.
TEST(ObjList, FindInsertPosIsTheFirstLowerKeySigned) {
    CObjList list;
    list.Insert(new CNamedObject(1, 10));
    list.Insert(new CNamedObject(2, 0));
    list.Insert(new CNamedObject(3, -10));
    EXPECT_EQ(list.FindInsertPos(10)->id, 2);
    EXPECT_EQ(list.FindInsertPos(0)->id, 3);
    EXPECT_EQ(list.FindInsertPos(-10), nullptr);
    EXPECT_EQ(list.FindInsertPos(11)->id, 1);
}

// SetKey returns the previous key, 1 for c, and places the node as a new insertion would: c with
// key 10 goes behind a, which already had 10.
TEST(ObjList, SetKeyMovesTheNodeAfterEqualKeys) {
    CObjList list;
    auto *a = new CNamedObject(1, 10);
    auto *b = new CNamedObject(2, 5);
    auto *c = new CNamedObject(3, 1);
    InsertOrdered(list, a);
    InsertOrdered(list, b);
    InsertOrdered(list, c);
    EXPECT_EQ(list.SetKey(c, 10), 1);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{1, 3, 2}));
    EXPECT_EQ(list.SetKey(c, 10), 10); // unchanged key: nothing moves
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{1, 3, 2}));
    EXPECT_EQ(list.SetKey(a, 0), 10);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(IdsBackward(list), Ids(list));
}

TEST(ObjList, ClearAndDestructionDeleteEveryNode) {
    gDestroyed = 0;
    {
        CObjList list;
        list.Clear(); // empty: nothing
        list.Insert(new Counted(1));
        list.Insert(new Counted(2));
        list.Clear();
        EXPECT_EQ(gDestroyed, 2);
        EXPECT_EQ(list.head, nullptr);
        EXPECT_EQ(list.tail, nullptr);
        EXPECT_EQ(list.count, 0);
        list.Insert(new Counted(3));
    }
    EXPECT_EQ(gDestroyed, 3);
}

} // namespace
