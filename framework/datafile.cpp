/*
 * Finds data files under the root folders or in the roots' archives and gives both kinds one read,
 * seek and close interface. The root list, the archive folders and the channels are shared state
 * under gDataMutex; an archive's channel carries its root's index as id. CDataFile::Open picks a
 * root through FindSource and then holds either a disk file or an archive entry. Later calls on an
 * entry look its channel up again under the lock, because the channel may have been deleted since.
 */
#include "framework/datafile.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {

const char kArchiveNames[kMaxDataRoots][12] = {"TBO_DD.BF", "TBO_CD.BF"};

// Guards the root list, the archive root table and the channel list. Lock order: this lock, then
// an archive's own lock.
std::shared_mutex gDataMutex;
CObjList gDataRoots;
CObjList gChannels;
// Copied from the root list rather than read from it each time, so a channel created after
// ClearDataRoots still finds its archive folder.
CStr gArchiveRoots[kMaxDataRoots];
// Changed under the exclusive lock but read without any lock, hence atomic.
std::atomic<bool> gBigFileMode{false};

// ---- helpers called with gDataMutex held ----

CPathNode *RootLocked(int32_t index) {
    if (index < 0 || index >= gDataRoots.GetCount())
        return nullptr;
    return static_cast<CPathNode *>(gDataRoots.GetAt(index));
}

// Returns a copy, so the text stays valid after the lock is released. A missing root gives an
// empty path.
std::string RootPathLocked(int32_t index) {
    CPathNode *node = RootLocked(index);
    return node ? std::string(node->path.Text()) : std::string();
}

CBigFile::CChannel *ChannelLocked(int32_t root) {
    return static_cast<CBigFile::CChannel *>(gChannels.FindById(root));
}

// Throws when the archive cannot be opened.
CBigFile::CChannel *CreateChannelLocked(int32_t root) {
    std::string path = std::string(gArchiveRoots[root].Text()) + kArchiveNames[root];
    auto *channel = new CBigFile::CChannel(path.c_str(), root);
    gChannels.Insert(channel);
    return channel;
}

// Runs fn on the root's channel, creating the channel when there is none. Roots past the archive
// table have no archive: fn is not run and the result is the fallback.
template <class Fn, class R> R WithChannel(int32_t root, R fallback, Fn fn) {
    // fn runs with gDataMutex held, so it must not call anything that takes this lock again. The
    // usual case needs the shared lock alone, which lets several threads read archives at once.
    if (root < 0 || root >= kMaxDataRoots)
        return fallback;
    {
        std::shared_lock<std::shared_mutex> lock(gDataMutex);
        if (CBigFile::CChannel *channel = ChannelLocked(root))
            return fn(channel);
    }
    std::unique_lock<std::shared_mutex> lock(gDataMutex);
    // Look again: another thread may have created the channel between the release of the shared
    // lock and this one, and a second channel for the same root must not be inserted.
    CBigFile::CChannel *channel = ChannelLocked(root);
    if (!channel)
        channel = CreateChannelLocked(root);
    return fn(channel);
}

// Runs fn on the channel that opened the entry, when it is still there.
template <class Fn, class R>
R WithEntryChannel(int32_t root, CBigFile::EntryHandle *entry, R fallback, Fn fn) {
    std::shared_lock<std::shared_mutex> lock(gDataMutex);
    CBigFile::CChannel *channel = ChannelLocked(root);
    // The id alone is not enough. If big-file mode was switched off and on again, a new channel
    // has the same root number but did not open this entry.
    if (!channel || !channel->Owns(entry))
        return fallback;
    return fn(channel);
}

// Takes the lock itself, so call it without holding gDataMutex.
std::string DiskPath(int32_t root, const char *name) {
    std::shared_lock<std::shared_mutex> lock(gDataMutex);
    return RootPathLocked(root) + name;
}

} // namespace

// ---- data roots ----

CPathNode::CPathNode(const char *folder, int32_t index) : CNamedObject(index, 0), path(folder) {}

bool AddDataRoot(const char *folder, int32_t index) {
    std::unique_lock<std::shared_mutex> lock(gDataMutex);
    if (gDataRoots.GetCount() >= kMaxDataRoots)
        return false;
    CNamedObject *successor =
        (index >= 0 && index < gDataRoots.GetCount()) ? gDataRoots.GetAt(index) : nullptr;
    // A null successor puts the node at the end. The id given here is provisional, as the loop
    // below numbers the whole list.
    gDataRoots.Insert(new CPathNode(folder ? folder : "", 0), successor);
    int32_t i = 0;
    // Ids must equal list positions: inserting at 0 before an existing root makes the new one 0
    // and the old one 1.
    for (CNamedObject *node = gDataRoots.GetHead(); node; node = node->next)
        node->id = i++;
    return true;
}

