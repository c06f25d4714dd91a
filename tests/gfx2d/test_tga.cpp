/*
 * Checks the TGA reader and writer against images built byte by byte in memory. Many reader tests
 * join a made header to pixel bytes and pass them to one loader, which reads the header, sizes a
 * surface from it and then fills that surface. Others make those calls themselves, to watch the
 * stream position, offer an unsuitable surface or catch the error. Writer tests compare the bytes
 * produced, or feed them back through the same loader.
 */
#include "gfx2d/tga.h"

#include "framework/exceptions.h"
#include "gfx2d/surface_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

CPixelFormat FromCode(uint32_t code) {
    return CPixelFormat().SetFromCode(code);
}

// Two-byte fields are stored low byte first: a width of 300 becomes 0x2C, 0x01 at bytes 12 and 13.
// Bytes without a parameter stay zero.
std::string Header(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor,
                   uint8_t idLength = 0, uint8_t mapType = 0, uint16_t mapLength = 0, uint8_t mapEntry = 0) {
    uint8_t h[18] = {};
    h[0] = idLength;
    h[1] = mapType;
    h[2] = type;
    h[5] = static_cast<uint8_t>(mapLength);
    h[6] = static_cast<uint8_t>(mapLength >> 8);
    h[7] = mapEntry;
    h[12] = static_cast<uint8_t>(width);
    h[13] = static_cast<uint8_t>(width >> 8);
    h[14] = static_cast<uint8_t>(height);
    h[15] = static_cast<uint8_t>(height >> 8);
    h[16] = depth;
    h[17] = descriptor;
    // The length is explicit because the header holds zero bytes, where a plain C string would
    // end.
    return std::string(reinterpret_cast<char *>(h), 18);
}

// Three bytes per pixel: the pixel of row y, column x stored as (x, y, 0x5A).
std::string Row24(int y, int width) {
    std::string row;
    for (int x = 0; x < width; ++x)
        row += {static_cast<char>(x), static_cast<char>(y), '\x5A'};
    return row;
}

// Reads a whole file into a surface of the header's format.
void Load(const std::string &bytes, CMipSurface &surface, CTgaHeader &header) {
    std::istringstream in(bytes);
    // The header has to come first: it gives the surface its size and format, and its reading
    // leaves the stream where the pixel read goes on.
    ReadTgaHeader(in, header);
    CPixelFormat format;
    surface.Create(header.width, header.height, header.GetImageFormat(format));
    CSurfaceLockScope lock(surface, kSurfaceLockRead | kSurfaceLockWrite);
    ReadTgaPixels(in, header, surface);
}

// Copying through Row() leaves out any bytes between rows and any difference in storage direction,
// so only the pixels are compared. A row of 3 pixels at 16 bits gives 3 * 16 / 8 = 6 bytes.
std::vector<uint8_t> Pixels(const CSurfaceDesc &s) {
    std::vector<uint8_t> out;
    size_t rowBytes = static_cast<size_t>(s.width) * s.format.bitCount / 8;
    for (int y = 0; y < s.height; ++y)
        out.insert(out.end(), s.Row(y), s.Row(y) + rowBytes);
    return out;
}

TEST(TgaHeader, ImageFormatFromDepthAndColourMapType) {
    CTgaHeader header;
    CPixelFormat format;
    // The colour map type decides the format at 15 and 16 bits, 136 without a map and 133 with
    // one; at 8 bits both give 132.
    struct {
        uint8_t depth, mapType;
        uint32_t code;
    } cases[] = {{8, 0, 132},  {8, 1, 132},  {15, 0, 136}, {16, 0, 136},
                 {16, 1, 133}, {15, 1, 133}, {24, 0, 148}, {32, 1, 154}};
    for (auto c : cases) {
        header.pixelDepth = c.depth;
        header.colourMapType = c.mapType;
        EXPECT_EQ(header.GetImageFormat(format).GetCode(), c.code) << int(c.depth);
    }
    // The last case left a valid 32-bit setup behind, so the empty format expected here must come
    // from the depth of 12 alone.
    header.pixelDepth = 12;
    EXPECT_EQ(header.GetImageFormat(format), CPixelFormat());
}

