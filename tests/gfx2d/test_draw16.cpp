/*
 * Draws into small surfaces and compares the resulting memory pixel by pixel. The 16-bit routines
 * convert colours with the global display format, so their tests set it through a guard; the
 * surface routines are run on surfaces of several pixel sizes without setting it. Rectangles, runs
 * and clip areas include both their ends. Several tests place a surface inside a larger buffer of
 * marker values, so that a write past an edge or into the row padding shows up. Expected zeros
 * rely on a freshly created surface being cleared.
 */
#include "gfx2d/primitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

// The tests name formats by number; as used here, 138 stores 565 pixels, 136 stores 555, 132 one
// byte, 148 three bytes and 154 four bytes per pixel.
CPixelFormat FromCode(uint32_t code) {
    return CPixelFormat().SetFromCode(code);
}

ColourARGB Argb(uint32_t value) {
    ColourARGB c;
    c.value = value;
    return c;
}

// Goes through Row, so x counts pixels and the pitch is respected. There is no range check: x and
// y must lie on the surface.
uint16_t At16(const CSurfaceDesc &s, int32_t x, int32_t y) {
    return reinterpret_cast<const uint16_t *>(s.Row(y))[x];
}

// Writes only width pixels of each row, so padding and guard memory keep their markers.
void Fill16(CSurfaceDesc &s, uint16_t value) {
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            reinterpret_cast<uint16_t *>(s.Row(y))[x] = value;
}

// The 16-bit family converts with the display's format; each test states the one it runs under.
class ScreenFormatGuard {
public:
    // The old format is saved in the initialiser, before the body overwrites the global. The
    // destructor puts it back even when a failed ASSERT leaves the test early, so no format leaks
    // into the next test.
    explicit ScreenFormatGuard(uint32_t code) : saved_(ScreenPixelFormat) {
        ScreenPixelFormat = FromCode(code);
    }
    ~ScreenFormatGuard() { ScreenPixelFormat = saved_; }

private:
    CPixelFormat saved_;
};

// Each side is halved after its channels' lowest bits are masked off: (0xFFFF & 0xF7DE) >> 1 =
// 0x7BEF, and black adds 0, whichever of the two is already on the surface.
TEST(Primitives16, BlendOfWhiteAndBlackIsHalfGreyEitherWay) {
    ScreenFormatGuard screen(138);
    CMipSurface s;
    s.Create(2, 1, FromCode(138));
    reinterpret_cast<uint16_t *>(s.data)[0] = 0xFFFF;
    reinterpret_cast<uint16_t *>(s.data)[1] = 0x0000;
    BlendPixel16At(s, Argb(0xFF000000), 0, 0);
    BlendPixel16At(s, Argb(0xFFFFFFFF), 1, 0);
    EXPECT_EQ(At16(s, 0, 0), 0x7BEF);
    EXPECT_EQ(At16(s, 1, 0), 0x7BEF);
}

// In 555 the channel borders lie elsewhere, so the mask is 0x7BDE, and white 0x7FFF blended with
// black gives 0x7BDE >> 1 = 0x3DEF.
TEST(Primitives16, BlendUsesTheFiveFiveFiveMaskUnderThatDisplayFormat) {
    ScreenFormatGuard screen(136);
    EXPECT_EQ(ScreenBlendMask16(), 0x7BDE);
    CMipSurface s;
    s.Create(1, 1, FromCode(136));
    reinterpret_cast<uint16_t *>(s.data)[0] = 0x7FFF;
    BlendPixel16At(s, Argb(0xFF000000), 0, 0);
    EXPECT_EQ(At16(s, 0, 0), 0x3DEF);
}

// Green tells the formats apart: 0x07E0 in 565, but 0x03E0 in 555.
TEST(Primitives16, SurfaceFormatIsIgnoredInFavourOfTheDisplayFormat) {
    ScreenFormatGuard screen(138);
    CMipSurface s;
    s.Create(1, 1, FromCode(136)); // says 555, drawn as 565
    PutPixel16(s, Argb(0xFF00FF00), 0, 0);
    EXPECT_EQ(At16(s, 0, 0), 0x07E0);
}

