// The program ended past the demo's prologue (scripts/demo_new_game.input, the paladins' side, 33 ms
// a frame) while the in-game menu's screens are up: with the encyclopaedia open over the paused game,
// and in the very frame a save is chosen (the save screen's Save, "Leave the game", yes to the
// overwrite question), whose save is still written, as a close one frame later would have it.
#include "e2e_util.h"
#include "support/demo_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Centres of the demo's widgets at 800 x 600: the HUD's menu button, the menu page's entries, the
// save screen's first slot, and the overwrite question's yes button.
constexpr int kHudMenuX = 762, kHudMenuY = 534;
constexpr int kEncyclopaediaEntryY = 271, kSaveEntryY = 315, kLeaveEntryY = 359;
constexpr int kFirstSlotX = 244, kFirstSlotY = 135;
constexpr int kYesX = 355, kYesY = 325;

// Frame numbers count from the end of the logo movies (e2e::kLogoFlips flips).
int Absolute(int frame) { return e2e::kLogoFlips + frame; }
using e2e::At;
using e2e::Click;

class GameEndE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = e2e::MakeTempDir(std::string("game_end_") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::string error;
        ASSERT_TRUE(test_support::CopyDemoInstallation(dir_ + "/demo", error)) << error;
        std::ifstream script(std::string(TBO_SOURCE_DIR) + "/scripts/demo_new_game.input");
        input_.assign(std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>());
        ASSERT_FALSE(input_.empty());
        // The info pages, then the menu button, clicked again until the HUD takes it (the
        // companion's lines keep it disabled for a while): the menu page is up by frame 1900.
        input_ += Click(1800, 400, 300, 1);
        for (int frame : {1820, 1840, 1860, 1880})
            input_ += Click(frame, kHudMenuX, kHudMenuY);
    }
    e2e::RunResult Play(int frames) {
        std::ofstream(dir_ + "/play.input") << input_;
        return e2e::Run(TAMBOATH_BIN, {"--install", dir_ + "/demo", "--config-dir", dir_ + "/config", "--headless",
                                       "--frames", std::to_string(frames), "--fixed-step", "33", "--input",
                                       dir_ + "/play.input", "--screenshot", dir_ + "/shots", "--box-log",
                                       dir_ + "/box.log"});
    }
    bool Shot(int absolute) const {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", absolute);
        return fs::exists(dir_ + "/shots" + name);
    }
    static bool SanitizerSpoke(const std::string &output) {
        return output.find("Sanitizer") != std::string::npos || output.find("runtime error:") != std::string::npos;
    }
    std::string dir_;
    std::string input_;
};

// The encyclopaedia runs over the menu's caller, the paused game: the frame limit ends the program
// there.
TEST_F(GameEndE2E, TheFrameLimitWithTheEncyclopaediaOpenEndsCleanly) {
    input_ += Click(1920, 400, kEncyclopaediaEntryY);
    auto run = Play(Absolute(2000));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(SanitizerSpoke(run.output)) << run.output;
    EXPECT_TRUE(Shot(Absolute(2000))) << "no last picture";
}

// Enter on the save screen confirms Save on its key's release; the window closes in that frame.
TEST_F(GameEndE2E, ASaveConfirmedInTheFrameTheWindowClosesIsWritten) {
    input_ += Click(1920, 400, kSaveEntryY) + At(2010) + "key down 0x1C\n" + At(2011) + "key up 0x1C\nclose\n";
    auto run = Play(Absolute(2400));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(SanitizerSpoke(run.output)) << run.output;
    EXPECT_EQ(e2e::ReadFile(dir_ + "/box.log"), "");
    // Player 1's first slot, the paladins' game.
    const std::string save = e2e::ReadFile(dir_ + "/demo/Archive/USER01/G01P.SAV");
    ASSERT_FALSE(save.empty()) << "no save in slot 1";
    EXPECT_NE(save.find("[Int]"), std::string::npos);
    EXPECT_TRUE(Shot(Absolute(2011))) << "no last picture";
}

