// The in-game menu in the running game, reached as a player reaches it: a right click brings the
// HUD's info pages up, their menu button opens the menu page over the scene. Driven by scripted
// pointer and key lines on a demo installation made with --front-end.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
constexpr int kSaveEntryY = 315, kLeaveY = 359;
// The login is on screen from this frame on at a 20 ms step (the splash comes first).
constexpr int kLoginUp = 45;

// Frame numbers below count from the end of the logo movies (e2e::kLogoFlips flips).
using e2e::At;
using e2e::Click;
using e2e::Key;

// Player 2 with the large display (800 x 600), then a new game: its prologue starts at once.
std::string NewGameAt800() {
    const int t = kLoginUp;
    return Click(t, 400, kPlayer2Y) + Click(t + 10, 400, kMenuOptionsY) + Click(t + 20, kLargeSwitchX, kLargeSwitchY) +
           Key(t + 30, "0x01") + Click(t + 40, 400, kMenuNewGameY);
}

class GameMenuE2E : public e2e::DemoCopySuite<GameMenuE2E> {
protected:
    static void SetUpTestSuite() {
        tools::DemoOptions frontEnd;
        frontEnd.frontEnd = true;
        CopyDemo("game_menu", frontEnd);
    }
    void SetUp() override {
        dir_ = *folder_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_);
    }
    std::string Shot(int frame) const {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", e2e::kLogoFlips + frame);
        return dir_ + "/shots" + name;
    }
    e2e::RunResult Play(const std::string &input, int frames, int step) {
        const std::string file = dir_ + "/play.input";
        std::ofstream(file) << input;
        return e2e::Run(TAMBOATH_BIN, {"--install", Demo(), "--config-dir", dir_ + "/config", "--headless", "--frames",
                                       std::to_string(e2e::kLogoFlips + frames), "--fixed-step", std::to_string(step), "--input", file,
                                       "--screenshot", dir_ + "/shots", "--box-log", dir_ + "/box.log"});
    }
    std::string dir_;
};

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

// Pixels of a region whose channels differ by more than 24.
long DifferingPixels(const Picture &a, const Picture &b, int x0, int y0, int x1, int y1) {
    long count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(a.At(x, y)[k]) - int(b.At(x, y)[k])) > 24) {
                    ++count;
                    break;
                }
    return count;
}

// Past the prologue the menu saves. The first run plays the demo's new game to its end on the
// paladins' side (scripts/demo_new_game.input, 33 ms a frame, the front end off), then brings the
// info pages up and clicks the menu button until the HUD takes it (the companion's lines keep it
// disabled for a while): the menu page, its save entry, the save screen on its first empty slot
// (its picture against the stored one), Enter. The second run, with the front end on and the same
// registry, shows the save in the load screen on the paladins' side, and loading it brings the
// paladins' game back where it was saved.
TEST(GameSaveE2E, AGameSavedPastThePrologueIsListedAndLoadedByTheFrontEnd) {
    const std::string dir = e2e::MakeTempDir("game_save");
    const std::string demo = dir + "/demo";
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(demo, error)) << error;
    const auto shot = [&dir](const char *run, int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", e2e::kLogoFlips + frame);
        return ReadPng(dir + "/" + run + name);
    };

    std::ifstream script(std::string(TBO_SOURCE_DIR) + "/scripts/demo_new_game.input");
    std::string input((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(input.empty());
    input += Click(1800, 400, 300, 1);
    for (int frame : {1820, 1840, 1860, 1880})
        input += Click(frame, kHudMenuX, kHudMenuY);
    input += Click(1920, 400, kSaveEntryY) + Key(2010, "0x1C");
    std::ofstream(dir + "/save.input") << input;
    auto saved = e2e::Run(TAMBOATH_BIN, {"--install", demo, "--config-dir", dir + "/config", "--headless", "--frames",
                                         std::to_string(e2e::kLogoFlips + 2100), "--fixed-step", "33", "--input", dir + "/save.input", "--screenshot",
                                         dir + "/save_shots", "--box-log", dir + "/box.log"});
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    EXPECT_EQ(e2e::ReadFile(dir + "/box.log"), "");
    // Player 1's first slot, the paladins' game, quest 0, chapter 1.
    const std::string save = e2e::ReadFile(demo + "/Archive/USER01/G01P.SAV");
    ASSERT_FALSE(save.empty()) << "no save in slot 1";
    const size_t state = save.find("[Int]");
    ASSERT_NE(state, std::string::npos);
    EXPECT_NE(save.find("Side \t\t1", state), std::string::npos) << save.substr(state, 80);
    EXPECT_NE(save.find("Quest\t\t0", state), std::string::npos) << save.substr(state, 80);
    EXPECT_NE(save.find("Chapt\t\t1", state), std::string::npos) << save.substr(state, 80);

    // Frame 2000: the save screen, slot 1 selected, every slot empty.
    const Picture saveScreen = shot("save_shots", 2000);
    const Picture reference = ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/game_save_screen.png");
    ASSERT_EQ(saveScreen.width, 800);
    ASSERT_EQ(reference.width, 800);
    ASSERT_EQ(saveScreen.height, reference.height);
    EXPECT_LE(DifferingPixels(saveScreen, reference, 0, 0, 800, 600), 800 * 600 / 100)
        << "the save screen is not the stored picture";

    // The second run: the front end, player 1, the large display, "Load a game", "Load".
    ASSERT_TRUE(e2e::TurnFrontEndOn(demo));
    const std::string load = e2e::LoadFirstSaveFromTheFrontEnd();
    std::ofstream(dir + "/load.input") << load;
    auto loaded = e2e::Run(TAMBOATH_BIN, {"--install", demo, "--config-dir", dir + "/config", "--headless", "--frames",
                                          std::to_string(e2e::kLogoFlips + 600), "--fixed-step", "20", "--input", dir + "/load.input", "--screenshot",
                                          dir + "/load_shots", "--box-log", dir + "/box.log"});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.output;
    EXPECT_EQ(e2e::ReadFile(dir + "/box.log"), "");

    // Frame 200: the load screen on the paladins' side (their button lit), slot 1 listed with its
    // quest and chapter in the selection colour.
    const Picture list = shot("load_shots", 200);
    ASSERT_EQ(list.width, 800);
    EXPECT_GT(list.At(230, 105)[2], 150) << "the paladin button is not lit";
    EXPECT_LT(list.At(90, 105)[2], 100) << "the celte button is lit";
    int selection = 0;
    for (int y = 155; y < 175; ++y)
        for (int x = 70; x < 230; ++x)
            if (list.At(x, y)[0] > 230 && list.At(x, y)[1] > 200 && list.At(x, y)[2] < 150)
                ++selection;
    EXPECT_GT(selection, 40) << "slot 1 is not listed as the selected save";

    // Frame 600: the paladins' game again (their blue HUD), in the hall where it was saved.
    const Picture game = shot("load_shots", 600);
    ASSERT_EQ(game.width, 800);
    const uint8_t *hud = game.At(10, 590);
    EXPECT_GT(hud[2], hud[1] + 20) << "not the paladins' HUD";
    const Picture before = shot("save_shots", 2100);
    // The hall's wall, between the left-hand man and the middle one.
    EXPECT_LE(DifferingPixels(game, before, 270, 150, 370, 300), 100 * 150 / 20) << "not the scene that was saved";
}

} // namespace
