#pragma once
// The engine's one reader of little-endian binary data held in memory. Every read is checked
// against the bytes left, and every count taken from a file can be checked against them before
// anything is allocated for it: a truncated or corrupt file ends in a CByteReaderError naming
// what was being read and where, never in a read past the end or an allocation of garbage size.
#include "framework/exceptions.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CByteReaderError : public Zarnex::CException {
public:
    CByteReaderError(const std::string &text, size_t offset) : Zarnex::CException(text), offset_(offset) {}
    // Where the failed read began, from the start of the data.
    size_t GetOffset() const { return offset_; }

private:
    size_t offset_;
};

// Reads from a block of bytes it does not own; the block must outlive the reader. The `what`
// texts name the item in error messages and cost nothing otherwise.
class CByteReader {
public:
    CByteReader(const void *data, size_t size);

    size_t Size() const { return size_; }
    size_t Position() const { return position_; }
    size_t Remaining() const { return size_ - position_; }
    bool AtEnd() const { return position_ == size_; }
    // A position beyond the end is refused (throws).
    void Seek(size_t position);

    uint8_t ReadU8(const char *what = "byte");
    uint16_t ReadU16(const char *what = "16-bit value");
    uint32_t ReadU32(const char *what = "32-bit value");
    int32_t ReadI32(const char *what = "32-bit value");
    float ReadF32(const char *what = "float");
    void ReadBytes(void *out, size_t count, const char *what);
    // The next count bytes in place, and moves past them.
    const uint8_t *Take(size_t count, const char *what);
    void Skip(size_t count, const char *what);

    // Throws unless count items of at least minimumBytes each can still follow; returns count.
    // Callers check a count this way before they size anything by it.
    size_t CheckCount(uint32_t count, size_t minimumBytes, const char *what) const;

    // Throws a CByteReaderError at the current position with the text.
    [[noreturn]] void Fail(const std::string &text) const;

private:
    void Need(size_t count, const char *what) const;

    const uint8_t *data_;
    size_t size_;
    size_t position_ = 0;
};
