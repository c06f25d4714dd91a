/*
 * Checks how surfaces describe, allocate, lock and release pixel memory, and how rectangles
 * intersect. Pitches count pixels while the expected addresses count bytes, so the offsets below
 * include the bytes per pixel. Locking a level of a chain temporarily points the surface's own
 * size, pitch and data at that level, and unlocking returns them to level zero. The later tests
 * cover the scope that locks on behalf of a caller, the memory order of a rectangle, and two
 * intersection functions with different rules.
 */
#include "gfx2d/surface.h"

#include "framework/exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

CPixelFormat FromCode(uint32_t code) {
    return CPixelFormat().SetFromCode(code);
}

// A pitch of zero means tightly packed rows. With three levels the requested 1000 is dropped too,
// while a single level keeps its pitch, even a negative one. Set only describes the surface, so
// data stays null.
TEST(SurfaceDesc, SetMakesThePitchTheWidthForZeroPitchAndForChains) {
    CMemSurface surface;
    surface.Set(40, 30, FromCode(138), 0, 0, 1);
    EXPECT_EQ(surface.pitch, 40);
    surface.Set(40, 30, FromCode(138), 1000, 0, 3);
    EXPECT_EQ(surface.pitch, 40);
    surface.Set(40, 30, FromCode(138), -64, 0, 1);
    EXPECT_EQ(surface.pitch, -64);
    EXPECT_EQ(surface.data, nullptr);
}

TEST(MipSurface, ChainOfFourLevelsHasPackedQuarterSizedLevels) {
    CMipSurface surface;
    // At two bytes per pixel the levels take 64*64*2 = 8192, then 2048, 512 and 128 bytes, one
    // directly after another.
    surface.Create(64, 64, FromCode(138), 0, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(surface.data) % 64, 0u);
    // Rounding the start up to a multiple of 64 skips at most 63 bytes, so the pixels may begin
    // that far into the block.
    EXPECT_LE(surface.data + 8192 + 2048 + 512 + 128, surface.block + 8192 + 2048 + 512 + 128 + 63);
    uint8_t *level0 = surface.data;

    // Level 2 is 64 >> 2 = 16 pixels wide and starts after levels 0 and 1, at 8192 + 2048 = 10240.
    surface.Lock(2);
    EXPECT_EQ(surface.width, 16);
    EXPECT_EQ(surface.height, 16);
    EXPECT_EQ(surface.pitch, 16);
    EXPECT_EQ(surface.data, level0 + 10240);
    surface.Unlock();
    EXPECT_EQ(surface.width, 64);
    EXPECT_EQ(surface.height, 64);
    EXPECT_EQ(surface.pitch, 64);
    EXPECT_EQ(surface.data, level0);

    surface.Lock(3);
    EXPECT_EQ(surface.data, level0 + 8192 + 2048 + 512);
    EXPECT_EQ(surface.width, 8);
    surface.Unlock();
}

// Levels are absolute: if the second lock counted from the current level 2, the width would be 16
// >> 3 = 2 instead of 8. A single Unlock goes straight back to level zero, however many locks came
// before.
TEST(MipSurface, SecondLockSelectsItsLevelFromLevelZero) {
    CMipSurface surface;
    surface.Create(64, 64, FromCode(138), 0, 4);
    uint8_t *level0 = surface.data;
    surface.Lock(2);
    surface.Lock(3);
    EXPECT_EQ(surface.data, level0 + 8192 + 2048 + 512);
    EXPECT_EQ(surface.width, 8);
    surface.Unlock();
    EXPECT_EQ(surface.data, level0);
    EXPECT_EQ(surface.width, 64);
}

// Two levels are numbered 0 and 1, so 2 is the first number out of range.
TEST(MipSurface, LevelBeyondTheChainIsRefused) {
    CMipSurface surface;
    surface.Create(16, 16, FromCode(138), 0, 2);
    EXPECT_THROW(surface.Lock(2), Zarnex::CException);
}

// Without a chain the level number is ignored rather than refused, so a caller may ask for level 3
// and get the whole surface.
TEST(MipSurface, LockOfAnyLevelLeavesASingleLevelSurfaceUnchanged) {
    CMipSurface surface;
    surface.Create(20, 10, FromCode(150));
    uint8_t *data = surface.data;
    surface.Lock(3);
    EXPECT_EQ(surface.data, data);
    EXPECT_EQ(surface.width, 20);
    EXPECT_EQ(surface.height, 10);
    EXPECT_EQ(surface.pitch, 20);
    surface.Unlock();
    EXPECT_EQ(surface.data, data);
}