// The arguments are first, last and then the fixed coordinate: the vertical run (2, 2, 1) lights
// only (1, 2), and the horizontal run (1, 3, 5) lights x = 1 to 3 in row 5.
TEST(Primitives16, RunsAreInclusiveAndASinglePixelRunDrawsOnePixel) {
    ScreenFormatGuard screen(138);
    CMipSurface s;
    s.Create(6, 6, FromCode(138));
    DrawVLine16(s, Argb(0xFFFFFFFF), 2, 2, 1);
    DrawHLine16(s, Argb(0xFFFFFFFF), 4, 4, 0);
    DrawHLine16(s, Argb(0xFF0000FF), 1, 3, 5);
    BlendVLine16(s, Argb(0xFFFFFFFF), 3, 4, 5);
    std::set<std::pair<int, int>> lit;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            if (At16(s, x, y) != 0)
                lit.insert({x, y});
    std::set<std::pair<int, int>> expected = {{1, 2}, {4, 0}, {1, 5}, {2, 5}, {3, 5}, {5, 3}, {5, 4}};
    EXPECT_EQ(lit, expected);
    EXPECT_EQ(At16(s, 2, 5), 0x001F);
    EXPECT_EQ(At16(s, 5, 3), 0x7BEF);
}

TEST(Primitives16, RunsReachingOutsideTheSurfaceAreCut) {
    ScreenFormatGuard screen(138);
    // The surface takes words 4 to 19; words 0 to 3 and 20 to 23 are the guards.
    std::vector<uint16_t> memory(3 * 8, 0x1111); // a 4 x 4 surface inside guard rows
    CMemSurface s;
    s.Attach(4, 4, FromCode(138), memory.data() + 4);
    // The pitch counts pixels, not bytes.
    s.pitch = 4;
    Fill16(s, 0);
    DrawHLine16(s, Argb(0xFFFFFFFF), -5, 10, 1);
    BlendHLine16(s, Argb(0xFFFFFFFF), -5, 10, 7);
    DrawVLine16(s, Argb(0xFFFFFFFF), -3, 9, 2);
    // Column -1 would start at memory[3], inside the upper guard, and the blend at (0, -1) below
    // would hit memory[0].
    BlendVLine16(s, Argb(0xFFFFFFFF), 0, 3, -1);
    PutPixel16(s, Argb(0xFFFFFFFF), 4, 0);
    BlendPixel16At(s, Argb(0xFFFFFFFF), 0, -1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(memory[i], 0x1111);
        EXPECT_EQ(memory[20 + i], 0x1111);
    }
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(At16(s, x, 1), 0xFFFF);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(At16(s, 2, y), 0xFFFF);
}

// The rectangle (1, 0, 2, 1) covers columns 1 to 2 of rows 0 to 1. On the one-byte surface the
// colour value is stored as the index itself. With three bytes, 0xFF112233 is stored as 33 22 11
// and the alpha is dropped.
TEST(FillSurfaceRect, WritesPaletteIndicesAndThreeBytePixelsLowestFirst) {
    CMipSurface palette8;
    palette8.Create(4, 2, FromCode(132));
    FillSurfaceRect(palette8, CIntRect(1, 0, 2, 1), Argb(5));
    EXPECT_EQ(palette8.data[0], 0);
    EXPECT_EQ(palette8.data[1], 5);
    EXPECT_EQ(palette8.data[2], 5);
    EXPECT_EQ(palette8.data[4 + 2], 5);
    EXPECT_EQ(palette8.data[4 + 3], 0);

    CMipSurface rgb;
    rgb.Create(2, 1, FromCode(148));
    FillSurfaceRect(rgb, CIntRect(1, 0, 1, 0), Argb(0xFF112233));
    const uint8_t expected[6] = {0, 0, 0, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(rgb.data, expected, 6), 0);
}

// The alpha byte is written as 0, so 0x80102030 is stored as 0x00102030. Format 131 has a pixel
// size that the fill does not handle, and its bytes stay untouched.
TEST(FillSurfaceRect, FillsThirtyTwoBitPixelsAndIgnoresUnknownBitCounts) {
    CMipSurface argb;
    argb.Create(3, 3, FromCode(154));
    FillSurfaceRect(argb, CIntRect(0, 1, 2, 1), Argb(0x80102030));
    const uint32_t *p = reinterpret_cast<const uint32_t *>(argb.data);
    EXPECT_EQ(p[0], 0u);
    EXPECT_EQ(p[3], 0x00102030u);
    EXPECT_EQ(p[5], 0x00102030u);
    EXPECT_EQ(p[6], 0u);

    CMipSurface nibbles;
    nibbles.Create(4, 1, FromCode(131));
    FillSurfaceRect(nibbles, CIntRect(0, 0, 3, 0), Argb(0xFFFFFFFF));
    EXPECT_EQ(nibbles.data[0], 0);
    EXPECT_EQ(nibbles.data[1], 0);
}

// The 2 x 2 surface starts at word 5 with a pitch of 4, so only words 5, 6, 9 and 10 may change.
// The fill must also leave the surface unlocked.
TEST(FillSurfaceRect, RectangleIsCutToTheSurface) {
    std::vector<uint16_t> memory(4 * 4, 0x1111);
    CMemSurface s;
    s.Attach(2, 2, FromCode(138), memory.data() + 5);
    s.pitch = 4;
    FillSurfaceRect(s, CIntRect(-10, -10, 10, 10), Argb(0xFFFFFFFF));
    std::vector<uint16_t> expected = {0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0xFFFF, 0xFFFF, 0x1111,
                                      0x1111, 0xFFFF, 0xFFFF, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111};
    EXPECT_EQ(memory, expected);
    EXPECT_FALSE(s.IsLocked());
}

