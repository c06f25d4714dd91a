/*
 * Loads an archive's folder tree into memory and serves reads of single entries through handles,
 * which are indexes into a table. Init sizes that table, Open checks the header and reads the
 * table of contents recursively, and OpenFile finds a record in the tree and turns it into an
 * absolute byte range of the archive file. Handles share one file position, so each keeps its own
 * and Read seeks when the two differ. Init must come before OpenFile, because the handle table is
 * empty until then. Pointers into the tree stay valid until Close frees it.
 */
#include "framework/bf_archive.h"

#include "host/message_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

namespace {

const char kBanner[] = "Zarn BigFile Library Version 2.05.2";

// Folding goes up to lower case ('A' 65 becomes 97), which also fixes the sort order: '_' (95)
// comes before a folded letter. Bytes outside A to Z pass unchanged.
unsigned char Fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Sorting and searching both rest on this order, so a change here must serve both. "DATA" against
// "data2" matches over four bytes and then gives -1, because the shorter name comes first.
int CompareFolded(const char *a, size_t aLength, const char *b, size_t bLength) {
    size_t n = std::min(aLength, bLength);
    for (size_t i = 0; i < n; ++i) {
        // The cast to unsigned keeps bytes from 0x80 up after the ASCII ones, whether or not char
        // is signed on the platform.
        unsigned char x = Fold(static_cast<unsigned char>(a[i]));
        unsigned char y = Fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

} // namespace

// The texts are string literals, so the caller never frees them. BF_ERR_MEMORY also stands for a
// full handle table, and the text is the same in that case.
const char *BfErrorText(int32_t code) {
    switch (code) {
    case 0:
        return "";
    case BF_ERR_OPEN:
        return "the archive file cannot be opened";
    case BF_ERR_READ:
        return "the archive file cannot be read, or its header or table of contents is damaged";
    case BF_ERR_MEMORY:
        return "out of memory";
    case BF_ERR_NULL_ARG:
        return "a required argument is missing";
    case BF_ERR_STACK_FULL:
        return "the directory stack is full";
    case BF_ERR_STACK_EMPTY:
        return "the directory stack is empty";
    case BF_ERR_NO_MORE:
        return "no more entries in the directory";
    case BF_ERR_NOT_ARCHIVE:
        return "the file is not a big-file archive";
    case BF_ERR_SEEK:
        return "a seek in the archive file failed";
    case BF_ERR_LOCK:
        return "the archive lock cannot be created";
    default:
        return "unknown error";
    }
}

int BfCompareNames(const std::string &a, const std::string &b) {
    return CompareFolded(a.data(), a.size(), b.data(), b.size());
}

// ---- CBfFileSystem ----

CBfFileSystem::~CBfFileSystem() = default;

// The base members release themselves when destroyed. CBfArchive's override frees the handle table
// and then calls this.
void CBfFileSystem::Term() {}

// Clears the bookkeeping but not the tree, which Close frees. Open runs it before each load, so
// the counts start from 0 and an earlier archive's error does not linger.
void CBfFileSystem::Reset() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    current_ = &root_;
    fileCount_ = 0;
    directoryCount_ = 0;
    tocOffset_ = 0;
    dataBase_ = 0;
    knownFilePosition_ = 0;
    dirDepth_ = 0;
    lastError_ = 0;
    errorDetail_ = 0;
}

bool CBfFileSystem::Init(int32_t version) {
    // A mismatch only warns; initialisation goes on and still succeeds. The box is shown before
    // the lock is taken here, so a thread using the archive need not wait for the user to answer.
    if (version != kBfVersion) {
        char text[256];
        std::snprintf(
            text, sizeof text,
            "ZARNBF.H reports to be at version %d\nand LIBRARY indicates version %d.\nCheck out for "
            "updated library\nat technical direction offices.",
            static_cast<int>(kBfVersion), static_cast<int>(version));
        host::ShowMessageBox("WARNING...", text, host::BoxButtons::Ok, host::BoxIcon::Warning);
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    banner_ = kBanner;
    return true;
}

bool CBfFileSystem::Open(const char *path) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A null path is stored as an empty string, since building a std::string from null is
    // undefined.
    path_ = path ? path : "";
    return true;
}

bool CBfFileSystem::Close() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Each folder owns its children, so clearing the root frees the whole tree. Records, folders
    // and enumerations taken from it dangle afterwards, which is why the current directory and the
    // stack are reset right here.
    root_.entries.clear();
    current_ = &root_;
    dirDepth_ = 0;
    path_.clear();
    path_.shrink_to_fit();
    open_ = false;
    return true;
}