TEST(TgaHeader, ColourMapFormatFromEntrySize) {
    CTgaHeader header;
    CPixelFormat format;
    const std::pair<uint8_t, uint32_t> cases[] = {{8, 134}, {15, 136}, {16, 136}, {24, 148}, {32, 154}};
    for (auto [size, code] : cases) {
        header.colourMapEntrySize = size;
        EXPECT_EQ(header.GetColourMapFormat(format).GetCode(), code);
    }
    header.colourMapEntrySize = 7;
    EXPECT_EQ(header.GetColourMapFormat(format), CPixelFormat());
}

TEST(TgaReader, BottomUpRowsLoadFlippedAndTopDownUnflipped) {
    // Both files store the row with y = 0 first; only descriptor bit 0x20, which marks the top row
    // as first, differs. Byte 1 of a pixel is its y, so Row(0)[1] tells which stored row ended up
    // on top.
    std::string bottomUp = Header(2, 3, 2, 24, 0) + Row24(0, 3) + Row24(1, 3);
    std::string topDown = Header(2, 3, 2, 24, 0x20) + Row24(0, 3) + Row24(1, 3);
    CMipSurface a, b;
    CTgaHeader header;
    Load(bottomUp, a, header);
    Load(topDown, b, header);
    EXPECT_EQ(a.format.GetCode(), 148u);
    EXPECT_EQ(a.Row(0)[1], 1); // the last stored row is at the top
    EXPECT_EQ(a.Row(1)[1], 0);
    EXPECT_EQ(b.Row(0)[1], 0);
    EXPECT_EQ(b.Row(1)[1], 1);
    EXPECT_EQ(b.Row(1)[3], 1); // column 1
}

TEST(TgaReader, RunLengthPacketsAcrossRowEndsLoadLikeRawPixels) {
    // 3 x 2 pixels, 16 bits: a run of 4 crossing the first row end, then 2 literal pixels.
    std::string raw = Header(2, 3, 2, 16, 0x20);
    std::string packed = Header(10, 3, 2, 16, 0x20);
    for (int i = 0; i < 4; ++i)
        raw += std::string("\x34\x12", 2);
    raw += std::string("\x01\x00\x02\x00", 4);
    // The top bit of a packet byte marks a run and the low seven bits hold the count less one:
    // 0x83 is a run of 3 + 1 = 4 pixels, and 0x01 below announces 2 literal ones.
    packed += std::string("\x83\x34\x12", 3);
    packed += std::string("\x01\x01\x00\x02\x00", 5);
    CMipSurface a, b;
    CTgaHeader header;
    Load(raw, a, header);
    Load(packed, b, header);
    EXPECT_EQ(Pixels(a), Pixels(b));
    // Row 1 starts with the run's fourth pixel, so its byte 2 is the low byte of the first literal
    // pixel, 0x0001.
    EXPECT_EQ(b.Row(1)[2], 0x01);
}

TEST(TgaReader, RunLengthBottomUpImageIsFlipped) {
    // Each 0x81 packet fills one row of two pixels. The run of 1s comes first in the file and so
    // belongs to the bottom row.
    std::string packed = Header(10, 2, 2, 24, 0) + std::string("\x81\x01\x01\x01\x81\x02\x02\x02", 8);
    CMipSurface s;
    CTgaHeader header;
    Load(packed, s, header);
    EXPECT_EQ(s.Row(0)[0], 2);
    EXPECT_EQ(s.Row(1)[0], 1);
}

TEST(TgaReader, RunPastTheImageEndIsCut) {
    // 2 x 1 pixels of 8 bits: a run of 5 and a literal packet of 3 that reach past the end.
    std::string packed = Header(9, 2, 1, 8, 0x20, 0, 1, 0, 24) + std::string("\x84\x07", 2);
    CMipSurface s;
    CTgaHeader header;
    // The run asks for 5 pixels where the image has 2; the other 3 are dropped without an error.
    // The map has zero entries, so the packets follow the header directly.
    Load(packed, s, header);
    EXPECT_EQ(s.Row(0)[0], 7);
    EXPECT_EQ(s.Row(0)[1], 7);

    std::string literal = Header(9, 2, 1, 8, 0x20) + std::string("\x02\x05\x06\x07", 4);
    Load(literal, s, header);
    EXPECT_EQ(s.Row(0)[1], 6);
}

TEST(TgaReader, ImageIdIsSkipped) {
    std::string file = Header(2, 2, 1, 24, 0x20, 12) + std::string(12, '\x77') + Row24(0, 2);
    CMipSurface s;
    CTgaHeader header;
    Load(file, s, header);
    EXPECT_EQ(Pixels(s), std::vector<uint8_t>({0, 0, 0x5A, 1, 0, 0x5A}));
}

