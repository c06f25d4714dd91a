// The portable family draws what the mode keys mean: coverage, texture addressing, depth and the
// pixel operations, on both 16-bit layouts.
#include "raster/soft_rasterizer.h"

#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace raster_test;

namespace {

// Draws polygons through CSoftRasterizer with the CPU feature word forced to 0 and reads single
// pixels and depth cells back. Bind creates the target, depth and texture surfaces and attaches
// them; a test then fills them, chooses colour and mode, and draws with Rectangle or DrawCorners.
// The fixture owns the surfaces and hands the rasteriser plain pointers, so they have to outlive
// the drawing. The parameterised suites derive from this fixture and add tables for edge coverage
// and for pixel operations. The remaining tests cover depth rules, perspective, clipping and
// degenerate polygons.
class PortableDraw : public ::testing::Test {
protected:
    void SetUp() override { Bind(kR5G6B5); }

    // May be called again within a test to change the layout, as Operation does. All three
    // surfaces are then replaced, so earlier contents are gone and textures must be filled
    // afterwards. The texture takes the target's format, which lets a texel be compared with a
    // pixel directly.
    void Bind(uint32_t targetCode) {
        target = MakeSurface(kSize, kSize, targetCode);
        z = MakeSurface(kSize, kSize, kZ32);
        texture = MakeSurface(64, 64, targetCode);
        r.SetTarget(target.get());
        r.SetZBuffer(z.get());
        r.SetClipRect(CIntRect(0, 0, kSize - 1, kSize - 1));
        r.BeginDraw();
        r.SetTexture(texture.get());
    }

    void FillTexture(uint16_t value) { Fill16(*texture, value); }

    // Texel (u, v) holds u + 64 v, so that a pixel tells which texel it sampled.
    void FillTextureWithCoordinates() {
        // The largest value is 63 + 64 * 63 = 4095, so it fits a 16-bit texel; the low six bits
        // give u and the bits above them give v.
        for (int32_t v = 0; v < 64; ++v)
            for (int32_t u = 0; u < 64; ++u)
                At<uint16_t>(*texture, u, v) = static_cast<uint16_t>(u + 64 * v);
    }

    // All four corners share one w, so depth is constant over the quad. u1 and v1 are the texture
    // coordinates at the right and bottom edges, where 1 spans the whole texture, and b is the
    // intensity at each corner.
    void Rectangle(float x0, float y0, float x1, float y1, float w = 0.5f, float u1 = 1.0f, float v1 = 1.0f,
                   float b = 1.0f) {
        DrawCorners(
            r, {{x0, y0, w, 0, 0, b}, {x1, y0, w, u1, 0, b}, {x1, y1, w, u1, v1, b}, {x0, y1, w, 0, v1, b}});
    }

    uint16_t Pixel(int32_t x, int32_t y) { return At<uint16_t>(*target, x, y); }
    uint32_t Depth(int32_t x, int32_t y) { return At<uint32_t>(*z, x, y); }

    int CountPixels(uint16_t value) {
        int count = 0;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                count += Pixel(x, y) == value;
        return count;
    }