// Returns false so that a failing operation can record its error and return in one statement. It
// takes no lock itself: callers must hold it.
bool CBfFileSystem::SetError(int32_t code, int32_t detail) {
    lastError_ = code;
    errorDetail_ = detail;
    return false;
}

// Success does not clear the code, so it means something only after a failure. A name that is
// simply not found records nothing either, and an older code may then still be here.
int32_t CBfFileSystem::GetLastError() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return lastError_;
}

int32_t CBfFileSystem::GetErrorDetail() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return errorDetail_;
}

// Each push needs one matching PopDir or RestoreDir, on failure paths too, or the shared stack
// slowly fills up.
bool CBfFileSystem::PushDir() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (dirDepth_ >= kBfMaxDirDepth)
        return SetError(BF_ERR_STACK_FULL, 0);
    dirStack_[dirDepth_++] = current_;
    return true;
}

bool CBfFileSystem::PopDir() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (dirDepth_ <= 0)
        return SetError(BF_ERR_STACK_EMPTY, 0);
    --dirDepth_;
    return true;
}

bool CBfFileSystem::RestoreDir() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (dirDepth_ <= 0)
        return SetError(BF_ERR_STACK_EMPTY, 0);
    current_ = dirStack_[--dirDepth_];
    return true;
}

// Binary search, valid only once SortEntries has run on the folder. The caller must hold the lock
// and pass a non-null name.
BfEntry *CBfFileSystem::FindEntry(BfDirectory *directory, const char *name, uint32_t kind) {
    size_t length = std::strlen(name);
    auto &entries = directory->entries;
    auto it =
        std::lower_bound(entries.begin(), entries.end(), name, [length](const BfEntry &e, const char *n) {
            return CompareFolded(e.name.data(), e.name.size(), n, length) < 0;
        });
    // An equal name of the other kind may come first: look on among the equal ones.
    for (; it != entries.end() && CompareFolded(it->name.data(), it->name.size(), name, length) == 0; ++it) {
        if (it->flags == kind)
            return &*it;
    }
    return nullptr;
}

// Matches one name as it stands, without splitting at separators; ".." gets no special meaning. A
// missing folder gives false, with no error recorded and the current directory unchanged.
bool CBfFileSystem::ChangeDir(const char *name) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!name)
        return SetError(BF_ERR_NULL_ARG, 1);
    BfEntry *entry = FindEntry(current_, name, kBfDirectory);
    if (!entry)
        return false;
    current_ = entry->directory.get();
    return true;
}

bool CBfFileSystem::ChangeDirPath(const char *path) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!path)
        return SetError(BF_ERR_NULL_ARG, 1);
    if (!*path)
        return true;
    // The start directory is saved so that a path failing halfway can be undone. This takes one
    // stack slot for the length of the walk, so a full stack fails the call; an empty path has
    // already returned and needs none.
    if (!PushDir())
        return false;
    const char *p = path;
    // The separator is not consumed here: the loop meets it with an empty part and skips it.
    if (*p == '/' || *p == '\\')
        current_ = &root_;
    std::string part;
    for (;;) {
        // The terminating zero ends a part just as a separator does, so the last folder needs no
        // code of its own. "/a//b" enters a, skips the empty part between the separators, then
        // enters b at the zero.
        if (*p == '/' || *p == '\\' || *p == 0) {
            if (!part.empty() && !ChangeDir(part.c_str())) {
                RestoreDir();
                return false;
            }
            part.clear();
            if (*p == 0)
                break;
        } else {
            part += *p;
        }
        ++p;
    }
    // Success drops the saved directory without going back to it, leaving the current directory at
    // the end of the path.
    PopDir();
    return true;
}

// Null selects the root. Any other pointer is taken unchecked, so it must belong to this archive's
// tree and be no older than the last Close.
void CBfFileSystem::SetCurrentDir(BfDirectory *directory) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    current_ = directory ? directory : &root_;
}

BfDirectory *CBfFileSystem::GetCurrentDir() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return current_;
}

