#pragma once
// Small routines over raw 16-bit pixel memory (565 or 555): fills, 50% blends and single-pixel
// writes, and the upside-down row copy. No clipping: callers pass areas that fit their buffers.
// Pitches and strides count pixels. The blend mask clears the lowest bit of every channel so
// that halving does not borrow from the neighbour: 0xF7DE for 565, 0x7BDE for 555.
#include <cstddef>
#include <cstdint>

// Destination row rows - 1 - i receives source row i; rows are contiguous in both buffers.
void CopyRowsFlipped(const void *source, void *destination, size_t rowBytes, size_t rows);

void FillRect16(uint16_t *destination, int32_t pitch, int32_t width, int32_t height, uint16_t colour);
// Every pixel p becomes (p & mask) >> 1.
void DarkenRect16(uint16_t *destination, int32_t pitch, int32_t width, int32_t height, uint16_t mask);
void FillSpan16(uint16_t *destination, int32_t count, uint16_t colour);
// Each pixel p becomes ((p & mask) >> 1) + ((colour & mask) >> 1).
void BlendSpan16(uint16_t *destination, int32_t count, uint16_t colour, uint16_t mask);
// `count` pixels `stride` pixels apart (vertical lines).
void FillStrided16(uint16_t *destination, int32_t stride, int32_t count, uint16_t colour);
void BlendStrided16(uint16_t *destination, int32_t stride, int32_t count, uint16_t colour, uint16_t mask);
inline void StorePixel16(uint16_t *destination, uint16_t colour) {
    *destination = colour;
}
inline uint16_t Blend16(uint16_t pixel, uint16_t colour, uint16_t mask) {
    return static_cast<uint16_t>(((pixel & mask) >> 1) + ((colour & mask) >> 1));
}
inline void BlendPixel16(uint16_t *destination, uint16_t colour, uint16_t mask) {
    *destination = Blend16(*destination, colour, mask);
}
