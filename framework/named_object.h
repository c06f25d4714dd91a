#pragma once
// The root of most engine objects and the intrusive list that holds them.
#include <cstdint>

// One node of a CObjList: links, an owned name, an id, a sort key and a flag byte. A node stands
// in at most one list at a time; out of a list its links are null.
class CNamedObject {
public:
    // Copies the name when it is not null.
    CNamedObject(const char *name, int32_t id, int32_t key);
    CNamedObject(int32_t id, int32_t key);
    CNamedObject(const CNamedObject &) = delete;
    CNamedObject &operator=(const CNamedObject &) = delete;
    virtual ~CNamedObject();

    // A new plain CNamedObject with a copy of the name, the same id, key and flags, and null links;
    // derived classes that want a copy of themselves replace it.
    virtual CNamedObject *Clone() const;

    const char *GetName() const { return name; }
    // Replaces the owned name by a copy of the text (or none).
    void SetName(const char *text);

    CNamedObject *previous = nullptr;
    CNamedObject *next = nullptr;
    char *name = nullptr;
    int32_t id = 0;
    int32_t key = 0;
    uint8_t flags = 0;
};

// Intrusive doubly linked list of CNamedObjects. The list owns its nodes: Clear and the list's
// destruction delete them; Remove, PopBack and Splice hand nodes over without deleting them.
// Ordered lists keep non-increasing keys from head to tail, equal keys in insertion order, by
// inserting each node before FindInsertPos(node's key). No lock: callers sharing a list guard it.
//
// Every search starts with the node after `start`, or with the head when it is null, so passing
// the previous result again walks through every match.
class CObjList {
public:
    CObjList() = default;
    CObjList(const CObjList &) = delete;
    CObjList &operator=(const CObjList &) = delete;
    virtual ~CObjList();

    // Deletes every node from head to tail through its virtual destructor.
    virtual void Clear();

    // Links the node ahead of the successor, or at the tail when it is null; returns the node's
    // zero-based position.
    int32_t Insert(CNamedObject *node, CNamedObject *successor = nullptr);
    // Unlinks the node (not deleted) and clears its links; returns the new count. A node that is
    // not linked into this list is left alone.
    int32_t Remove(CNamedObject *node);
    // Moves every node of the other list, in order, ahead of the successor (or to the tail); the
    // other list is left empty. Returns the successor's position after the move, or the count
    // before the move when appending.
    int32_t Splice(CObjList &other, CNamedObject *successor = nullptr);
    // Unlinks and returns the tail; null when empty.
    CNamedObject *PopBack();
    // The node at that position (0 or below: the head); null past the end.
    CNamedObject *GetAt(int32_t index) const;

    // Exact: the whole name equals the text; otherwise the name begins with it. Ignore-case folds
    // ASCII letters. Nodes without a name never match.
    CNamedObject *FindByName(const char *text, const CNamedObject *start = nullptr, bool ignoreCase = false,
                             bool exact = true) const;
    CNamedObject *FindById(int32_t id, const CNamedObject *start = nullptr) const;
    CNamedObject *FindByNameAndId(const char *text, int32_t id, const CNamedObject *start = nullptr,
                                  bool ignoreCase = false, bool exact = true) const;
    CNamedObject *FindByKey(int32_t key, const CNamedObject *start = nullptr) const;
    // Matches the key's low 16 bits read unsigned; a value above 65535 never matches.
    CNamedObject *FindByKeyLow16(uint32_t value, const CNamedObject *start = nullptr) const;
    // First node whose key is lower than the value (signed); null: append.
    CNamedObject *FindInsertPos(int32_t key, const CNamedObject *start = nullptr) const;
    // Returns the old key; when it changes, moves the node to its place for the new key.
    int32_t SetKey(CNamedObject *node, int32_t newKey);

    int32_t GetCount() const { return count; }
    CNamedObject *GetHead() const { return head; }
    CNamedObject *GetTail() const { return tail; }

    CNamedObject *head = nullptr;
    CNamedObject *tail = nullptr;
    int32_t count = 0;

protected:
    // Unlinks every node without deleting it (for lists that do not own their nodes).
    void UnlinkAll();

private:
    const CNamedObject *First(const CNamedObject *start) const { return start ? start->next : head; }
};
