#pragma once
// The frame format of the project's video codec library, shared by the library (which decodes it)
// and the tools (which encode it). Little-endian.
//
// Header, 16 bytes: "KXF1", the frame's total length in bytes (header included), width and
// height (16-bit each), kind (32-bit: 0 intra, 1 inter). Then, row after row from the top, packets
// of 8-bit RGB pixels that never cross a row's end:
//   0x00-0x7F  literal: (c + 1) pixels follow, three bytes each (red, green, blue);
//   0x80-0xBF  repeat: one pixel follows, repeated (c & 0x3F) + 1 times;
//   0xC0-0xFF  copy: (c & 0x3F) + 1 pixels taken from the previous picture (inter frames only).
// Pixels are written reduced to the picture's depth the way the engine reduces colours (the top
// bits of each channel): 15 r5g5b5, 16 r5g6b5, 24 three bytes blue, green, red.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kx6 {

inline constexpr char kFrameTag[4] = {'K', 'X', 'F', '1'};
inline constexpr uint32_t kFrameHeaderSize = 16;
inline constexpr uint32_t kIntraFrame = 0;
inline constexpr uint32_t kInterFrame = 1;
inline constexpr uint8_t kLiteral = 0x00;
inline constexpr uint8_t kRepeat = 0x80;
inline constexpr uint8_t kCopy = 0xC0;
inline constexpr uint32_t kLiteralMax = 128;
inline constexpr uint32_t kRunMax = 64;
// The tallest picture the library is initialised for.
inline constexpr int32_t kMaxHeight = 4096;

struct FrameHeader {
    uint32_t length = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t kind = 0;
};

inline uint32_t ReadLe(const uint8_t *p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// False unless the bytes begin with a whole header carrying the tag and a length that covers it.
inline bool ReadFrameHeader(const uint8_t *frame, size_t available, FrameHeader &header) {
    if (!frame || available < kFrameHeaderSize || std::memcmp(frame, kFrameTag, 4) != 0)
        return false;
    header.length = ReadLe(frame + 4, 4);
    header.width = ReadLe(frame + 8, 2);
    header.height = ReadLe(frame + 10, 2);
    header.kind = ReadLe(frame + 12, 4);
    return header.length >= kFrameHeaderSize && header.length <= available;
}

inline uint32_t ReducePixel(uint8_t r, uint8_t g, uint8_t b, int depth) {
    if (depth == 15)
        return static_cast<uint32_t>(r >> 3) << 10 | static_cast<uint32_t>(g >> 3) << 5 | (b >> 3);
    if (depth == 16)
        return static_cast<uint32_t>(r >> 3) << 11 | static_cast<uint32_t>(g >> 2) << 5 | (b >> 3);
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

inline int BytesPerPixel(int depth) {
    return depth == 24 ? 3 : 2;
}

// Decodes one frame of exactly width x height pixels into `current` (rows contiguous); the frame
// is read only within its own length (taken at its word: the caller vouches that many bytes are
// there). `previous` may be null, which refuses copy packets. False for a frame that is damaged,
// of another size or kind, or whose packets leave a row short or run past it.
inline bool DecodeFrame(const uint8_t *frame, const uint8_t *previous, uint8_t *current, uint32_t width,
                        uint32_t height, int depth) {
    FrameHeader header;
    if (!frame || !current || !ReadFrameHeader(frame, SIZE_MAX, header))
        return false;
    if (header.width != width || header.height != height ||
        (header.kind != kIntraFrame && header.kind != kInterFrame))
        return false;
    const int pixelBytes = BytesPerPixel(depth);
    const uint8_t *in = frame + kFrameHeaderSize;
    const uint8_t *end = frame + header.length;
    auto put = [&](uint8_t *out, uint32_t value) {
        for (int i = 0; i < pixelBytes; ++i)
            out[i] = static_cast<uint8_t>(value >> (8 * i));
    };
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t *row = current + static_cast<size_t>(y) * width * pixelBytes;
        uint32_t x = 0;
        while (x < width) {
            if (in >= end)
                return false;
            const uint8_t c = *in++;
            if (c < kRepeat) {
                const uint32_t count = c + 1u;
                if (count > width - x || static_cast<size_t>(end - in) < count * 3u)
                    return false;
                for (uint32_t i = 0; i < count; ++i, in += 3, ++x)
                    put(row + static_cast<size_t>(x) * pixelBytes, ReducePixel(in[0], in[1], in[2], depth));
            } else if (c < kCopy) {
                const uint32_t count = (c & 0x3Fu) + 1u;
                if (count > width - x || end - in < 3)
                    return false;
                const uint32_t value = ReducePixel(in[0], in[1], in[2], depth);
                in += 3;
                for (uint32_t i = 0; i < count; ++i, ++x)
                    put(row + static_cast<size_t>(x) * pixelBytes, value);
            } else {
                const uint32_t count = (c & 0x3Fu) + 1u;
                if (header.kind != kInterFrame || !previous || count > width - x)
                    return false;
                const size_t offset = (static_cast<size_t>(y) * width + x) * pixelBytes;
                std::memmove(current + offset, previous + offset, static_cast<size_t>(count) * pixelBytes);
                x += count;
            }
        }
    }
    return true;
}

} // namespace kx6
