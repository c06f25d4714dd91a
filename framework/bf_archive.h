#pragma once
// The big-file library: reads the game's archives (one file holding a folder tree of data files).
// Opening an archive loads its whole table of contents; entries are then opened by path and read
// through small integer handles. The library only reads.
//
// Every operation takes the archive's lock (a recursive mutex), the directory operations included:
// the current directory and its stack are shared by every thread that uses the archive, and the
// sound thread opens entries while the main thread looks names up.
#include "host/files.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Error codes recorded in the last error (with a detail, see GetErrorDetail).
enum : int32_t {
    BF_ERR_OPEN = -5100,        // the archive file cannot be opened
    BF_ERR_READ = -5110,        // a read failed or the table of contents is damaged; detail 1 counts,
                                // 2 name length, 3 name, 4 flags, 5 file record; 0 or 1 entry reads
    BF_ERR_MEMORY = -5120,      // out of memory (or of handles)
    BF_ERR_NULL_ARG = -5360,    // a required argument is null (or a handle is not open); detail: its position
    BF_ERR_STACK_FULL = -5500,  // the directory stack holds 256 entries already
    BF_ERR_STACK_EMPTY = -5510, // the directory stack is empty
    BF_ERR_NO_MORE = -5520,     // no more entries in the directory being enumerated
    BF_ERR_NOT_ARCHIVE = -5530, // the identification is wrong
    BF_ERR_SEEK = -5540,        // a seek or position query failed
    BF_ERR_LOCK = -5560,        // the lock cannot be created
};

// A short English text for an error code (empty for 0), for messages that name a failing archive.
const char *BfErrorText(int32_t code);

// The interface version this engine is built for; Init warns when another is given.
constexpr int32_t kBfVersion = 2052;

// Entry open modes.
constexpr int32_t kBfBinary = 0x8000;
constexpr int32_t kBfText = 0x4000;

// Table-of-contents entry kinds.
constexpr uint32_t kBfDirectory = 1;
constexpr uint32_t kBfFile = 2;

// File layout.
constexpr int kBfHeaderSize = 32;
constexpr int kBfMaxDirDepth = 256; // directory stack size, and the deepest nesting a table may have

struct BfFileRecord {
    uint32_t size = 0;
    uint32_t reserved = 0;
    uint32_t offset = 0; // from the data base
};

struct BfDirectory;

struct BfEntry {
    std::string name;
    uint32_t flags = 0;
    std::unique_ptr<BfDirectory> directory; // directories
    std::unique_ptr<BfFileRecord> file;     // files
};

// Entries sorted by name ignoring ASCII case; equal names (one file, one folder) in load order.
struct BfDirectory {
    std::vector<BfEntry> entries;
    BfDirectory *parent = nullptr;
};

struct BfOpenEntry {
    const BfFileRecord *record = nullptr;
    int64_t start = 0;    // absolute: data base + offset
    int64_t position = 0; // absolute position in the archive file
    int64_t end = 0;      // absolute: start + size
    bool endReached = false;
    int32_t mode = kBfBinary;
};

struct BfEnumeration {
    int32_t next = 0;
    BfDirectory *directory = nullptr;
    BfEntry *entry = nullptr;
    BfFileRecord *record = nullptr; // the current entry's record when it is a file
};

// Compares two names the way the archives do: bytes, with ASCII letters folded to lower case.
int BfCompareNames(const std::string &a, const std::string &b);

// The archive tree and the directory operations.
class CBfFileSystem {
public:
    CBfFileSystem() = default;
    CBfFileSystem(const CBfFileSystem &) = delete;
    CBfFileSystem &operator=(const CBfFileSystem &) = delete;
    virtual ~CBfFileSystem();

    virtual void Term();
    virtual void Reset();
    virtual bool Init(int32_t version);
    // The base stores the path.
    virtual bool Open(const char *path);
    // The base releases the tree and the path.
    virtual bool Close();