void ClearDataRoots() {
    std::unique_lock<std::shared_mutex> lock(gDataMutex);
    gDataRoots.Clear();
}

void RemoveDataRootsFrom(int32_t index) {
    index = index < 0 ? 0 : index;
    std::unique_lock<std::shared_mutex> lock(gDataMutex);
    // Removing from the tail leaves the positions and ids of the remaining roots unchanged.
    while (gDataRoots.GetCount() > index) {
        CNamedObject *node = gDataRoots.GetTail();
        gDataRoots.Remove(node);
        delete node;
    }
    // Runs to the table size and not to the old root count, because ClearDataRoots leaves channels
    // and archive folders behind for roots no longer listed. The exclusive lock ensures that no
    // read is running on a channel being deleted.
    for (int32_t root = index; root < kMaxDataRoots; ++root) {
        if (CBigFile::CChannel *channel = ChannelLocked(root)) {
            gChannels.Remove(channel);
            delete channel;
        }
        gArchiveRoots[root] = "";
    }
}

int32_t GetDataRootCount() {
    std::shared_lock<std::shared_mutex> lock(gDataMutex);
    return gDataRoots.GetCount();
}

CStr GetDataRootPath(int32_t index) {
    std::shared_lock<std::shared_mutex> lock(gDataMutex);
    CPathNode *node = RootLocked(index);
    return node ? CStr(node->path) : CStr("");
}

CStr GetDataRoot(int32_t index) {
    return GetDataRootPath(index);
}

void SetBigFileMode(bool on) {
    std::unique_lock<std::shared_mutex> lock(gDataMutex);
    if (gBigFileMode.load() == on)
        return;
    if (!on) {
        gChannels.Clear();
    } else {
        // Every slot is rewritten, so one without a root becomes empty. This must precede channel
        // creation, which builds the archive path from these slots.
        for (int32_t i = 0; i < kMaxDataRoots; ++i)
            gArchiveRoots[i] = RootPathLocked(i).c_str();
        for (int32_t i = 0; i < gDataRoots.GetCount() && i < kMaxDataRoots; ++i) {
            // A channel that OpenDataRootArchive opened earlier is kept.
            if (!ChannelLocked(i))
                CreateChannelLocked(i);
        }
    }
    // Stored last: if an archive cannot be opened, the exception leaves the mode off, and other
    // threads do not see the mode on before the channels exist.
    gBigFileMode.store(on);
}

bool GetBigFileMode() {
    return gBigFileMode.load();
}

bool OpenDataRootArchive(int32_t rootIndex) {
    if (rootIndex < 0 || rootIndex >= kMaxDataRoots)
        return true;
    std::unique_lock<std::shared_mutex> lock(gDataMutex);
    // A folder recorded earlier wins over the root's present one. This works with big-file mode
    // off as well and leaves the mode as it is.
    if (gArchiveRoots[rootIndex].IsEmpty())
        gArchiveRoots[rootIndex] = RootPathLocked(rootIndex).c_str();
    if (!ChannelLocked(rootIndex))
        CreateChannelLocked(rootIndex);
    return true;
}

CBigFile::CChannel *FindChannel(int32_t root) {
    std::shared_lock<std::shared_mutex> lock(gDataMutex);
    return ChannelLocked(root);
}

bool FileExists(const char *name, int32_t root, bool forceDisk, bool folder) {
    if (!name)
        return false;
    std::string copy = name;
    // "DATA\" becomes "DATA", while a three-character name such as "C:\" keeps its backslash.
    if (folder && copy.size() > 3 && copy.back() == '\\')
        copy.pop_back();
    if (gBigFileMode.load() && !forceDisk)
        return WithChannel(
            root, false, [&](CBigFile::CChannel *channel) { return channel->Exists(copy.c_str(), folder); });
    return host::PathExists(DiskPath(root, copy.c_str()));
}

