/*
 * Keeps nodes in doubly linked lists whose links live in the nodes themselves, so inserting,
 * removing and moving allocate nothing. Insert, Remove and Splice maintain the shared state
 * together: head and tail are null exactly when count is 0, and the outer links of the end nodes
 * are null. Insert does not check the order of keys; the order holds when the successor comes from
 * FindInsertPos, as in SetKey. The destructor of CNamedObject does not unlink the node, so a node
 * must leave its list before it is deleted.
 */
#include "framework/named_object.h"

#include "framework/str.h"

#include <cstring>

namespace {
char *CopyName(const char *text) {
    if (!text)
        return nullptr;
    size_t size = std::strlen(text) + 1;
    char *copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}
} // namespace

CNamedObject::CNamedObject(const char *name, int32_t id, int32_t key)
    : name(CopyName(name)), id(id), key(key) {}

CNamedObject::CNamedObject(int32_t id, int32_t key) : id(id), key(key) {}

CNamedObject::~CNamedObject() {
    delete[] name;
}

CNamedObject *CNamedObject::Clone() const {
    auto *copy = new CNamedObject(name, id, key);
    copy->flags = flags;
    return copy;
}

void CNamedObject::SetName(const char *text) {
    // Copying before deleting lets the text be the node's own name or a part of it.
    char *copy = CopyName(text);
    delete[] name;
    name = copy;
}

CObjList::~CObjList() {
    // By now a derived list's part is already destroyed, so this is CObjList's own Clear; a
    // derived Clear does not run here.
    CObjList::Clear();
}

void CObjList::Clear() {
    // The list is emptied before the first delete, so a destructor that looks at it finds no
    // nodes, and each node's links are cleared before it goes.
    CNamedObject *node = head;
    head = nullptr;
    tail = nullptr;
    count = 0;
    while (node) {
        CNamedObject *following = node->next;
        node->previous = nullptr;
        node->next = nullptr;
        delete node;
        node = following;
    }
}

void CObjList::UnlinkAll() {
    CNamedObject *node = head;
    while (node) {
        CNamedObject *following = node->next;
        node->previous = nullptr;
        node->next = nullptr;
        node = following;
    }
    head = nullptr;
    tail = nullptr;
    count = 0;
}

// The node must be in no list, since its old links are overwritten, and the successor must be in
// this one. Appending takes constant time; inserting ahead of a successor walks from the head to
// work out the position.
int32_t CObjList::Insert(CNamedObject *node, CNamedObject *successor) {
    if (!successor) {
        node->previous = tail;
        node->next = nullptr;
        if (tail)
            tail->next = node;
        else
            head = node;
        tail = node;
        return count++;
    }
    node->next = successor;
    node->previous = successor->previous;
    if (successor->previous)
        successor->previous->next = node;
    else
        head = node;
    successor->previous = node;
    ++count;
    int32_t position = 0;
    for (CNamedObject *walk = head; walk && walk != node; walk = walk->next)
        ++position;
    return position;
}

int32_t CObjList::Remove(CNamedObject *node) {
    if (!node)
        return count;
    // A node of another list (or of none) would otherwise overwrite this list's head or tail.
    if ((node->previous == nullptr) != (head == node) || (node->next == nullptr) != (tail == node))
        return count;
    if (node->previous)
        node->previous->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        tail = node->previous;
    node->previous = nullptr;
    node->next = nullptr;
    return --count;
}

