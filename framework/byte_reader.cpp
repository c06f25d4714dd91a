/*
 * Decodes little-endian values from a borrowed block through one cursor, position_. Each read
 * calls Need before moving the cursor, so a failed read leaves it at the item's first byte and the
 * error reports that offset. Need and Seek together keep position_ at or below size_, which
 * Remaining's unsigned subtraction relies on.
 */
#include "framework/byte_reader.h"

#include <bit>
#include <cstring>

CByteReader::CByteReader(const void *data, size_t size)
    : data_(static_cast<const uint8_t *>(data)), size_(size) {
    // A null block counts as empty, so a read of one byte or more throws instead of dereferencing
    // it.
    if (!data_)
        size_ = 0;
}

void CByteReader::Fail(const std::string &text) const {
    throw CByteReaderError(text + " (at byte " + std::to_string(position_) + ")", position_);
}

void CByteReader::Need(size_t count, const char *what) const {
    // Comparing with the bytes left, not position_ + count with size_, cannot wrap for a huge
    // count.
    if (count > Remaining())
        Fail(std::string(what) + ": " + std::to_string(count) + " bytes needed, " +
             std::to_string(Remaining()) + " left");
}

void CByteReader::Seek(size_t position) {
    if (position > size_)
        Fail("seek to " + std::to_string(position) + " beyond the end (" + std::to_string(size_) + " bytes)");
    position_ = position;
}

uint8_t CByteReader::ReadU8(const char *what) {
    Need(1, what);
    return data_[position_++];
}

uint16_t CByteReader::ReadU16(const char *what) {
    Need(2, what);
    const uint8_t *p = data_ + position_;
    position_ += 2;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t CByteReader::ReadU32(const char *what) {
    Need(4, what);
    const uint8_t *p = data_ + position_;
    position_ += 4;
    // The casts come before the shifts so that a high byte of 0x80 or more never reaches an int's
    // sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t CByteReader::ReadI32(const char *what) {
    return static_cast<int32_t>(ReadU32(what));
}

float CByteReader::ReadF32(const char *what) {
    return std::bit_cast<float>(ReadU32(what));
}

void CByteReader::ReadBytes(void *out, size_t count, const char *what) {
    Need(count, what);
    // memcpy must not get a null pointer even for zero bytes, and data_ may be null here.
    if (count)
        std::memcpy(out, data_ + position_, count);
    position_ += count;
}

const uint8_t *CByteReader::Take(size_t count, const char *what) {
    Need(count, what);
    const uint8_t *p = data_ + position_;
    position_ += count;
    return p;
}

void CByteReader::Skip(size_t count, const char *what) {
    Need(count, what);
    position_ += count;
}

size_t CByteReader::CheckCount(uint32_t count, size_t minimumBytes, const char *what) const {
    if (minimumBytes == 0)
        minimumBytes = 1;
    // Dividing avoids the overflow that count * minimumBytes could have: with 10 bytes left and 4
    // per item, 2 passes and 3 throws.
    if (count > Remaining() / minimumBytes)
        Fail(std::string(what) + ": count " + std::to_string(count) + " of at least " +
             std::to_string(minimumBytes) + " bytes each does not fit in the " + std::to_string(Remaining()) +
             " bytes left");
    return count;
}
