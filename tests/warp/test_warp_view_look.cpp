// `tbotool warp view --look SUFFIX`: through each face's capture camera the written picture is the
// face, under every forced processor feature word.
#include "support/png_picture.h"
#include "support/test_support.h"
#include "tools/commands.h"
#include "tools/warp_writer.h"
#include "warp/warp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Feature words: none, FPU, MMX, MMX+CMOV, 3DNow!+MMX, 3DNow!+MMX+CMOV, MMX+CMOV+SSE2.
const uint32_t kWords[] = {0x0, 0x1, 0x800001, 0x808001, 0x80800001, 0x80808001, 0x04808001};

// Every texel differs from its neighbours: (face, x, y) folded into an r5g6b5 value.
uint16_t Texel(int face, int x, int y) {
    return static_cast<uint16_t>((x * 7 + y * 131 + face * 4099) ^ (y << 9) ^ (x >> 3));
}

// The texel as a 24-bit colour whose channels' top bits are repeated below them: it converts back
// to the same r5g6b5 value however the loader rounds.
uint32_t Colour(uint16_t t) {
    const uint32_t r = t >> 11, g = (t >> 5) & 63, b = t & 31;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// The tool's expansion of an r5g6b5 pixel to 8-bit channels.
bool SamePixel(const uint8_t *p, uint16_t t) {
    return p[0] == (t >> 11) * 255 / 31 && p[1] == ((t >> 5) & 63) * 255 / 63 &&
           p[2] == (t & 31) * 255 / 31 && p[3] == 255;
}

class WarpViewLookTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(WarpViewLookTest, EachSuffixShowsItsFacePixelForTexel) {
    // The 3DNow! spans step their texture coordinates with the processor's approximate
    // reciprocal: where a 32-pixel step begins they may land one texel short along the row.
    const bool approximate = (GetParam() & 0x80000000u) != 0;
    test_support::TempDir dir("tbo_warpviewlook");
    tools::WarpImage image = tools::FlatWarpImage(1.0f, 2.0f, 3.0f);
    for (int face = 0; face < 6; ++face) {
        image.faces[face].colours.resize(512u * 512u);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                image.faces[face].colours[static_cast<size_t>(y) * 512 + x] = Colour(Texel(face, x, y));
    }
    std::string error;
    ASSERT_TRUE(tools::WriteWarpFaces(dir.Path(), "Hall01", image, {}, error)) << error;
    char word[16];
    std::snprintf(word, sizeof word, "%x", GetParam());
    const std::string out = dir.Path() + "/look.png";
    for (int face = 0; face < 6; ++face) {
        const auto run =
            test_support::CaptureCommand(tools::RunWarp, {"view", dir.Path(), "Hall01", out, "--look",
                                                          kWarpFaceSuffix[face], "--cpu-features", word});
        ASSERT_EQ(run.code, 0) << run.err;
        test_support::Picture picture;
        ASSERT_TRUE(test_support::ReadPng(out, picture));
        ASSERT_EQ(picture.width, 512);
        ASSERT_EQ(picture.height, 512);
        int wrong = 0, short_ = 0;
        for (int y = 2; y <= 509; ++y)
            for (int x = 2; x <= 509; ++x) {
                const uint8_t *p = picture.At(x, y);
                if (SamePixel(p, Texel(face, x, y)))
                    continue;
                if (approximate && SamePixel(p, Texel(face, x - 1, y))) {
                    ++short_;
                    continue;
                }
                if (wrong++ < 3)
                    ADD_FAILURE() << kWarpFaceSuffix[face] << " pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0) << kWarpFaceSuffix[face];
        EXPECT_LT(short_, 508 * 508 / 50) << kWarpFaceSuffix[face];
    }
}

INSTANTIATE_TEST_SUITE_P(FeatureWords, WarpViewLookTest, ::testing::ValuesIn(kWords),
                         [](const ::testing::TestParamInfo<uint32_t> &info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "w%08X", info.param);
                             return std::string(name);
                         });

} // namespace
