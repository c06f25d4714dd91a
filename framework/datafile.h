#pragma once
// The data-file object: every data file is opened, read and written through it, on disk under a
// data root or inside a root's big-file archive (see framework/data_roots.h).
#include "framework/bigfile.h"
#include "framework/data_roots.h"
#include "host/files.h"

#include <cstdint>
#include <memory>

// Open flags.
enum : uint32_t {
    DF_READ = 0x00,
    DF_WRITE = 0x01,
    DF_READ_WRITE = 0x02,
    DF_ACCESS_MASK = 0x03,
    DF_SHARE_EXCLUSIVE = 0x10,
    DF_SHARE_DENY_WRITE = 0x20,
    DF_SHARE_DENY_READ = 0x30,
    DF_SHARE_DENY_NONE = 0x40,
    DF_SHARE_MASK = 0x70,
    DF_NO_INHERIT = 0x80,
    DF_CREATE = 0x1000,
    DF_KEEP_EXISTING = 0x2000, // with DF_CREATE: open an existing file rather than empty it
};

// One open file. Used by one thread at a time; different CDataFiles may be used by different
// threads at once (the sound thread streams while the main thread loads).
class CDataFile {
public:
    CDataFile() = default;
    CDataFile(const CDataFile &) = delete;
    CDataFile &operator=(const CDataFile &) = delete;
    virtual ~CDataFile();

    bool Open(const char *name, uint32_t flags, bool forceDisk = false);
    // Sets the file's root to the first root that has the name; an empty name gives root 0.
    bool FindSource(const char *name, bool forceDisk);
    // True only when all count bytes were read.
    bool Read(void *buffer, uint32_t count);
    bool ReadToEnd(void *buffer);
    // Disk files only; true only when all bytes were written.
    bool Write(const void *buffer, uint32_t count);
    // Origin 0 begin, 1 current, 2 end (the offset is added to the end).
    bool Seek(int32_t offset, int32_t origin, uint32_t *position = nullptr);
    bool Tell(uint32_t *position);
    bool GetSize(uint32_t *size);
    bool Close();
    // Writes the formatted text without its terminator; output longer than 1023 characters is cut.
    bool Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void FreeName();

    bool IsOpen() const { return diskFile_ != nullptr || entry_ != nullptr; }
    const char *GetName() const { return name_.get(); }
    // The system's error number of the last failed disk operation.
    int32_t GetLastError() const { return lastError_; }
    // Bytes moved by the last read.
    uint32_t GetLastCount() const { return lastCount_; }
    int32_t GetRoot() const { return root_; }
    bool IsOnDisk() const { return onDisk_ != 0; }

private:
    std::unique_ptr<host::File> diskFile_;
    CBigFile::EntryHandle *entry_ = nullptr;
    std::unique_ptr<char[]> name_;
    int32_t lastError_ = 0;
    uint32_t lastCount_ = 0;
    int32_t root_ = 0;
    uint8_t onDisk_ = 0;
};