    bool PushDir();
    // Drops the saved directory and stays where it is.
    bool PopDir();
    // Returns to the saved directory.
    bool RestoreDir();
    // Parts separated by '/' or '\'; a leading separator starts from the root; empty parts are
    // skipped. On failure the current directory is left as it was.
    bool ChangeDirPath(const char *path);
    bool ChangeDir(const char *name);
    void SetCurrentDir(BfDirectory *directory);
    BfDirectory *GetCurrentDir();
    BfDirectory *GetRootDir() { return &root_; }
    // The current directory's file of that name, or null.
    const BfFileRecord *FindFile(const char *name);

    bool EnumFirst(BfEnumeration &enumeration);
    bool EnumNext(BfEnumeration &enumeration);

    int32_t GetLastError() const;
    int32_t GetErrorDetail() const;
    const std::string &GetArchivePath() const { return path_; }
    bool IsOpen() const { return open_; }
    const char *GetBanner() const { return banner_; }
    uint32_t GetFileCount() const { return fileCount_; }
    uint32_t GetDirectoryCount() const { return directoryCount_; }

    // Held by every operation; callers may hold it across several.
    std::recursive_mutex &GetLock() { return lock_; }

protected:
    bool SetError(int32_t code, int32_t detail);
    // Appends an entry to the current directory, unsorted: the loader sorts each directory once its
    // block is read (SortEntries). Returns the new entry.
    BfEntry *AddEntry(std::string name, uint32_t flags, const BfFileRecord *record);
    // Sorts the entries by name, equal names kept in load order; false when two entries of the same
    // kind have the same name.
    bool SortEntries(BfDirectory &directory);
    BfEntry *FindEntry(BfDirectory *directory, const char *name, uint32_t kind);

    std::string path_;
    BfDirectory root_;
    BfDirectory *current_ = &root_;
    uint32_t fileCount_ = 0;
    uint32_t directoryCount_ = 0;
    uint32_t tocOffset_ = 0;
    uint32_t dataBase_ = 0;
    int64_t knownFilePosition_ = 0;
    std::array<BfDirectory *, kBfMaxDirDepth> dirStack_{};
    int32_t dirDepth_ = 0;
    const char *banner_ = nullptr;
    bool open_ = false;
    int32_t lastError_ = 0;
    int32_t errorDetail_ = 0;
    mutable std::recursive_mutex lock_;
};

class CBfArchive : public CBfFileSystem {
public:
    explicit CBfArchive(int32_t handleCount);
    ~CBfArchive() override;

    void Term() override;
    void Reset() override;
    bool Init(int32_t version) override;
    bool Open(const char *path) override;
    bool Close() override;

    bool OpenFile(const char *path, int32_t *handle, int32_t mode);
    bool CloseFile(int32_t handle);
    bool Read(int32_t handle, void *buffer, uint32_t count, uint32_t *countRead);
    // Archive entries are read-only: always false.
    bool Write(int32_t handle, const void *buffer, uint32_t count);
    // Origin 0 begin, 1 current, 2 end (the offset is added to the end, so it is 0 or negative);
    // any other origin goes to the start. Positions outside the entry are refused.
    bool Seek(int32_t handle, int32_t offset, int32_t origin);
    // Position inside the entry; -1 for a handle that is not open.
    int32_t Tell(int32_t handle);
    uint32_t GetSize(int32_t handle);
    bool Eof(int32_t handle);

    // The archive file, for code that reads entries straight from it at data base + offset. Later
    // library reads compare the file's own position, so such reads do not mislead them.
    host::File &GetArchiveFile() { return file_; }
    int32_t GetHandleCount() const { return handleCount_; }
    uint32_t GetDataBase() const { return dataBase_; }

private:
    BfOpenEntry *Slot(int32_t handle);
    bool LoadHeader();
    bool LoadBlock(int depth);
    bool ReadU32(uint32_t &value, int32_t detail);

    host::File file_;
    std::vector<std::unique_ptr<BfOpenEntry>> handles_;
    int32_t handleCount_;
    int32_t fileMode_ = kBfBinary;
    int64_t fileSize_ = 0;
};