// Each row has one padding pixel, which must survive black and white clears alike. On the
// three-byte surface, opaque black has to come out as zeros too, since the alpha has no byte of
// its own.
TEST(ClearSurface, ClearsOnlyThePixelsOfEachRow) {
    std::vector<uint16_t> memory(3 * 2, 0x1111);
    CMemSurface s;
    s.Attach(2, 2, FromCode(138), memory.data());
    s.pitch = 3;
    ClearSurface(s, Argb(0xFFFFFFFF));
    EXPECT_EQ(memory, (std::vector<uint16_t>{0xFFFF, 0xFFFF, 0x1111, 0xFFFF, 0xFFFF, 0x1111}));
    ClearSurface(s, Argb(0));
    EXPECT_EQ(memory, (std::vector<uint16_t>{0, 0, 0x1111, 0, 0, 0x1111}));

    CMipSurface whole;
    whole.Create(3, 2, FromCode(148));
    std::memset(whole.data, 0x55, 18);
    ClearSurface(whole, Argb(0));
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(whole.data[i], 0);
    ClearSurface(whole, Argb(0xFF000000));
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(whole.data[i], 0);
}

// The clip's last row and column belong to it, so (2, 2) is drawn. The unclipped call is still
// bounded by the surface: (3, 0) is written, (4, 0) is not.
TEST(PutSurfacePixel, WritesOnlyInsideTheClipRectangle) {
    CMipSurface s;
    s.Create(4, 4, FromCode(138));
    CIntRect clip(1, 1, 2, 2);
    PutSurfacePixelClipped(s, CIntPoint{0, 0}, clip, Argb(0xFFFFFFFF));
    PutSurfacePixelClipped(s, CIntPoint{2, 2}, clip, Argb(0xFFFFFFFF));
    PutSurfacePixel(s, CIntPoint{3, 0}, Argb(0xFFFF0000));
    PutSurfacePixel(s, CIntPoint{4, 0}, Argb(0xFFFF0000));
    EXPECT_EQ(At16(s, 0, 0), 0);
    EXPECT_EQ(At16(s, 2, 2), 0xFFFF);
    EXPECT_EQ(At16(s, 3, 0), 0xF800);
    EXPECT_EQ(At16(s, 0, 1), 0); // (4, 0) would be the next row's first pixel
}

// One segment, whether any of it remains, and the clipped ends. The e-values are compared only
// when drawn is true, so rejected cases fill them with zeros. The name becomes part of the test's
// name and must be unique and alphanumeric.
struct ClipCase {
    const char *name;
    int32_t x0, y0, x1, y1;
    bool drawn;
    int32_t ex0, ey0, ex1, ey1;
};

class ClipLine : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipLine, GivesTheClippedSegment) {
    const ClipCase &c = GetParam();
    // ClipLineToRect moves the ends in place, so it works on copies of the table's values.
    int32_t x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
    bool drawn = ClipLineToRect(CIntRect(0, 0, 99, 99), x0, y0, x1, y1);
    EXPECT_EQ(drawn, c.drawn);
    if (c.drawn) {
        EXPECT_EQ(x0, c.ex0);
        EXPECT_EQ(y0, c.ey0);
        EXPECT_EQ(x1, c.ex1);
        EXPECT_EQ(y1, c.ey1);
    }
}

// In the rounding case the line reaches x = 99 at y = 99 * 2 / 200 = 0.99, which gives 1 where
// cutting would give 0. The segment beside the corner is at x = 110 when it reaches y = 0, so it
// is rejected although its bounding box overlaps the rectangle.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipLine,
    ::testing::Values(ClipCase{"InsideIsUnchanged", 3, 4, 50, 60, true, 3, 4, 50, 60},
                      ClipCase{"CrossingBothSides", -50, 50, 150, 50, true, 0, 50, 99, 50},
                      ClipCase{"BothLeftIsRejected", -10, -10, -1, 200, false, 0, 0, 0, 0},
                      ClipCase{"EndOneLeavesThroughTheBottom", 10, 10, 10, 300, true, 10, 10, 10, 99},
                      ClipCase{"EndZeroOutsideAboveIsMoved", 20, -20, 20, 40, true, 20, 0, 20, 40},
                      // Both crossings count for endpoint 1: the bottom one wins.
                      ClipCase{"DiagonalThroughTheCorner", -10, -10, 110, 110, true, 0, 0, 99, 99},
                      ClipCase{"CrossingIsRoundedToNearest", 0, 0, 200, 2, true, 0, 0, 99, 1},
                      ClipCase{"PassingBesideACornerIsRejected", 90, -20, 130, 20, false, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ClipCase> &info) { return std::string(info.param.name); });

