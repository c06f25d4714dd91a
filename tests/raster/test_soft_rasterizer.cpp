/*
 * Drives CSoftRasterizer through its setters and checks what they leave in SpanGlobals, in the
 * object's capability bits and selection key, and in drawn pixels. SpanGlobals, screenVertices and
 * vertexCursor are shared by all rasterizers, so values published by one stay visible after
 * another takes over. The drawing tests bind the target and clip first, call BeginDraw, then set
 * texture or colour and the mode, and submit the corners last.
 */
#include "raster/soft_rasterizer.h"

#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace raster_test;

TEST(SoftRasterizer, ClipRectPublishesItsSevenValues) {
    CSoftRasterizer r;
    // The rectangle's right and bottom edges are inclusive while the published ends are exclusive,
    // so 799 and 599 become 800 and 600.
    r.SetClipRect(CIntRect(0, 0, 799, 599));
    EXPECT_EQ(SpanGlobals.clipTop, 0);
    EXPECT_EQ(SpanGlobals.clipBottomEnd, 600);
    EXPECT_EQ(SpanGlobals.clipLeft, 0);
    EXPECT_EQ(SpanGlobals.clipRightEnd, 800);
    EXPECT_EQ(SpanGlobals.clipLeftF, 0.0f);
    EXPECT_EQ(SpanGlobals.clipRightEndF, 800.0f);
    EXPECT_EQ(SpanGlobals.clipNegLeftF, 0.0f);
    // Negative zero compares equal to 0.0f, so only the sign bit shows that the left edge was
    // really negated.
    EXPECT_TRUE(std::signbit(SpanGlobals.clipNegLeftF));
}

TEST(SoftRasterizer, InvertedClipIsEmptyAndAWideOneIsCutAt4096Columns) {
    CSoftRasterizer r;
    r.SetClipRect(CIntRect(10, 20, 5, 30));
    // Emptiness is expressed as an end that does not pass its start; the exact end is left open
    // here.
    EXPECT_LE(SpanGlobals.clipRightEnd, SpanGlobals.clipLeft);
    r.SetClipRect(CIntRect(10, 20, 30, 5));
    EXPECT_LE(SpanGlobals.clipBottomEnd, SpanGlobals.clipTop);
    r.SetClipRect(CIntRect(100, 0, 9999, 10));
    // The width is cut from the left edge, 100 + 4096 = 4196, and the float copy has to follow the
    // cut value, not the requested 9999.
    EXPECT_EQ(SpanGlobals.clipRightEnd, 100 + 4096);
    EXPECT_EQ(SpanGlobals.clipRightEndF, 4196.0f);
}

TEST(SoftRasterizer, TextureValuesOf256Square) {
    auto t = MakeSurface(256, 256, kR5G6B5);
    CSoftRasterizer r;
    r.SetTexture(t.get());
    EXPECT_EQ(r.capabilities & CapTexture, CapTexture);
    // Eight bits of v sit above eight bits of u, so texelShift is 32 - 8 - 8 = 16. One full turn
    // is 2^24 for u and 2^32 for v, and each scale is 1/64 of that: 2^18 and 2^26. The row shift
    // of 9 is in bytes, 256 texels of 2 bytes.
    EXPECT_EQ(SpanGlobals.uScale, 262144.0f);
    EXPECT_EQ(SpanGlobals.vScale, 67108864.0f);
    EXPECT_EQ(SpanGlobals.uMask, 0x00FFFFFF00FFFFFFull);
    EXPECT_EQ(SpanGlobals.vMask, 0xFF000000FF000000ull);
    EXPECT_EQ(SpanGlobals.texelShift, 16u);
    EXPECT_EQ(SpanGlobals.textureRowShift, 9);
    EXPECT_EQ(SpanGlobals.textureNegWidth, -256);
    EXPECT_EQ(SpanGlobals.texturePixels, t->data);
}

TEST(SoftRasterizer, TextureOf100By64OnA128Pitch) {
    auto t = MakeSurface(100, 64, kR5G6B5, 128);
    CSoftRasterizer r;
    r.SetTexture(t.get());
    EXPECT_EQ(r.capabilities & CapTexture, CapTexture);
    // u is scaled by the real width of 100, but its index bits come from the pitch: 7 bits for 128
    // and 6 for 64 rows give a shift of 19, and 100 * 2^19 / 64 = 819200.
    EXPECT_EQ(SpanGlobals.uScale, 819200.0f);
    EXPECT_EQ(SpanGlobals.texelShift, 32u - 7 - 6);
}

