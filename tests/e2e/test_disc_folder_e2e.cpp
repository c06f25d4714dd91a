// The packed demo as tbotool makes it, moved to another folder after it was made, and with its disc
// folder taken away: it plays where it lies, and without its disc it asks for it by its folder.
#include "e2e_util.h"
#include "support/png_picture.h"
#include "tools/mkdemo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A flip of the first logo movie (LogoC's frame 13), which draws its subtitle.
constexpr int kLogoFrame = 20;

e2e::RunResult Start(const std::string &install, const std::string &out) {
    fs::create_directories(out);
    return e2e::Run(TAMBOATH_BIN, {"--install", install, "--config-dir", install + "/config", "--headless",
                                   "--frames", std::to_string(kLogoFrame), "--fixed-step", "33", "--box-log",
                                   out + "/box.log", "--screenshot", out + "/shots"});
}

std::string Shot(const std::string &out) {
    char name[32];
    std::snprintf(name, sizeof name, "/shots/frame_%06d.png", kLogoFrame);
    return e2e::ReadFile(out + name);
}

TEST(DiscFolderE2E, ThePackedDemoMovedAfterItWasMadePlaysAsBeforeAndAsksForAMissingDiscByItsFolder) {
    const std::string dir = e2e::MakeTempDir("disc_folder");
    const auto made = e2e::Run(TBOTOOL_BIN, {"mkdemo", "--bigfile", dir + "/made"});
    ASSERT_EQ(made.exitCode, 0) << made.output;

    auto before = Start(dir + "/made", dir + "/before");
    ASSERT_EQ(before.exitCode, 0) << before.output;
    const std::string logo = Shot(dir + "/before");
    ASSERT_FALSE(logo.empty());
    EXPECT_GT(test_support::PixelsNear(test_support::ReadPng(dir + "/before/shots/frame_000020.png"), 250,
                                       545, 550, 580, 255, 255, 255, 40),
              200)
        << "no logo movie with its subtitle";

    fs::rename(dir + "/made", dir + "/moved");
    auto moved = Start(dir + "/moved", dir + "/moved_run");
    EXPECT_EQ(moved.exitCode, 0) << moved.output;
    EXPECT_EQ(e2e::ReadFile(dir + "/moved_run/box.log"), "");
    EXPECT_TRUE(Shot(dir + "/moved_run") == logo) << "the moved demo does not draw the same logo";

    // Its disc folder renamed: the drive is empty, the prompt names the folder it stands for, and
    // the player's Cancel ends the program before any picture.
    const std::string disc = dir + "/moved/" + tools::kDemoDiscFolder;
    fs::rename(disc, disc + "_away");
    auto away = Start(dir + "/moved", dir + "/away");
    EXPECT_EQ(away.exitCode, 1) << away.output;
    EXPECT_EQ(e2e::ReadFile(dir + "/away/box.log"),
              "[Warning] Please insert\nTamber's Oath CD #1\nin your CD player\n\nD:\\ = " + disc + "\n");
    EXPECT_FALSE(fs::exists(dir + "/away/shots")) << "a picture was drawn";

    fs::rename(disc + "_away", disc);
    auto back = Start(dir + "/moved", dir + "/back");
    EXPECT_EQ(back.exitCode, 0) << back.output;
    EXPECT_TRUE(Shot(dir + "/back") == logo);
}

} // namespace