TEST(TgaReader, ColourMapOfATrueColourImageIsSkipped) {
    // Three 15-bit entries take two whole bytes each, 6 in all. Counting 3 * 15 / 8 = 5 bytes
    // would start the pixels one byte early.
    std::string file = Header(2, 2, 1, 24, 0x20, 0, 1, 3, 15) + std::string(6, '\x77') + Row24(0, 2);
    CMipSurface s;
    CTgaHeader header;
    Load(file, s, header);
    EXPECT_EQ(Pixels(s), std::vector<uint8_t>({0, 0, 0x5A, 1, 0, 0x5A}));
}

TEST(TgaReader, ColourMapOfAPalettedImageIsLeftForTheCaller) {
    std::string file = Header(1, 2, 1, 8, 0x20, 0, 1, 2, 24) + std::string("\x01\x02\x03\x04\x05\x06", 6) +
                       std::string("\x01\x00", 2);
    std::istringstream in(file);
    CTgaHeader header;
    ReadTgaHeader(in, header);
    EXPECT_EQ(header.ColourMapBytes(), 6u);
    // Only the 18 header bytes are consumed, so the caller can read the 6 map bytes next.
    EXPECT_EQ(in.tellg(), 18);
}

TEST(TgaReader, FifteenBitPixelsReadTwoBytesEach) {
    std::string file = Header(2, 2, 1, 15, 0x20) + std::string("\xFF\x7F\x1F\x00", 4);
    CMipSurface s;
    CTgaHeader header;
    Load(file, s, header);
    EXPECT_EQ(s.format.GetCode(), 136u);
    EXPECT_EQ(Pixels(s), std::vector<uint8_t>({0xFF, 0x7F, 0x1F, 0x00}));
}

TEST(TgaReader, GreyscaleImageTypeReadsNothing) {
    std::string file = Header(3, 2, 1, 8, 0x20) + std::string("\x11\x22", 2);
    std::istringstream in(file);
    CTgaHeader header;
    ReadTgaHeader(in, header);
    CMipSurface s;
    s.Create(2, 1, FromCode(132));
    // The marker differs from the file's 0x11 and 0x22, so any pixel stored at the start would
    // show.
    s.data[0] = 9;
    ReadTgaPixels(in, header, s);
    EXPECT_EQ(s.data[0], 9);
}

struct BadFile {
    const char *name;
    std::string bytes;
};

class CorruptTga : public testing::TestWithParam<BadFile> {};

TEST_P(CorruptTga, IsRefusedWithAClearError) {
    std::istringstream in(GetParam().bytes);
    CTgaHeader header;
    try {
        ReadTgaHeader(in, header);
        CMipSurface s;
        CPixelFormat format;
        header.GetImageFormat(format);
        if (format.bitCount == 0)
            format.SetFromCode(132);
        s.Create(header.width, header.height, format);
        ReadTgaPixels(in, header, s);
        FAIL() << "accepted";
    } catch (const Zarnex::CException &e) {
        EXPECT_NE(std::string(e.what()).find("TGA image"), std::string::npos) << e.what();
    }
}

// Each file breaks one rule. The raw image needs 12 pixel bytes and has 6. 0x8F is a run of 16,
// enough for the whole 4 x 4 image, but only 2 of its pixel's 3 bytes follow. The 0x83 run is
// complete yet covers 4 of 16 pixels. The 12-bit file has 64 bytes, more than 2 x 2 pixels need,
// so its depth is at fault and not its length.
INSTANTIATE_TEST_SUITE_P(
    Files, CorruptTga,
    testing::Values(BadFile{"ShortHeader", Header(2, 2, 2, 24, 0).substr(0, 10)},
                    BadFile{"ShortImageId", Header(2, 1, 1, 24, 0, 40) + "abc"},
                    BadFile{"TruncatedRawPixels", Header(2, 2, 2, 24, 0) + Row24(0, 2)},
                    BadFile{"TruncatedRunLength", Header(10, 4, 4, 24, 0) + std::string("\x8F\x01\x02", 3)},
                    BadFile{"RunLengthStreamEndsEarly",
                            Header(10, 4, 4, 24, 0) + std::string("\x83\x01\x02\x03", 4)},
                    BadFile{"UnsupportedDepth", Header(2, 2, 2, 12, 0) + std::string(64, '\0')}),
    [](const testing::TestParamInfo<BadFile> &info) { return std::string(info.param.name); });