TEST(SoftRasterizer, TexturesTheAddressingWouldOverrunAreNoTexture) {
    CSoftRasterizer r;
    auto narrowPitch = MakeSurface(100, 64, kR5G6B5); // rows 100 texels apart, read as 128
    r.SetTexture(narrowPitch.get());
    EXPECT_EQ(r.capabilities & CapTexture, 0u);
    EXPECT_EQ(r.texture, nullptr);
    auto shortRows = MakeSurface(64, 48, kR5G6B5); // 48 rows, read as 64
    r.SetTexture(shortRows.get());
    EXPECT_EQ(r.capabilities & CapTexture, 0u);
    // An 8-bit texture without its palette block right before the texels.
    auto bare8 = std::make_unique<CMipSurface>();
    CPixelFormat p8;
    p8.SetFromCode(132);
    bare8->Create(64, 64, p8);
    r.SetTexture(bare8.get());
    EXPECT_EQ(r.capabilities & CapTexture, 0u);
    // With its 35 rows of 256 entries it is taken.
    auto paletted = std::make_unique<CMipSurface>();
    paletted->CreatePaletted(64, 64, p8, 256, 35, Format(kR5G6B5));
    paletted->Lock(0);
    r.SetTexture(paletted.get());
    EXPECT_EQ(r.capabilities & CapTexture, CapTexture);
    // A colour map of 16 entries is not.
    auto shortMap = std::make_unique<CMipSurface>();
    shortMap->CreatePaletted(64, 64, p8, 16, 35, Format(kR5G6B5));
    r.SetTexture(shortMap.get());
    // The previous texture was accepted, so this also shows that a refused one withdraws the
    // capability instead of leaving the old bit set.
    EXPECT_EQ(r.capabilities & CapTexture, 0u);
}

TEST(SoftRasterizer, DepthTextureBitsStayAfterUnbinding) {
    auto z16 = MakeSurface(32, 32, kZ16);
    CSoftRasterizer r;
    r.SetTexture(z16.get());
    EXPECT_EQ(r.capabilities & (CapDepthTexture16 | CapTexture), CapDepthTexture16);
    r.SetTexture(nullptr);
    // The bit outlives the binding, so it does not prove that a depth texture is still bound.
    EXPECT_EQ(r.capabilities & CapDepthTexture16, CapDepthTexture16);
}

TEST(SoftRasterizer, ColourKeyIndexAndModulation) {
    CSoftRasterizer r;
    r.SetColourKeyIndex(0x1FF);
    // The pixel form keeps the low byte of the index, 0x1FF giving 0xFF, while colourKey holds all
    // ones instead of the index.
    EXPECT_EQ(r.colourKey, 0xFFFFFFFFu);
    EXPECT_EQ(SpanGlobals.colourKeyPixel, 0xFFu);
    r.SetModulateColour(1.0f, 0.5f, 0.0f, 0.7f);
    // Factors are scaled so that 1.0 is 32. The packed forms repeat them in both 32-bit halves,
    // red in the upper 16 bits and blue in the lower, with green in the upper 16 bits of its own
    // word.
    EXPECT_EQ(SpanGlobals.modulateR16, 32);
    EXPECT_EQ(SpanGlobals.modulateG16, 16);
    EXPECT_EQ(SpanGlobals.modulateB16, 0);
    EXPECT_EQ(SpanGlobals.modulateRB, 0x0020000000200000ull);
    EXPECT_EQ(SpanGlobals.modulateGHigh, 0x0010000000100000ull);
}

TEST(SoftRasterizer, TargetClassesAndMasks) {
    CSoftRasterizer r;
    auto t565 = MakeSurface(8, 8, kR5G6B5);
    auto t555 = MakeSurface(8, 8, kR5G5B5);
    auto b5g5r5 = MakeSurface(8, 8, 137);
    r.SetTarget(t565.get());
    EXPECT_EQ(r.selectionKey >> 8, PixelClass565);
    // Green (0x07E0) is moved to the upper half-word, away from red and blue (0xF81F), and the
    // pattern is repeated for a second pixel.
    EXPECT_EQ(SpanGlobals.splitMask, 0x07E0F81F07E0F81Full);
    r.SetTarget(t555.get());
    EXPECT_EQ(r.selectionKey >> 8, PixelClass555);
    EXPECT_EQ(SpanGlobals.carryMask, 0xFC0080E0FC0080E0ull);
    EXPECT_EQ(SpanGlobals.overflowMask, 0xFFFF8000u);
    r.SetTarget(b5g5r5.get());
    EXPECT_EQ(r.selectionKey >> 8, PixelClassOther16);
    EXPECT_EQ(SpanGlobals.redMask, 0x7C00u); // kept from the r5g5b5 target
}

TEST(SoftRasterizer, NoTargetKeepsTheColourPixel) {
    CSoftRasterizer r;
    auto t = MakeSurface(8, 8, kR5G6B5);
    ColourARGB red;
    red.value = 0xFFFF0000;
    r.SetColour(red);
    r.SetTarget(t.get());
    // The colour was set while no target was bound, so it is SetTarget that converts it to the
    // target's format.
    EXPECT_EQ(SpanGlobals.colourPixel, 0xF800u);
    r.SetTarget(nullptr);
    EXPECT_EQ(r.selectionKey >> 8, 0u);
    ColourARGB green;
    green.value = 0xFF00FF00;
    r.SetColour(green);
    // Green would be 0x07E0 in r5g6b5; with no target the earlier red pixel stays published.
    EXPECT_EQ(SpanGlobals.colourPixel, 0xF800u);
}

