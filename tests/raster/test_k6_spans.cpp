// The K6-3D spans: arithmetic shading of 16-bit texels, where the perspective blocks sample, and
// the paletted and 16-bit sources through the shared colour operations.
#include "raster/3dnow_emulation.h"
#include "raster/k6_family.h"
#include "raster/p2_family.h"
#include "raster/spans_p2_colour.h"
#include "span_bench_fixture.h"

#include <gtest/gtest.h>

using namespace raster_test;

namespace {

constexpr uint32_t kTexture16Perspective = 0x4020000A;

TEST(K6Shading, FullIntensityWhiteLosesOneThirtySecond) {
    const uint16_t shaded = ShadeTexel16<false>(0xFFFF, 32767 >> 10);
    EXPECT_EQ(shaded >> 11, 30);
    EXPECT_EQ((shaded >> 5) & 63, 61);
    EXPECT_EQ(shaded & 31, 30);
}

TEST(K6Shading, OnR5G5B5RedShadesOnItsUpperFourBits) {
    for (uint32_t level = 0; level < 32; ++level) {
        EXPECT_EQ(ShadeTexel16<true>(1u << 10, level), 0) << level;
        // Red 31 at level L: floor(15 L / 16), kept in the field.
        EXPECT_EQ(ShadeTexel16<true>(31u << 10, level) >> 10, (15 * level) >> 4) << level;
    }
}

TEST(K6Shading, EachChannelIsTheFloorOfItsShare) {
    for (uint32_t level = 0; level < 32; ++level)
        for (uint32_t c : {0u, 1u, 17u, 31u}) {
            const uint16_t s565 = ShadeTexel16<false>((c << 11) | (2 * c << 5) | c, level);
            EXPECT_EQ(s565 >> 11, (c * level) >> 5);
            EXPECT_EQ((s565 >> 5) & 63, (2 * c * level) >> 5);
            EXPECT_EQ(s565 & 31, (c * level) >> 5);
        }
}

class K6PerspectiveSpan : public ::testing::TestWithParam<bool> {
protected:
    K6PerspectiveSpan() : span_(GetParam()) {
        FillColumns16(span_);
        span_.UseTexels16();
        PublishCurvedGradients();
    }
    HandSpan span_;
};

TEST_P(K6PerspectiveSpan, BlocksSampleOnePixelPastTheirEndAndTheRemainderOnItsLastPixel) {
    const SpanRoutine span = K6SpanForKey(kTexture16Perspective);
    ASSERT_NE(span, nullptr);
    ScanEdge left = HandSpan::EdgeAt(0, 1.0f, 2.5f * HandSpan::kTexel, 0.0f, 0.0f);
    span(0, 32, &left, &left);
    EXPECT_EQ(span_.Target()[0], 2);
    EXPECT_EQ(span_.Target()[31], 48); // stepped toward the sample at pixel 32
    span_.Target().assign(256, 0);
    span(0, 33, &left, &left);
    EXPECT_EQ(span_.Target()[31], 48);
    EXPECT_EQ(span_.Target()[32], 50); // alone, at the block's end sample
    span_.Target().assign(256, 0);
    span(0, 2, &left, &left);
    EXPECT_EQ(span_.Target()[0], 2);
    EXPECT_EQ(span_.Target()[1], 6); // the remainder's end sample on its last pixel
}

TEST_P(K6PerspectiveSpan, ALongSpanDrawsEveryPixelWithoutATable) {
    std::vector<uint16_t> target(5000, 0xFFFF);
    SpanGlobals.targetRow = reinterpret_cast<uint8_t *>(target.data());
    SpanGlobals.dWdx = 0.0f;
    SpanGlobals.dWdx32 = 0.0f;
    SpanGlobals.dUdx = HandSpan::kTexel;
    SpanGlobals.dUdx32 = 32.0f * HandSpan::kTexel;
    ScanEdge left = HandSpan::EdgeAt(0, 1.0f, 0.0f, 0.0f, 0.0f);
    K6SpanForKey(kTexture16Perspective)(0, 4500, &left, &left);
    EXPECT_EQ(target[4499], 4499 % 64);
    EXPECT_EQ(target[4500], 0xFFFF);
}

TEST_P(K6PerspectiveSpan, GouraudLanesSaturateAndTheOddPixelUsesLaneZero) {
    const SpanRoutine span = K6SpanForKey(0x8 | ModeGouraudMono);
    for (int32_t c = 0; c < 64; ++c)
        span_.Texels16()[c] = 0xFFFF;
    SpanGlobals.intensityStep = 15000;
    SpanGlobals.intensityStep2 = 30000 * 0x0001000100010001ull;
    SpanGlobals.dIdx = 15000.0f;
    ScanEdge left = HandSpan::EdgeAt(0, 0.0f, 0.0f, 0.0f, 5000.0f);
    span(0, 3, &left, &left);
    const bool f565 = GetParam();
    auto green = [&](uint16_t p) { return (p >> 5) & (f565 ? 63 : 31); };
    const int greenMax = f565 ? 63 : 31;
    EXPECT_EQ(green(span_.Target()[0]), (greenMax * (5000 >> 10)) >> 5);
    EXPECT_EQ(green(span_.Target()[1]), (greenMax * (20000 >> 10)) >> 5);
    // Lane 0 went 5000 + 30000 and stopped at 32767.
    EXPECT_EQ(green(span_.Target()[2]), (greenMax * 31) >> 5);
}

TEST_P(K6PerspectiveSpan, PalettedSourceComesFromThePlainOrShadeRow) {
    FillColumns8(span_);
    span_.UsePaletted();
    for (int i = 0; i < 256; ++i)
        span_.Palette(3 + 31)[i] = 0x1234;
    ScanEdge left = HandSpan::EdgeAt(0, 0.0f, 9.0f * HandSpan::kTexel, 0.0f, 32767.0f);
    SpanGlobals.dWdx = 0.0f;
    K6SpanForKey(0x8008)(0, 1, &left, &left);
    EXPECT_EQ(span_.Target()[0], 9);
    K6SpanForKey(0x8008 | ModeGouraudMono)(0, 1, &left, &left);
    EXPECT_EQ(span_.Target()[0], 0x1234);
}

TEST_P(K6PerspectiveSpan, OpaqueOperationsStoreAnEqualDepthAgainAndBlendsLeaveIt) {
    SpanGlobals.dWdx = 0.0f;
    SpanGlobals.zStep = 0;
    ScanEdge left = HandSpan::EdgeAt(0, 777.0f, 9.0f * HandSpan::kTexel, 0.0f, 0.0f);
    span_.Cells().assign(256, 777);
    K6SpanForKey(0x10E)(0, 1, &left, &left);
    EXPECT_EQ(span_.Target()[0], 9);
    span_.Target()[1] = 0x0421;
    span_.Cells()[1] = 777;
    K6SpanForKey(0x10E | ModeAdd)(1, 2, &left, &left);
    EXPECT_EQ(span_.Cells()[1], 777u);
    EXPECT_NE(span_.Target()[1], 0x0421);
}

TEST_P(K6PerspectiveSpan, APerspectiveDepthOfOneOrMoreSaturates) {
    // The conversion saturates where the Pentium II span's gives 0x80000000.
    SpanGlobals.dWdx = 0.0f;
    ScanEdge left = HandSpan::EdgeAt(0, 1.0f, 9.0f * HandSpan::kTexel, 0.0f, 0.0f);
    K6SpanForKey(0x4020010E)(0, 1, &left, &left);
    EXPECT_EQ(span_.Cells()[0], 0x7FFFFFFFu);
    left.w = 0.5f;
    span_.Cells()[1] = 0;
    K6SpanForKey(0x4020010E)(1, 2, &left, &left);
    EXPECT_EQ(span_.Cells()[1], 0x40000000u);
}

// Where the two families' own arithmetic parts: the same span through the Pentium II span and the
// K6-3D one. The K6-3D span uses its reciprocal estimate unrefined where the other divides, and
// ends a full block's sample one pixel later, so a picture drawn by both cannot be identical
// everywhere; each difference here is one texel.
TEST_P(K6PerspectiveSpan, PartsFromClassEightByItsReciprocalAndItsBlockEnds) {
    constexpr uint32_t kKey = 0x4020810E; // z-buffered paletted FastPerspective, plain copy
    const SpanRoutine classEight = P2Zi32Texture8SpanForKey(kKey);
    const SpanRoutine k6 = K6SpanForKey(kKey);
    ASSERT_NE(classEight, nullptr);
    ASSERT_NE(k6, nullptr);
    FillColumns8(span_);
    span_.UsePaletted();
    auto draw = [&](SpanRoutine span, int32_t n, ScanEdge left) {
        span_.Target().assign(256, 0);
        span_.Cells().assign(256, 0);
        span(0, n, &left, &left);
        return span_.Target();
    };

    // One pixel at 1/z = 0.375, texel coordinate exactly 5: the exact division finds column 5; the
    // estimate of 8/3 cut to 14 bits (21845 / 8192) lands 1.25 units of 1/16384 texel short.
    SpanGlobals.dWdx = SpanGlobals.dUdx = SpanGlobals.dVdx = 0.0f;
    const ScanEdge exactFive = HandSpan::EdgeAt(0, 0.375f, 5.0f * 0.375f * HandSpan::kTexel, 0.0f, 0.0f);
    EXPECT_EQ(Pfrcp(0.375f), 21845.0f / 8192.0f);
    EXPECT_EQ(Pf2id(exactFive.u * Pfrcp(0.375f)), 5 * 16384 - 2);
    EXPECT_EQ(draw(classEight, 1, exactFive)[0], 5);
    EXPECT_EQ(draw(k6, 1, exactFive)[0], 4);

    // A 32-pixel span on the curved gradients: class 8's one segment ends its sample on pixel 31
    // (coordinate 49.7 there), the K6-3D block one pixel past (50.3), so pixel 31 is stepped only to
    // 48.8. Pixel 0 is sampled exactly by both.
    PublishCurvedGradients();
    const ScanEdge curved = HandSpan::EdgeAt(0, 1.0f, 2.5f * HandSpan::kTexel, 0.0f, 0.0f);
    const std::vector<uint16_t> eight = draw(classEight, 32, curved);
    const std::vector<uint16_t> six = draw(k6, 32, curved);
    EXPECT_EQ(eight[0], 2);
    EXPECT_EQ(six[0], 2);
    EXPECT_EQ(eight[31], 49);
    EXPECT_EQ(six[31], 48);
}

INSTANTIATE_TEST_SUITE_P(Formats, K6PerspectiveSpan, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "R5G6B5" : "R5G5B5");
                         });

TEST(K6SpanLookup, ServesTheOneHundredAndFourTexturedKeys) {
    int found = 0;
    for (uint32_t op : {0u, 0x400000u, 0x100000u, 0x500000u, 0x2000000u, 0x2100000u, 0x4000000u, 0x8000000u,
                        0x12000000u, 0x14000000u, 0x18000000u, 0x10100000u, 0x10500000u})
        for (uint32_t kind : {0x8u, 0x4020000Au, 0x10Eu, 0x4020010Eu})
            for (uint32_t palette : {0u, 0x8000u})
                found += K6SpanForKey(kind | palette | op) != nullptr &&
                         K6ScanPairForKey(kind | palette | op).draw;
    EXPECT_EQ(found, 104);
    EXPECT_EQ(K6SpanForKey(0x106), nullptr);
    EXPECT_EQ(K6ScanPairForKey(0x10117).draw, nullptr);
}

} // namespace
