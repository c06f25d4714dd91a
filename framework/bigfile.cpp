#include "framework/bigfile.h"

#include "framework/utf8.h"
#include "host/files.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

std::atomic<uint64_t> gNextChannelSerial{1};

// An input stream that owns its buffer, so that deleting the stream releases both.
class CBigFileIStream : public std::istream {
public:
    explicit CBigFileIStream(CBfArchive *archive) : std::istream(nullptr), buffer_(archive) {
        rdbuf(&buffer_);
    }

private:
    CBigFileStreamBuf buffer_;
};

} // namespace

// ---- CBigFile::CChannel ----

CBigFile::CChannel::CChannel(const char *archivePath, int32_t rootIndex)
    : CNamedObject(archivePath, rootIndex, 0), archive_(std::make_unique<CBfArchive>(256)),
      serial_(gNextChannelSerial.fetch_add(1)) {
    archive_->Init(kBfVersion);
    if (!archive_->Open(archivePath)) {
        // The message names the archive and the reason, so a damaged installation says which file.
        // It is named by its path on this machine (a drive letter mapped to its folder, forward
        // slashes throughout), the name a player finds it under. That name is the system's UTF-8,
        // while an exception's text is the engine's 8-bit text, as every box and log expects it.
        std::string text = "CBigFile::CChannel::CChannel(): open() failed...\n";
        text += archivePath ? Utf8ToAnsi(host::ResolvePath(archivePath)) : std::string();
        text += ": ";
        text += BfErrorText(archive_->GetLastError());
        throw std::domain_error(text);
    }
}

CBigFile::CChannel::~CChannel() {
    archive_->Close();
}

CBigFile::EntryHandle *CBigFile::CChannel::OpenEntry(const char *name) {
    int32_t handle = -1;
    if (!name || !archive_->OpenFile(name, &handle, kBfBinary))
        return nullptr;
    auto *entry = new EntryHandle;
    entry->handle = handle;
    entry->channel = serial_;
    return entry;
}

void CBigFile::CChannel::CloseEntry(EntryHandle *entry) {
    if (!entry)
        return;
    if (Owns(entry))
        archive_->CloseFile(entry->handle);
    delete entry;
}

bool CBigFile::CChannel::Read(EntryHandle *entry, void *buffer, uint32_t count, uint32_t *read) {
    uint32_t got = 0;
    bool ok = Owns(entry) && archive_->Read(entry->handle, buffer, count, &got) && got == count;
    if (read)
        *read = got;
    return ok;
}

bool CBigFile::CChannel::Seek(EntryHandle *entry, int32_t offset, int32_t origin) {
    return Owns(entry) && archive_->Seek(entry->handle, offset, origin);
}

uint32_t CBigFile::CChannel::Tell(EntryHandle *entry) {
    if (!Owns(entry))
        return 0;
    int32_t position = archive_->Tell(entry->handle);
    return position < 0 ? 0 : static_cast<uint32_t>(position);
}

uint32_t CBigFile::CChannel::GetEntrySize(EntryHandle *entry) {
    return Owns(entry) ? archive_->GetSize(entry->handle) : 0;
}

// The directory walks below run under the archive's lock: the current directory is shared with
// every thread reading the archive.
bool CBigFile::CChannel::Exists(const char *name, bool asFolder) {
    if (!name)
        return false;
    std::lock_guard<std::recursive_mutex> guard(archive_->GetLock());
    if (asFolder) {
        if (!archive_->PushDir())
            return false;
        bool found = archive_->ChangeDirPath(name);
        archive_->RestoreDir();
        return found;
    }
    int32_t handle = -1;
    if (!archive_->OpenFile(name, &handle, kBfBinary))
        return false;
    archive_->CloseFile(handle);
    return true;
}

bool CBigFile::CChannel::FindEntry(const char *path, EntryRecord &out) {
    if (!path)
        return false;
    const char *slash = std::strrchr(path, '\\');
    std::string folder;
    const char *name = path;
    if (slash && slash != path) {
        folder.assign(path, slash);
        name = slash + 1;
    }
    std::lock_guard<std::recursive_mutex> guard(archive_->GetLock());
    if (!archive_->PushDir())
        return false;
    // A folder that is not there finds nothing (rather than a file of that name elsewhere).
    const BfFileRecord *record = nullptr;
    if (folder.empty() || archive_->ChangeDirPath(folder.c_str()))
        record = archive_->FindFile(name);
    archive_->RestoreDir();
    if (!record)
        return false;
    out.size = record->size;
    out.reserved = record->reserved;
    out.offset = record->offset;
    out.zero = 0;
    return true;
}

