// The reciprocal estimate is defined as the integer part of 2^15 / m (x = m * 2^e) times
// 2^(-15 - e); it is computed in double with the trailing bits cleared. Both must agree on every
// mantissa, at exponents across the range and at both ends of it, of either sign.
#include "raster/3dnow_emulation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

float ByIntegerDivision(uint32_t mantissaBits, int exponent, bool negative) {
    const uint64_t mantissa = mantissaBits | 0x800000u;
    const double n = static_cast<double>((uint64_t{1} << 38) / mantissa);
    const double value = std::ldexp(n, -15 - exponent);
    const float magnitude = value < std::numeric_limits<float>::min() ? 0.0f : static_cast<float>(value);
    return negative ? -magnitude : magnitude;
}

TEST(ReciprocalEstimate, EveryMantissaMatchesTheIntegerDefinition) {
    for (const int exponent : {-126, -1, 0, 126, 127})
        for (uint32_t m = 0; m < (1u << 23); ++m) {
            const bool negative = (m & 1) != 0;
            const uint32_t bits = (negative ? 0x80000000u : 0u) | (static_cast<uint32_t>(exponent + 127) << 23) | m;
            const float x = std::bit_cast<float>(bits);
            const float expected = ByIntegerDivision(m, exponent, negative);
            if (std::bit_cast<uint32_t>(Pfrcp(x)) != std::bit_cast<uint32_t>(expected))
                FAIL() << "x " << std::hexfloat << x << " gives " << Pfrcp(x) << ", not " << expected;
        }
}

} // namespace