TEST(TgaReader, SurfaceTooSmallForTheImageIsRefused) {
    // The 48 bytes are a full 4 x 4 image of 3 bytes a pixel. The first surface is too narrow; the
    // second has the right size but 16-bit pixels, so its rows hold 8 bytes where 12 are needed.
    std::string file = Header(2, 4, 4, 24, 0) + std::string(48, '\0');
    std::istringstream in(file);
    CTgaHeader header;
    ReadTgaHeader(in, header);
    CMipSurface s;
    s.Create(2, 4, FromCode(148));
    EXPECT_THROW(ReadTgaPixels(in, header, s), Zarnex::CException);
    s.Create(4, 4, FromCode(138));
    EXPECT_THROW(ReadTgaPixels(in, header, s), Zarnex::CException);
}

TEST(TgaWriter, SixteenBitSourceIsWrittenAs555WithTheFixedHeader) {
    CMipSurface source;
    source.Create(3, 2, FromCode(138));
    // Gives six different pixels, from 0xFFFF down to 0xD6BA, so a swapped or repeated one is
    // noticed.
    for (int i = 0; i < 6; ++i)
        reinterpret_cast<uint16_t *>(source.data)[i] = static_cast<uint16_t>(0xFFFF - i * 0x0841);
    std::ostringstream out;
    WriteTga(out, source);
    std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 18u + 3 * 2 * 2);
    EXPECT_EQ(bytes.substr(0, 18), Header(2, 3, 2, 16, 0x20));
    CMipSurface expected;
    expected.Create(3, 2, FromCode(136));
    // The library's own conversion to 136 serves as the reference, which ties the writer's pixels
    // to ConvertSurface.
    ConvertSurface(expected, source);
    EXPECT_EQ(std::memcmp(bytes.data() + 18, expected.data, 12), 0);
    EXPECT_FALSE(source.IsLocked());
}

class TgaRoundTrip : public testing::TestWithParam<uint32_t> {};

// A surface already in the written format comes back byte for byte.
TEST_P(TgaRoundTrip, WriteThenReadIsByteExact) {
    CMipSurface source;
    source.Create(5, 3, FromCode(GetParam()));
    size_t bytes = 5 * 3 * source.format.bitCount / 8;
    for (size_t i = 0; i < bytes; ++i)
        source.data[i] = static_cast<uint8_t>(i * 37 + 11);
    // Odd bytes are the high halves of the pixels. The mask clears bit 15, which holds no colour
    // in a 5-5-5 pixel: byte 5 is 196, 0xC4, and becomes 0x44.
    if (GetParam() == 136)
        for (size_t i = 1; i < bytes; i += 2)
            source.data[i] &= 0x7F;
    std::ostringstream out;
    WriteTga(out, source);
    CMipSurface loaded;
    CTgaHeader header;
    Load(out.str(), loaded, header);
    EXPECT_EQ(loaded.format, source.format);
    EXPECT_EQ(Pixels(loaded), Pixels(source));
}

INSTANTIATE_TEST_SUITE_P(Formats, TgaRoundTrip, testing::Values(136u, 154u));

TEST(TgaWriter, TwentyFourBitSourceIsWrittenOpaqueIn32Bits) {
    CMipSurface source;
    source.Create(2, 1, FromCode(148));
    source.data[0] = 0x11;
    source.data[1] = 0x22;
    source.data[2] = 0x33;
    std::ostringstream out;
    WriteTga(out, source);
    std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 18u + 8);
    EXPECT_EQ(static_cast<uint8_t>(bytes[16]), 32);
    EXPECT_EQ(bytes.substr(18, 4), std::string("\x11\x22\x33\xFF", 4));
}

TEST(TgaWriter, BottomUpSourceIsWrittenTopRowFirst) {
    CMipSurface source;
    source.Create(1, 2, FromCode(154), -1);
    // Row(0) is the top row even in bottom-up storage, so the pixel ending in 1 has to be written
    // first.
    reinterpret_cast<uint32_t *>(source.Row(0))[0] = 0xFF000001;
    reinterpret_cast<uint32_t *>(source.Row(1))[0] = 0xFF000002;
    std::ostringstream out;
    WriteTga(out, source);
    EXPECT_EQ(out.str().substr(18), std::string("\x01\x00\x00\xFF\x02\x00\x00\xFF", 8));
}

} // namespace
