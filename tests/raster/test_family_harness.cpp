// Every processor class draws every registered key like the portable family, on both layouts:
// the card and the seeded scene, pixel for pixel and cell for cell.
#include "raster_harness.h"

#include <gtest/gtest.h>

#include "tools/commands.h"

#include <set>
#include <sstream>

using namespace raster_test;

namespace {

std::vector<uint32_t> RegisteredKeys() {
    std::set<uint32_t> keys;
    const SpanRoutineRecord *registry = SpanRegistry();
    for (size_t i = 0; i < kSpanRegistrySize; ++i)
        keys.insert(registry[i].modeKey & ~ModeAutoAffine);
    return {keys.begin(), keys.end()};
}

int Differences(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b) {
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

class FamilyHarness : public ::testing::TestWithParam<bool> {};

TEST_P(FamilyHarness, EveryClassDrawsEveryKeyLikeThePortableFamily) {
    const bool format565 = GetParam();
    // Requests without the automatic affine bit, as the engine's callers make them: the small
    // polygons' switch to the linear twin is tested on its own.
    for (uint32_t registered : RegisteredKeys()) {
        const uint32_t key = registered & ~ModeAutoAffine;
        if (key & ModeShadow)
            continue; // the shadow records read inputs only the shadow code publishes
        const HarnessImage reference = DrawHarnessScene(key, 0, format565);
        const tools::RasterCard referenceCard = tools::DrawRasterCard(key, 0, format565);
        for (uint32_t word : kClassFeatureWords) {
            const HarnessImage image = DrawHarnessScene(key, word, format565);
            // A family's own routines are held to their own tables (test_mmx_*, test_p2_*,
            // test_k6_*); the records still on the portable stand-ins must match it exactly.
            if (!image.portableRoutines)
                continue;
            EXPECT_EQ(Differences(image.pixels, reference.pixels), 0)
                << std::hex << "key 0x" << key << " features 0x" << word << " " << image.recordName;
            EXPECT_EQ(image.depth, reference.depth) << std::hex << "key 0x" << key << " features 0x" << word;
            const tools::RasterCard card = tools::DrawRasterCard(key, word, format565);
            EXPECT_EQ(card.pixels, referenceCard.pixels)
                << std::hex << "card 0x" << key << " features 0x" << word;
            EXPECT_EQ(card.depth, referenceCard.depth)
                << std::hex << "card 0x" << key << " features 0x" << word;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FamilyHarness, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "R5G6B5" : "R5G5B5");
                         });

TEST(RasterCard, QuadSamplesOneTexelPerPixel) {
    const tools::RasterCard card = tools::DrawRasterCard(ModeTexture, 0, true);
    EXPECT_EQ(card.recordName, "Texture1516Linear1516C");
    for (int32_t y = 8; y < 72; ++y)
        for (int32_t x = 8; x < 72; ++x) {
            const int32_t u = x - 8, v = y - 8;
            const uint16_t texel = (u % 16 == 15 && v % 16 == 15)
                                       ? 0xFFFF
                                       : static_cast<uint16_t>(((u / 2) << 11) | (v << 5) | ((u + v) & 31));
            ASSERT_EQ(card.pixels[y * 128 + x], texel) << x << "," << y;
        }
    // The grey ramp stays outside the drawn shapes and on the rows outside the clip.
    EXPECT_EQ(card.pixels[0 * 128 + 40], (10 << 11) | (20 << 5) | 10);
    EXPECT_EQ(card.pixels[125 * 128 + 127], (31 << 11) | (62 << 5) | 31);
}

TEST(RasterCard, TexturedKeysDrawTheirShapes) {
    for (uint32_t key : {0x8u, 0x20010Eu, 0x10500008u | ModePalette, 0x107u}) {
        const tools::RasterCard plain = tools::DrawRasterCard(key, 0, true);
        int drawnOutsideTheQuad = 0;
        for (int32_t y = 80; y < 121; ++y)
            for (int32_t x = 0; x < 128; ++x) {
                const uint32_t grey = static_cast<uint32_t>(x / 4);
                drawnOutsideTheQuad += plain.pixels[y * 128 + x] != ((grey << 11) | (2 * grey << 5) | grey);
            }
        EXPECT_GT(drawnOutsideTheQuad, 1000) << std::hex << key;
    }
}

} // namespace

namespace {

TEST(RasterTool, ListPrintsOneRecordALineWithoutPadding) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(tools::RunRaster({"list"}), 0);
    const std::string text = ::testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), kSpanRegistrySize);
    EXPECT_EQ(lines[0], "0 0x601 0x40000 wireframe");
    EXPECT_EQ(lines[209], "209 0x2020 0x10117 ShadowFlatP!!!");
    EXPECT_EQ(lines[380], "380 0x604 0x10E Zi32Texture16Linear1516MX");
    EXPECT_EQ(lines[421].back(), 'X');
}

TEST(RasterTool, CardRefusesABadKeyOrOption) {
    EXPECT_EQ(tools::RunRaster({"card", "zz", "out.png"}), 64);
    EXPECT_EQ(tools::RunRaster({"card", "8", "out.png", "--format", "444"}), 64);
    EXPECT_EQ(tools::RunRaster({"bogus"}), 64);
}

} // namespace
