/*
 * Works directly on pixel memory, with no state between calls. The rectangle routines step through
 * rows by pitch, the span routines through adjacent pixels and the strided ones through pixels a
 * fixed distance apart. A count, width or height of zero or less leaves the memory untouched.
 */
#include "gfx2d/pixel16.h"

#include <cstring>

// Plain per-pixel loops: the compiler widens them into word and vector stores, and every width,
// including 0 and 1, is served.

void CopyRowsFlipped(const void *source, void *destination, size_t rowBytes, size_t rows) {
    // The two buffers must not overlap, since memcpy does the copying; flipping a picture in place
    // needs a second buffer.
    const auto *in = static_cast<const uint8_t *>(source);
    auto *out = static_cast<uint8_t *>(destination);
    for (size_t i = 0; i < rows; ++i)
        std::memcpy(out + (rows - 1 - i) * rowBytes, in + i * rowBytes, rowBytes);
}

void FillRect16(uint16_t *destination, int32_t pitch, int32_t width, int32_t height, uint16_t colour) {
    for (int32_t y = 0; y < height; ++y)
        FillSpan16(destination + static_cast<ptrdiff_t>(y) * pitch, width, colour);
}

void DarkenRect16(uint16_t *destination, int32_t pitch, int32_t width, int32_t height, uint16_t mask) {
    for (int32_t y = 0; y < height; ++y) {
        // The row number is widened before the multiplication, so a large offset does not overflow
        // 32 bits.
        uint16_t *row = destination + static_cast<ptrdiff_t>(y) * pitch;
        for (int32_t x = 0; x < width; ++x)
            row[x] = static_cast<uint16_t>((row[x] & mask) >> 1);
    }
}

void FillSpan16(uint16_t *destination, int32_t count, uint16_t colour) {
    for (int32_t x = 0; x < count; ++x)
        destination[x] = colour;
}

void BlendSpan16(uint16_t *destination, int32_t count, uint16_t colour, uint16_t mask) {
    // The colour's half is the same for every pixel, so it is formed once. Two halved 5-bit
    // channels add up to at most 15 + 15 = 30, so no sum carries into the next channel; white on
    // white in 565 gives 0xF7DE.
    uint16_t half = static_cast<uint16_t>((colour & mask) >> 1);
    for (int32_t x = 0; x < count; ++x)
        destination[x] = static_cast<uint16_t>(((destination[x] & mask) >> 1) + half);
}

void FillStrided16(uint16_t *destination, int32_t stride, int32_t count, uint16_t colour) {
    for (int32_t n = 0; n < count; ++n)
        destination[static_cast<ptrdiff_t>(n) * stride] = colour;
}

void BlendStrided16(uint16_t *destination, int32_t stride, int32_t count, uint16_t colour, uint16_t mask) {
    for (int32_t n = 0; n < count; ++n)
        BlendPixel16(destination + static_cast<ptrdiff_t>(n) * stride, colour, mask);
}
