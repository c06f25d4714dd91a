#pragma once
// The program's handle on one big-file archive (one per data root in big-file mode), and a
// standard input stream buffer over archive entries for readers written on streams.
#include "framework/bf_archive.h"
#include "framework/named_object.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>

class CBigFile {
public:
    // An open entry of a channel: the library's handle number, and the channel it belongs to, so
    // that a handle kept across a remount is never taken for an entry of the new archive.
    struct EntryHandle {
        int32_t handle = -1;
        uint64_t channel = 0;
    };

    // What FindEntry reports of an entry: size, the table's reserved value, offset from the data
    // base, and 0.
    struct EntryRecord {
        uint32_t size = 0;
        uint32_t reserved = 0;
        uint32_t offset = 0;
        uint32_t zero = 0;
    };

    // Name = the archive's path, id = the data root's index. Every operation takes the archive's
    // lock, so one channel serves the main thread and the sound thread at once.
    class CChannel : public CNamedObject {
    public:
        // Opens the archive (256 handles); throws std::domain_error when it cannot.
        CChannel(const char *archivePath, int32_t rootIndex);
        ~CChannel() override;

        // Null when the name is not in the archive (or no handle is free).
        EntryHandle *OpenEntry(const char *name);
        // Closes the entry and deletes the handle (null is ignored).
        void CloseEntry(EntryHandle *entry);
        // True only when exactly count bytes came; read reports how many did.
        bool Read(EntryHandle *entry, void *buffer, uint32_t count, uint32_t *read = nullptr);
        bool Seek(EntryHandle *entry, int32_t offset, int32_t origin);
        uint32_t Tell(EntryHandle *entry);
        uint32_t GetEntrySize(EntryHandle *entry);
        // As a folder: the path names a folder of the archive; otherwise it opens as an entry.
        bool Exists(const char *name, bool asFolder);
        // The record of the file at path ("folder\name", or a name in the root). False when the
        // folder or the file is missing.
        bool FindEntry(const char *path, EntryRecord &out);
        // The archive file, for reads straight from it at data base + offset (they do not take the
        // archive's lock: hold GetArchive()->GetLock() around them when other threads read).
        host::File &GetArchiveFile() { return archive_->GetArchiveFile(); }
        // A new stream (the caller deletes it) whose buffer is a CBigFileStreamBuf on this
        // channel's archive with no entry open.
        std::istream *CreateIStream();
        CBfArchive *GetArchive() { return archive_.get(); }
        // True when the handle was opened on this channel.
        bool Owns(const EntryHandle *entry) const { return entry && entry->channel == serial_; }

    private:
        std::unique_ptr<CBfArchive> archive_;
        uint64_t serial_;
    };
};

// A std::streambuf over one archive entry. It keeps no buffer of its own beyond the one character
// that underflow must show, so every read goes through the library; writing always fails.
class CBigFileStreamBuf : public std::streambuf {
public:
    explicit CBigFileStreamBuf(CBfArchive *archive);
    ~CBigFileStreamBuf() override;

    // Null when an entry is open already or the name cannot be opened; binary when the mode has
    // std::ios::binary, text otherwise.
    CBigFileStreamBuf *Open(const char *name, std::ios_base::openmode mode);
    // Null when no entry is open; afterwards the buffer can open another entry.
    CBigFileStreamBuf *Close();
    bool IsOpen() const { return handle_ >= 0; }
    int32_t GetHandle() const { return handle_; }

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char *s, std::streamsize n) override;
    int_type pbackfail(int_type c) override;
    int_type overflow(int_type c) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    std::streambuf *setbuf(char *s, std::streamsize n) override;
    int sync() override;

private:
    CBfArchive *archive_;
    int32_t handle_ = -1;
    char pending_ = 0;
};
