/*
 * Feeds the TGA reader headers that promise more pixels than the stream holds, or that describe a
 * picture it does not support, and checks that it throws before it allocates. Each case is a
 * handmade header plus a few bytes, read from memory with and without conversion. The last test
 * checks the lower bound on pixel bytes directly, the figure to compare with what is left.
 */
#include "framework/exceptions.h"
#include "gfx2d/tga.h"
#include "scene3d/texture_lib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// Builds the 18-byte header; fields not passed in stay zero. Sixteen-bit values go low byte first,
// so 16384 (0x4000) is stored as 0x00, 0x40.
std::string Header(uint8_t mapType, uint8_t imageType, uint16_t mapLength, uint8_t mapBits, uint16_t width,
                   uint16_t height, uint8_t depth) {
    std::string h(18, '\0');
    h[1] = char(mapType);
    h[2] = char(imageType);
    h[5] = char(mapLength & 0xFF);
    h[6] = char(mapLength >> 8);
    h[7] = char(mapBits);
    h[12] = char(width & 0xFF);
    h[13] = char(width >> 8);
    h[14] = char(height & 0xFF);
    h[15] = char(height >> 8);
    h[16] = char(depth);
    return h;
}

// For the run-length case, 16384 x 16384 pixels need at least 2097152 packets of 128, each with
// one count byte and four colour bytes, which gives 10485760 bytes.
struct RefusedCase {
    const char *name;
    std::string bytes;
    const char *why; // part of the message
};

// The first two claim 16384 x 16384 x 32 bits (1 GiB of pixels) in 23 and 34 bytes; the reader
// reports how much it would need against what is left, and refuses before any surface exists.
const RefusedCase kRefused[] = {
    {"RunLengthHugeHeader", Header(0, 10, 0, 0, 16384, 16384, 32) + std::string("\x80\x01\x02\x03\x04", 5),
     "need at least 10485760 bytes, 5 are left"},
    {"RawHugeHeader", Header(0, 2, 0, 0, 16384, 16384, 32) + std::string(16, '\0'),
     "need at least 1073741824 bytes, 16 are left"},
    {"PalettedWithoutColourMap", Header(0, 1, 4, 24, 2, 2, 8) + std::string("\x00\x01\x02\x03", 4),
     "the paletted image has no colour map"},
    {"ImageTypeWithoutPixels", Header(0, 0, 0, 0, 8000, 8000, 16),
     "image type 0 of 16-bit pixels is not supported"},
};

class RefusedTga : public ::testing::TestWithParam<RefusedCase> {};

INSTANTIATE_TEST_SUITE_P(Files, RefusedTga, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_P(RefusedTga, IsRefusedBeforeAnySurfaceIsMade) {
    for (uint32_t flags : {kImageCreate | kImageConvert, uint32_t(kImageCreate)}) {
        std::istringstream stream(GetParam().bytes, std::ios::binary);
        CMipSurface surface;
        try {
            ReadTgaImage(stream, surface, flags);
            FAIL() << "read with flags " << flags;
        } catch (const Zarnex::CException &e) {
            EXPECT_NE(std::string(e.what()).find(GetParam().why), std::string::npos) << e.what();
        }
        // The surface is fresh for each flag value, so a null pointer here means the refused read
        // allocated nothing.
        EXPECT_EQ(surface.data, nullptr);
    }
}

TEST(TgaLeastPixelBytes, RawNeedsEveryPixelRunLengthOnePacketPer128) {
    CTgaHeader header;
    header.width = 300;
    header.height = 2;
    header.pixelDepth = 24;
    header.imageType = 2;
    EXPECT_EQ(TgaLeastPixelBytes(header), 1800u);
    header.imageType = 10;
    // Packets are counted over the whole picture, not row by row: 600 / 128 rounds up to 5, while
    // two rows of 300 would need 3 each.
    EXPECT_EQ(TgaLeastPixelBytes(header), 5u * 4u); // 600 pixels: 5 packets of 1 + 3 bytes
    header.imageType = 3;
    EXPECT_EQ(TgaLeastPixelBytes(header), 0u);
}

} // namespace
