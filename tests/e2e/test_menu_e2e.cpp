// The in-game menu through `tbotool ui run DIR menu`: its results, and the menu page and the save
// screen against the stored pictures.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using test_support::Picture;
using test_support::PixelsBeyond;
using test_support::ReadPng;

// Plays short pointer and key scripts against the menu command and judges each run by its exit
// code, its printed lines or its last screenshot. The tests share one demo copy, so scripts and
// screenshots go under names of their own in the suite's folder. Input puts a script on disk, Menu
// runs the tool with it, and ExpectLike compares a drawn frame with a picture from the source
// tree.
class MenuToolE2E : public e2e::DemoCopySuite<MenuToolE2E> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("menu_tool");
    }
    static std::string Input(const std::string &name, const std::string &lines) {
        const std::string path = *folder_ + "/" + name + ".input";
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before the tool opens it.
        std::ofstream(path) << lines;
        return path;
    }
    // The words are the player, the side and the entry mask, in that order; the options follow
    // them. The mask adds up the codes of the enabled entries: 0x12 is 2 + 16 and leaves out the
    // save entry's 8, while 30 (0x1e) is 2 + 4 + 8 + 16 and has it.
    e2e::RunResult Menu(const std::vector<std::string> &words, const std::vector<std::string> &more) {
        std::vector<std::string> args = {"ui", "run", Demo(), "menu"};
        args.insert(args.end(), words.begin(), words.end());
        args.insert(args.end(), more.begin(), more.end());
        return e2e::Run(TBOTOOL_BIN, args);
    }
    // Every channel within 8 for all but 1 % of the pixels.
    static void ExpectLike(const std::string &drawnFile, const std::string &referenceName) {
        const Picture drawn = ReadPng(drawnFile);
        const Picture reference = ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/" + referenceName);
        // The sizes come first: a failed ASSERT leaves this helper before the pixels are compared,
        // but the calling test goes on.
        ASSERT_EQ(drawn.width, 800);
        ASSERT_EQ(drawn.height, 600);
        ASSERT_EQ(reference.width, 800);
        ASSERT_EQ(reference.height, 600);
        const long beyond = PixelsBeyond(drawn, reference, 8);
        EXPECT_LE(beyond, 800 * 600 / 100) << referenceName << ": pixels beyond the tolerance";
    }
};


// Pointer on the third entry ("Save the game"), a click, then the given lines.
const char kClickSave[] = "frame 2\npointer 400 315\nframe 4\nbutton down 0\nframe 5\nbutton up 0\n";

TEST_F(MenuToolE2E, AnEntryPrintsItsCodeAndTheSaveButtonTheFirstEmptySlot) {
    auto resume = Menu({"1", "c", "0x12"}, {"--input",
                                            Input("resume", "frame 2\npointer 400 227\nframe 4\n"
                                                            "button down 0\nframe 5\nbutton up 0\n"),
                                            "--frames", "20", "--fixed-step", "20"});
    ASSERT_EQ(resume.exitCode, 0) << resume.output;
    // The second number is the save slot, -1 here because this entry chooses none.
    EXPECT_NE(resume.output.find("result 2 -1\n"), std::string::npos) << resume.output;

    // Enter goes down at frame 8, three frames after the click that opens the save screen is
    // released, and no slot is clicked.
    auto saved = Menu(
        {"2", "p", "30"},
        {"--input", Input("save", std::string(kClickSave) + "frame 8\nkey down 0x1C\nframe 9\nkey up 0x1C\n"),
         "--frames", "30", "--fixed-step", "20"});
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    EXPECT_NE(saved.output.find("result 8 1\n"), std::string::npos) << saved.output;

    // A click on the list leaves the keys with the save button: Enter saves into the clicked slot.
    auto clicked = Menu({"1", "c", "0x1e"},
                        {"--input",
                         Input("clicked", std::string(kClickSave) + "frame 8\npointer 200 170\nframe 9\n"
                                                                    "button down 0\nframe 10\nbutton up 0\n"
                                                                    "frame 12\nkey down 0x1C\nframe 13\n"
                                                                    "key up 0x1C\n"),
                         "--frames", "30", "--fixed-step", "20"});
    ASSERT_EQ(clicked.exitCode, 0) << clicked.output;
    // Slot 2, not the 1 of the run before, shows that the click on the list counted.
    EXPECT_NE(clicked.output.find("result 8 2\n"), std::string::npos) << clicked.output;

    // A disabled entry takes no click: the run reaches its frame limit.
    auto disabled = Menu({"1", "c", "0x12"}, {"--input", Input("disabled", kClickSave), "--frames", "10"});
    ASSERT_EQ(disabled.exitCode, 0) << disabled.output;
    // The exit code is 0 with or without a result, so only the output tells the two apart.
    EXPECT_EQ(disabled.output.find("result"), std::string::npos) << disabled.output;
    EXPECT_NE(disabled.output.find("end\n"), std::string::npos) << disabled.output;
}

TEST_F(MenuToolE2E, BadWordsAreRefusedWithTheUsage) {
    // Each set has a single bad word: player 0, player 6, side x, a negative mask.
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"0", "c", "30"}, {"6", "c", "30"}, {"1", "x", "30"}, {"1", "c", "-2"}})
        EXPECT_EQ(Menu(words, {}).exitCode, 64) << words[0] << words[1] << words[2];
}

TEST_F(MenuToolE2E, TheMenuPageWithTwoEntriesDisabledMatchesTheStoredPicture) {
    const std::string shots = *folder_ + "/page_shots";
    auto run = Menu({"1", "c", "0x12"}, {"--frames", "6", "--fixed-step", "20", "--screenshot", shots});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The number in the file name is the frame limit given above, so the two change together.
    ExpectLike(shots + "/frame_000006.png", "menu_page.png");
}

// Player 2 of the paladin side, slot 2 clicked on the save screen.
TEST_F(MenuToolE2E, TheSaveScreenMatchesTheStoredPicture) {
    const std::string shots = *folder_ + "/save_shots";
    // No Enter follows the click on the slot, so the save screen is still up at frame 14.
    auto run = Menu({"2", "p", "0x1e"},
                    {"--input",
                     Input("slot2", std::string(kClickSave) + "frame 8\npointer 200 170\nframe 9\n"
                                                              "button down 0\nframe 10\nbutton up 0\n"),
                     "--frames", "14", "--fixed-step", "20", "--screenshot", shots});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectLike(shots + "/frame_000014.png", "menu_save_screen.png");
}

} // namespace