    static constexpr int32_t kSize = 128;
    // Members are constructed in declaration order, so the forced feature word is set up before r
    // is constructed and released after r is destroyed.
    ForcedFeatures portable{0};
    CSoftRasterizer r;
    std::unique_ptr<CMipSurface> target, z, texture;
};

// Pixel x is drawn when from < x + 0.5 <= to, and rows follow the same rule. For 10.5 to 20.5 the
// centre of pixel 10 lies on the first edge and is left out, while that of pixel 20 lies on the
// last edge and is drawn.
struct CoverageCase {
    float from, to;
    int32_t first, last;
};

class Coverage : public PortableDraw, public ::testing::WithParamInterface<CoverageCase> {};

TEST_P(Coverage, PixelCentresInsideTheEdgesAreDrawn) {
    const CoverageCase &c = GetParam();
    ColourARGB white;
    white.value = 0xFFFFFFFF;
    r.SetColour(white);
    r.SetMode(ModeFlat);
    Rectangle(c.from, c.from, c.to, c.to);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const bool inside = x >= c.first && x <= c.last && y >= c.first && y <= c.last;
            ASSERT_EQ(Pixel(x, y), inside ? 0xFFFF : 0) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Quads, Coverage,
                         ::testing::Values(CoverageCase{10.5f, 20.5f, 11, 20},
                                           CoverageCase{10.0f, 20.0f, 10, 19},
                                           CoverageCase{10.49f, 20.51f, 10, 20}));

// Each draw adds 1, so a pixel covered by both triangles would hold 2. Together they cover about
// 2959 pixels, and neither reaches 2000 alone, so the second check needs both to be drawn.
TEST_F(PortableDraw, SharedDiagonalIsDrawnOnce) {
    FillTexture(0x0001);
    r.SetMode(ModeTexture | ModeAdd);
    DrawCorners(r, {{5.3f, 4.1f, 1, 0, 0, 1}, {60.7f, 9.9f, 1, 1, 0, 1}, {50.2f, 70.6f, 1, 1, 1, 1}});
    DrawCorners(r, {{5.3f, 4.1f, 1, 0, 0, 1}, {50.2f, 70.6f, 1, 1, 1, 1}, {2.5f, 55.5f, 1, 0, 1, 1}});
    EXPECT_EQ(CountPixels(0x0002), 0);
    EXPECT_GT(CountPixels(0x0001), 2000);
}

TEST_F(PortableDraw, PerspectiveQuadAtConstantDepthSamplesEveryTexelEightTimes) {
    FillTextureWithCoordinates();
    r.SetMode(0x20010E);
    // An eighth of the 64-texel texture is 8 texels over 64 pixels, so each texel spans eight
    // pixels along each axis: pixel 20 reads column (20 - 8) >> 3 = 1. A w of 0.5 is stored as 0.5
    // * 2^31 = 0x40000000.
    Rectangle(8.0f, 8.0f, 72.0f, 72.0f, 0.5f, 0.125f, 0.125f);
    for (int32_t y = 8; y < 72; ++y)
        for (int32_t x = 8; x < 72; ++x) {
            ASSERT_EQ(Pixel(x, y), ((x - 8) >> 3) + 64 * ((y - 8) >> 3)) << x << "," << y;
            ASSERT_EQ(Depth(x, y), 0x40000000u);
        }
    EXPECT_EQ(Pixel(7, 8), 0);
    EXPECT_EQ(Pixel(72, 8), 0);
}

TEST_F(PortableDraw, VaryingDepthStaysWithinATexelOfTheExactDivision) {
    FillTextureWithCoordinates();
    r.SetMode(0x20010E);
    // W and U·W, V·W are planes over the screen; the exact texture coordinate is their quotient.
    auto W = [](double x, double y) { return 0.2 + 0.005 * x + 0.001 * y; };
    auto UW = [](double x, double y) { return 0.001 * x + 0.0002 * y; };
    auto VW = [](double x, double y) { return 0.0001 * x + 0.0009 * y; };
    vertexCursor = screenVertices;
    const float corners[4][2] = {{4, 6}, {120, 6}, {120, 110}, {4, 110}};
    for (const auto &c : corners) {
        // The rasteriser is given u and v after division by W, so that interpolating u * w
        // restores the plane UW. They are written before EmitVertex because the loop leaves moving
        // vertexCursor to that call.
        vertexCursor->u = static_cast<float>(UW(c[0], c[1]) / W(c[0], c[1]));
        vertexCursor->v = static_cast<float>(VW(c[0], c[1]) / W(c[0], c[1]));
        r.EmitVertex(c[0], c[1], 0.0f, static_cast<float>(W(c[0], c[1])));
    }
    r.DrawPolygon();
    int checked = 0;
    // Stays inside the quad's border and compares at pixel centres: 102 rows of 114 columns, 11628
    // pixels. u stays below 10 texels and v below 8, so wrapping cannot hide an error.
    for (int32_t y = 7; y < 109; ++y)
        for (int32_t x = 5; x < 119; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            const double u = UW(cx, cy) / W(cx, cy) * 64.0, v = VW(cx, cy) / W(cx, cy) * 64.0;
            const int32_t pixel = Pixel(x, y);
            ASSERT_LE(std::fabs((pixel & 63) - std::floor(u)), 1.0) << x << "," << y;
            ASSERT_LE(std::fabs((pixel >> 6) - std::floor(v)), 1.0) << x << "," << y;
            // Depth cells hold W scaled by 2^31; the tolerance is relative because W varies
            // fourfold over the quad.
            const double depth = W(cx, cy) * 2147483648.0;
            ASSERT_LE(std::fabs(Depth(x, y) - depth), depth * 1e-5) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 10000);
}

struct OperationCase {
    const char *what;
    uint32_t targetCode;
    uint32_t mode;
    uint16_t texel;
    uint16_t destination;
    float modulation; // all three channels
    float intensity;
    uint16_t expected;
};

class Operation : public PortableDraw, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(Operation, GivesThePixel) {
    const OperationCase &c = GetParam();
    Bind(c.targetCode);
    FillTexture(c.texel);
    Fill16(*target, c.destination);
    r.SetModulateColour(c.modulation, c.modulation, c.modulation, 1.0f);
    r.SetMode(c.mode);
    // The wireframe record is what a mode without a usable texture gets, so this shows that a
    // filling record was chosen.
    ASSERT_NE(SpanRecordName(*r.currentRecord), "wireframe");
    Rectangle(2.0f, 2.0f, 30.0f, 30.0f, 0.5f, 1.0f, 1.0f, c.intensity);
    EXPECT_EQ(Pixel(10, 10), c.expected);
    // This pixel lies outside the rectangle and must keep its old value.
    EXPECT_EQ(Pixel(40, 40), c.destination);
}

// In 565, adding 20, 40, 3 to 20, 40, 4 gives 40, 80, 7, which clamps to 31, 63, 7. In 555, green
// 31 + 1 must stay 31, since a carry would land in red. AddVar at 0.5 adds the texel once, so 3,
// 5, 7 onto 1, 1, 1 gives 4, 6, 8. Full intensity still darkens: white 31, 63, 31 becomes 30, 62,
// 30. The keyed mono case below zero draws red 31 as 16, not as black.
INSTANTIATE_TEST_SUITE_P(
    Cases, Operation,
    ::testing::Values(
        OperationCase{"AddWhiteGivesWhite", kR5G6B5, ModeTexture | ModeAdd, 0xFFFF, 0x1234, 1, 1, 0xFFFF},
        OperationCase{"AddSaturatesEachChannel565", kR5G6B5, ModeTexture | ModeAdd,
                      (20 << 11) | (40 << 5) | 3, (20 << 11) | (40 << 5) | 4, 1, 1,
                      (31 << 11) | (63 << 5) | 7},
        OperationCase{"AddSaturatesGreenAtFiveBits555", kR5G5B5, ModeTexture | ModeAdd, (1 << 5),
                      (31 << 5) | 2, 1, 1, (31 << 5) | 2},
        OperationCase{"SrcSubDestOfBrighterDestinationIsBlack", kR5G6B5, ModeTexture | ModeSrcSubDest, 0x1082,
                      0xFFFF, 1, 1, 0},
        OperationCase{"DestSubSrcOfItselfIsBlack", kR5G6B5, ModeTexture | ModeDestSubSrc, 0x5AB3, 0x5AB3, 1,
                      1, 0},
        OperationCase{"AddVarAtHalfAddsTheTexel", kR5G6B5, ModeTexture | 0x12000000, (3 << 11) | (5 << 5) | 7,
                      (1 << 11) | (1 << 5) | 1, 0.5f, 1, (4 << 11) | (6 << 5) | 8},
        OperationCase{"Shade15TakesRed31To30", kR5G6B5, ModeTexture | ModeGouraudMono, 0xF800, 0, 1, 1,
                      0xF000},
        OperationCase{"Shade15OfWhite", kR5G6B5, ModeTexture | ModeGouraudMono, 0xFFFF, 0, 1, 1,
                      (30 << 11) | (62 << 5) | 30},
        OperationCase{"Lerp32AtFullWeightDrawsTheShadedTexel", kR5G6B5, ModeTexture | 0x10100000, 0xF800,
                      0x001F, 1, 1, 0xF000},
        OperationCase{"Lerp32AtZeroWeightKeepsTheDestination", kR5G6B5, ModeTexture | 0x10100000, 0xF800,
                      0x001F, 0, 1, 0x001F},
        OperationCase{"IntensityAboveOneDrawsAsOne", kR5G6B5, ModeTexture | ModeGouraudMono, 0xF800, 0, 1,
                      7.5f, 0xF000},
        OperationCase{"KeyedMonoIntensityAboveOneDrawsAsOne", kR5G6B5,
                      ModeTexture | ModeOpacity | ModeGouraudMono, 0xF800, 0, 1, 7.5f, 0xF000},
        OperationCase{"KeyedMonoIntensityBelowZeroTakesTheWrappedLevel", kR5G6B5,
                      ModeTexture | ModeOpacity | ModeGouraudMono, 0xF800, 0x1234, 1, -0.5f, 0x8000},
        OperationCase{"TexelEqualToTheKeyIsDrawnWithoutOpacity", kR5G6B5, ModeTexture, 0x0000, 0x1234, 1, 1,
                      0x0000}),
    [](const ::testing::TestParamInfo<OperationCase> &info) { return std::string(info.param.what); });

TEST_F(PortableDraw, KeyedTexelKeepsPixelAndDepth) {
    FillTexture(0x1234);
    ColourARGB key;
    key.value = 0xFF000000 | (0x12 << 16) | (0x34 << 8);
    r.SetColourKey(key);
    // Overwrites the key after SetColourKey with the exact texel value, so the match does not
    // depend on how the ARGB key is converted to 16 bits.
    SpanGlobals.colourKeyPixel = 0x1234;
    Fill16(*target, 0x0F0F);
    r.SetMode(ModeTexture | 0x106 | ModeOpacity);
    Rectangle(2.0f, 2.0f, 30.0f, 30.0f);
    EXPECT_EQ(Pixel(10, 10), 0x0F0F);
    EXPECT_EQ(Depth(10, 10), 0u);
}

TEST_F(PortableDraw, EqualDepthPassesAndBlendsLeaveTheBufferAlone) {
    FillTexture(0x0001);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            At<uint32_t>(*z, x, y) = 0x40000000;
    // The cells hold 0.5 * 2^31, so this draw is equal in depth and passes. The additive draw at
    // 0.75 is accepted and raises the pixel to 2 but leaves the cell alone; the one at 0.25 is
    // rejected.
    r.SetMode(0x20010E);
    Rectangle(2.0f, 2.0f, 30.0f, 30.0f, 0.5f);
    EXPECT_EQ(Pixel(10, 10), 0x0001);
    r.SetMode(0x20010E | ModeAdd);
    Rectangle(2.0f, 2.0f, 30.0f, 30.0f, 0.75f);
    EXPECT_EQ(Pixel(10, 10), 0x0002);
    EXPECT_EQ(Depth(10, 10), 0x40000000u);
    r.SetMode(0x20010E);
    Rectangle(2.0f, 2.0f, 30.0f, 30.0f, 0.25f);
    EXPECT_EQ(Pixel(10, 10), 0x0002);
}

TEST_F(PortableDraw, LastClipRowIsDrawnByAnEdgeReachingItAndNotByOneStartingOnIt) {
    ColourARGB white;
    white.value = 0xFFFFFFFF;
    r.SetColour(white);
    r.SetMode(ModeFlat);
    // Row 127 has its centre at 127.5, past the edge at 127.2, yet it is drawn because it is the
    // last clip row.
    Rectangle(10.0f, 100.0f, 20.0f, 127.2f); // its bottom row's centre lies below the edge
    EXPECT_EQ(Pixel(15, 126), 0xFFFF);
    EXPECT_EQ(Pixel(15, 127), 0xFFFF);
    // The opposite case: the centre at 127.5 is inside this rectangle, but its top edge starts on
    // the last clip row, so nothing is drawn.
    Rectangle(40.0f, 127.0f, 50.0f, 140.0f);
    EXPECT_EQ(Pixel(45, 127), 0);
}

TEST_F(PortableDraw, BadVerticesDrawOnlyWhatTheyCoverInsideTheTarget) {
    ColourARGB white;
    white.value = 0xFFFFFFFF;
    r.SetColour(white);
    r.SetClipRect(CIntRect(-50, -50, 999, 999)); // wider than the target
    r.SetMode(ModeFlat);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The polygon is a fan around its first corner. The triangle of corners 0, 1 and 2 contains
    // the NaN; that of corners 0, 2 and 3 does not and covers (12, 35).
    DrawCorners(r, {{10, 10, 1, 0, 0, 0}, {nan, 20, 1, 0, 0, 0}, {30, 40, 1, 0, 0, 0}, {5, 40, 1, 0, 0, 0}});
    EXPECT_EQ(Pixel(12, 35), 0xFFFF); // the second fan triangle still draws
    Fill16(*target, 0);
    // With the tip at 1e30 both sides are practically vertical within the target, so columns 40 to
    // 49 are filled down to the last row and columns 39 and 51 stay empty.
    DrawCorners(r, {{40, 10, 1, 0, 0, 0}, {50, 10, 1, 0, 0, 0}, {45, 1e30f, 1, 0, 0, 0}});
    EXPECT_EQ(Pixel(45, 11), 0xFFFF);
    EXPECT_EQ(Pixel(45, 127), 0xFFFF);
    EXPECT_EQ(Pixel(39, 60), 0);
    EXPECT_EQ(Pixel(51, 60), 0);
    Fill16(*target, 0);
    DrawCorners(r, {{-1e30f, 20, 1, 0, 0, 0}, {60, 20, 1, 0, 0, 0}, {60, 30, 1, 0, 0, 0}});
    EXPECT_EQ(Pixel(0, 20), 0xFFFF);
    EXPECT_EQ(Pixel(59, 20), 0xFFFF);
    Fill16(*target, 0);
    DrawCorners(r, {{10, 10, 1, 0, 0, 0}, {20, 20, 1, 0, 0, 0}, {30, 30, 1, 0, 0, 0}}); // no area
    DrawCorners(r, {{10, 10, 1, 0, 0, 0}, {10, 10, 1, 0, 0, 0}, {10, 10, 1, 0, 0, 0}});
    EXPECT_EQ(CountPixels(0xFFFF), 0);
    vertexCursor = screenVertices;
    // 65 corners at 0.1 radian reach 6.4, slightly more than a full turn, so the outline overlaps
    // itself a little. The target is still black here, so the count comes from this polygon alone.
    for (int i = 0; i < 65; ++i)
        r.EmitVertex(64.0f + 60.0f * std::cos(i * 0.1f), 64.0f + 60.0f * std::sin(i * 0.1f), 0.0f, 1.0f);
    r.DrawPolygon();
    EXPECT_GT(CountPixels(0xFFFF), 1000);
}

TEST_F(PortableDraw, InvertedClipDrawsNothing) {
    ColourARGB white;
    white.value = 0xFFFFFFFF;
    r.SetColour(white);
    // Left 100 lies beyond right 20 while the rows 10 to 90 are in order, so only the column range
    // is empty. Filled and wireframe drawing must both respect it.
    r.SetClipRect(CIntRect(100, 10, 20, 90));
    for (uint32_t mode : {ModeFlat, ModeWireframe}) {
        r.SetMode(mode);
        Rectangle(5.0f, 5.0f, 120.0f, 120.0f);
        EXPECT_EQ(CountPixels(0xFFFF), 0) << mode;
    }
}

TEST_F(PortableDraw, NonPowerOfTwoTextureDrawsAsNoTextureInsideTheTarget) {
    auto odd = MakeSurface(48, 40, kR5G6B5);
    r.SetTexture(odd.get());
    // The clip reaches past the 128-pixel target, so the target's own bounds must limit the lines.
    r.SetClipRect(CIntRect(0, 0, 500, 500));
    r.SetMode(ModeTexture | 0x106);
    EXPECT_EQ(SpanRecordName(*r.currentRecord), "wireframe");
    // All four sides of this rectangle lie off the target, which leaves the diagonal through (50,
    // 50) as the only visible line.
    Rectangle(-20.0f, -20.0f, 300.0f, 300.0f);
    EXPECT_EQ(Pixel(50, 50), 0xFFFF); // only the diagonal crosses the target
    EXPECT_EQ(Pixel(100, 20), 0);
    Rectangle(10.0f, 10.0f, 40.0f, 40.0f);
    EXPECT_EQ(Pixel(10, 10), 0xFFFF);
    // Lies inside the outline and off the diagonal, so a filled quad would show here.
    EXPECT_EQ(Pixel(25, 12), 0);
}

} // namespace
