#include "geometry/fast_sqrt.h"

#include <cmath>

uint16_t FastSqrtTable[4096];
uint16_t FastInvSqrtTable[4096];

namespace {

uint16_t HighMantissa(float f) {
    return static_cast<uint16_t>((std::bit_cast<uint32_t>(f) >> 7) & 0xFFFF);
}

struct SqrtTablesInit {
    SqrtTablesInit() { BuildSqrtTables(); }
} sSqrtTablesInit;

} // namespace

void BuildSqrtTables() {
    for (uint32_t i = 0; i < 2048; ++i) {
        const float even = std::bit_cast<float>((i | 0x40000u) << 12); // 2·(1 + i/2048)
        const float odd = std::bit_cast<float>((i | 0x3F800u) << 12);  // 1 + i/2048
        FastSqrtTable[i] = HighMantissa(std::sqrt(even));
        FastSqrtTable[2048 + i] = HighMantissa(std::sqrt(odd));
        FastInvSqrtTable[i] = HighMantissa(1.0f / std::sqrt(even));
        FastInvSqrtTable[2048 + i] = HighMantissa(1.0f / std::sqrt(odd));
    }
    // 1/sqrt(1) = 1.0 needs an exponent the lookup does not supply: store the largest mantissa
    // below 1 instead.
    FastInvSqrtTable[2048] = 0xFFFF;
}
