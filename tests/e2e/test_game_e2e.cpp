#include "e2e_util.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A new game on the demo: the launch flow builds the game task on the first frame, which plays the
// opening of the prologue headless until the last frame.
TEST(GameE2E, TheDemoStartsANewGameAndPlaysThePrologueOpeningWithoutABox) {
    std::string dir = e2e::MakeTempDir("game_prologue");
    auto made = e2e::Run(TBOTOOL_BIN, {"mkdemo", dir + "/demo"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    fs::create_directories(dir + "/shots");
    auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/demo", "--config-dir", dir + "/config",
                                     "--headless", "--frames", "600", "--fixed-step", "33", "--box-log",
                                     dir + "/box.log", "--screenshot", dir + "/shots"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(e2e::ReadFile(dir + "/box.log"), "");
    ASSERT_TRUE(fs::exists(dir + "/shots/frame_000600.png"));
    // The splash was faded out when the game started; the first frame is black, the last one shows
    // the voice-over's subtitle over the world.
    EXPECT_GT(fs::file_size(dir + "/shots/frame_000600.png"), fs::file_size(dir + "/shots/frame_000001.png"));
}

} // namespace
