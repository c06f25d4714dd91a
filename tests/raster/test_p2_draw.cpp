// The Pentium II and K6-3D scan converters through the rasteriser: selection by class, the
// sliver ties, the prepared vertices and the depth a span starts from.
#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <limits>
#include <set>
#include <utility>

using namespace raster_test;

namespace {

// Feature words handed to ForcedFeatures, which every test constructs before it calls Select. The
// selection table shows their effect: for the same key, kClass8 and kClass32 give a record ending
// in II and kClass4 one ending in MX, while the kClass16 rows end in K63D.
constexpr uint32_t kClass4 = 0x800000;
constexpr uint32_t kClass8 = 0x808000;
constexpr uint32_t kClass16 = 0x80800000;
constexpr uint32_t kClass32 = 0x2800000;

// A 640 x 480 scene: target, 32-bit z-buffer cleared to 0, a white 16-bit or paletted texture.
class Scene {
public:
    // One format code serves both the target and the texture or palette, so a scene never mixes
    // 5-5-5 with 5-6-5.
    Scene(bool format565, bool paletted) {
        const uint32_t code = format565 ? kR5G6B5 : kR5G5B5;
        target_ = MakeSurface(640, 480, code);
        z_ = MakeSurface(640, 480, kZ32);
        texture_ = std::make_unique<CMipSurface>();
        if (paletted) {
            texture_->CreatePaletted(4, 4, Format(132), 256, 35, Format(code));
            auto *palette = reinterpret_cast<uint16_t *>(texture_->palette.data);
            // All 35 rows of 256 entries get the same colour, so whichever row the intensity
            // picks, index 1 gives a nonzero pixel.
            for (int i = 0; i < 256 * 35; ++i)
                palette[i] = 0x7FFF;
            for (int32_t v = 0; v < 4; ++v)
                for (int32_t u = 0; u < 4; ++u)
                    texture_->Row(v)[u] = 1;
        } else {
            texture_->Create(4, 4, Format(code));
            for (int32_t v = 0; v < 4; ++v)
                for (int32_t u = 0; u < 4; ++u)
                    At<uint16_t>(*texture_, u, v) = 0x7FFF;
        }
        texture_->Lock(0);
        // Drawn takes any nonzero pixel as drawn, so the target has to start at 0.
        Fill16(*target_, 0);
    }

    // Binds everything for a class and a request; returns the selected record's name.
    std::string Select(CSoftRasterizer &r, uint32_t mode) {
        // The rasteriser gets raw pointers to surfaces the scene owns, so the scene must outlive
        // its drawing; the tests declare the scene first for that.
        r.SetTarget(target_.get());
        r.SetZBuffer(z_.get());
        r.SetClipRect(CIntRect(0, 0, 639, 479));
        r.BeginDraw();
        r.SetTexture(texture_.get());
        if (texture_->palette.data != nullptr)
            r.SetPalette(&texture_->palette);
        // The mode goes last, once target, depth, texture and palette are bound, and the record is
        // read after it.
        r.SetMode(mode);
        return SpanRecordName(*r.currentRecord);
    }

    // Pairs are row first, then column. A pixel drawn in black would not show up here.
    std::set<std::pair<int32_t, int32_t>> Drawn() {
        std::set<std::pair<int32_t, int32_t>> drawn;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                if (At<uint16_t>(*target_, x, y) != 0)
                    drawn.insert({y, x});
        return drawn;
    }

