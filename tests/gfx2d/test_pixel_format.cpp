/*
 * Checks the table of numbered pixel formats and the arithmetic built on it. FromCode makes a
 * descriptor from a code through SetFromCode, GetCode leads back from the descriptor to the code,
 * and Describe turns it into text. The later tests send colours through ColourToPixel and pixels
 * through ConvertPixel. Code 138 recurs as the 5-6-5 layout, 136 as 5-5-5 and 154 as 32 bits with
 * alpha.
 */
#include "gfx2d/pixel_format.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A code that the table lacks gives the default descriptor here, whose code is 128, because
// SetFromCode then leaves the object as it was.
CPixelFormat FromCode(uint32_t code) {
    return CPixelFormat().SetFromCode(code);
}

ColourARGB Packed(uint32_t value) {
    ColourARGB colour;
    colour.value = value;
    return colour;
}

class EveryFormatCode : public testing::TestWithParam<PixelFormatRow> {};

TEST_P(EveryFormatCode, RoundTripsThroughSetFromCodeAndGetCode) {
    const PixelFormatRow &row = GetParam();
    CPixelFormat format;
    format.SetFromCode(row.code);
    EXPECT_EQ(format, row.format);
    EXPECT_EQ(format.GetCode(), row.code);
    EXPECT_EQ(format.Describe(), row.name);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryFormatCode, testing::ValuesIn(PixelFormatTable),
                         [](const testing::TestParamInfo<PixelFormatRow> &info) {
                             return std::string(info.param.name);
                         });

TEST(PixelFormatTable, HoldsTheCodesFrom128To181WithoutTheMissingOnes) {
    std::set<uint32_t> codes;
    for (const PixelFormatRow &row : PixelFormatTable)
        codes.insert(row.code);
    // 128 to 181 spans 54 numbers, so 47 distinct codes between these ends, with the seven gaps
    // below, leave no other number out.
    EXPECT_EQ(codes.size(), 47u);
    for (uint32_t missing : {143u, 144u, 145u, 146u, 147u, 156u, 157u})
        EXPECT_EQ(codes.count(missing), 0u);
    EXPECT_EQ(*codes.begin(), 128u);
    EXPECT_EQ(*codes.rbegin(), 181u);
    EXPECT_EQ(FromCode(177).fourCC, 0x31545844u); // "DXT1", first character lowest
}

TEST(PixelFormat, UnknownCodeLeavesTheDescriptorUnchanged) {
    CPixelFormat format = FromCode(138);
    format.SetFromCode(143);
    EXPECT_EQ(format.GetCode(), 138u);
    format.SetFromCode(999);
    EXPECT_EQ(format.GetCode(), 138u);
}

TEST(PixelFormat, AnyExtraFieldGivesCodeUnknown) {
    CPixelFormat format = FromCode(138);
    format.alphaMask = 0x1;
    // GetCode needs the whole descriptor to match: the 5-6-5 masks are still there, but one stray
    // alpha bit turns 138 into 128.
    EXPECT_EQ(format.GetCode(), 128u);
    EXPECT_EQ(CPixelFormat().GetCode(), 128u);
}

TEST(PixelFormat, ConstructorTakesBitCountFirst) {
    CPixelFormat format(16, 0x1, 0, 0xf800, 0x7e0, 0x1f, 0);
    EXPECT_EQ(format.flags, 0x1u);
    EXPECT_EQ(format.bitCount, 16u);
    EXPECT_EQ(format.GetCode(), 138u);
}

TEST(PixelFormat, DescribeBuildsTextForUnlistedLayouts) {
    EXPECT_EQ(CPixelFormat(16, 0x5, 0, 0xf00, 0xf0, 0xf, 0xf000).Describe(), "a4r4g4b4");
    // An alpha flag without an alpha mask fits no row, so the text is built from the fields, with
    // bpp in decimal and flags and masks in hexadecimal.
    EXPECT_EQ(CPixelFormat(16, 0x5, 0, 0xf800, 0x7e0, 0x1f, 0).Describe(),
              "unknown : rgb alpha (5), bpp 16, r f800, g 7e0, b 1f, a 0");
    EXPECT_EQ(CPixelFormat(0, 0x20, 0x34545844, 0, 0, 0, 1).Describe(),
              "unknown : bpp 0, fourCC DXT4, r 0, g 0, b 0, a 1");
    EXPECT_EQ(CPixelFormat(8, 0x801, 0, 0, 0, 0, 0).Describe(),
              "unknown : rgb integer (801), bpp 8, r 0, g 0, b 0, a 0");
}

TEST(PixelFormat, MaskFunctionsCountOnlyTheLowestRun) {
    EXPECT_EQ(CountMaskBits(0xf0f), 4u);
    EXPECT_EQ(MaskShift(0xf0f), 0u);
    EXPECT_EQ(CountMaskBits(0), 0u);
    EXPECT_EQ(MaskShift(0), 0u);
    EXPECT_EQ(CountMaskBits(0x7e0), 6u);
    EXPECT_EQ(MaskShift(0x7e0), 5u);
    EXPECT_EQ(CountMaskBits(0xffffffff), 32u);
}

TEST(PixelFormat, ColourToPixelTruncatesEachChannel) {
    uint32_t pixel = ColourToPixel(FromCode(138), Packed(0xFF123456));
    // Red 0x12 is 18 and 18 / 8 = 2, green 0x34 is 52 and 52 / 4 = 13, blue 0x56 is 86 and 86 / 8
    // = 10.
    EXPECT_EQ(pixel >> 11, 2u);
    EXPECT_EQ((pixel >> 5) & 63, 13u);
    EXPECT_EQ(pixel & 31, 10u);
    EXPECT_EQ(ColourToPixel(FromCode(154), Packed(0x80123456)), 0x123456u); // alpha dropped
    EXPECT_EQ(ColourToPixel(FromCode(137), Packed(0x00FF0000)), 0x1Fu);
}

TEST(PixelFormat, ColourToPixelPassesPaletteIndicesAndZeroesNonRgb) {
    EXPECT_EQ(ColourToPixel(FromCode(132), Packed(0xDEADBEEF)), 0xDEADBEEFu);
    EXPECT_EQ(ColourToPixel(FromCode(161), Packed(0xFFFFFFFF)), 0u);
}

TEST(PixelFormat, ConvertPixelMovesTopBitsWithoutReplication) {
    // The target format comes first, then the source format. Green 31 becomes 62 and not 63,
    // because the added low bit stays 0.
    EXPECT_EQ(ConvertPixel(FromCode(138), FromCode(136), 0x7FFF), 0xFFDFu);
    EXPECT_EQ(ConvertPixel(FromCode(136), FromCode(138), 0xFFFF), 0x7FFFu);
    EXPECT_EQ(ConvertPixel(FromCode(150), FromCode(138), 0xFFFF), 0xF8FCF8u);
}

TEST(PixelFormat, ConvertPixelGivesAlphaZeroFromSourcesWithoutAlpha) {
    EXPECT_EQ(ConvertPixel(FromCode(154), FromCode(150), 0x00FFFFFF), 0x00FFFFFFu);
    // This source has alpha: 0x80 sets the single alpha bit, 0x8000, and red 0xFF gives 0x7C00,
    // together 0xFC00.
    EXPECT_EQ(ConvertPixel(FromCode(142), FromCode(154), 0x80FF0000), 0xFC00u);
    EXPECT_EQ(ConvertPixel(FromCode(140), FromCode(154), 0x12345678), 0x1357u);
}

} // namespace