TEST(MipSurface, NegativePitchPutsRowZeroLastInMemory) {
    CMipSurface surface;
    surface.Create(320, 200, FromCode(138), -320, 1);
    // Rounds the block address up to 64 bytes. An address 16 past a boundary moves by 48, and the
    // outer mask turns 64 into 0 for one already aligned.
    uint8_t *aligned = surface.block + ((64 - (reinterpret_cast<uintptr_t>(surface.block) & 63)) & 63);
    // Each row takes 320 * 2 = 640 bytes. Row 0 sits 199 rows in, and the negative pitch walks
    // back from there until row 199 lands on the aligned start.
    EXPECT_EQ(surface.data, aligned + 320 * 2 * 199);
    EXPECT_EQ(surface.Row(199), aligned);
    EXPECT_EQ(surface.pitch, -320);
    // Every row is writable inside the block (the sanitizer checks the bounds).
    for (int32_t y = 0; y < 200; ++y)
        surface.Row(y)[639] = 1;
}

// One allocation serves both parts: 256 * 35 two-byte colours fill the first 17920 bytes and the
// pixels follow. Only the outer surface carries the owning flag, so the shared block has a single
// owner.
TEST(MipSurface, PalettedBlockHoldsPaletteThenPixels) {
    CMipSurface surface;
    surface.CreatePaletted(16, 8, FromCode(132), 256, 35, FromCode(138));
    EXPECT_EQ(surface.palette.data, surface.block);
    EXPECT_EQ(surface.data, surface.block + 256 * 35 * 2);
    EXPECT_EQ(surface.palette.width, 256);
    EXPECT_EQ(surface.palette.height, 35);
    EXPECT_EQ(surface.palette.flags & kSurfaceOwnsPixels, 0u);
    EXPECT_EQ(surface.flags & kSurfaceOwnsPixels, kSurfaceOwnsPixels);
    surface.data[16 * 8 - 1] = 7;
}

TEST(MipSurface, EmptySurfaceHasNoPixels) {
    CMipSurface surface;
    EXPECT_EQ(surface.data, nullptr);
    EXPECT_EQ(surface.block, nullptr);
    EXPECT_EQ(surface.palette.data, nullptr);
}

TEST(MipSurface, CreateAgainReplacesTheBlockAndSizesFromFilesAreChecked) {
    CMipSurface surface;
    surface.Create(4, 4, FromCode(150));
    surface.Create(8, 2, FromCode(138));
    EXPECT_EQ(surface.width, 8);
    EXPECT_EQ(surface.data[8 * 2 * 2 - 1], 0); // zero-filled
    EXPECT_THROW(surface.Create(-1, 4, FromCode(138)), Zarnex::CException);
    // The pixel count, 4294836225, still fits in 32 bits, but four bytes for each do not, so the
    // size check must not wrap.
    EXPECT_THROW(surface.Create(65535, 65535, FromCode(154)), Zarnex::CException);
}

// Attach leaves the flags at zero, so the surface doesn't own the memory. It is destroyed here
// while still locked, and the vector must remain intact and be the one to free it.
TEST(MemSurface, AttachedPixelsAreLeftAlone) {
    std::vector<uint16_t> pixels(12, 0x1234);
    {
        CMemSurface surface;
        surface.Attach(4, 3, FromCode(138), pixels.data());
        EXPECT_EQ(surface.pitch, 4);
        EXPECT_EQ(surface.flags, 0u);
        surface.Lock(kSurfaceLockWrite, 0);
        EXPECT_TRUE(surface.IsLocked());
    }
    EXPECT_EQ(pixels[11], 0x1234);
}

// A surface that records its lock calls.
class RecordingSurface : public CMemSurface {
public:
    // The overrides only count calls and leave the flags alone, so any flag change seen in the
    // test below comes from elsewhere.
    void Lock(uint32_t level) override { ++locks; }
    void Unlock() override { ++unlocks; }
    int locks = 0;
    int unlocks = 0;
};

