/*
 * Checks the engine's random generator, whose state is shared by the whole program, so each test
 * seeds it before drawing.
 */
#include "framework/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<int32_t> Draw(int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(EngineRand());
    return out;
}

TEST(EngineRandom, SeedOneGivesTheLinearCongruentialSequence) {
    EngineSrand(1);
    EXPECT_EQ(Draw(5), (std::vector<int32_t>{41, 18467, 6334, 26500, 19169}));
}

TEST(EngineRandom, ReseedingRestartsTheSequence) {
    EngineSrand(367);
    const std::vector<int32_t> first = Draw(3);
    // The extra draws move the state on, so only a real reseed can bring the first three values
    // back.
    Draw(10);
    EngineSrand(367);
    EXPECT_EQ(Draw(3), first);
    EXPECT_EQ(first, (std::vector<int32_t>{1237, 20224, 23789}));
}

TEST(EngineRandom, ValuesStayWithinFifteenBits) {
    EngineSrand(0xDEADBEEF);
    for (int32_t v : Draw(10000)) {
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kEngineRandMax);
    }
}

} // namespace
