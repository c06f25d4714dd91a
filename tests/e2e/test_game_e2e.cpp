#include "e2e_util.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using test_support::Picture;
using test_support::ReadPng;

namespace fs = std::filesystem;

bool Bright(const uint8_t *p) {
    return p[0] > 160 && p[1] > 160 && p[2] > 160;
}

// The bright pixels of a band of rows.
int BrightPixels(const Picture &picture, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.width; ++x)
            count += Bright(picture.At(x, y)) ? 1 : 0;
    return count;
}

// A new game on the demo, played as scripts/play plays it: the launch flow builds the game task on
// the first frame, the prologue's opening speaks its voice-over with subtitles, then the scripted
// input skips the walk and talks with the guide up to the choice of side.
TEST(GameE2E, TheDemosNewGamePlaysThePrologueFromTheScriptedInputWithoutABox) {
    std::string dir = e2e::MakeTempDir("game_prologue");
    auto made = e2e::Run(TBOTOOL_BIN, {"mkdemo", dir + "/demo"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    fs::create_directories(dir + "/shots");
    const std::string input = std::string(TBO_SOURCE_DIR) + "/scripts/demo_new_game.input";
    auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/demo", "--config-dir", dir + "/config", "--headless",
                                     "--frames", "900", "--fixed-step", "33", "--input", input, "--box-log",
                                     dir + "/box.log", "--screenshot", dir + "/shots"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(e2e::ReadFile(dir + "/box.log"), "");
    ASSERT_TRUE(fs::exists(dir + "/shots/frame_000900.png"));

    // Frame 100: the first line of the voice-over in its box at the bottom of the screen.
    Picture shot;
    ASSERT_TRUE(ReadPng(dir + "/shots/frame_000100.png", shot));
    ASSERT_GT(shot.height, 0);
    const int boxTop = shot.height * 3 / 4;
    EXPECT_GT(BrightPixels(shot, boxTop, shot.height), 100) << "no subtitle text in the box";

    // The text as it was looked at when the picture was stored: its glyphs are drawn last, over
    // the box and whatever the world shows, so they stay whatever the world becomes.
    Picture reference;
    ASSERT_TRUE(ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/reference/prologue_frame100.png", reference));
    ASSERT_EQ(shot.width, reference.width);
    ASSERT_EQ(shot.height, reference.height);
    int glyphPixels = 0, missing = 0;
    for (int y = boxTop; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (Bright(reference.At(x, y))) {
                ++glyphPixels;
                missing += Bright(shot.At(x, y)) ? 0 : 1;
            }
    ASSERT_GT(glyphPixels, 100);
    // Tolerance: a few glyph edges may fall on the other side of the threshold.
    EXPECT_LE(missing, glyphPixels / 50) << "frame 100 no longer shows line 22's text where it was";
}

} // namespace
