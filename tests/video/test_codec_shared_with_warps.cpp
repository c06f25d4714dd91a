// The codec library of a width serves the movies and the packed warps alike, and counts the
// initialisations it accepted: a movie it cannot take must leave the warps' initialisation alone.
#include "host/display.h"
#include "host/display_device.h"
#include "host/window_events.h"
#include "media/video/vkm_codec.h"
#include "media/video/vkm_player.h"
#include "support/test_support.h"
#include "tools/vkm_writer.h"
#include "tools/warp_writer.h"
#include "video_fixture.h"
#include "warp/warp.h"
#include "warp/warp_surfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace videotest;

namespace {

// A warp of one colour per face at a plain depth.
tools::WarpImage PlainWarp() {
    tools::WarpImage image;
    for (int face = 0; face < 6; ++face) {
        image.faces[face].colours.assign(512 * 512, 0x204080u + uint32_t(face) * 0x10);
        image.faces[face].depths.assign(512 * 512, 1.0f / 500.0f);
    }
    return image;
}

struct BadHeight {
    const char *name;
    uint16_t height; // as the header stores it; the codec reads it as a signed 16-bit value
};

void PrintTo(const BadHeight &c, std::ostream *out) {
    *out << c.name;
}

const BadHeight kBadHeights[] = {
    {"Zero", 0},
    {"AboveTheCodecsLimit", uint16_t(kx6::kMaxHeight + 1)},
    {"NegativeAsTheCodecReadsIt", 0x8000},
    {"MinusOne", 0xFFFF},
};

class CodecSharedWithWarps : public ::testing::TestWithParam<BadHeight> {
protected:
    void SetUp() override {
        host::ResetDisplayDevice();
        host::ResetAppWindowForTests();
        host::GetDisplay().Open(800, 600);
        root_.Put("Warps/Hall.vkm", tools::BuildVkmFile(PlainWarp()));
    }
    void TearDown() override {
        UnloadVkmCodec();
        host::GetDisplay().Close();
        host::ResetDisplayDevice();
        host::ResetAppWindowForTests();
    }
    std::unique_ptr<CWarp> MakeWarp() {
        return std::make_unique<CWarp>("Hall", surfaces_.facePointers, surfaces_.depthPointers,
                                       surfaces_.pyramids, "Warps\\", CPixelFormat::FromCode(138),
                                       CPixelFormat::FromCode(168), 512, 512);
    }
    // Loaded again from the chunks it keeps: every face goes through the codec once more.
    static void DecodeAgain(CWarp &warp) {
        warp.state = warp.IdleState();
        ASSERT_NO_THROW(ASSERT_TRUE(warp.Load()));
        EXPECT_EQ(warp.state, 3);
    }
    // A movie of the warps' width whose header gives that height.
    std::string MovieWithHeight(uint16_t height) {
        std::string bytes = tools::BuildVkmMovie(SquareMovie(512, 32, 2));
        bytes[10] = char(height & 0xFF);
        bytes[11] = char(height >> 8);
        return bytes;
    }

    test_support::DataRootFolder root_{"tbo_codec_shared"};
    CWarpSurfaces surfaces_{CPixelFormat::FromCode(138), CPixelFormat::FromCode(168)};
};

TEST_P(CodecSharedWithWarps, AMovieOfABadHeightIsRefusedAndThePackedWarpStillDecodes) {
    auto warp = MakeWarp();
    ASSERT_TRUE(warp->Load());
    ASSERT_EQ(warp->state, 3);

    // Through the player: refused by the header check, before the codec is loaded.
    const std::string movie = MovieWithHeight(GetParam().height);
    EXPECT_EQ(CheckVkmHeader(HeaderOf(movie)), kVkmNotPlayable);
    root_.Put("bad.vkm", movie);
    CVkmSettings settings;
    CVkmPlayParams params;
    params.instance = this;
    params.messageId = 0x8000;
    CVkmPlayer player;
    player.ApplySettings(&settings);
    EXPECT_EQ(player.PlayFile((root_.Path() + "/bad.vkm").c_str(), &params), kVkmNotPlayable);
    player.WaitAndClose();
    DecodeAgain(*warp);

    // The codec's own refusal, should a header reach it: the library goes without a cleanup.
    EXPECT_EQ(LoadVkmCodec(HeaderOf(movie), 16, true), kVkmCodecInitFailed);
    EXPECT_FALSE(VkmCodecLoaded());
    DecodeAgain(*warp);
}

INSTANTIATE_TEST_SUITE_P(Heights, CodecSharedWithWarps, ::testing::ValuesIn(kBadHeights),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
