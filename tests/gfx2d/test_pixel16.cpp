/*
 * Runs the raw 16-bit pixel routines on small arrays and checks the pixels around the target as
 * well. They take a pointer to the first pixel and a pitch or stride in pixels; the blending ones
 * also take a mask that clears each channel's lowest bit, so that halving by a shift cannot push
 * it into the next channel.
 */
#include "gfx2d/pixel16.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Pixel16, DarkenHalvesEveryChannel) {
    std::vector<uint16_t> pixels(3 * 4, 0xFFFF);
    // Starts at row 1, column 1, so pixels 5, 6, 9 and 10 are halved: (0xFFFF & 0xF7DE) >> 1 =
    // 0x7BEF.
    DarkenRect16(pixels.data() + 4 + 1, 4, 2, 2, 0xF7DE);
    EXPECT_EQ(pixels[5], 0x7BEF);
    EXPECT_EQ(pixels[10], 0x7BEF);
    EXPECT_EQ(pixels[4], 0xFFFF);
    EXPECT_EQ(pixels[7], 0xFFFF);
    EXPECT_EQ(pixels[3], 0xFFFF);
}

TEST(Pixel16, BlendOfBlackAndWhiteIsHalfGrey) {
    uint16_t pixel = 0x0000;
    BlendPixel16(&pixel, 0xFFFF, 0xF7DE);
    EXPECT_EQ(pixel, 0x7BEF);
    pixel = 0x7FFF;
    BlendPixel16(&pixel, 0x0000, 0x7BDE);
    EXPECT_EQ(pixel, 0x3DEF);
}

TEST(Pixel16, FillsCoverExactlyTheirPixels) {
    // Odd and single widths included.
    std::vector<uint16_t> pixels(5 * 3, 0);
    FillRect16(pixels.data() + 1, 5, 3, 2, 0x1234);
    std::vector<uint16_t> expected = {0,      0x1234, 0x1234, 0x1234, 0, 0, 0x1234, 0x1234,
                                      0x1234, 0,      0,      0,      0, 0, 0};
    EXPECT_EQ(pixels, expected);
    FillSpan16(pixels.data() + 10, 1, 0x7777);
    EXPECT_EQ(pixels[10], 0x7777);
    EXPECT_EQ(pixels[11], 0);
    // A length of 0 must write nothing, not even the first pixel.
    FillSpan16(pixels.data() + 14, 0, 0x7777);
    EXPECT_EQ(pixels[14], 0);
}

TEST(Pixel16, StridedRoutinesDrawVerticalLines) {
    std::vector<uint16_t> pixels(4 * 3, 0xFFFF);
    // A stride equal to the row width of 4 moves down one row per pixel.
    FillStrided16(pixels.data() + 1, 4, 3, 0);
    BlendStrided16(pixels.data() + 2, 4, 2, 0x0000, 0xF7DE);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(pixels[y * 4 + 1], 0);
        EXPECT_EQ(pixels[y * 4 + 0], 0xFFFF);
        EXPECT_EQ(pixels[y * 4 + 2], y < 2 ? 0x7BEF : 0xFFFF);
    }
    BlendSpan16(pixels.data() + 8, 3, 0xFFFF, 0xF7DE);
    EXPECT_EQ(pixels[8], 0xF7DE); // white blended with white loses the lowest bits
    EXPECT_EQ(pixels[9], 0x7BEF);
    StorePixel16(&pixels[11], 0x1111);
    EXPECT_EQ(pixels[11], 0x1111);
}

TEST(CopyRowsFlipped, TurnsRowsUpsideDownAndCopiesOneRowUnchanged) {
    std::vector<uint8_t> source(4 * 3);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> destination(source.size());
    // Four bytes per row, three rows: the last source row comes first.
    CopyRowsFlipped(source.data(), destination.data(), 4, 3);
    EXPECT_EQ(destination, std::vector<uint8_t>({8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}));
    std::vector<uint8_t> one(4);
    CopyRowsFlipped(source.data(), one.data(), 4, 1);
    EXPECT_EQ(one, std::vector<uint8_t>({0, 1, 2, 3}));
}

} // namespace