class LineBits : public ::testing::TestWithParam<uint32_t> {};

// Lists each pixel with a non-zero byte once, row by row, so results compare equal whatever order
// the pixels were drawn in. It needs a format of at least 8 bits per pixel.
std::vector<std::pair<int, int>> LitPixels(const CSurfaceDesc &s) {
    std::vector<std::pair<int, int>> lit;
    uint32_t bytes = s.format.bitCount / 8;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (uint32_t i = 0; i < bytes; ++i)
                if (s.Row(y)[x * bytes + i] != 0) {
                    lit.push_back({x, y});
                    break;
                }
    return lit;
}

// The ideal heights for x = 1 to 4 are 0.4, 0.8, 1.2 and 1.6, which round to 0, 1, 1 and 2.
TEST_P(LineBits, ShallowLineDrawsBothEndsWithBresenhamSteps) {
    CMipSurface s;
    s.Create(8, 4, FromCode(GetParam()));
    DrawSurfaceLine(s, CIntPoint{0, 0}, CIntPoint{5, 2}, CIntRect(0, 0, 7, 3), Argb(0xFFFFFFFF));
    std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    EXPECT_EQ(LitPixels(s), expected);
}

TEST_P(LineBits, ReversedSteepLineDrawsTheSamePixelsAsForward) {
    CMipSurface forward, reversed;
    forward.Create(6, 8, FromCode(GetParam()));
    reversed.Create(6, 8, FromCode(GetParam()));
    CIntRect clip(0, 0, 5, 7);
    DrawSurfaceLine(forward, CIntPoint{1, 0}, CIntPoint{4, 7}, clip, Argb(0xFFFFFFFF));
    DrawSurfaceLine(reversed, CIntPoint{4, 7}, CIntPoint{1, 0}, clip, Argb(0xFFFFFFFF));
    EXPECT_EQ(LitPixels(forward), LitPixels(reversed));
    EXPECT_EQ(LitPixels(forward).size(), 8u); // one pixel per row
}

// Runs the line tests at one, two, three and four bytes per pixel, with the format's own
// description as the test name.
INSTANTIATE_TEST_SUITE_P(EveryPixelSize, LineBits, ::testing::Values(132u, 138u, 148u, 154u),
                         [](const ::testing::TestParamInfo<uint32_t> &info) {
                             return std::string(FromCode(info.param).Describe());
                         });

// The surface takes words 8 to 15, with two guard rows on either side. Cut to it, the horizontal
// line lights 4 pixels and the vertical one 2; they share (1, 0), hence 5.
TEST(DrawSurfaceLine, ClipRectangleBeyondTheSurfaceIsCutToIt) {
    std::vector<uint16_t> memory(6 * 4, 0);
    CMemSurface s;
    s.Attach(4, 2, FromCode(138), memory.data() + 8);
    s.pitch = 4;
    DrawSurfaceLine(s, CIntPoint{-5, 0}, CIntPoint{20, 0}, CIntRect(-100, -100, 100, 100), Argb(0xFFFFFFFF));
    DrawSurfaceLine(s, CIntPoint{1, -5}, CIntPoint{1, 20}, CIntRect(-100, -100, 100, 100), Argb(0xFFFFFFFF));
    int lit = 0;
    for (size_t i = 0; i < memory.size(); ++i) {
        if (memory[i] != 0) {
            EXPECT_GE(i, 8u);
            EXPECT_LT(i, 16u);
            ++lit;
        }
    }
    EXPECT_EQ(lit, 5);
}

// The cell at the origin is white and neighbours alternate, so (4, 4), one cell across and one
// down, is white again. With a cell of 32 on a 32 x 32 surface, every pixel is white.
TEST(FillCheckerboard, AlternatesWhiteAndBlackCells) {
    CMipSurface s;
    s.Create(8, 8, FromCode(138));
    FillCheckerboard(s, 4);
    EXPECT_EQ(At16(s, 0, 0), 0xFFFF);
    EXPECT_EQ(At16(s, 3, 3), 0xFFFF);
    EXPECT_EQ(At16(s, 4, 0), 0x0000);
    EXPECT_EQ(At16(s, 0, 4), 0x0000);
    EXPECT_EQ(At16(s, 4, 4), 0xFFFF);

    CMipSurface fallback;
    fallback.Create(32, 32, FromCode(138));
    FillCheckerboard(fallback, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(At16(fallback, x, y), 0xFFFF);
}

} // namespace
