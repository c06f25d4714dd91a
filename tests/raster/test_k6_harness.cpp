// The K6-3D family on the seeded harness scene against class 8: the same pixels covered, the same
// packed arithmetic on the same texel, up to the reciprocal estimate's effect on the samples.
#include "raster_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace raster_test;

namespace {

constexpr uint32_t kClass8 = 0x808000;
constexpr uint32_t kClass16 = 0x80800000;

std::vector<uint32_t> TexturedKeys(uint32_t cpuFlags) {
    std::set<uint32_t> keys;
    const SpanRoutineRecord *registry = SpanRegistry();
    for (size_t i = 0; i < kSpanRegistrySize; ++i)
        if (registry[i].cpuFlags == cpuFlags && (registry[i].modeKey & ModeTexture) != 0)
            keys.insert(registry[i].modeKey & ~ModeAutoAffine);
    return {keys.begin(), keys.end()};
}

class K6Harness : public ::testing::TestWithParam<bool> {};

// Pixels the scene changed (the target starts with a pattern no texel of the harness repeats
// everywhere, so a pixel equal to it counts as untouched).
std::vector<bool> Changed(const HarnessImage &image) {
    std::vector<bool> changed(image.pixels.size());
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x)
            changed[y * 128 + x] = image.pixels[y * 128 + x] != static_cast<uint16_t>(x * 517 + y * 93);
    return changed;
}

TEST_P(K6Harness, DrawsLikeClassEightUpToItsReciprocal) {
    const bool format565 = GetParam();
    const std::vector<uint32_t> keys = TexturedKeys(0x610);
    ASSERT_EQ(keys.size(), 104u);
    for (uint32_t key : keys) {
        const HarnessImage reference = DrawHarnessScene(key, kClass8, format565);
        const HarnessImage image = DrawHarnessScene(key, kClass16, format565);
        ASSERT_FALSE(image.portableRoutines) << image.recordName;
        const std::vector<bool> a = Changed(reference), b = Changed(image);
        int both = 0, same = 0, onlyOne = 0, drawn = 0, depthFar = 0, depthBoth = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            drawn += a[i];
            onlyOne += a[i] != b[i];
            if (a[i] && b[i]) {
                ++both;
                same += image.pixels[i] == reference.pixels[i];
            }
            if ((key & ModeZBuffer) != 0 && reference.depth[i] != 0 && image.depth[i] != 0) {
                ++depthBoth;
                const double z = reference.depth[i];
                depthFar += std::abs(z - image.depth[i]) > z * (1.0 / 4096.0) + 1.0;
            }
        }
        // The 14-bit reciprocal moves a perspective sample by up to 2^-13 of its coordinate, which
        // crosses a texel boundary for up to four pixels in a hundred (all of them downward, as the
        // estimate is truncated).
        const int percent = (key & ModePerspective) != 0 ? 96 : 99;
        EXPECT_GE(same, both * percent / 100) << image.recordName << " " << same << "/" << both;
        EXPECT_LE(onlyOne, drawn / 100 + 8) << image.recordName;
        EXPECT_LE(depthFar, depthBoth / 200) << image.recordName;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, K6Harness, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "R5G6B5" : "R5G5B5");
                         });

} // namespace
