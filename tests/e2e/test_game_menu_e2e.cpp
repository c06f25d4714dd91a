// The in-game menu in the running game, reached as a player reaches it: a right click brings the
// HUD's info pages up, their menu button opens the menu page over the scene. Driven by scripted
// pointer and key lines on a demo installation made with --front-end.
#include "e2e_util.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::Picture;
using test_support::ReadPng;

// Centres of the demo's widgets (800 x 600): the front end's login and main menu, the HUD's menu
// button, the menu page's "Leave the game".
constexpr int kPlayer2Y = 246, kMenuNewGameY = 170, kMenuContinueY = 226, kMenuOptionsY = 338, kMenuQuitY = 506;
constexpr int kLargeSwitchX = 190, kLargeSwitchY = 400;
constexpr int kHudMenuX = 762, kHudMenuY = 534;
constexpr int kLeaveY = 359;
// The login is on screen from this frame on at a 20 ms step (the splash comes first).
constexpr int kLoginUp = 45;

std::string Click(int frame, int x, int y, int button = 0) {
    const std::string b = std::to_string(button);
    return "frame " + std::to_string(frame) + "\npointer " + std::to_string(x) + " " + std::to_string(y) +
           "\nbutton down " + b + "\nframe " + std::to_string(frame + 1) + "\nbutton up " + b + "\n";
}
std::string Key(int frame, const char *code) {
    return "frame " + std::to_string(frame) + "\nkey down " + code + "\nframe " + std::to_string(frame + 1) +
           "\nkey up " + code + "\n";
}

// Player 2 with the large display (800 x 600), then a new game: its prologue starts at once.
std::string NewGameAt800() {
    const int t = kLoginUp;
    return Click(t, 400, kPlayer2Y) + Click(t + 10, 400, kMenuOptionsY) + Click(t + 20, kLargeSwitchX, kLargeSwitchY) +
           Key(t + 30, "0x01") + Click(t + 40, 400, kMenuNewGameY);
}

class GameMenuE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new std::string(e2e::MakeTempDir("game_menu"));
        auto made = e2e::Run(TBOTOOL_BIN, {"mkdemo", "--front-end", Demo()});
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        dir_ = *folder_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_);
    }
    static std::string Demo() { return *folder_ + "/demo"; }
    std::string Shot(int frame) const {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", frame);
        return dir_ + "/shots" + name;
    }
    e2e::RunResult Play(const std::string &input, int frames, int step) {
        const std::string file = dir_ + "/play.input";
        std::ofstream(file) << input;
        return e2e::Run(TAMBOATH_BIN, {"--install", Demo(), "--config-dir", dir_ + "/config", "--headless", "--frames",
                                       std::to_string(frames), "--fixed-step", std::to_string(step), "--input", file,
                                       "--screenshot", dir_ + "/shots", "--box-log", dir_ + "/box.log"});
    }
    std::string dir_;
    static std::string *folder_;
};
std::string *GameMenuE2E::folder_ = nullptr;

// In the prologue: clicks skip its opening and free the hero, a right click brings the info pages
// up, and the menu button (clicked again until the HUD takes it) opens the menu page, whose save
// entry is disabled. "Leave the game" fades to black and comes back to the front end's main menu,
// whose quit, answered with Enter, ends the program.
TEST_F(GameMenuE2E, LeaveFromTheHudsMenuComesBackToTheFrontEndsMainMenu) {
    std::string input = NewGameAt800();
    for (int frame : {300, 350, 400, 450})
        input += Click(frame, 400, 100);
    input += Click(500, 400, 300, 1);
    for (int frame : {520, 540, 560, 580, 600})
        input += Click(frame, kHudMenuX, kHudMenuY);
    input += Click(620, 400, kLeaveY) + Click(900, 400, kMenuQuitY) + Key(910, "0x1C");
    auto run = Play(input, 1500, 20);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(e2e::ReadFile(dir_ + "/box.log"), "");

    // Frame 600: the menu page over the scene, its save entry grey, "leave" lit.
    const Picture menu = ReadPng(Shot(600));
    ASSERT_EQ(menu.width, 800);
    const uint8_t *save = menu.At(300, 315 - 10);
    EXPECT_LT(std::abs(save[0] - save[2]), 16) << "the save entry is not grey in the prologue";
    const uint8_t *leave = menu.At(300, kLeaveY - 10);
    EXPECT_GT(leave[2], leave[1] + 30) << "the leave entry is not lit";

    // Frame 800: the front end's main menu on its background, "continue" grey.
    const Picture front = ReadPng(Shot(800));
    ASSERT_EQ(front.width, 800);
    const uint8_t *back = front.At(650, 300);
    EXPECT_TRUE(std::abs(back[0] - 40) < 12 && std::abs(back[1] - 48) < 12 && std::abs(back[2] - 76) < 12)
        << "not the front end's background: " << int(back[0]) << " " << int(back[1]) << " " << int(back[2]);
    EXPECT_GT(front.At(300, kMenuNewGameY - 12)[2], 100) << "new game not enabled";
    EXPECT_LT(front.At(300, kMenuContinueY - 12)[2], 90) << "continue enabled";
    // Its quit was taken: the fade lasts 100 frames from 910.
    EXPECT_FALSE(fs::exists(Shot(1100))) << "the main menu's quit was not taken";
}

} // namespace