// The record belongs to the tree and must not be freed. Null without a recorded error means that
// the folder has no such file.
const BfFileRecord *CBfFileSystem::FindFile(const char *name) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!name) {
        SetError(BF_ERR_NULL_ARG, 1);
        return nullptr;
    }
    BfEntry *entry = FindEntry(current_, name, kBfFile);
    return entry ? entry->file.get() : nullptr;
}

bool CBfFileSystem::EnumFirst(BfEnumeration &enumeration) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The directory is set before the empty check, so EnumNext after a failed EnumFirst also
    // answers BF_ERR_NO_MORE rather than a null argument.
    enumeration = BfEnumeration{};
    enumeration.directory = current_;
    if (current_->entries.empty())
        return SetError(BF_ERR_NO_MORE, 0);
    enumeration.entry = &current_->entries[0];
    enumeration.record = enumeration.entry->file.get();
    enumeration.next = 1;
    return true;
}

// The enumeration remembers its own folder, so changing the current directory between calls does
// not disturb it. Closing the archive does, as the folder is freed.
bool CBfFileSystem::EnumNext(BfEnumeration &enumeration) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!enumeration.directory)
        return SetError(BF_ERR_NULL_ARG, 1);
    auto &entries = enumeration.directory->entries;
    if (enumeration.next < 0 || static_cast<size_t>(enumeration.next) >= entries.size())
        return SetError(BF_ERR_NO_MORE, 0);
    enumeration.entry = &entries[static_cast<size_t>(enumeration.next++)];
    enumeration.record = enumeration.entry->file.get();
    return true;
}

// The record is copied, and must be non-null for a file; for a folder it is ignored. The returned
// pointer lasts only until the next entry is added to the same folder or the folder is sorted,
// since both move entries. The BfDirectory behind it is allocated separately and stays where it
// is.
BfEntry *CBfFileSystem::AddEntry(std::string name, uint32_t flags, const BfFileRecord *record) {
    BfEntry entry;
    entry.name = std::move(name);
    entry.flags = flags;
    if (flags == kBfDirectory) {
        entry.directory = std::make_unique<BfDirectory>();
        entry.directory->parent = current_;
        ++directoryCount_;
    } else {
        entry.file = std::make_unique<BfFileRecord>(*record);
        ++fileCount_;
    }
    current_->entries.push_back(std::move(entry));
    return &current_->entries.back();
}

// One sort per folder whatever order the table lists it in: inserting each entry in place cost a
// table written in descending order quadratic time.
bool CBfFileSystem::SortEntries(BfDirectory &directory) {
    auto &entries = directory.entries;
    // The sort must be stable, or a file and a folder of one name could swap their load order.
    // Moving entries leaves the children's parent pointers valid, because the folders themselves
    // do not move.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BfEntry &a, const BfEntry &b) { return BfCompareNames(a.name, b.name) < 0; });
    // Equal names are side by side now; among them at most one folder and one file may be.
    size_t runStart = 0;
    for (size_t i = 1; i < entries.size(); ++i) {
        if (BfCompareNames(entries[runStart].name, entries[i].name) != 0) {
            runStart = i;
            continue;
        }
        // Compares the entry with the earlier ones of its run. With two kinds a run holds at most
        // two entries before a third of the same name must repeat a kind, so this loop stays
        // short.
        for (size_t j = runStart; j < i; ++j) {
            if (entries[j].flags == entries[i].flags)
                return false;
        }
    }
    return true;
}

// ---- CBfArchive ----

CBfArchive::CBfArchive(int32_t handleCount) : handleCount_(handleCount > 0 ? handleCount : 0) {}

// Virtual calls made from a destructor reach this class's own versions, so the handles and the
// file are dealt with here, before the base part is destroyed.
CBfArchive::~CBfArchive() {
    if (open_)
        Close();
    Term();
}

// Once the table is empty, Slot refuses every handle and OpenFile finds no free slot until Init
// runs again.
void CBfArchive::Term() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    handles_.clear();
    handles_.shrink_to_fit();
    CBfFileSystem::Term();
}

void CBfArchive::Reset() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CBfFileSystem::Reset();
    fileSize_ = 0;
}

bool CBfArchive::Init(int32_t version) {
    CBfFileSystem::Init(version);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    try {
        handles_.clear();
        // Init fixes the number of entries that can be open at once; OpenFile never grows the
        // table. Running it again drops handles that are still open.
        handles_.resize(static_cast<size_t>(handleCount_));
    } catch (const std::bad_alloc &) {
        return SetError(BF_ERR_MEMORY, 0);
    }
    return true;
}

