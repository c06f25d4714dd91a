/*
 * Checks routines that work on whole surfaces: rectangle copies with and without a transparent
 * colour, mip chains and the shadow buffer, and also a look-at matrix that needs no surface. The
 * usual path is to create or attach surfaces, write known values through At16 or the data pointer,
 * call the routine and read the pixels back. Rectangles are given by inclusive corners, so (10,
 * 10, 19, 19) is ten pixels wide. Several tests also check that the routine has released its
 * locks.
 */
#include "gfx2d/rect_copy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

CPixelFormat FromCode(uint32_t code) {
    return CPixelFormat().SetFromCode(code);
}

ColourARGB Argb(uint32_t value) {
    ColourARGB c;
    c.value = value;
    return c;
}

// Returns a reference, so it serves for reading and writing. While a mip level is locked it
// addresses that level.
uint16_t &At16(CSurfaceDesc &s, int32_t x, int32_t y) {
    return reinterpret_cast<uint16_t *>(s.Row(y))[x];
}

// Every pixel holds its own coordinates, so a copied pixel tells where it came from.
void Number(CSurfaceDesc &s) {
    // The row fills the high byte, so values are distinct only up to 256 columns and rows. The
    // largest surface here ends at 99 * 256 + 99 = 25443.
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            At16(s, x, y) = static_cast<uint16_t>(y * 256 + x);
}

TEST(CopyRect16, CopiesTheSmallerRectangleFromCornerToCorner) {
    CMipSurface source, destination;
    source.Create(100, 100, FromCode(138));
    destination.Create(40, 40, FromCode(138));
    Number(source);
    // The rectangles are 10 x 10 and 100 x 100; the smaller size decides, and the top left corners
    // are lined up.
    CopyRect16(destination, CIntRect(10, 10, 19, 19), source, CIntRect(0, 0, 99, 99));
    int copied = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
            if (inside) {
                EXPECT_EQ(At16(destination, x, y), (y - 10) * 256 + (x - 10));
                ++copied;
            } else {
                // Relies on Create giving zeroed pixels, so a zero means that nothing was written
                // here.
                EXPECT_EQ(At16(destination, x, y), 0);
            }
        }
    EXPECT_EQ(copied, 100);
    EXPECT_FALSE(source.IsLocked());
    EXPECT_FALSE(destination.IsLocked());
}

TEST(CopyRect16, DifferentFormatsCopyNothing) {
    CMipSurface source, destination;
    source.Create(4, 4, FromCode(138));
    destination.Create(4, 4, FromCode(136));
    Number(source);
    CopyRect16(destination, CIntRect(0, 0, 3, 3), source, CIntRect(0, 0, 3, 3));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At16(destination, x, y), 0);
}

TEST(CopyRect16, CornersOutsideTheSurfacesMoveInwardTogether) {
    // Guard pixels around both surfaces catch any write or read outside them.
    std::vector<uint16_t> sourceMemory(10 * 10, 0xEEEE), destinationMemory(10 * 10, 0xDDDD);
    CMemSurface source, destination;
    // Element 22 is row 2, column 2 of the 10 x 10 block, which leaves two guard pixels on every
    // side of the 6 x 6 view. The pitch counts pixels, not bytes, and has to be 10 for the rows to
    // step over the guards.
    source.Attach(6, 6, FromCode(138), sourceMemory.data() + 22);
    source.pitch = 10;
    destination.Attach(6, 6, FromCode(138), destinationMemory.data() + 22);
    destination.pitch = 10;
    Number(source);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            At16(destination, x, y) = 0;

    // Destination corner at (-2, -1): source pixel (sx, sy) lands on (sx - 3, sy - 2).
    CopyRect16(destination, CIntRect(-2, -1, 3, 4), source, CIntRect(1, 1, 5, 5));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // The common size is 5 x 5. Moving the destination corner from (-2, -1) to (0, 0)
            // takes the source corner from (1, 1) to (3, 2) and leaves 3 x 4 pixels.
            int sx = x + 3, sy = y + 2;
            bool mapped = x <= 2 && y <= 3 && sx <= 5 && sy <= 5;
            EXPECT_EQ(At16(destination, x, y), mapped ? sy * 256 + sx : 0) << x << "," << y;
        }
    for (size_t i = 0; i < destinationMemory.size(); ++i) {
        size_t x = i % 10, y = i / 10;
        if (x < 2 || x >= 8 || y < 2 || y >= 8) {
            EXPECT_EQ(destinationMemory[i], 0xDDDD);
        }
    }

    // A source corner outside: only pixels read from inside the source arrive.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            At16(destination, x, y) = 0;
    // The source corner moves in by three columns, so writing starts at destination column 3 and
    // columns 0 to 2 keep their zeros.
    CopyRect16(destination, CIntRect(0, 0, 5, 5), source, CIntRect(-3, 0, 5, 5));
    EXPECT_EQ(At16(destination, 2, 0), 0);
    // Source pixel (0, 0) holds 0, just like an untouched pixel; the 256 from source (0, 1) on the
    // next line tells the two apart.
    EXPECT_EQ(At16(destination, 3, 0), 0);
    EXPECT_EQ(At16(destination, 3, 1), 256 + 0);
    EXPECT_EQ(At16(destination, 5, 5), 5 * 256 + 2);
}

