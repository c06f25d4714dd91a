#include "gfx2d/depth_blocks.h"

#include "framework/exceptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Writes the stored form of a depth map: the corner grid, then commands.
class DepthStream {
public:
    DepthStream &Word(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    DepthStream &Byte(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// The stored code of a small value 2^e + m (e >= 11): exponent e, mantissa m >> (e - 11).
uint16_t Code(uint32_t e, uint32_t mantissa) {
    return static_cast<uint16_t>(e << 11 | mantissa);
}

TEST(DepthBlocks, CodesExpandWithAnImplicitLeadingOne) {
    EXPECT_EQ(ExpandDepthCode(0x5800), 2048u);
    EXPECT_EQ(ExpandDepthCode(0x5801), 2049u);
    EXPECT_EQ(ExpandDepthCode(0x0000), 1u);
    EXPECT_EQ(ExpandDepthCode(0x07FF), 1u);
    EXPECT_EQ(ExpandDepthCode(Code(1, 0x400)), 3u);
    EXPECT_EQ(ExpandDepthCode(Code(12, 1)), 4098u);
    EXPECT_EQ(ExpandDepthCode(0xFFFF), 0x80000000u + (0x7FFu << 20));
}

TEST(DepthBlocks, EqualCornersGiveAConstantBlock) {
    std::vector<uint32_t> grid(4, 5000), map(64, 0);
    InterpolateDepthGrid(8, 8, 8, grid.data(), map.data());
    EXPECT_EQ(map, std::vector<uint32_t>(64, 5000));
}

TEST(DepthBlocks, LeftToRightRampFillsBothTriangles) {
    std::vector<uint32_t> grid = {0, 8, 0, 8}, map(64, 99);
    InterpolateDepthGrid(8, 8, 8, grid.data(), map.data());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(map[y * 8 + x], static_cast<uint32_t>(x)) << x << "," << y;
}

TEST(DepthBlocks, TrianglesArePlanesThroughTheirCorners) {
    // TL 0, TR 80, BL 160, BR 240: the upper triangle steps 10 across and 30 down the diagonal;
    // the lower one 20 down and 10 across.
    std::vector<uint32_t> grid = {0, 80, 160, 240}, map(64);
    InterpolateDepthGrid(8, 8, 8, grid.data(), map.data());
    EXPECT_EQ(map[0], 0u);
    EXPECT_EQ(map[7], 70u);
    EXPECT_EQ(map[1 * 8 + 1], 30u);
    EXPECT_EQ(map[7 * 8 + 7], 210u);
    EXPECT_EQ(map[1 * 8 + 0], 20u);
    EXPECT_EQ(map[7 * 8 + 0], 140u);
    EXPECT_EQ(map[7 * 8 + 6], 200u);
}

TEST(DepthBlocks, StepsRoundTowardMinusInfinity) {
    std::vector<uint32_t> grid = {100, 91, 100, 91}, map(64);
    InterpolateDepthGrid(8, 8, 8, grid.data(), map.data());
    EXPECT_EQ(map[1], 98u); // (91 - 100) >> 3 = -2
    EXPECT_EQ(map[7], 86u);
}

TEST(DepthBlocks, GridThenPatchesWithUnknownCommandsSkipped) {
    // A 16 x 8 map: two blocks, a 3 x 2 grid of 2048, then a row patch of block 1, an ignored
    // command 6 and a stray 9, a full patch of block 0, and the end.
    DepthStream s;
    for (int i = 0; i < 6; ++i)
        s.Word(0x5800);
    s.Byte(7).Word(1);
    for (int r = 0; r < 8; ++r)
        s.Word(static_cast<uint16_t>(0x5800 + r));
    s.Byte(6).Byte(9).Byte(5).Word(0);
    for (int i = 0; i < 64; ++i)
        s.Word(static_cast<uint16_t>(0x6000 + i)); // e = 12: 4096 + 2 * i
    s.Byte(2);
    std::vector<uint32_t> map(16 * 8, 0);
    ASSERT_TRUE(UnpackDepthBlocks(s.bytes.data(), s.bytes.size(), map.data(), map.size(), 16, 8));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(map[y * 16 + x], 4096u + 2 * (y * 8 + x));
        for (int x = 8; x < 16; ++x)
            ASSERT_EQ(map[y * 16 + x], 2048u + y);
    }
}

TEST(DepthBlocks, BlockNumberOutsideTheMapIsRefused) {
    DepthStream s;
    for (int i = 0; i < 4; ++i)
        s.Word(0x5800);
    s.Byte(7).Word(1);
    for (int r = 0; r < 8; ++r)
        s.Word(0x5800);
    s.Byte(2);
    std::vector<uint32_t> map(64);
    EXPECT_THROW(UnpackDepthBlocks(s.bytes.data(), s.bytes.size(), map.data(), map.size(), 8, 8),
                 Zarnex::CException);
}

TEST(DepthBlocks, TruncatedStreamsAreRefused) {
    DepthStream s;
    for (int i = 0; i < 4; ++i)
        s.Word(0x5800);
    s.Byte(5).Word(0).Word(0x5800);
    std::vector<uint32_t> map(64);
    // Cut inside the patch, inside the grid, and without an end command.
    for (size_t size : {s.bytes.size(), size_t(5), size_t(8)}) {
        std::vector<uint8_t> cut(s.bytes.begin(), s.bytes.begin() + static_cast<long>(size));
        EXPECT_THROW(UnpackDepthBlocks(cut.data(), cut.size(), map.data(), map.size(), 8, 8),
                     Zarnex::CException);
    }
}

TEST(DepthBlocks, MapLargerThanItsBufferIsRefused) {
    std::vector<uint8_t> stream(64, 0);
    std::vector<uint32_t> map(64);
    EXPECT_THROW(UnpackDepthBlocks(stream.data(), stream.size(), map.data(), map.size(), 16, 8),
                 Zarnex::CException);
}

} // namespace
