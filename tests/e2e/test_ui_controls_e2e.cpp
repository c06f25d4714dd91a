// tbotool ui on the switch, tab, list box and bitmap controls in a fresh demo installation: a
// switch group driven by scripted pointer lines, and the demo's controls screen against its
// stored picture.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/png_picture.h"
#include "tools/ui_template_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::Picture;
using test_support::PixelsBeyond;
using test_support::ReadPng;

// A column group 60 x 100 at (100, 100) declaring three switches of which two exist.
const std::vector<std::string> kSwitchFixture = {
    "MAIN m 0 0 800 600",
    "COMMUTATEUR a 41 0 0 40 20",
    "COMMUTATEUR b 42 0 0 40 20",
    "GROUPECOMMUTATEURS g 40 100 100 60 100 COMMUTATEURS 3 1 a missing b",
    "END",
};

class UiControlsE2E : public e2e::DemoCopySuite<UiControlsE2E> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("ui_controls");
        ASSERT_TRUE(tools::WriteTemplate(Demo() + "/Interface/Intswfix.txt", kSwitchFixture,
                                         tools::TemplateEncoding::Ansi));
    }
    static size_t Count(const std::string &text, const std::string &what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(UiControlsE2E, ASwitchGroupLaysOutFlipsAndKeepsItsSelection) {
    const std::string input = *folder_ + "/switch.input";
    // Two clicks on the second switch, then a press that moves out before the release.
    std::ofstream(input) << "frame 2\npointer 130 160\nbutton down 0\nbutton up 0\n"
                            "frame 4\nbutton down 0\nbutton up 0\n"
                            "frame 6\nbutton down 0\npointer 500 500\nbutton up 0\n";
    auto run = e2e::Run(TBOTOOL_BIN, {"ui", "run", Demo(), "template", "swfix", "--input", input, "--frames", "8",
                                      "--fixed-step", "20"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Count(run.output, "notify 42 8 30 60\n"), 2u) << run.output;
    EXPECT_EQ(Count(run.output, "notify"), 2u) << run.output;
    EXPECT_NE(run.output.find("1 GROUPECOMMUTATEURS 40 \"g\" 100 100 159 199\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("2 COMMUTATEUR 41 \"a\" 110 115 149 134 state=1\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("2 COMMUTATEUR 42 \"b\" 110 150 149 169 state=2\n"), std::string::npos)
        << run.output;
}

TEST_F(UiControlsE2E, TheControlsScreenMatchesTheStoredPicture) {
    const std::string out = *folder_ + "/ctl8.png";
    auto run = e2e::Run(TBOTOOL_BIN, {"ui", "png", Demo(), "ctl8", out});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Picture drawn = ReadPng(out);
    const Picture reference = ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/ui_ctl8.png");
    ASSERT_EQ(drawn.width, 800);
    ASSERT_EQ(drawn.height, 600);
    ASSERT_EQ(reference.width, 800);
    ASSERT_EQ(reference.height, 600);
    const long beyond = PixelsBeyond(drawn, reference, 8);
    EXPECT_LE(beyond, 800 * 600 / 100) << "pixels beyond the tolerance";
}

TEST_F(UiControlsE2E, ATabClickSwapsThePagesOnScreen) {
    const std::string input = *folder_ + "/tab.input";
    std::ofstream(input) << "frame 2\npointer 250 270\nbutton down 0\nbutton up 0\n";
    const std::string shots = *folder_ + "/tab_shots";
    auto run = e2e::Run(TBOTOOL_BIN, {"ui", "run", Demo(), "template", "ctl8", "--input", input, "--frames", "10",
                                      "--fixed-step", "20", "--screenshot", shots});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t request = run.output.find("notify 40 11 0 1\n");
    const size_t flipped = run.output.find("notify 32 8 ");
    EXPECT_NE(request, std::string::npos) << run.output;
    EXPECT_NE(flipped, std::string::npos) << run.output;
    EXPECT_LT(request, flipped);
    EXPECT_NE(run.output.find("1 STATIQUE 101 \"icone\" 140 310 171 341 hidden\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("1 STATIQUE 102 \"icone\" 140 310 171 341\n"), std::string::npos) << run.output;
    // The swap repaints what changed only: the title picture beside the tab is still there (a page
    // widget moved from its page's surface once repainted the whole frame over it).
    const Picture before = ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/ui_ctl8.png");
    const Picture after = ReadPng(shots + "/frame_000010.png");
    ASSERT_EQ(after.width, 800);
    for (int32_t y : {100, 150, 200})
        for (int32_t x : {130, 200, 300})
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(int(after.At(x, y)[k]), int(before.At(x, y)[k]), 8) << x << "," << y;
    EXPECT_NEAR(int(after.At(540, 380)[2]), int(before.At(540, 380)[2]), 8) << "the list box";
}

} // namespace
