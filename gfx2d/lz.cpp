/*
 * Unpacks a stream in which single flag bits say what comes next: 1 a literal byte, 0 0 a short
 * back reference, 0 1 a long one or the end mark. LzReader hands out flags and data bytes from one
 * shared position, so the order of its calls is part of the format.
 */
#include "gfx2d/lz.h"

#include "framework/exceptions.h"

namespace {

class LzReader {
public:
    LzReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() {
        if (position_ >= size_)
            throw Zarnex::CException("LZ data: packed stream is truncated");
        return data_[position_++];
    }
    uint32_t Word16() {
        uint32_t low = Byte();
        return low | static_cast<uint32_t>(Byte()) << 8;
    }
    uint32_t Flag() {
        // The next flag word is read only when a flag is asked for, not when the last one is used
        // up. Loading it earlier would swallow data bytes that belong to the current item.
        if (flagsLeft_ == 0) {
            uint32_t low = Word16();
            flags_ = low | Word16() << 16;
            flagsLeft_ = 32;
        }
        uint32_t flag = flags_ >> 31;
        flags_ <<= 1;
        --flagsLeft_;
        return flag;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t position_ = 0;
    uint32_t flags_ = 0;
    int flagsLeft_ = 0;
};

} // namespace

size_t UnpackLz(const uint8_t *packed, size_t packedSize, uint8_t *destination, size_t capacity) {
    LzReader in(packed, packedSize);
    size_t written = 0;
    for (;;) {
        if (in.Flag()) {
            uint8_t literal = in.Byte();
            if (written >= capacity)
                throw Zarnex::CException("LZ data: unpacks past the end of its buffer");
            destination[written++] = literal;
            continue;
        }
        size_t length;
        size_t distance;
        if (!in.Flag()) {
            uint32_t a = in.Flag();
            uint32_t b = in.Flag();
            // Lengths 2 to 5 and distances 1 to 256: flags 1 0 with byte 0xFF copy 4 bytes from
            // distance 1.
            length = a * 2 + b + 2;
            distance = 256 - in.Byte();
        } else {
            uint32_t w = in.Word16();
            // The upper 13 bits give distances 1 to 8192, the lower 3 lengths 3 to 9. Word 0xFFFA
            // means distance 1, length 4.
            distance = 8192 - (w >> 3);
            uint32_t c = w & 7;
            if (c != 0) {
                length = c + 2;
            } else {
                uint32_t n = in.Byte();
                // Low bits of zero call for a length byte: 1 to 255 give 3 to 257, and 0 is the
                // end mark.
                if (n == 0)
                    return written;
                length = n + 2;
            }
        }
        if (distance > written)
            throw Zarnex::CException("LZ data: back reference before the start of the output");
        // Written as a subtraction so that it cannot wrap: written never exceeds capacity.
        if (length > capacity - written)
            throw Zarnex::CException("LZ data: unpacks past the end of its buffer");
        // Byte by byte: an overlapping copy repeats the last bytes.
        for (size_t i = 0; i < length; ++i, ++written)
            destination[written] = destination[written - distance];
    }
}
