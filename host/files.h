#pragma once
// Files and paths. Data names keep their backslashes and letter case inside the engine; here `\`
// becomes `/` and every component is matched against the disk ignoring ASCII case, so data copied
// from a case-insensitive medium runs unchanged. Every file the engine touches goes through here.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace host {

bool IsDirectory(const std::string &path);

// The path on disk for an engine path: separators become '/', and each component that exists is
// replaced by the name on disk that equals it ignoring ASCII case (an exact match preferred, then
// the lowest name in byte order). From the first component that matches nothing on, the rest is
// kept as given, so the result also names where a new file or folder would go. Directory listings
// are cached; a miss reads the folder again before giving up. Thread-safe.
std::string ResolvePath(const std::string &path);

// Drops every cached listing (for code that changed the disk behind the cache's back).
void ForgetDirectoryListings();

struct PathInfo {
    bool isDirectory = false;
    uint64_t size = 0;
    int64_t modifiedNanoseconds = 0; // since the epoch
};

// False when nothing (file or folder) is at the path.
bool GetPathInfo(const std::string &path, PathInfo &info);
inline bool PathExists(const std::string &path) {
    PathInfo info;
    return GetPathInfo(path, info);
}

// The size of the regular file an open stream reads; false for anything else (a pipe, a device,
// a folder) or when the system cannot tell.
bool OpenFileSize(std::FILE *stream, uint64_t &size);

// Creates one folder (its parent must exist). True when it exists afterwards.
bool CreateFolder(const std::string &path);
// The same, telling why it failed: the system's error number, EEXIST when something other than a
// folder holds the name. Left as it was on success.
bool CreateFolder(const std::string &path, int32_t &error);

// An exclusive lock that processes share through a file on disk (created when missing; the path is
// the system's own, not resolved), held from construction until destruction. The constructor waits
// for a holder to let go, unless `wait` is false: it then gives up at once when another holds it.
// The system drops the lock when its process ends, however it ends. Held() is false when the file
// cannot be opened or locked; callers then go on unlocked. A holder may remove the file: the lock is
// then taken on whatever file the path names next.
class FileLock {
public:
    explicit FileLock(const std::string &path, bool wait = true);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool Held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// A file on disk read and written through a handle, with a read buffer of its own (like the C
// runtime's buffered streams) so that reads of one byte at a time stay cheap. Not thread-safe:
// callers sharing one File hold their own lock.
class File {
public:
    enum Access { kRead = 1, kWrite = 2, kReadWrite = 3 };
    enum class Disposition { OpenExisting, CreateAlways, OpenAlways };
    enum Origin { kBegin = 0, kCurrent = 1, kEnd = 2 };

    File() = default;
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    ~File();

    // The path is an engine path (see ResolvePath). Closes a file already open first. On failure
    // LastError holds the system's error number.
    bool Open(const std::string &path, int access, Disposition disposition = Disposition::OpenExisting,
              bool inheritable = false);
    // False (LastError set) when the system reports a failure; the file is closed either way.
    bool Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Reads up to count bytes and returns how many came (fewer at the end of the file). A system
    // failure sets the error flag.
    size_t Read(void *buffer, size_t count);
    // Returns how many bytes were written; fewer only on a failure (error flag set).
    size_t Write(const void *buffer, size_t count);
    // Moves to offset from the origin; the new position, or -1 (LastError set) when it would lie
    // before the start or the system refuses.
    int64_t Seek(int64_t offset, int origin);
    int64_t Tell() const { return position_; }
    // The file's size, or -1.
    int64_t Size();

    bool HasError() const { return error_; }
    void ClearError() { error_ = false; }
    int LastError() const { return lastError_; }

    // Size of the read buffer; 0 reads straight through to the system every time.
    void SetBufferSize(size_t size);

private:
    void DropBuffer();
    bool Fail(int err);

    int fd_ = -1;
    int64_t position_ = 0;    // the caller's position
    int64_t bufferStart_ = 0; // file position of buffer_[0]
    size_t bufferLength_ = 0; // valid bytes in buffer_
    size_t bufferSize_ = 64 * 1024;
    // Allocated at the first buffered read and never cleared: only the bytes read are looked at.
    std::unique_ptr<unsigned char[]> buffer_;
    size_t bufferCapacity_ = 0;
    bool error_ = false;
    int lastError_ = 0;
};

} // namespace host