TEST(CopyRectTransparent16, MagentaKeyLeavesTheDestinationPixel) {
    CMipSurface source, destination;
    source.Create(3, 1, FromCode(138));
    destination.Create(3, 1, FromCode(138));
    At16(source, 0, 0) = 0x1234;
    At16(source, 1, 0) = 0xF81F;
    At16(source, 2, 0) = 0xF81E;
    for (int x = 0; x < 3; ++x)
        At16(destination, x, 0) = 0x5555;
    // The key is given as a 32-bit colour; in 5-6-5 it is 0xF81F. The match is exact, so 0xF81E,
    // one blue step away, is copied.
    CopyRectTransparent16(destination, CIntRect(0, 0, 2, 0), source, CIntRect(0, 0, 2, 0), Argb(0xFFFF00FF));
    EXPECT_EQ(At16(destination, 0, 0), 0x1234);
    EXPECT_EQ(At16(destination, 1, 0), 0x5555);
    EXPECT_EQ(At16(destination, 2, 0), 0xF81E);
}

TEST(BuildMipLevels, WhiteStaysWhiteInEveryLevel) {
    CMipSurface chain;
    chain.Create(4, 4, FromCode(138), 0, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            At16(chain, x, y) = 0xFFFF;
    BuildMipLevels(chain);
    EXPECT_FALSE(chain.IsLocked());
    // The levels follow one another in memory with 16, 4 and 1 pixels, so the two built levels are
    // elements 16 to 20.
    const uint16_t *levels = reinterpret_cast<const uint16_t *>(chain.data);
    for (int i = 16; i < 16 + 4 + 1; ++i)
        EXPECT_EQ(levels[i], 0xFFFF) << i;
}

TEST(BuildMipLevels, AveragesEachChannelOfTheTwoByTwoBlock) {
    CMipSurface chain;
    chain.Create(2, 2, FromCode(138), 0, 2);
    At16(chain, 0, 0) = 0xF800; // red 31
    At16(chain, 1, 0) = 0x0000;
    At16(chain, 0, 1) = 0x07E0; // green 63
    At16(chain, 1, 1) = 0x001F; // blue 31
    BuildMipLevels(chain);
    // Without this lock At16 would read level 0, which still holds the four source pixels.
    chain.Lock(1);
    // red 31 / 4 = 7, green 63 / 4 = 15, blue 31 / 4 = 7
    EXPECT_EQ(At16(chain, 0, 0), (7 << 11) | (15 << 5) | 7);
    chain.Unlock();
}

TEST(BuildMipLevels, ThirtyTwoBitLevelsGetAlphaZero) {
    CMipSurface chain;
    chain.Create(4, 2, FromCode(154), 0, 2);
    // Level 0 takes p[0] to p[7]; level 1 is 2 x 1 and follows as p[8] and p[9].
    uint32_t *p = reinterpret_cast<uint32_t *>(chain.data);
    for (int i = 0; i < 8; ++i)
        p[i] = 0xFF204060;
    BuildMipLevels(chain);
    EXPECT_EQ(p[8], 0x00204060u);
    EXPECT_EQ(p[9], 0x00204060u);
}

// 6 x 5 pixels of 16 bits take 60 bytes; a plain quarter gives level 1 fifteen bytes, so level 2
// would start at byte 75, mid-pixel. Every level starts on a pixel and holds its average.
TEST(BuildMipLevels, OddSizedLevelsStartOnWholePixels) {
    CMipSurface chain;
    chain.Create(6, 5, FromCode(138), 0, 3);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            At16(chain, x, y) = 0xFFFF;
    BuildMipLevels(chain);
    for (uint32_t level = 1; level < 3; ++level) {
        chain.Lock(level);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(chain.data) % 2, 0u) << level;
        EXPECT_EQ(At16(chain, chain.width - 1, chain.height - 1), 0xFFFF) << level;
        chain.Unlock();
    }
    // 60 / 4 = 15 bytes is cut to 14, a whole number of two-byte pixels; 64 / 4 = 16 already holds
    // whole four-byte pixels.
    EXPECT_EQ(MipNextLevelBytes(60, 16), 14u);
    EXPECT_EQ(MipNextLevelBytes(64, 32), 16u);
}

