#pragma once
// The engine's own LZ-style packing, used by packed pictures, decor module maps and other data:
// 32-bit little-endian flag words (consumed from the top bit down, the next one read from the
// input when the previous is used up) interleaved with literal bytes and back references.
#include <cstddef>
#include <cstdint>

// Unpacks into `destination` and returns the number of bytes written. The input and the output
// are bounded by their sizes: a stream that ends before its end mark, refers back before the
// start of the output or unpacks past `capacity` throws Zarnex::CException, and nothing is read
// or written outside either buffer.
// The most bytes one packed byte can give: a long back reference of 257 bytes costs three bytes
// and two flag bits. Readers that size their output from a header check it against
// packedSize x this bound before allocating.
constexpr uint64_t kLzMaxUnpackRatio = 128;

size_t UnpackLz(const uint8_t *packed, size_t packedSize, uint8_t *destination, size_t capacity);