int32_t CObjList::Splice(CObjList &other, CNamedObject *successor) {
    // Splicing a list into itself would tangle its links and then clear head and tail, losing the
    // nodes.
    if (&other == this)
        return count;
    int32_t oldCount = count;
    if (other.head) {
        if (!successor) {
            other.head->previous = tail;
            if (tail)
                tail->next = other.head;
            else
                head = other.head;
            tail = other.tail;
        } else {
            other.head->previous = successor->previous;
            other.tail->next = successor;
            if (successor->previous)
                successor->previous->next = other.head;
            else
                head = other.head;
            successor->previous = other.tail;
        }
        count += other.count;
        other.head = nullptr;
        other.tail = nullptr;
        other.count = 0;
    }
    // Appending to 2 nodes returns 2, the first moved node's position. Moving X and Y ahead of B
    // in the list A, B gives A, X, Y, B and returns 3.
    if (!successor)
        return oldCount;
    int32_t position = 0;
    for (CNamedObject *walk = head; walk && walk != successor; walk = walk->next)
        ++position;
    return position;
}

CNamedObject *CObjList::PopBack() {
    CNamedObject *node = tail;
    if (node)
        Remove(node);
    return node;
}

CNamedObject *CObjList::GetAt(int32_t index) const {
    CNamedObject *node = head;
    for (int32_t i = 0; node && i < index; ++i)
        node = node->next;
    return node;
}

CNamedObject *CObjList::FindByName(const char *text, const CNamedObject *start, bool ignoreCase,
                                   bool exact) const {
    if (!text)
        return nullptr;
    size_t textLength = std::strlen(text);
    for (const CNamedObject *node = First(start); node; node = node->next) {
        if (!node->name)
            continue;
        bool match;
        if (exact) {
            match = ignoreCase ? CompareNoCase(node->name, text) == 0 : std::strcmp(node->name, text) == 0;
        } else {
            match = std::strlen(node->name) >= textLength &&
                    (ignoreCase ? CompareNoCaseN(node->name, text, static_cast<int32_t>(textLength)) == 0
                                : std::strncmp(node->name, text, textLength) == 0);
        }
        if (match)
            return const_cast<CNamedObject *>(node);
    }
    return nullptr;
}

CNamedObject *CObjList::FindById(int32_t id, const CNamedObject *start) const {
    for (const CNamedObject *node = First(start); node; node = node->next)
        if (node->id == id)
            return const_cast<CNamedObject *>(node);
    return nullptr;
}

CNamedObject *CObjList::FindByNameAndId(const char *text, int32_t id, const CNamedObject *start,
                                        bool ignoreCase, bool exact) const {
    // Each retry resumes after the last name match, so several nodes may share a name without
    // hiding the wanted id.
    for (CNamedObject *node = FindByName(text, start, ignoreCase, exact); node;
         node = FindByName(text, node, ignoreCase, exact))
        if (node->id == id)
            return node;
    return nullptr;
}

CNamedObject *CObjList::FindByKey(int32_t key, const CNamedObject *start) const {
    for (const CNamedObject *node = First(start); node; node = node->next)
        if (node->key == key)
            return const_cast<CNamedObject *>(node);
    return nullptr;
}

CNamedObject *CObjList::FindByKeyLow16(uint32_t value, const CNamedObject *start) const {
    if (value > 0xFFFF)
        return nullptr;
    // A negative key matches by its low bits: key -1 is found with the value 65535.
    for (const CNamedObject *node = First(start); node; node = node->next)
        if ((static_cast<uint32_t>(node->key) & 0xFFFFu) == value)
            return const_cast<CNamedObject *>(node);
    return nullptr;
}

CNamedObject *CObjList::FindInsertPos(int32_t key, const CNamedObject *start) const {
    // Equal keys are passed over, which keeps their insertion order: with keys 500, 300, 300, 100
    // a new 300 goes ahead of 100.
    for (const CNamedObject *node = First(start); node; node = node->next)
        if (node->key < key)
            return const_cast<CNamedObject *>(node);
    return nullptr;
}

int32_t CObjList::SetKey(CNamedObject *node, int32_t newKey) {
    int32_t oldKey = node->key;
    if (oldKey != newKey) {
        // Insert overwrites links without unlinking, so the node must be out of the list first. An
        // unchanged key leaves the node where it stands among its equals.
        Remove(node);
        node->key = newKey;
        Insert(node, FindInsertPos(newKey, nullptr));
    }
    return oldKey;
}