bool GetFileSizeByName(const char *name, uint32_t *size, int32_t root, bool forceDisk) {
    if (!name || !size)
        return false;
    if (gBigFileMode.load() && !forceDisk) {
        return WithChannel(root, false, [&](CBigFile::CChannel *channel) {
            // The size is taken from a briefly opened entry. Opening and closing happen within one
            // hold of the lock, so the channel cannot vanish in between.
            CBigFile::EntryHandle *entry = channel->OpenEntry(name);
            if (!entry)
                return false;
            *size = channel->GetEntrySize(entry);
            channel->CloseEntry(entry);
            return true;
        });
    }
    host::PathInfo info;
    if (!host::GetPathInfo(DiskPath(root, name), info))
        return false;
    *size = info.isDirectory ? 0 : static_cast<uint32_t>(info.size);
    return true;
}

// ---- CDataFile ----

CDataFile::~CDataFile() {
    // entry_ is a plain pointer that no member destructor releases, so an open entry has to be
    // closed here.
    if (IsOpen())
        Close();
}

void CDataFile::FreeName() {
    name_.reset();
}

bool CDataFile::FindSource(const char *name, bool forceDisk) {
    if (!name || !*name) {
        root_ = 0;
        return true;
    }
    int32_t count = GetDataRootCount();
    // Lower indices win: a file present under both roots is taken from root 0. When no root has
    // the name, root_ keeps its former value.
    for (int32_t root = 0; root < count; ++root) {
        if (FileExists(name, root, forceDisk, false)) {
            root_ = root;
            return true;
        }
    }
    return false;
}

// On failure the object is left closed and without a name. The name passed in must not be this
// object's own GetName(), since FreeName releases that text before it is used.
bool CDataFile::Open(const char *name, uint32_t flags, bool forceDisk) {
    if (IsOpen())
        Close();
    FreeName();
    if (!name)
        return false;
    const uint32_t access = flags & DF_ACCESS_MASK;
    // An archive open requires a share value: DF_READ alone has share 0 and is refused in big-file
    // mode, though it opens on disk. DF_READ | DF_SHARE_EXCLUSIVE passes both.
    const uint32_t share = flags & DF_SHARE_MASK;

    if (gBigFileMode.load() && !forceDisk) {
        // Archive entries are read-only.
        if (access != DF_READ || share < DF_SHARE_EXCLUSIVE || share > DF_SHARE_DENY_NONE)
            return false;
        if (!FindSource(name, false))
            return false;
        CBigFile::EntryHandle *entry =
            WithChannel(root_, static_cast<CBigFile::EntryHandle *>(nullptr),
                        [&](CBigFile::CChannel *channel) { return channel->OpenEntry(name); });
        if (!entry)
            return false;
        entry_ = entry;
        onDisk_ = 0;
    } else {
        int hostAccess;
        switch (access) {
        case DF_READ:
            hostAccess = host::File::kRead;
            break;
        case DF_WRITE:
            hostAccess = host::File::kWrite;
            break;
        case DF_READ_WRITE:
            hostAccess = host::File::kReadWrite;
            break;
        // The mask also lets through 3, which is DF_WRITE and DF_READ_WRITE together and names no
        // access mode.
        default:
            lastError_ = EINVAL;
            return false;
        }
        // Sharing has no equivalent here: every share value opens alike.
        host::File::Disposition disposition = host::File::Disposition::OpenExisting;
        if (flags & DF_CREATE) {
            disposition = (flags & DF_KEEP_EXISTING) ? host::File::Disposition::OpenAlways
                                                     : host::File::Disposition::CreateAlways;
            // The file to create may not exist yet, so the root is chosen by its folder:
            // "SAVE\A.DAT" goes to the first root with "SAVE". "A.DAT" gives an empty folder, for
            // which FindSource chooses root 0.
            const char *slash = std::strrchr(name, '\\');
            std::string folder = (slash && slash != name) ? std::string(name, slash) : std::string();
            if (!FindSource(folder.c_str(), true))
                return false;
        } else if (!FindSource(name, true)) {
            return false;
        }
        // Held locally until the open succeeds, so that a failure does not make IsOpen true.
        auto file = std::make_unique<host::File>();
        if (!file->Open(DiskPath(root_, name), hostAccess, disposition, (flags & DF_NO_INHERIT) == 0)) {
            lastError_ = file->LastError();
            return false;
        }
        diskFile_ = std::move(file);
        onDisk_ = 1;
    }
    size_t length = std::strlen(name) + 1;
    name_.reset(new char[length]);
    std::memcpy(name_.get(), name, length);
    return true;
}