    uint32_t Cell(int32_t x, int32_t y) { return At<uint32_t>(*z_, x, y); }

private:
    std::unique_ptr<CMipSurface> target_, z_, texture_;
};

struct SelectionCase {
    uint32_t features;
    bool format565;
    bool paletted;
    uint32_t mode;
    const char *name;
};

class PentiumIISelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(PentiumIISelection, PicksTheFamilysRecord) {
    const SelectionCase &c = GetParam();
    ForcedFeatures features(c.features);
    Scene scene(c.format565, c.paletted);
    CSoftRasterizer r;
    EXPECT_EQ(scene.Select(r, c.mode), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PentiumIISelection,
    ::testing::Values(
        SelectionCase{kClass32, false, true, 0x4060810E, "Zi32Texture8FastPerspectiveOpacity1516II"},
        SelectionCase{kClass8, true, true, 0x4060810E, "Zi32Texture8FastPerspectiveOpacity1516II"},
        SelectionCase{kClass4, false, true, 0x4060810E, "Zi32Texture8FastPerspectiveOpacity1516MX"},
        SelectionCase{kClass16, true, false, 0x70010E,
                      "Zi32Texture16FastPerspectiveOpacityGouraudmono1516K63D"},
        SelectionCase{kClass16, false, false, 0x2100008, "Texture16LinearAddTransparencyGouraudmono1516K63D"},
        SelectionCase{kClass32, true, false, 0x8, "Texture16Linear1516II"}));

// The two orders of a flat-bottom sliver whose bottom vertices share their x: the left edge goes
// to the triangle's newest vertex, so one order draws nothing and the other five single pixels.
class FlatBottomSliver : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FlatBottomSliver, LeftEdgeGoesToTheNewestBottomVertex) {
    ForcedFeatures features(kClass8);
    Scene scene(true, false);
    CSoftRasterizer r;
    // Guards the parameters: the record must be a depth-buffered one exactly when the key has the
    // depth bit, otherwise both keys could run the same kind of span.
    ASSERT_EQ(scene.Select(r, GetParam()).substr(0, 4) == "Zi32", (GetParam() & ModeZBuffer) != 0);
    DrawCorners(
        r, {{27.8f, 56.5f, 0.5f, 0, 0, 1}, {-2.0f, 148.0f, 0.5f, 0, 0, 1}, {-2.0f, 148.3f, 0.5f, 0, 0, 1}});
    // The target is not cleared between the two draws, so this also establishes the empty start
    // that the second comparison needs.
    EXPECT_TRUE(scene.Drawn().empty());
    DrawCorners(
        r, {{27.8f, 56.5f, 0.5f, 0, 0, 1}, {-2.0f, 148.3f, 0.5f, 0, 0, 1}, {-2.0f, 148.0f, 0.5f, 0, 0, 1}});
    // Each pair is a row whose pixel centre falls between the two long edges. At y 60.5 the edge
    // to 148.0 is at x 27.8 - 4 * 29.8 / 91.5 = 26.497 and the edge to 148.3 at 26.502, so only
    // centre 26.5 is covered. In the first order the left edge is the one further right, and no
    // span has any width.
    const std::set<std::pair<int32_t, int32_t>> expected{{60, 26}, {100, 13}, {103, 12}, {137, 1}, {140, 0}};
    EXPECT_EQ(scene.Drawn(), expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, FlatBottomSliver, ::testing::Values(0x8u, 0x10Eu));

TEST(PentiumIIDraw, IntensityAboveOneIsPreparedAsFullIntensity) {
    for (uint32_t features : {kClass8, kClass16})
        for (uint32_t mode : {0x100008u, 0x10010Eu, 0x30010Eu}) {
            ForcedFeatures forced(features);
            Scene scene(true, false);
            CSoftRasterizer r;
            scene.Select(r, mode);
            DrawCorners(
                r, {{10, 10, 0.5f, 0, 0, 1.5f}, {50, 12, 0.5f, 1, 0, 1.5f}, {20, 40, 0.5f, 0, 1, -0.25f}});
            // Unclamped, 1.5 would give 49150.5. Only the top is limited: the negative intensity
            // below keeps its sign and scales to -8191.75.
            EXPECT_EQ(screenVertices[0].b, 32767.0f) << std::hex << mode << " " << features;
            EXPECT_EQ(screenVertices[2].b, -0.25f * 32767.0f) << std::hex << mode << " " << features;
        }
}

TEST(PentiumIIDraw, NonFiniteAndFlatTrianglesDrawNothingAndLeaveTheCallersRounding) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (uint32_t features : {kClass8, kClass16})
        for (uint32_t mode : {0x8u, 0x4030810Eu}) {
            ForcedFeatures forced(features);
            // The texture kind follows the key's palette bit, so 0x8 gets the 16-bit texture and
            // the other key the paletted one.
            Scene scene(true, (mode & ModePalette) != 0);
            CSoftRasterizer r;
            scene.Select(r, mode & ~ModeAutoAffine);
            DrawCorners(r, {{10, 10, 0.5f, 0, 0, 1}, {nan, 12, 0.5f, 1, 0, 1}, {20, 40, 0.5f, 0, 1, 1}});
            DrawCorners(r, {{10, 10, 0.5f, 0, 0, 1}, {inf, 12, 0.5f, 1, 0, 1}, {20, 40, 0.5f, 0, 1, 1}});
            // These three corners lie on the line x = y, so the triangle has no area although all
            // its coordinates are finite.
            DrawCorners(r, {{10, 10, 0.5f, 0, 0, 1}, {20, 20, 0.5f, 1, 0, 1}, {40, 40, 0.5f, 0, 1, 1}});
            EXPECT_TRUE(scene.Drawn().empty()) << std::hex << mode << " " << features;
            // Compares with the default rounding mode, so it relies on nothing earlier in the
            // process having changed it.
            EXPECT_EQ(std::fegetround(), FE_TONEAREST);
        }
}

struct DepthCase {
    uint32_t features;
    uint32_t mode;
    // Expected w of the first screen vertex after the draw: 0.5 * 2^31 = 1073741824 where the
    // vertex is scaled, plain 0.5 where scaling waits for the span start.
    float preparedW;
};

class PreparedDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(PreparedDepth, LinearPairsScaleTheVertexPerspectivePairsScaleTheSpanStart) {
    ForcedFeatures forced(GetParam().features);
    Scene scene(true, true);
    CSoftRasterizer r;
    scene.Select(r, GetParam().mode);
    DrawCorners(r, {{10, 10, 0.5f, 0, 0, 1}, {50, 12, 0.5f, 1, 0, 1}, {20, 40, 0.5f, 0, 1, 1}});
    EXPECT_EQ(screenVertices[0].w, GetParam().preparedW);
    // All corners share depth 0.5, so any covered pixel would do. Both routes must store 0.5 *
    // 2^31 = 0x40000000, and a cell still at 0 would mean nothing was drawn.
    EXPECT_EQ(scene.Cell(20, 20), 0x40000000u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreparedDepth,
                         ::testing::Values(DepthCase{kClass8, 0x810E, 1073741824.0f},
                                           DepthCase{kClass8, 0x20810E, 0.5f},
                                           DepthCase{kClass16, 0x810E, 1073741824.0f},
                                           DepthCase{kClass16, 0x20810E, 0.5f}));

} // namespace