std::istream *CBigFile::CChannel::CreateIStream() {
    return new CBigFileIStream(archive_.get());
}

// ---- CBigFileStreamBuf ----

CBigFileStreamBuf::CBigFileStreamBuf(CBfArchive *archive) : archive_(archive) {}

CBigFileStreamBuf::~CBigFileStreamBuf() {
    if (IsOpen())
        Close();
}

CBigFileStreamBuf *CBigFileStreamBuf::Open(const char *name, std::ios_base::openmode mode) {
    if (IsOpen() || !archive_ || !name)
        return nullptr;
    int32_t handle = -1;
    if (!archive_->OpenFile(name, &handle, (mode & std::ios_base::binary) ? kBfBinary : kBfText))
        return nullptr;
    handle_ = handle;
    setg(nullptr, nullptr, nullptr);
    return this;
}

CBigFileStreamBuf *CBigFileStreamBuf::Close() {
    if (!IsOpen())
        return nullptr;
    bool closed = archive_->CloseFile(handle_);
    handle_ = -1;
    setg(nullptr, nullptr, nullptr);
    return closed ? this : nullptr;
}

CBigFileStreamBuf::int_type CBigFileStreamBuf::underflow() {
    if (gptr() && gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!IsOpen())
        return traits_type::eof();
    uint32_t got = 0;
    if (!archive_->Read(handle_, &pending_, 1, &got) || got != 1 || archive_->Eof(handle_))
        return traits_type::eof();
    setg(&pending_, &pending_, &pending_ + 1);
    return traits_type::to_int_type(pending_);
}

std::streamsize CBigFileStreamBuf::xsgetn(char *s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n && gptr() && gptr() < egptr()) {
        s[done++] = *gptr();
        gbump(1);
    }
    if (done == n || !IsOpen())
        return done;
    std::streamsize want = n - done;
    while (want > 0) {
        uint32_t chunk = static_cast<uint32_t>(std::min<std::streamsize>(want, 0x40000000));
        uint32_t got = 0;
        if (!archive_->Read(handle_, s + done, chunk, &got))
            break;
        done += got;
        want -= got;
        if (got < chunk)
            break;
    }
    return done;
}

// Putting back goes one byte back in the entry; a character other than the one that was there
// cannot be put back into a read-only entry.
CBigFileStreamBuf::int_type CBigFileStreamBuf::pbackfail(int_type c) {
    if (!IsOpen())
        return traits_type::eof();
    int32_t unread = (gptr() && gptr() < egptr()) ? 1 : 0;
    if (!archive_->Seek(handle_, -1 - unread, 1))
        return traits_type::eof();
    uint32_t got = 0;
    char previous = 0;
    if (!archive_->Read(handle_, &previous, 1, &got) || got != 1)
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof()) && traits_type::to_char_type(c) != previous) {
        archive_->Seek(handle_, unread, 1);
        return traits_type::eof();
    }
    pending_ = previous;
    setg(&pending_, &pending_, &pending_ + 1);
    return traits_type::to_int_type(previous);
}

CBigFileStreamBuf::int_type CBigFileStreamBuf::overflow(int_type) {
    return traits_type::eof();
}

CBigFileStreamBuf::pos_type CBigFileStreamBuf::seekoff(off_type off, std::ios_base::seekdir way,
                                                       std::ios_base::openmode) {
    if (!IsOpen())
        return pos_type(off_type(-1));
    // The library stands one byte past a character still shown in the get area.
    int32_t unread = (gptr() && gptr() < egptr()) ? 1 : 0;
    int32_t origin = way == std::ios_base::beg ? 0 : way == std::ios_base::cur ? 1 : 2;
    if (origin == 1)
        off -= unread;
    if (off < INT32_MIN || off > INT32_MAX || !archive_->Seek(handle_, static_cast<int32_t>(off), origin))
        return pos_type(off_type(-1));
    setg(nullptr, nullptr, nullptr);
    return pos_type(off_type(archive_->Tell(handle_)));
}

CBigFileStreamBuf::pos_type CBigFileStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

std::streambuf *CBigFileStreamBuf::setbuf(char *, std::streamsize) {
    return this;
}

int CBigFileStreamBuf::sync() {
    return 0;
}
