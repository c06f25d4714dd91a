#pragma once
// Depth maps stored as a coarse grid of 8 x 8 blocks plus patch blocks (the depth buffers of
// packed warps). Depths are 32-bit values; the stored 16-bit values are floating codes with a
// 5-bit exponent and an 11-bit mantissa.
#include <cstddef>
#include <cstdint>

// 1 for exponent 0, else 2^e plus the mantissa's top bits appended below the leading one.
uint32_t ExpandDepthCode(uint16_t code);

// Decodes a width x height map (multiples of 8, pitch = width) into `destination`, which holds
// `capacity` values. Returns false when the working grid cannot be allocated. A stream that ends
// early, a block number outside the map or a map larger than the destination throws
// Zarnex::CException; nothing is read or written outside the buffers.
bool UnpackDepthBlocks(const uint8_t *stream, size_t streamSize, uint32_t *destination, size_t capacity,
                       int32_t width, int32_t height);

// Fills every block of the width x height destination from its four corner values in `grid`
// ((width / blockSize + 1) x (height / blockSize + 1) expanded values): the upper-right triangle
// (diagonal included) and the lower-left one are each a plane through their three corners, with
// steps rounded toward minus infinity. Only blocks of 8 are supported; other sizes do nothing.
void InterpolateDepthGrid(int32_t width, int32_t height, int32_t blockSize, const uint32_t *grid,
                          uint32_t *destination);
