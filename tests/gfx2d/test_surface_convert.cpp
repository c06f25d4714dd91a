/*
 * Checks pixel conversion between surfaces: direct colour, colour keys, palettes and depth. Tests
 * write raw pixel values with Put, run a conversion, and read raw values back with Get, so the
 * expected numbers are exact bit patterns in the destination format. The broad test compares whole
 * surfaces with the single-pixel conversion for every pair of eight formats, and the others pin
 * down particular rules. Unsupported pairs are expected to leave the destination as it was, not to
 * throw.
 */
#include "gfx2d/surface_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

CPixelFormat FromCode(uint32_t code) {
    return CPixelFormat().SetFromCode(code);
}

// Joins the pixel's bytes with the lowest first, so three-byte formats read the same way as two-
// and four-byte ones. Going through Row makes padded and negative pitches work too.
uint32_t Get(const CSurfaceDesc &s, int32_t x, int32_t y) {
    const uint8_t *p = s.Row(y) + x * static_cast<int32_t>(s.format.bitCount / 8);
    uint32_t v = 0;
    for (uint32_t i = 0; i < s.format.bitCount / 8; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// The counterpart of Get. It stores only as many low bytes as the format has, so higher bits of
// the value are dropped.
void Put(CSurfaceDesc &s, int32_t x, int32_t y, uint32_t v) {
    uint8_t *p = s.Row(y) + x * static_cast<int32_t>(s.format.bitCount / 8);
    for (uint32_t i = 0; i < s.format.bitCount / 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A gradient of 8 x 4 colours, as 0xAARRGGBB, with black at (0, 0).
ColourARGB GradientColour(int x, int y) {
    // The largest channels are 7 * 36 = 252, 3 * 85 = 255 and 10 * 23 = 230, so none leaves the
    // range of a byte.
    return ColourARGB(x * 36, y * 85, (x + y) * 23, 255);
}

// Creates the surface anew and encodes the gradient in the given format, so the source already
// carries that format's rounding before any conversion.
void FillGradient(CMipSurface &s, uint32_t code) {
    s.Create(8, 4, FromCode(code));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            Put(s, x, y, ColourToPixel(s.format, GradientColour(x, y)));
}

struct PairCase {
    uint32_t from;
    uint32_t to;
};

class ConvertBetweenFormats : public testing::TestWithParam<PairCase> {};

// Every pixel of a gradient converts as the channel move of a single pixel does, with sources
// without alpha made opaque in destinations with alpha.
TEST_P(ConvertBetweenFormats, MatchesTheSinglePixelChannelMove) {
    CMipSurface source, destination;
    FillGradient(source, GetParam().from);
    destination.Create(8, 4, FromCode(GetParam().to));
    ConvertSurface(destination, source);
    bool opaque = !(source.format.flags & kPixelAlpha);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The expected value starts from the pixel as stored in the source, not from the
            // original colour, so precision lost while filling isn't counted against the
            // conversion.
            uint32_t expected = ConvertPixel(destination.format, source.format, Get(source, x, y));
            if (opaque)
                expected |= destination.format.alphaMask;
            ASSERT_EQ(Get(destination, x, y), expected) << x << "," << y;
        }
    }
    // The conversion takes its own locks, and both surfaces must be free again when it returns.
    EXPECT_FALSE(source.IsLocked());
    EXPECT_FALSE(destination.IsLocked());
}

// Eight formats in both roles give 64 pairs, including each format with itself.
std::vector<PairCase> AllPairs() {
    const uint32_t codes[] = {136, 138, 140, 142, 148, 150, 154, 134};
    std::vector<PairCase> pairs;
    for (uint32_t from : codes)
        for (uint32_t to : codes)
            pairs.push_back({from, to});
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(Gradient, ConvertBetweenFormats, testing::ValuesIn(AllPairs()),
                         [](const testing::TestParamInfo<PairCase> &info) {
                             // The test names are built from the format descriptions, which must
                             // therefore differ between codes, since duplicate names are rejected.
                             return std::string(FromCode(info.param.from).Describe()) + "_to_" +
                                    FromCode(info.param.to).Describe();
                         });

TEST(ConvertSurface, WhiteBetween555And565) {
    CMipSurface a, b;
    a.Create(1, 1, FromCode(138));
    b.Create(1, 1, FromCode(136));
    Put(a, 0, 0, 0xFFFF);
    ConvertSurface(b, a);
    // Green shrinks from six bits to five and loses its lowest bit. On the way back that bit is
    // filled with zero, so green becomes 62 instead of 63 and white returns as 0xFFDF.
    EXPECT_EQ(Get(b, 0, 0), 0x7FFFu);
    ConvertSurface(a, b);
    EXPECT_EQ(Get(a, 0, 0), 0xFFDFu);
}

TEST(ConvertSurface, CopiesOnlyTheCommonArea) {
    CMipSurface big, small;
    big.Create(64, 48, FromCode(138));
    // A pitch of 40 for a width of 32 leaves eight padding pixels per row, which a copy of whole
    // pitches would overwrite.
    small.Create(32, 20, FromCode(138), 40);
    // The value x + y * 64 is different for every pixel, so a shifted row or column shows up at
    // once.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            Put(big, x, y, static_cast<uint32_t>(x + y * 64));
    // The pitch padding of the small surface must stay untouched.
    for (int y = 0; y < 20; ++y)
        for (int x = 32; x < 40; ++x)
            Put(small, x, y, 0xAAAA);
    ConvertSurface(small, big);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(Get(small, x, y), static_cast<uint32_t>(x + y * 64));
        for (int x = 32; x < 40; ++x)
            ASSERT_EQ(Get(small, x, y), 0xAAAAu);
    }
}

TEST(ConvertSurface, EqualFormatsCopyRawAcrossPitchesIncludingNegative) {
    CMipSurface top, bottomUp;
    top.Create(5, 3, FromCode(148));
    // The rows of this surface lie in reverse order in memory, so one block copy would turn the
    // picture upside down. Equal formats still have to be copied row by row.
    bottomUp.Create(5, 3, FromCode(148), -5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            Put(top, x, y, static_cast<uint32_t>(0x10000 * y + x));
    ConvertSurface(bottomUp, top);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Get(bottomUp, x, y), static_cast<uint32_t>(0x10000 * y + x));
}

TEST(ConvertSurface, SourceWithoutAlphaBecomesOpaqueAndKeyedBlackBecomesZero) {
    CMipSurface source, destination;
    source.Create(2, 1, FromCode(148));
    Put(source, 0, 0, 0x000000);
    Put(source, 1, 0, 0x808080);
    destination.Create(2, 1, FromCode(140));
    ConvertSurface(destination, source);
    // Black without a key is still opaque, so only the alpha bits are set. With black as the key,
    // the same pixel becomes zero throughout, alpha included.
    EXPECT_EQ(Get(destination, 0, 0), 0xF000u);
    EXPECT_EQ(Get(destination, 1, 0), 0xF888u);
    ConvertSurfaceKeyed(destination, source, 0);
    EXPECT_EQ(Get(destination, 0, 0), 0x0000u);
    EXPECT_EQ(Get(destination, 1, 0), 0xF888u);
}

TEST(ConvertSurface, KeyIsIgnoredForSourcesWithAlpha) {
    CMipSurface source, destination;
    source.Create(1, 1, FromCode(154));
    // The key equals this pixel exactly, yet it is converted as usual because the source has
    // alpha. Alpha 0x80 keeps its top bit in the one-bit format, which gives 0x8000 | 0x7C00 =
    // 0xFC00.
    Put(source, 0, 0, 0x80FF0000);
    destination.Create(1, 1, FromCode(142));
    ConvertSurfaceKeyed(destination, source, 0x80FF0000);
    EXPECT_EQ(Get(destination, 0, 0), 0xFC00u);
    destination.Create(1, 1, FromCode(138));
    ConvertSurfaceKeyed(destination, source, 0x80FF0000);
    EXPECT_EQ(Get(destination, 0, 0), 0xF800u);
}

TEST(ConvertSurface, EqualFormatsWithTheKeyOnGoThroughTheConverter) {
    CMipSurface source, destination;
    source.Create(2, 1, FromCode(138));
    Put(source, 0, 0, 0x1234);
    Put(source, 1, 0, 0xBEEF);
    destination.Create(2, 1, FromCode(138));
    // Equal formats would normally allow a raw copy, but that would carry the keyed 0x1234 across
    // instead of clearing it.
    ConvertSurfaceKeyed(destination, source, 0x1234);
    EXPECT_EQ(Get(destination, 0, 0), 0u);
    EXPECT_EQ(Get(destination, 1, 0), 0xBEEFu);
}

TEST(ConvertSurface, UnsupportedPairLeavesTheDestinationUnchanged) {
    CMipSurface source, destination;
    // An indexed source has no colours without a palette, so this call has nothing to convert.
    source.Create(2, 2, FromCode(132));
    destination.Create(2, 2, FromCode(138));
    Put(destination, 1, 1, 0x4321);
    ConvertSurface(destination, source);
    EXPECT_EQ(Get(destination, 1, 1), 0x4321u);
}

TEST(ConvertSurfacePaletted, IndexZeroBecomesZeroAndOthersOpaque) {
    CMipSurface palette, source, destination;
    palette.Create(3, 1, FromCode(148));
    // Entry 0 gets a visible grey, so a zero in the destination can only come from the rule for
    // index 0, not from the colour.
    Put(palette, 0, 0, 0x808080);
    Put(palette, 1, 0, 0xFF0000);
    Put(palette, 2, 0, 0x00FF00);
    source.Create(3, 1, FromCode(132));
    source.data[0] = 0;
    source.data[1] = 1;
    source.data[2] = 2;
    destination.Create(3, 1, FromCode(140));
    ConvertSurfacePaletted(destination, source, palette);
    EXPECT_EQ(Get(destination, 0, 0), 0u);
    EXPECT_EQ(Get(destination, 1, 0), 0xFF00u);
    EXPECT_EQ(Get(destination, 2, 0), 0xF0F0u);
    EXPECT_FALSE(palette.IsLocked());

    // The key is an index, not a colour, and it replaces the rule for index 0: that pixel now
    // shows its grey as 0xF888, while index 2 becomes zero.
    ConvertSurfacePalettedKeyed(destination, source, palette, 2);
    EXPECT_EQ(Get(destination, 0, 0), 0xF888u);
    EXPECT_EQ(Get(destination, 2, 0), 0u);
}

TEST(ConvertSurfacePaletted, DestinationInThePaletteFormatCopiesEntries) {
    CMipSurface palette, source, destination;
    palette.Create(2, 1, FromCode(154));
    Put(palette, 0, 0, 0x12345678);
    Put(palette, 1, 0, 0x9ABCDEF0);
    source.Create(2, 1, FromCode(132));
    // The first pixel stays at index 0 because Create fills new surfaces with zeros.
    source.data[1] = 1;
    destination.Create(2, 1, FromCode(154));
    ConvertSurfacePaletted(destination, source, palette);
    // With matching formats the entry is copied whole: index 0 isn't cleared, and alpha 0x12 isn't
    // raised to opaque.
    EXPECT_EQ(Get(destination, 0, 0), 0x12345678u);
    EXPECT_EQ(Get(destination, 1, 0), 0x9ABCDEF0u);
}

TEST(ConvertSurfacePaletted, IndexBeyondTheColourMapGivesZero) {
    CMipSurface palette, source, destination;
    palette.Create(2, 1, FromCode(138));
    Put(palette, 0, 0, 0xFFFF);
    Put(palette, 1, 0, 0xFFFF);
    source.Create(2, 1, FromCode(132));
    source.data[0] = 1;
    source.data[1] = 200;
    destination.Create(2, 1, FromCode(138));
    // No eight-bit index can equal 0x100, so the key is out of play and the zero for index 200
    // comes from the two-entry palette's limit alone.
    ConvertSurfacePalettedKeyed(destination, source, palette, 0x100);
    EXPECT_EQ(Get(destination, 0, 0), 0xFFFFu);
    EXPECT_EQ(Get(destination, 1, 0), 0u);
}

// Stores the float's bit pattern. Passing the float to Put directly would convert 0.5 to the
// integer 0.
void PutFloat(CSurfaceDesc &s, int x, int y, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Put(s, x, y, bits);
}

TEST(ConvertDepth, FloatingDepthIntoIntegerAndFloatCodes) {
    CMipSurface source, z16, d16, z32;
    source.Create(3, 1, FromCode(165));
    PutFloat(source, 0, 0, 0.5f);
    PutFloat(source, 1, 0, 0.0f);
    PutFloat(source, 2, 0, 0.25f);
    z16.Create(3, 1, FromCode(166));
    d16.Create(3, 1, FromCode(161));
    z32.Create(3, 1, FromCode(168));
    ConvertSurface(z16, source);
    ConvertSurface(d16, source);
    ConvertSurface(z32, source);
    // 0.5 * 65535 is 32767.5 and the fraction is cut off.
    EXPECT_EQ(Get(z16, 0, 0), 32767u);
    // As a 32-bit depth 0.5 is 0x40000000, whose highest set bit is bit 30. That number goes above
    // the low eleven bits, which are zero here. Halving the depth to 0.25 lowers it to 29.
    EXPECT_EQ(Get(d16, 0, 0), 30u * 2048);
    EXPECT_EQ(Get(d16, 1, 0), 0u);
    EXPECT_EQ(Get(d16, 2, 0), 29u * 2048);
    EXPECT_EQ(Get(z32, 0, 0), 0x40000000u);
}

TEST(ConvertDepth, OutOfRangeDepthsAreDefined) {
    CMipSurface source, z32;
    source.Create(3, 1, FromCode(165));
    PutFloat(source, 0, 0, 1.0f);
    PutFloat(source, 1, 0, std::numeric_limits<float>::quiet_NaN());
    PutFloat(source, 2, 0, 1e30f);
    z32.Create(3, 1, FromCode(168));
    ConvertSurface(z32, source);
    // Full depth maps to 2 to the power of 31, one more than a signed 32-bit integer can hold. NaN
    // has no integer value, so zero is fixed for it.
    EXPECT_EQ(Get(z32, 0, 0), 0x80000000u);
    EXPECT_EQ(Get(z32, 1, 0), 0u);
}

// The code is the position of the highest set bit times 2048, plus the eleven bits below it. For 3
// the highest is bit 1 and the remaining one moves to the top of the eleven, giving 2048 + 0x400.
// Depth 1 has position 0 and nothing below, so it shares code 0 with depth 0. Bits further down
// are cut off, not rounded.
TEST(ConvertDepth, FloatCodeKeepsElevenBitsBelowTheTopBit) {
    EXPECT_EQ(DepthToFloatCode(0), 0u);
    EXPECT_EQ(DepthToFloatCode(1), 0u);
    EXPECT_EQ(DepthToFloatCode(2048), 11u * 2048);
    EXPECT_EQ(DepthToFloatCode(2049), 11u * 2048 + 1);
    EXPECT_EQ(DepthToFloatCode(3), 1u * 2048 + 0x400);
    EXPECT_EQ(DepthToFloatCode(0xFFFFFFFF), 31u * 2048 + 0x7FF);
}

// Only floating depth sources are converted to these formats. An integer source leaves the
// destination's old value in place.
TEST(ConvertDepth, IntegerToIntegerConvertsNothing) {
    CMipSurface a, b;
    a.Create(1, 1, FromCode(166));
    b.Create(1, 1, FromCode(168));
    Put(a, 0, 0, 0x1234);
    Put(b, 0, 0, 0x5678);
    ConvertSurface(b, a);
    EXPECT_EQ(Get(b, 0, 0), 0x5678u);
}

} // namespace