TEST(SoftRasterizer, BeginDrawWithoutTargetKeepsThePublishedTarget) {
    auto t = MakeSurface(8, 8, kR5G6B5);
    CSoftRasterizer r;
    r.SetTarget(t.get());
    r.BeginDraw();
    EXPECT_EQ(SpanGlobals.targetPixels, t->data);
    EXPECT_EQ(SpanGlobals.targetPitch, 16);
    CSoftRasterizer other;
    other.SetTarget(nullptr);
    other.BeginDraw();
    EXPECT_EQ(SpanGlobals.targetPixels, t->data);
}

TEST(SoftRasterizer, VerticesPastTheSixtyFourthAreDropped) {
    CSoftRasterizer r;
    // The cursor is global and this test makes no BeginDraw call, so it is rewound by hand.
    vertexCursor = screenVertices;
    for (int i = 0; i < 65; ++i) {
        r.SetVertexColour(ColourRGBA(1, 1, 1, 1));
        r.EmitVertex(static_cast<float>(i), 1.0f, 0.0f, 0.5f);
    }
    EXPECT_EQ(vertexCursor, screenVertices + 64);
    // Slot 63 still holds the 64th vertex; the 65th, with x = 64, neither overwrote it nor moved
    // the cursor.
    EXPECT_EQ(screenVertices[63].x, 63.0f);
}

namespace {

// Which draw ran shows in the prepared vertices: the perspective draw multiplies u by w, the
// linear one leaves it at u times the texture's scale. The result is that factor.
float PreparedW(float secondX) {
    // The feature word is forced so that the record chosen does not depend on the machine running
    // the test.
    ForcedFeatures mmx(0x800000);
    auto target = MakeSurface(128, 128, kR5G6B5);
    auto z = MakeSurface(128, 128, kZ32);
    auto texture = MakeSurface(64, 64, kR5G6B5);
    CSoftRasterizer r;
    r.SetTarget(target.get());
    r.SetZBuffer(z.get());
    r.SetClipRect(CIntRect(0, 0, 127, 127));
    r.BeginDraw();
    r.SetTexture(texture.get());
    r.SetMode(0x4020000A);
    EXPECT_EQ(SpanRecordName(*r.currentRecord), "Texture16FastPerspective1516MX");
    DrawCorners(
        r, {{10.0f, 10.0f, 0.5f, 0, 0, 1}, {secondX, 30.0f, 0.5f, 1, 0, 1}, {20.0f, 60.0f, 0.5f, 0, 1, 1}});
    // The linear twin serves the one draw only: the selected record and mode key must be unchanged
    // afterwards.
    EXPECT_EQ(SpanRecordName(*r.currentRecord), "Texture16FastPerspective1516MX");
    EXPECT_EQ(SpanGlobals.modeKey, 0x4020000Au);
    // This corner has u = 1 and w = 0.5, so the quotient is 0.5 after a perspective draw and 1.0
    // after a linear one.
    return screenVertices[1].u / SpanGlobals.uScale;
}

} // namespace

TEST(SoftRasterizer, AutoAffineUsesTheLinearTwinWithinThirtyTwoColumns) {
    // The leftmost corner is at x = 10, so these widths are 32.9 and 33.0; the fraction does not
    // count as another column.
    EXPECT_EQ(PreparedW(42.9f), 1.0f);
    EXPECT_EQ(PreparedW(43.0f), 0.5f);
}

TEST(SoftRasterizer, FewerThanThreeVerticesDrawNothing) {
    auto target = MakeSurface(32, 32, kR5G6B5);
    CSoftRasterizer r;
    r.SetTarget(target.get());
    r.SetClipRect(CIntRect(0, 0, 31, 31));
    r.BeginDraw();
    ColourARGB white;
    white.value = 0xFFFFFFFF;
    r.SetColour(white);
    r.SetMode(ModeFlat);
    DrawCorners(r, {{1, 1, 1, 0, 0, 0}, {20, 1, 1, 0, 0, 0}});
    EXPECT_EQ(At<uint16_t>(*target, 5, 1), 0);
    // The same state with a third corner does draw, which shows that the missing corner, not the
    // setup, kept the pixel black above.
    DrawCorners(r, {{1, 1, 1, 0, 0, 0}, {20, 1, 1, 0, 0, 0}, {1, 20, 1, 0, 0, 0}});
    EXPECT_EQ(At<uint16_t>(*target, 5, 3), 0xFFFF);
}