TEST(ApplyShadowBuffer16, DarkensADrawnPixelAndItsRightNeighbour) {
    // A 256-column area has 4-column blocks; block 1 holds columns 4 to 7.
    CMipSurface destination, buffer;
    destination.Create(256, 4, FromCode(138));
    buffer.Create(256, 4, FromCode(140));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x) {
            At16(destination, x, y) = 0xFFFF;
            // 0x0FFF marks a buffer pixel where nothing is drawn; 0x0123 here and 0x0000 in the
            // next test count as drawn.
            At16(buffer, x, y) = 0x0FFF;
        }
    At16(buffer, 5, 2) = 0x0123;
    std::vector<uint64_t> rows(4, 0);
    // Blocks run from the highest bit down, so block 1 is bit 62.
    rows[2] = uint64_t(1) << (63 - 1);
    CoverageRows coverage;
    coverage.rows = rows.data();
    coverage.rowCount = rows.size();
    coverage.firstRow = 2;
    coverage.lastRow = 2;
    coverage.blockWidth = 4;
    ApplyShadowBuffer16(destination, buffer, coverage);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x) {
            // The run ends at column 5 and darkens one column more. Halving the channels of 0xFFFF
            // gives 15, 31 and 15, which is 0x7BEF.
            bool darkened = y == 2 && (x == 5 || x == 6);
            EXPECT_EQ(At16(destination, x, y), darkened ? 0x7BEF : 0xFFFF) << x << "," << y;
        }
    EXPECT_FALSE(destination.IsLocked());
    EXPECT_FALSE(buffer.IsLocked());
}

TEST(ApplyShadowBuffer16, ScalesTheBufferOverTheDestination) {
    // A 2 x 2 buffer over a 4 x 4 view: one drawn buffer pixel darkens a 2 x 2 block, and the run
    // ending at the buffer's right edge darkens one more span beyond it (cut at the view's edge).
    CMipSurface destination, buffer;
    destination.Create(4, 4, FromCode(138));
    buffer.Create(2, 2, FromCode(140));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            At16(destination, x, y) = 0xFFFF;
    At16(buffer, 0, 0) = 0x0FFF;
    At16(buffer, 1, 0) = 0x0000;
    At16(buffer, 0, 1) = 0x0FFF;
    At16(buffer, 1, 1) = 0x0FFF;
    std::vector<uint64_t> rows = {0x3, 0x3};
    CoverageRows coverage;
    coverage.rows = rows.data();
    coverage.rowCount = 2;
    coverage.firstRow = 0;
    coverage.lastRow = 1;
    coverage.blockWidth = 1;
    // A row has only two blocks here, held in the two lowest bits, so 0x3 marks both.
    coverage.blocksPerRow = 2;
    ApplyShadowBuffer16(destination, buffer, coverage);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At16(destination, x, y), (y < 2 && x >= 2) ? 0x7BEF : 0xFFFF) << x << "," << y;
}

TEST(ApplyShadowBuffer16, MaskRowsBeyondTheBufferAreIgnored) {
    CMipSurface destination, buffer;
    destination.Create(8, 8, FromCode(138));
    buffer.Create(8, 2, FromCode(140));
    std::vector<uint64_t> rows(8, ~uint64_t(0));
    CoverageRows coverage;
    coverage.rows = rows.data();
    coverage.rowCount = rows.size();
    coverage.firstRow = 0;
    // The mask claims rows 0 to 7, but the buffer ends at row 1, so its height has to bound the
    // rows that are read.
    coverage.lastRow = 7;
    coverage.blockWidth = 1;
    ApplyShadowBuffer16(destination, buffer, coverage); // the sanitizer watches the reads
    SUCCEED();
}

TEST(LookAtMatrix, ForwardWithDownBelowIsTheIdentity) {
    // The first argument is the direction, the second points down, so the matrix's Y column is the
    // second argument negated.
    Matrix3 m = LookAtMatrix(Vec3(0, 0, 1), Vec3(0, -1, 0));
    const float expected[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float got[9] = {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(got[i], expected[i]) << i;
}

TEST(LookAtMatrix, ThirdColumnIsTheHorizontalPartOfTheDirection) {
    // The height 4 is dropped from the direction and the remaining (3, 0, 0) is scaled to length
    // one, giving (1, 0, 0).
    Matrix3 m = LookAtMatrix(Vec3(3, 4, 0), Vec3(0, -1, 0));
    EXPECT_NEAR(m.m02, 1.0f, 1e-6f);
    EXPECT_NEAR(m.m12, 0.0f, 1e-6f);
    EXPECT_NEAR(m.m22, 0.0f, 1e-6f);
    EXPECT_NEAR(m.m11, 1.0f, 1e-6f); // Y is up
}

} // namespace