bool CDataFile::Read(void *buffer, uint32_t count) {
    // Succeeds even with no file open, and leaves the last count unchanged.
    if (count == 0)
        return true;
    if (entry_) {
        // Stays 0 when the entry's channel is gone, as the lambda is then not run and the read
        // fails.
        uint32_t got = 0;
        bool ok = WithEntryChannel(root_, entry_, false, [&](CBigFile::CChannel *channel) {
            return channel->Read(entry_, buffer, count, &got);
        });
        lastCount_ = got;
        return ok;
    }
    if (!diskFile_)
        return false;
    size_t got = diskFile_->Read(buffer, count);
    lastCount_ = static_cast<uint32_t>(got);
    if (got == count)
        return true;
    // A short read without an error means the end of the file and records 0, so a caller can tell
    // it from a real failure. GetLastCount gives the bytes that did arrive.
    lastError_ = diskFile_->HasError() ? diskFile_->LastError() : 0;
    diskFile_->ClearError();
    return false;
}

bool CDataFile::ReadToEnd(void *buffer) {
    uint32_t position = 0, size = 0;
    if (!Tell(&position) || !GetSize(&size))
        return false;
    // At position 30 of 100 this reads 70 bytes, which the buffer must have room for. A position
    // past the end reads nothing instead of wrapping to a huge count.
    return Read(buffer, size > position ? size - position : 0);
}

bool CDataFile::Write(const void *buffer, uint32_t count) {
    if (count == 0)
        return true;
    // An archive entry has no disk file, so writing to one fails here.
    if (!diskFile_)
        return false;
    if (diskFile_->Write(buffer, count) == count)
        return true;
    lastError_ = diskFile_->LastError();
    diskFile_->ClearError();
    return false;
}

bool CDataFile::Seek(int32_t offset, int32_t origin, uint32_t *position) {
    if (entry_) {
        // The new position is read under the same lock as the move. It is reported even when the
        // move fails, and as 0 when the channel is gone.
        uint32_t where = 0;
        bool ok = WithEntryChannel(root_, entry_, false, [&](CBigFile::CChannel *channel) {
            bool moved = channel->Seek(entry_, offset, origin);
            where = channel->Tell(entry_);
            return moved;
        });
        if (position)
            *position = where;
        return ok;
    }
    if (!diskFile_)
        return false;
    int64_t result = diskFile_->Seek(offset, origin);
    // Positions are handed out as 32 bits, with 0xFFFFFFFE the highest accepted. A larger result
    // fails with EOVERFLOW and *position is not written.
    if (result < 0 || result > UINT32_MAX - 1) {
        lastError_ = result < 0 ? diskFile_->LastError() : EOVERFLOW;
        return false;
    }
    if (position)
        *position = static_cast<uint32_t>(result);
    return true;
}

bool CDataFile::Tell(uint32_t *position) {
    if (!position)
        return false;
    // An entry whose channel is gone reports position 0 and still returns true; GetSize does
    // likewise.
    if (entry_) {
        *position = WithEntryChannel(root_, entry_, uint32_t{0},
                                     [&](CBigFile::CChannel *channel) { return channel->Tell(entry_); });
        return true;
    }
    if (!diskFile_)
        return false;
    *position = static_cast<uint32_t>(diskFile_->Tell());
    return true;
}

bool CDataFile::GetSize(uint32_t *size) {
    if (!size)
        return false;
    if (entry_) {
        *size = WithEntryChannel(root_, entry_, uint32_t{0},
                                 [&](CBigFile::CChannel *channel) { return channel->GetEntrySize(entry_); });
        return true;
    }
    if (!diskFile_)
        return false;
    int64_t length = diskFile_->Size();
    if (length < 0) {
        lastError_ = diskFile_->LastError();
        return false;
    }
    *size = static_cast<uint32_t>(length);
    return true;
}

bool CDataFile::Close() {
    if (entry_) {
        CBigFile::EntryHandle *entry = entry_;
        // Cleared first, so the object counts as closed whichever way the handle is released
        // below.
        entry_ = nullptr;
        bool closed = WithEntryChannel(root_, entry, false, [&](CBigFile::CChannel *channel) {
            channel->CloseEntry(entry);
            return true;
        });
        // The channel went with big-file mode: the handle cell is ours to release.
        if (!closed)
            delete entry;
        return true;
    }
    if (!diskFile_)
        return true;
    bool ok = diskFile_->Close();
    if (!ok)
        lastError_ = diskFile_->LastError();
    // The file object is dropped even when closing failed, so its error number has to be saved
    // before this.
    diskFile_.reset();
    return ok;
}

bool CDataFile::Printf(const char *format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return false;
    // The length is measured again because n counts the uncut output: for 2000 characters n is
    // 2000, but text holds 1023.
    return Write(text, static_cast<uint32_t>(std::strlen(text)));
}
