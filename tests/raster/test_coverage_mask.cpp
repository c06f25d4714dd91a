/*
 * Tests a coarse map of drawn areas: a 64-bit word per pixel row, whose bits stand for blocks of
 * columns. Rectangles and polygons set bits, widen the touched range and raise the dirty flag;
 * Clear uses that range to zero no more rows than needed, and the shadow pass uses the bits to
 * skip unmarked blocks. A test sizes the mask with Resize first, adds shapes, then compares rows
 * with words built by Bit and Blocks.
 */
#include "raster/coverage_mask.h"

#include <gtest/gtest.h>

namespace {

// Block 0 is the leftmost and sits in the top bit; block 63 is bit 0. The operand must be 64 bits
// wide, as shifting an int this far is undefined.
constexpr uint64_t Bit(int block) {
    return uint64_t{1} << (63 - block);
}

// Both ends are included, and first > last gives 0.
uint64_t Blocks(int first, int last) {
    uint64_t m = 0;
    for (int b = first; b <= last; ++b)
        m |= Bit(b);
    return m;
}

TEST(CoverageMask, ResizeChoosesThePowerOfTwoBlockWidth) {
    CCoverageMask m;
    m.Resize(800, 600);
    EXPECT_EQ(m.rows.size(), 600u);
    EXPECT_EQ(m.blockWidth, 16u);
    EXPECT_EQ(m.lastColumn, 799);
    m.Resize(1024, 768);
    EXPECT_EQ(m.blockWidth, 16u);
    m.Resize(40, 10);
    EXPECT_EQ(m.blockWidth, 1u);
    EXPECT_EQ(m.rows.size(), 10u);
    EXPECT_EQ(m.dirty, 0);
}

// Widths whose 64th part is not a whole number: the blocks still reach the last column, and a
// rectangle over the last columns marks a block.
TEST(CoverageMask, TheBlocksReachTheLastColumnOfEveryWidth) {
    struct Case {
        int32_t width;
        uint32_t blockWidth;
    };
    for (const Case c : {Case{520, 16}, Case{576, 16}, Case{1030, 32}, Case{65, 2}, Case{64, 1}, Case{1024, 16}}) {
        CCoverageMask m;
        m.Resize(c.width, 4);
        EXPECT_EQ(m.blockWidth, c.blockWidth) << c.width;
        // Rounding 520 / 64 down to 8 would put column 519 in block 64, past the last bit. With 16
        // it falls in block 32.
        const uint32_t lastBlock = static_cast<uint32_t>(c.width - 1) / m.blockWidth;
        ASSERT_LE(lastBlock, 63u) << c.width;
        m.AddRect(CIntRect(c.width - 8, 1, c.width - 1, 1));
        EXPECT_EQ((m.rows[1] >> (63 - lastBlock)) & 1u, 1u) << c.width << ": the last column's block is marked";
    }
}

TEST(CoverageMask, RectanglesMarkTheirBlocks) {
    CCoverageMask m;
    m.Resize(1024, 8);
    m.AddRect(CIntRect(0, 2, 15, 3));
    EXPECT_EQ(m.rows[1], 0u);
    EXPECT_EQ(m.rows[2], Bit(0));
    EXPECT_EQ(m.rows[3], Bit(0));
    EXPECT_EQ(m.rows[4], 0u);
    // Blocks are 16 columns wide here, so columns 16 to 47 fill blocks 1 and 2 exactly. The
    // touched columns below stay in pixels, not blocks.
    m.AddRect(CIntRect(16, 5, 47, 5));
    EXPECT_EQ(m.rows[5], Bit(1) | Bit(2));
    EXPECT_EQ(m.touchedFirstRow, 2);
    EXPECT_EQ(m.touchedLastRow, 5);
    EXPECT_EQ(m.touchedFirstColumn, 0);
    EXPECT_EQ(m.touchedLastColumn, 47);
    EXPECT_EQ(m.dirty, 1);
}

TEST(CoverageMask, RectangleOutsideTheAreaWritesNoRowPastIt) {
    CCoverageMask m;
    m.Resize(1024, 8);
    m.AddRect(CIntRect(0, -5, 2000, 50));
    for (uint64_t row : m.rows)
        EXPECT_EQ(row, ~uint64_t{0});
}

TEST(CoverageMask, TriangleRestartsItsEdgeAtTheVertex) {
    CCoverageMask m;
    m.Resize(1024, 100);
    const CIntPoint triangle[] = {{10, 5}, {100, 5}, {10, 50}};
    m.AddPolygon(triangle, 3);
    EXPECT_EQ(m.rows[4], 0u);
    EXPECT_EQ(m.rows[5], Blocks(0, 6));
    // The right edge loses 90 columns over 45 rows, 2 a row, and a row is marked from the edge's
    // position one row earlier. Row 6 still uses column 100, row 10 uses 92 (block 5) and row 50
    // uses 12 (block 0).
    for (int r = 6; r <= 50; ++r)
        EXPECT_EQ(m.rows[r], Blocks(0, (100 - 2 * (r - 6)) / 16)) << r;
    EXPECT_EQ(m.rows[50], Bit(0));
    EXPECT_EQ(m.rows[51], 0u);
    EXPECT_EQ(m.touchedFirstRow, 5);
    EXPECT_EQ(m.touchedLastRow, 50);
}

TEST(CoverageMask, PolygonsOutsideTheAreaMarkNothing) {
    CCoverageMask m;
    m.Resize(800, 600);
    // Each triangle meets the area at no more than one corner, on row 0, column 0 or column 799,
    // and that contact marks nothing.
    const CIntPoint above[] = {{10, -50}, {100, -40}, {10, 0}};
    const CIntPoint left[] = {{-50, 10}, {0, 20}, {-10, 30}};
    const CIntPoint onLastColumn[] = {{799, 10}, {900, 20}, {850, 30}};
    for (const CIntPoint *p : {above, left, onLastColumn})
        m.AddPolygon(p, 3);
    EXPECT_EQ(m.dirty, 0);
    // The starting value of an untouched mask, high enough for any real row to lower it.
    EXPECT_EQ(m.touchedFirstRow, 0x7FFFFFFF);
    for (uint64_t row : m.rows)
        ASSERT_EQ(row, 0u);
}

TEST(CoverageMask, PolygonBelowTheAreaIsClampedToItsLastRow) {
    CCoverageMask m;
    m.Resize(800, 100);
    const CIntPoint p[] = {{10, 90}, {200, 95}, {50, 5000}};
    m.AddPolygon(p, 3);
    EXPECT_NE(m.rows[99], 0u);
    EXPECT_EQ(m.touchedLastRow, 99);
}

TEST(CoverageMask, FarVerticesAboveTheAreaDoNotStall) {
    CCoverageMask m;
    m.Resize(800, 100);
    // Two edges start two billion rows above the area. Stepping down them row by row would take
    // that long, so the part above row 0 has to be skipped by arithmetic.
    const CIntPoint p[] = {{10, -2000000000}, {700, 50}, {10, 60}};
    m.AddPolygon(p, 3);
    EXPECT_NE(m.rows[0], 0u);
    EXPECT_NE(m.rows[55], 0u);
    EXPECT_EQ(m.rows[61], 0u);
}

TEST(CoverageMask, NonMonotoneOutlineIsMarkedAsAFan) {
    CCoverageMask whole, fan;
    whole.Resize(64, 32);
    fan.Resize(64, 32);
    // The outline goes down, up and down again, so one left and one right edge can't describe it.
    // The expected rows come from two triangles sharing the first corner.
    const CIntPoint quad[] = {{0, 0}, {10, 10}, {20, 0}, {10, 5}};
    whole.AddPolygon(quad, 4);
    const CIntPoint t1[] = {{0, 0}, {10, 10}, {20, 0}};
    const CIntPoint t2[] = {{0, 0}, {20, 0}, {10, 5}};
    fan.AddPolygon(t1, 3);
    fan.AddPolygon(t2, 3);
    EXPECT_EQ(whole.rows, fan.rows);
    EXPECT_NE(whole.rows[0], 0u);
}

TEST(CoverageMask, ClearZeroesTheTouchedRowsOnce) {
    CCoverageMask m;
    m.Resize(800, 600);
    m.AddRect(CIntRect(0, 100, 30, 200));
    // Planted just outside the touched rows 100 to 200, to show that Clear leaves its neighbours
    // alone.
    m.rows[99] = 7;
    m.rows[201] = 9;
    m.Clear();
    EXPECT_EQ(m.rows[100], 0u);
    EXPECT_EQ(m.rows[200], 0u);
    EXPECT_EQ(m.rows[99], 7u);
    EXPECT_EQ(m.rows[201], 9u);
    EXPECT_EQ(m.dirty, 0);
    EXPECT_EQ(m.touchedFirstRow, 0x7FFFFFFF);
    // Nothing is touched after the first Clear, so the second must not visit this row.
    m.rows[150] = 5;
    m.Clear();
    EXPECT_EQ(m.rows[150], 5u);
}

TEST(CoverageMask, BlockMaskCoversTheRange) {
    EXPECT_EQ(CoverageBlockMask(0, 0), Bit(0));
    EXPECT_EQ(CoverageBlockMask(0, 63), ~uint64_t{0});
    EXPECT_EQ(CoverageBlockMask(62, 63), 3u);
    // A reversed range is empty, and below, a last block past 63 is cut to 63, leaving blocks 60
    // to 63.
    EXPECT_EQ(CoverageBlockMask(5, 4), 0u);
    EXPECT_EQ(CoverageBlockMask(60, 200), 0xFu);
}

} // namespace

namespace {

TEST(CoverageMask, ShadowDarkeningVisitsOnlyTheMarkedBlocks) {
    CMipSurface view, buffer;
    CPixelFormat r5g6b5, a4r4g4b4;
    r5g6b5.SetFromCode(138);
    a4r4g4b4.SetFromCode(140);
    view.Create(256, 4, r5g6b5);
    buffer.Create(256, 4, a4r4g4b4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x) {
            reinterpret_cast<uint16_t *>(view.Row(y))[x] = 0xFFFF;
            reinterpret_cast<uint16_t *>(buffer.Row(y))[x] = 0x0123; // drawn everywhere
        }
    CCoverageMask mask;
    mask.Resize(256, 4);
    // Blocks are 256 / 64 = 4 columns wide, so columns 4 to 7 are exactly block 1. The shadow
    // buffer is filled everywhere, so the mask alone keeps other pixels white.
    mask.AddRect(CIntRect(4, 2, 7, 2));
    ApplyShadowBuffer16(view, buffer, mask);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool marked = y == 2 && x >= 4 && x <= 7;
            ASSERT_EQ(reinterpret_cast<uint16_t *>(view.Row(y))[x] != 0xFFFF, marked) << x << "," << y;
        }
}

} // namespace
