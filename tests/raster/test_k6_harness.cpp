// The K6-3D family on the seeded harness scene against class 8: the same pixels covered, the same
// packed arithmetic on the same texel, up to the reciprocal estimate's effect on the samples.
#include "raster_harness.h"
#include "tools/raster_card.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        // Class 8 rounds its edge arithmetic to nearest, so the estimate's downward truncation of
        // the edge steps alone moves a linear sample across a texel for up to three in a hundred.
        const int percent = (key & ModePerspective) != 0 ? 96 : 97;
        EXPECT_GE(same, both * percent / 100) << image.recordName << " " << same << "/" << both;
        EXPECT_LE(onlyOne, drawn / 100 + 8) << image.recordName;
        EXPECT_LE(depthFar, depthBoth / 200) << image.recordName;
    }
}

// The card's square samples texel (x - 8, y - 8) with whole per-pixel steps, 1/z 0.5 and edges of
// 64 rows: every reciprocal there is a power of two, which the estimate gives exactly, so the two
// families must agree to the bit whatever their sample placement.
TEST_P(K6Harness, CardSquareIsIdenticalToClassEight) {
    const bool format565 = GetParam();
    for (uint32_t key : TexturedKeys(0x610)) {
        const tools::RasterCard reference = tools::DrawRasterCard(key, kClass8, format565);
        const tools::RasterCard card = tools::DrawRasterCard(key, kClass16, format565);
        int differing = 0, depthDiffering = 0;
        for (int32_t y = 8; y < 72; ++y)
            for (int32_t x = 8; x < 72; ++x) {
                const size_t i = static_cast<size_t>(y) * tools::kRasterCardSize + x;
                differing += card.pixels[i] != reference.pixels[i];
                depthDiffering += card.depth[i] != reference.depth[i];
            }
        EXPECT_EQ(differing, 0) << card.recordName;
        EXPECT_EQ(depthDiffering, 0) << card.recordName;
    }
}

// The harness texels of the copying keys (plain and Opacity), as a value -> texel positions index:
// a pixel the two families drew differently must show a texel one column and/or one row away (the
// texture wraps at 32) from the one class 8 shows.
std::vector<std::vector<int>> TexelsByValue(bool paletted) {
    std::vector<std::vector<int>> where(65536);
    for (int32_t v = 0; v < 32; ++v)
        for (int32_t u = 0; u < 32; ++u) {
            const uint16_t value = paletted ? static_cast<uint16_t>(((u * 7 + v * 13) & 255) * 40503u >> 3)
                                            : static_cast<uint16_t>((u * 2654435761u + v * 40503u) >> 7);
            where[value].push_back(v * 32 + u);
        }
    return where;
}

bool OneStepApart(const std::vector<int> &a, const std::vector<int> &b) {
    auto near = [](int p, int q) { return std::min((p - q + 32) & 31, (q - p + 32) & 31) <= 1; };
    for (int p : a)
        for (int q : b)
            if (near(p & 31, q & 31) && near(p >> 5, q >> 5))
                return true;
    return false;
}

TEST_P(K6Harness, PixelsThatDifferShowANeighbouringTexel) {
    const bool format565 = GetParam();
    int checked = 0;
    for (uint32_t key : TexturedKeys(0x610)) {
        const uint32_t op = key & 0x1E500000u;
        if (op != 0 && op != ModeOpacity)
            continue;
        const std::vector<std::vector<int>> where = TexelsByValue((key & ModePalette) != 0);
        const HarnessImage reference = DrawHarnessScene(key, kClass8, format565);
        const HarnessImage image = DrawHarnessScene(key, kClass16, format565);
        const std::vector<bool> a = Changed(reference), b = Changed(image);
        int differing = 0, farApart = 0, drawn = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            drawn += a[i];
            if (!a[i] || !b[i] || image.pixels[i] == reference.pixels[i])
                continue;
            ++differing;
            farApart += !OneStepApart(where[reference.pixels[i]], where[image.pixels[i]]);
        }
        // Where an edge moved, a pixel may show another triangle altogether (a whole end of a span
        // at a sliver's tip), and a minified texture moves several texels for one pixel's step:
        // those stay below one pixel in four hundred.
        EXPECT_LE(farApart, drawn / 400 + 8) << image.recordName << " " << farApart << "/" << differing;
        ++checked;
    }
    EXPECT_EQ(checked, 16);
}

INSTANTIATE_TEST_SUITE_P(Formats, K6Harness, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "R5G6B5" : "R5G5B5");
                         });

} // namespace