bool CBfArchive::Open(const char *path) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!path)
        return SetError(BF_ERR_NULL_ARG, 1);
    if (open_) {
        // Asking again for the open archive, in any letter case, keeps the tree and the open
        // handles instead of loading anew. A different path closes the old archive first, which
        // ends its handles.
        if (BfCompareNames(path_, path) == 0)
            return true;
        Close();
    }
    Reset();
    CBfFileSystem::Open(path);
    open_ = true;
    if (!file_.Open(path, host::File::kRead)) {
        open_ = false;
        path_.clear();
        return SetError(BF_ERR_OPEN, 0);
    }
    fileMode_ = kBfBinary;
    // The order matters: LoadHeader leaves the file positioned at the table, where LoadBlock
    // starts reading.
    if (!LoadHeader() || !LoadBlock(0)) {
        // The error is copied before the clean-up and recorded again after it, so the caller sees
        // why loading failed whatever Close does. Close also frees a half-loaded tree and brings
        // the current directory back to the root.
        int32_t code = lastError_, detail = errorDetail_;
        Close();
        return SetError(code, detail);
    }
    current_ = &root_;
    return true;
}

bool CBfArchive::Close() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Open entries point at records inside the tree, so they go before the base frees it. The
    // slots themselves remain for the next archive.
    for (auto &slot : handles_)
        slot.reset();
    file_.Close();
    return CBfFileSystem::Close();
}

bool CBfArchive::ReadU32(uint32_t &value, int32_t detail) {
    unsigned char b[4];
    if (file_.Read(b, 4) != 4) {
        file_.ClearError();
        return SetError(BF_ERR_READ, detail);
    }
    // Numbers are stored low byte first and put together by hand, so the result does not depend on
    // the machine's byte order: the bytes 20 00 00 00 in hex give 32.
    value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool CBfArchive::LoadHeader() {
    fileSize_ = file_.Size();
    if (fileSize_ < 0 || file_.Seek(0, host::File::kBegin) != 0)
        return SetError(BF_ERR_SEEK, 0);
    // The 16 identification bytes and the four numbers after them make up the 32 bytes of
    // kBfHeaderSize.
    unsigned char id[16];
    if (file_.Read(id, sizeof id) != sizeof id)
        return SetError(BF_ERR_READ, 1);
    // Six letters, in any case, and the last byte decide; the bytes between them are not checked.
    if (CompareFolded(reinterpret_cast<const char *>(id), 6, "ZarnBF", 6) != 0 || id[15] != 0x1A)
        return SetError(BF_ERR_NOT_ARCHIVE, 0);
    uint32_t directories = 0, files = 0;
    if (!ReadU32(directories, 1) || !ReadU32(files, 1) || !ReadU32(tocOffset_, 1) || !ReadU32(dataBase_, 1))
        return false;
    // The header's counts are bookkeeping only; loading counts the entries itself. The data area
    // must follow the header at once: movies are read straight from the file at offset + 32, so an
    // archive saying otherwise would give every entry shifted bytes. The table lies after the header.
    if (dataBase_ != static_cast<uint32_t>(kBfHeaderSize) ||
        tocOffset_ < static_cast<uint32_t>(kBfHeaderSize) || tocOffset_ > fileSize_)
        return SetError(BF_ERR_READ, 1);
    if (file_.Seek(tocOffset_, host::File::kBegin) != static_cast<int64_t>(tocOffset_))
        return SetError(BF_ERR_SEEK, 0);
    return true;
}

// Every count and length is checked against what is left of the file before anything is
// allocated, and nesting is bounded, so a damaged table gives an error, never a crash.
bool CBfArchive::LoadBlock(int depth) {
    // The root block has depth 0, so 255 is the deepest level accepted. This also bounds the
    // recursion here and when the tree is freed.
    if (depth >= kBfMaxDirDepth)
        return SetError(BF_ERR_READ, 1);
    uint32_t count = 0;
    // A block is a count followed by that many entries, and a folder's own block comes straight
    // after its flags, so the file is read strictly forwards.
    if (!ReadU32(count, 1))
        return false;
    // The smallest entry (a folder with a one-letter name and an empty block) takes 13 bytes.
    if (static_cast<uint64_t>(count) * 13 > static_cast<uint64_t>(fileSize_ - file_.Tell()))
        return SetError(BF_ERR_READ, 1);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!ReadU32(length, 2))
            return false;
        if (length == 0 || length > fileSize_ - file_.Tell())
            return SetError(BF_ERR_READ, 2);
        std::string name(length, '\0');
        if (file_.Read(name.data(), length) != length)
            return SetError(BF_ERR_READ, 3);
        // No path names an entry whose name holds a NUL (the path ends there) or a separator (the
        // path is split there): such a name damages the table, as two names of one spelling do.
        if (name.find_first_of(std::string_view("\0/\\", 3)) != std::string::npos)
            return SetError(BF_ERR_READ, 3);
        uint32_t flags = 0;
        if (!ReadU32(flags, 4))
            return false;
        if (flags == kBfDirectory) {
            // The current directory serves as the loading position: AddEntry appends to it, the
            // nested block fills the new folder, and that block's end steps back to the parent.
            current_ = AddEntry(std::move(name), flags, nullptr)->directory.get();
            if (!LoadBlock(depth + 1))
                return false;
        } else if (flags == kBfFile) {
            BfFileRecord record;
            if (!ReadU32(record.size, 5) || !ReadU32(record.reserved, 5) || !ReadU32(record.offset, 5))
                return false;
            // The sum is taken in 64 bits so that large values cannot wrap. With a data base of
            // 32, an offset of 100 and a size of 50 the file must have at least 182 bytes.
            if (static_cast<int64_t>(dataBase_) + record.offset + record.size > fileSize_)
                return SetError(BF_ERR_READ, 5);
            AddEntry(std::move(name), flags, &record);
        } else {
            return SetError(BF_ERR_READ, 4);
        }
    }
    // Two entries of one kind and name in a folder damage the table.
    if (!SortEntries(*current_))
        return SetError(BF_ERR_READ, 3);
    // The root has no parent, so the outermost block ends with the current directory still at the
    // root.
    if (current_->parent)
        current_ = current_->parent;
    return true;
}