TEST(SurfaceLockScope, LocksOnlyAnUnlockedSurfaceAndUndoesOnlyItsOwnLock) {
    RecordingSurface surface;
    // Flag bits already set must survive both taking and releasing the lock.
    surface.flags = 0x5;
    {
        CSurfaceLockScope scope(surface, kSurfaceLockWrite);
        EXPECT_EQ(surface.flags, 0x5u | kSurfaceLockWrite);
        EXPECT_EQ(surface.locks, 1);
    }
    EXPECT_EQ(surface.flags, 0x5u);
    EXPECT_EQ(surface.unlocks, 1);

    // With a read lock already held, the scope does nothing: no second Lock call, no write flag,
    // and no Unlock at its end that would take away the outer lock.
    surface.flags |= kSurfaceLockRead;
    { CSurfaceLockScope scope(surface, kSurfaceLockWrite); }
    EXPECT_EQ(surface.locks, 1);
    EXPECT_EQ(surface.unlocks, 1);
    EXPECT_EQ(surface.flags, 0x5u | kSurfaceLockRead);
}

TEST(IntRect, IsStoredTopBottomRightLeft) {
    CIntRect rect(1, 2, 3, 4);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 4);
    // The constructor takes left, top, right, bottom, but memory holds top, bottom, right, left.
    // Code that reads the rectangle as raw words depends on that order.
    int32_t words[4];
    static_assert(sizeof(CIntRect) == sizeof words);
    std::memcpy(words, &rect, sizeof words);
    EXPECT_EQ(words[0], 2);
    EXPECT_EQ(words[1], 4);
    EXPECT_EQ(words[2], 3);
    EXPECT_EQ(words[3], 1);
}

TEST(IntRect, IntersectionOfOverlappingRectanglesIsValid) {
    COptIntRect result = IntersectIntRects(CIntRect(0, 0, 9, 9), CIntRect(5, 5, 20, 20));
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(static_cast<CIntRect>(result), CIntRect(5, 5, 9, 9));
    // Columns 0 to 9 and 10 to 12 share nothing, so the result is marked invalid while still
    // holding the first rectangle.
    result = IntersectIntRects(CIntRect(0, 0, 9, 9), CIntRect(10, 0, 12, 9));
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(static_cast<CIntRect>(result), CIntRect(0, 0, 9, 9));
    EXPECT_TRUE(IntersectIntRects(CIntRect(0, 0, 9, 9), CIntRect(9, 9, 9, 9)).valid); // inclusive
}

// One intersection case. The result is compared only when holds is true, and the name becomes part
// of the test name, so it must be a valid and unique identifier.
struct CornerCase {
    const char *name;
    RECT a;
    RECT b;
    bool holds;
    RECT result;
};

class IntersectByCorners : public testing::TestWithParam<CornerCase> {};

TEST_P(IntersectByCorners, TakesTheFirstCornerTestThatHolds) {
    const CornerCase &c = GetParam();
    // The -7 values reveal any write: when no corner test holds, the result must come back
    // untouched.
    RECT result{-7, -7, -7, -7};
    EXPECT_EQ(IntersectRectsByCorners(result, c.a, c.b), c.holds);
    RECT expected = c.holds ? c.result : RECT{-7, -7, -7, -7};
    EXPECT_EQ(result.left, expected.left);
    EXPECT_EQ(result.top, expected.top);
    EXPECT_EQ(result.right, expected.right);
    EXPECT_EQ(result.bottom, expected.bottom);
}

// The outcome depends on which corner lies inside the other rectangle, not on the true overlap. In
// the third case the corner (10, 10) of a lies inside b, so a is returned whole, reaching 300
// although b ends at 50. In the fourth the rectangles cross over 50..60 by 0..10, yet neither
// holds a tested corner of the other, so they count as apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntersectByCorners,
    testing::Values(
        CornerCase{"TopLeftOfBInsideA", {0, 0, 100, 100}, {50, 60, 200, 80}, true, {50, 60, 100, 80}},
        CornerCase{"BottomRightOfBInsideA", {0, 0, 100, 100}, {-20, -30, 40, 50}, true, {0, 0, 40, 50}},
        CornerCase{
            "TopLeftOfAInsideBKeepsAUnreduced", {10, 10, 300, 20}, {0, 0, 50, 100}, true, {10, 10, 300, 20}},
        CornerCase{"CrossingWithoutCornersCountsAsApart", {0, 0, 100, 10}, {50, -5, 60, 50}, false, {}},
        CornerCase{"DisjointIsFalse", {0, 0, 10, 10}, {20, 20, 30, 30}, false, {}}),
    [](const testing::TestParamInfo<CornerCase> &info) { return std::string(info.param.name); });

} // namespace
