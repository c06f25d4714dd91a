// The estimates' final scaling: n * 2^power rounded once to float, flushed below the smallest
// normal float and limited to the largest, for every power the estimates can produce and beyond.
#include "raster/3dnow_emulation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

float Scaled(uint32_t n, int power, bool negative) {
    const float magnitude = std::ldexp(static_cast<float>(n), power);
    float result = magnitude;
    if (magnitude < std::numeric_limits<float>::min())
        result = 0.0f;
    else if (!(magnitude <= std::numeric_limits<float>::max()))
        result = std::numeric_limits<float>::max();
    return negative ? -result : result;
}

TEST(Emulated3DNowCompose, MatchesTheFloatScalingBitForBit) {
    std::mt19937 random(7);
    // Edges first: one below 2^24 (a tie on the subnormal grid at 2^-150 that rounds up to the
    // smallest normal), powers of two, and the overflow boundary.
    std::vector<uint32_t> ns = {1u, 2u, (1u << 23), (1u << 24) - 1u, (1u << 23) + 1u, 0x4000u, 0x7FFFu};
    for (int k = 0; k < 400; ++k)
        ns.push_back(random() & 0xFFFFFFu);
    for (uint32_t n : ns)
        for (int power = -200; power <= 200; ++power)
            for (bool negative : {false, true}) {
                const float got = emulated_3dnow::Compose(n, power, negative);
                const float want = Scaled(n, power, negative);
                ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want))
                    << "n " << n << " power " << power << " negative " << negative;
            }
    EXPECT_EQ(emulated_3dnow::Compose((1u << 24) - 1u, -150, false), std::numeric_limits<float>::min());
    EXPECT_EQ(emulated_3dnow::Compose((1u << 24) - 1u, 104, false), std::numeric_limits<float>::max());
    EXPECT_EQ(emulated_3dnow::Compose(3u, -2000, true), -0.0f);
}

} // namespace
