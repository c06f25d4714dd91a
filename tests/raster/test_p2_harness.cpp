// The Pentium II family on the seeded harness scene: classes 8 and 32 draw every textured key
// exactly as the MMX class does (same spans, same geometry on the harness, which has no tied
// slivers), pixels and depth cells.
#include "raster_harness.h"

#include <gtest/gtest.h>

#include <set>

using namespace raster_test;

namespace {

// Draws the harness scene for each textured mode key under three class words and requires the two
// Pentium II words to reproduce the image of the first. TexturedKeys picks the keys out of the
// span registry, DrawHarnessScene renders each one, and Differences counts the unequal elements.
// The whole comparison runs once per 16-bit format.
constexpr uint32_t kClass4 = 0x800000;
constexpr uint32_t kClass8 = 0x808000;
constexpr uint32_t kClass32 = 0x2800000;

std::vector<uint32_t> TexturedKeys(uint32_t cpuFlags) {
    std::set<uint32_t> keys;
    const SpanRoutineRecord *registry = SpanRegistry();
    // Clearing ModeAutoAffine folds records that differ only in that bit into one key, and the set
    // returns the keys in ascending order.
    for (size_t i = 0; i < kSpanRegistrySize; ++i)
        if (registry[i].cpuFlags == cpuFlags && (registry[i].modeKey & ModeTexture) != 0)
            keys.insert(registry[i].modeKey & ~ModeAutoAffine);
    return {keys.begin(), keys.end()};
}

// Walks by the length of a, so b must hold at least as many elements.
template <class T> int Differences(const std::vector<T> &a, const std::vector<T> &b) {
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

class PentiumIIHarness : public ::testing::TestWithParam<bool> {};

TEST_P(PentiumIIHarness, ClassesEightAndThirtyTwoDrawLikeTheMmxClass) {
    const bool format565 = GetParam();
    const std::vector<uint32_t> keys = TexturedKeys(0x628);
    // Without a fixed count, an empty selection would pass by drawing nothing.
    ASSERT_EQ(keys.size(), 104u);
    for (uint32_t key : keys) {
        const HarnessImage mmx = DrawHarnessScene(key, kClass4, format565);
        for (uint32_t word : {kClass8, kClass32}) {
            const HarnessImage image = DrawHarnessScene(key, word, format565);
            // The name needs at least two characters, or substr throws.
            ASSERT_EQ(image.recordName.substr(image.recordName.size() - 2), "II") << image.recordName;
            ASSERT_FALSE(image.portableRoutines) << image.recordName;
            EXPECT_EQ(Differences(image.pixels, mmx.pixels), 0)
                << image.recordName << " against " << mmx.recordName;
            if ((key & ModeZBuffer) != 0) {
                EXPECT_EQ(Differences(image.depth, mmx.depth), 0) << image.recordName;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PentiumIIHarness, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "R5G6B5" : "R5G5B5");
                         });

} // namespace
