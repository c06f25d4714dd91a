#pragma once
// Table-driven square root and reciprocal square root for the lighting code: one table read and
// a few integer operations, no division. Results carry 16 correct mantissa bits (the low 7 are
// 0). Arguments must be positive or zero; the sign bit is not handled.
//
// Each table is indexed by bits 12..23 of the argument's bit pattern (bit 11 of the index is the
// exponent's lowest bit, bits 0..10 the 11 high mantissa bits) and holds bits 7..22 of the
// result. Filled once before the program's main runs, read-only afterwards.
#include <bit>
#include <cstdint>

extern uint16_t FastSqrtTable[4096];
extern uint16_t FastInvSqrtTable[4096];

void BuildSqrtTables();

inline float FastSqrt(float value) {
    if (value == 0.0f)
        return 0.0f;
    const uint32_t b = std::bit_cast<uint32_t>(value);
    const uint32_t r =
        (uint32_t(FastSqrtTable[(b >> 12) & 0xFFF]) << 7) | (((b + 0x3F800000u) >> 1) & 0x7F800000u);
    return std::bit_cast<float>(r);
}

inline float FastInvSqrt(float value) {
    if (value == 0.0f)
        return 0.0f;
    const uint32_t b = std::bit_cast<uint32_t>(value);
    const uint32_t r = (uint32_t(FastInvSqrtTable[(b >> 12) & 0xFFF]) << 7) |
                       ((0x5F000000u - ((b >> 23) << 22)) & 0xFF800000u);
    return std::bit_cast<float>(r);
}