// The one check of a handle's validity, shared by the handle operations. The caller must hold the
// lock, and the pointer is good until that handle or the archive is closed.
BfOpenEntry *CBfArchive::Slot(int32_t handle) {
    if (handle < 0 || static_cast<size_t>(handle) >= handles_.size() ||
        !handles_[static_cast<size_t>(handle)]) {
        SetError(BF_ERR_NULL_ARG, 1);
        return nullptr;
    }
    return handles_[static_cast<size_t>(handle)].get();
}

bool CBfArchive::OpenFile(const char *path, int32_t *handle, int32_t mode) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!path)
        return SetError(BF_ERR_NULL_ARG, 1);
    if (!handle)
        return SetError(BF_ERR_NULL_ARG, 2);
    if (!open_)
        return SetError(BF_ERR_OPEN, 0);
    // Like _splitpath: a drive is ignored, the folder runs to the last separator, the rest is the name.
    const char *p = path;
    // "c:\data\x.dat" becomes the folder "\data\" and the name "x.dat". The closing separator kept
    // in the folder only yields an empty part, while for "\x.dat" it is what selects the root.
    if (p[0] && p[1] == ':')
        p += 2;
    const char *lastSeparator = nullptr;
    for (const char *q = p; *q; ++q) {
        if (*q == '/' || *q == '\\')
            lastSeparator = q;
    }
    std::string folder = lastSeparator ? std::string(p, lastSeparator + 1) : std::string();
    const char *name = lastSeparator ? lastSeparator + 1 : p;

    // Lookup moves the shared current directory, so it is saved here and restored on both ways
    // out. The lock is held throughout and taken again by the directory calls, which works only
    // because it is recursive.
    if (!PushDir())
        return false;
    const BfFileRecord *record = nullptr;
    // The table's size stands for "no free slot", as no valid index can equal it.
    size_t free = handles_.size();
    // The file is looked up before a slot is sought, so a full handle table is reported only for a
    // file that exists. The lowest free slot wins, so the number of a closed handle is soon given
    // out again.
    if (ChangeDirPath(folder.c_str()) && (record = FindFile(name)) != nullptr) {
        for (size_t i = 0; i < handles_.size(); ++i) {
            if (!handles_[i]) {
                free = i;
                break;
            }
        }
        if (free == handles_.size())
            SetError(BF_ERR_MEMORY, 1);
    }
    if (!record || free == handles_.size()) {
        RestoreDir();
        return false;
    }
    auto entry = std::make_unique<BfOpenEntry>();
    entry->record = record;
    entry->start = static_cast<int64_t>(dataBase_) + record->offset;
    entry->position = entry->start;
    entry->end = entry->start + record->size;
    entry->endReached = false;
    entry->mode = mode;
    handles_[free] = std::move(entry);
    knownFilePosition_ = 0;
    *handle = static_cast<int32_t>(free);
    RestoreDir();
    return true;
}