// The frame the window closes in a run whose player chooses a save: the frame of the choice, or the
// one after it, when the game has had its frame to write the save itself.
struct ChosenSave {
    const char *name;
    std::string (*choice)(); // the input from the menu page up (frame 1900) to the choice
    int chosenAt;            // the frame whose input makes the choice
    const char *stem;        // the save it writes, in player 1's profile
};

void PrintTo(const ChosenSave &c, std::ostream *out) {
    *out << c.name;
}

std::string LeaveTheGame() {
    return Click(1920, 400, kLeaveEntryY);
}
// A first save into slot 1 (the first free one), written as the menu closes; a few steps, so that
// the game differs from that save; then the menu again, the first slot picked on the save screen and
// saved over: the question comes up.
std::string OverwriteQuestion() {
    std::string input = Click(1920, 400, kSaveEntryY) + e2e::Key(2010, "0x1C") + At(2030) +
                        "key down 0xC8\n" + At(2060) + "key up 0xC8\n";
    for (int frame : {2100, 2120, 2140})
        input += Click(frame, kHudMenuX, kHudMenuY);
    return input + Click(2200, 400, kSaveEntryY) + Click(2290, kFirstSlotX, kFirstSlotY) +
           e2e::Key(2310, "0x1C");
}
std::string OverwriteYesByEnter() {
    return OverwriteQuestion() + e2e::Key(2400, "0x1C");
}
std::string OverwriteYesByButton() {
    return OverwriteQuestion() + Click(2400, kYesX, kYesY);
}

const ChosenSave kChosenSaves[] = {
    {"LeaveTheGame", &LeaveTheGame, 1921, "AUTOP"},
    {"OverwriteYesByEnter", &OverwriteYesByEnter, 2401, "G01P"},
    {"OverwriteYesByButton", &OverwriteYesByButton, 2401, "G01P"},
};

// What a run leaves in the slot: the save, its header's time of writing left out, and its picture;
// empty when there is none.
struct SlotContents {
    std::string save;
    std::string picture;
};

class ChosenSaveEnd : public GameEndE2E, public ::testing::WithParamInterface<ChosenSave> {
protected:
    SlotContents AfterCloseAt(int frame) {
        const ChosenSave &c = GetParam();
        // A fresh installation and settings for each run.
        dir_ = e2e::MakeTempDir(std::string("chosen_save_") + c.name + "_" + std::to_string(frame));
        std::string error;
        EXPECT_TRUE(test_support::CopyDemoInstallation(dir_ + "/demo", error)) << error;
        const std::string base = input_;
        input_ += c.choice() + At(frame) + "close\n";
        auto run = Play(Absolute(frame + 100));
        input_ = base;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_FALSE(SanitizerSpoke(run.output)) << run.output;
        EXPECT_EQ(e2e::ReadFile(dir_ + "/box.log"), "");
        const std::string stem = dir_ + "/demo/Archive/USER01/" + c.stem;
        SlotContents slot{e2e::ReadFile(stem + ".SAV"), e2e::ReadFile(stem + ".tga")};
        const size_t utc = slot.save.find("    UTC");
        if (utc != std::string::npos)
            slot.save.erase(utc, slot.save.find('\n', utc) - utc);
        for (const char *left : {".SAV.tmp", ".tga.tmp"})
            EXPECT_FALSE(fs::exists(stem + left)) << left;
        return slot;
    }
};

TEST_P(ChosenSaveEnd, TheSaveIsWrittenAsACloseOneFrameLaterWritesIt) {
    const ChosenSave &c = GetParam();
    const SlotContents later = AfterCloseAt(c.chosenAt + 1);
    ASSERT_NE(later.save.find("[BJeu]"), std::string::npos)
        << "the frame after the choice wrote no whole save";
    const SlotContents sameFrame = AfterCloseAt(c.chosenAt);
    EXPECT_EQ(sameFrame.save, later.save);
    EXPECT_TRUE(sameFrame.picture == later.picture) << "the pictures differ";
}

INSTANTIATE_TEST_SUITE_P(Choices, ChosenSaveEnd, ::testing::ValuesIn(kChosenSaves),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