bool CBfArchive::CloseFile(int32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!Slot(handle))
        return false;
    handles_[static_cast<size_t>(handle)].reset();
    return true;
}

bool CBfArchive::Read(int32_t handle, void *buffer, uint32_t count, uint32_t *countRead) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    BfOpenEntry *entry = Slot(handle);
    if (!entry)
        return false;
    // A null buffer is accepted when nothing is asked for.
    if (!buffer && count > 0)
        return SetError(BF_ERR_NULL_ARG, 2);
    if (!countRead)
        return SetError(BF_ERR_NULL_ARG, 4);
    *countRead = 0;
    // Text and binary read alike here: the switch is kept for the mode's bookkeeping only.
    if ((entry->mode == kBfBinary) != (fileMode_ == kBfBinary))
        fileMode_ = entry->mode == kBfBinary ? kBfBinary : kBfText;
    // The file's own position decides, so reads made straight on the archive file are harmless.
    if (file_.Tell() != entry->position) {
        if (file_.Seek(entry->position, host::File::kBegin) != entry->position)
            return SetError(BF_ERR_SEEK, 0);
    }
    // Keeps the read inside the entry, since the next entry's bytes may follow directly. Reading
    // exactly the 10 bytes of a 10-byte entry does not set endReached; asking for one more byte
    // does, and that call succeeds with 0 bytes read.
    if (entry->position + count > entry->end) {
        entry->endReached = true;
        count = static_cast<uint32_t>(std::max<int64_t>(0, entry->end - entry->position));
    }
    size_t got = count > 0 ? file_.Read(buffer, count) : 0;
    // Advances by what was really read, even if an error is reported below, so the handle's
    // position stays in step with the bytes delivered.
    entry->position += static_cast<int64_t>(got);
    knownFilePosition_ = file_.Tell();
    *countRead = static_cast<uint32_t>(got);
    if (file_.HasError()) {
        file_.ClearError();
        return SetError(BF_ERR_READ, count == 1 ? 1 : 0);
    }
    return true;
}

// No error is recorded, so the last error still shows whatever failed before.
bool CBfArchive::Write(int32_t, const void *, uint32_t) {
    return false;
}

bool CBfArchive::Seek(int32_t handle, int32_t offset, int32_t origin) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    BfOpenEntry *entry = Slot(handle);
    if (!entry)
        return false;
    // 64 bits let a negative offset be added and the range tested without wrapping.
    int64_t target;
    switch (origin) {
    case 0:
        target = entry->start + offset;
        break;
    case 1:
        target = entry->position + offset;
        break;
    case 2:
        target = entry->end + offset;
        break;
    default:
        target = entry->start;
        break;
    }
    // The end itself is allowed: in a 10-byte entry, origin 2 with offset 0 gives position 10 and
    // with -4 gives 6. A refused seek leaves the handle's position and end mark as they were.
    if (target < entry->start || target > entry->end)
        return SetError(BF_ERR_SEEK, 1);
    if (file_.Seek(target, host::File::kBegin) != target)
        return SetError(BF_ERR_SEEK, 0);
    entry->position = target;
    knownFilePosition_ = target;
    entry->endReached = false;
    return true;
}

int32_t CBfArchive::Tell(int32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    BfOpenEntry *entry = Slot(handle);
    return entry ? static_cast<int32_t>(entry->position - entry->start) : -1;
}

// 0 comes back both for an empty entry and for a handle that is not open.
uint32_t CBfArchive::GetSize(int32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    BfOpenEntry *entry = Slot(handle);
    return entry ? entry->record->size : 0;
}

// Reports a past read, not the position: the mark is set when Read is asked for more than is left
// and cleared by a successful Seek. A handle that is not open gives false, so a loop must also
// stop when Read fails.
bool CBfArchive::Eof(int32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    BfOpenEntry *entry = Slot(handle);
    return entry ? entry->endReached : false;
}
