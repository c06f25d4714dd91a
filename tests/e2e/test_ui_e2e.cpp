// tbotool ui on a fixture template in a fresh demo installation: the tree it prints, its picture
// against the stored one, a scripted run with "pointer" lines, and the game taking those lines.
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

const std::vector<std::string> kFixture = {
    "// the fixture of the ui tests",
    "MAIN fixture 100 50 400 300 PATTERNS pat1 pat2 pat3 pat4 pat5 pat6 pat7 pat8 pat9",
    "STATIQUE title 1 20 20 360 30 TEXTE 301 255 220 120 arial 20 0 0 0 0 0 0 1 1 0 1 0 2 BORDER 200 168 96 2",
    "STATIQUE menu 2 20 70 160 24 TEXTE 8 255 255 255 arial 16 0 0 0 0 0 0 1 0 0 0 0 4 ROLLOVER 104",
    "STATIQUE journal 3 200 70 160 24 TEXTE 7 120 200 255 arial 16 0 0 0 0 0 0 1 0 1 2 0 4",
    "STATIQUE text 4 20 110 340 120 TEXTE 500 230 230 230 arial 16 0 0 0 0 0 0 1 0 0 10 1 4 BORDER 64 48 24 1",
    "END",
};

// The tests of this suite share one demo copy and one working folder. A template or input file
// written by one test is still there for the next, so each test writes under a name of its own
// (uifix, badspr, uictl, uisld, uibad).
class UiToolE2E : public e2e::DemoCopySuite<UiToolE2E> {
protected:
    // Template "uifix" is the file Interface/Intuifix.txt: the tool adds "Int" and ".txt" to the
    // name it is given. This one is written as UTF-16 while later tests write theirs as Ansi, so
    // both encodings get read.
    static void SetUpTestSuite() {
        CopyDemo("ui_tool");
        ASSERT_TRUE(tools::WriteTemplate(Demo() + "/Interface/Intuifix.txt", kFixture,
                                         tools::TemplateEncoding::Utf16));
    }
};

// Rectangles are printed as left, top, right, bottom with the last pixel included. For "menu", 120
// + 160 - 1 = 279 and 120 + 24 - 1 = 143.
TEST_F(UiToolE2E, DumpPrintsTheTreeDepthFirst) {
    auto run = e2e::Run(TBOTOOL_BIN, {"ui", "dump", Demo(), "uifix"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // MAIN was declared as 100 50 400 300, which alone would be 100 50 499 349. The printed root
    // is 16 pixels wider on the left and right and 18 higher at the top and bottom, as the frame
    // of the nine PATTERNS counts as part of it. The children still start from 100 50, not from
    // the frame's corner.
    EXPECT_NE(run.output.find("0 MAIN 0 \"fixture\" 84 32 515 367\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 STATIQUE 2 \"menu\" 120 120 279 143 text=\"Menu\"\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("1 STATIQUE 4 \"text\" 120 160 459 279 text=\"Do you really want to leave the "
                              "game?\"\n"),
              std::string::npos)
        << run.output;
    // 640 is a width the tool takes; 700, in the next test, is refused with exit code 64.
    auto narrow = e2e::Run(TBOTOOL_BIN, {"ui", "dump", Demo(), "uifix", "--width", "640"});
    ASSERT_EQ(narrow.exitCode, 0) << narrow.output;
}

// Two kinds of failure are kept apart: 64 for arguments the tool refuses, 1 for a well-formed
// command whose template or sprite cannot be found.
TEST_F(UiToolE2E, MissingTemplatesWarnAndBadArgumentsAreRefused) {
    auto missing = e2e::Run(TBOTOOL_BIN, {"ui", "dump", Demo(), "nothing"});
    EXPECT_EQ(missing.exitCode, 1);
    // The searched text stops before the accented letter, so the check does not depend on how that
    // letter is encoded. The sprite message below does pin it, as the UTF-8 bytes C3 A9.
    EXPECT_NE(missing.output.find("Template non trouv"), std::string::npos) << missing.output;
    EXPECT_EQ(missing.output.find("0 MAIN"), std::string::npos) << "no tree: " << missing.output;
    auto bad = e2e::Run(TBOTOOL_BIN, {"ui", "dump", Demo(), "uifix", "--width", "700"});
    EXPECT_EQ(bad.exitCode, 64);
    // The temporary stream closes the file at the end of this statement, so the text is on disk
    // before the tool starts.
    std::ofstream(Demo() + "/Interface/Intbadspr.txt") << "MAIN m 0 0 10 10 BITMAPS nosuch\nEND\n";
    auto fatal = e2e::Run(TBOTOOL_BIN, {"ui", "png", Demo(), "badspr", *folder_ + "/bad.png"});
    EXPECT_EQ(fatal.exitCode, 1);
    EXPECT_NE(fatal.output.find("CWidgetObjet::AddSprite : Sprite non trouv\xC3\xA9 (nom:nosuch;id_widget:0;id:0) !"),
              std::string::npos)
        << fatal.output;
}

// A template that builds no root shows nothing: dump and png say so with exit code 1, after the
// warning that names the template.
TEST_F(UiToolE2E, TemplatesThatBuildNoRootWarnAndFail) {
    // "MAINS" is not the keyword MAIN, so the STATIQUE after it has no root to belong to.
    std::ofstream(Demo() + "/Interface/Intmisspelt.txt") << "MAINS m 0 0 800 600\nSTATIQUE s 1 0 0 10 10\nEND\n";
    // Opening the stream is enough to create the file, with no bytes in it.
    std::ofstream(Demo() + "/Interface/Intempty.txt");
    // The length 10 is given because the data ends in two zero bytes: without it the string would
    // stop at the first one and hold 8 bytes. Binary mode keeps the line-end bytes as they are.
    std::ofstream(Demo() + "/Interface/Intpicture.txt", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0", 10);
    const struct {
        const char *name, *warning;
    } cases[] = {{"misspelt", "Template sans racine (nom:"},
                 {"empty", "Template sans racine (nom:"},
                 {"picture", "Template sans racine (nom:"},
                 {"nosuch", "Template non trouv"}};
    for (const auto &c : cases)
        for (const char *command : {"dump", "png"}) {
            SCOPED_TRACE(std::string(command) + " " + c.name);
            std::vector<std::string> args = {"ui", command, Demo(), c.name};
            // Only png takes an output path after the template's name.
            if (std::string(command) == "png")
                args.push_back(*folder_ + "/" + c.name + ".png");
            auto run = e2e::Run(TBOTOOL_BIN, args);
            EXPECT_EQ(run.exitCode, 1) << run.output;
            const size_t warning = run.output.find(c.warning);
            EXPECT_NE(warning, std::string::npos) << run.output;
            // The search starts at the warning, so the file name has to come after it. If the
            // warning was not found, the search starts at npos and fails too.
            EXPECT_NE(run.output.find(std::string("Int") + c.name + ".txt) !", warning), std::string::npos)
                << run.output;
            EXPECT_EQ(run.output.find("0 MAIN"), std::string::npos) << run.output;
        }
}

// The fixture drawn on black at 800 x 600 against tests/e2e/data/ui_fixture.png: every channel
// within 8 for all but 1 % of the pixels (font rendering may differ by a shade).
TEST_F(UiToolE2E, PngMatchesTheStoredPicture) {
    const std::string out = *folder_ + "/uifix.png";
    auto run = e2e::Run(TBOTOOL_BIN, {"ui", "png", Demo(), "uifix", out});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Picture drawn = ReadPng(out);
    const Picture reference = ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/ui_fixture.png");
    // The sizes are asserted, not just expected, so that the pixel comparison below runs only on
    // two pictures of equal size.
    ASSERT_EQ(drawn.width, 800);
    ASSERT_EQ(drawn.height, 600);
    ASSERT_EQ(reference.width, 800);
    ASSERT_EQ(reference.height, 600);
    const long beyond = PixelsBeyond(drawn, reference, 8);
    // One per cent of 800 x 600 is 4800 pixels.
    EXPECT_LE(beyond, 800 * 600 / 100) << "pixels beyond the tolerance";
    // The root's frame starts at 84 32, so the corner pixel belongs to no widget and shows the
    // background.
    EXPECT_EQ(drawn.At(0, 0)[0], 0) << "on black";
}

TEST_F(UiToolE2E, RunTakesPointerLinesAndPrintsTheHoverAndTheTree) {
    const std::string input = *folder_ + "/hover.input";
    // 150 130 lies inside "menu" (120 120 to 279 143), and 10 10 lies outside the whole root. The
    // first move must enter the widget and the second must leave it.
    std::ofstream(input) << "frame 2\npointer 150 130\nframe 5\npointer 10 10\n";
    const std::string shots = *folder_ + "/run_shots";
    auto run = e2e::Run(TBOTOOL_BIN, {"ui", "run", Demo(), "template", "uifix", "--input", input, "--frames",
                                      "8", "--fixed-step", "20", "--screenshot", shots});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The line carries the widget's id 2 and the 104 of its ROLLOVER, then 1 on entering and 0 on
    // leaving.
    const size_t enter = run.output.find("notify 2 0 104 1\n");
    const size_t leave = run.output.find("notify 2 0 104 0\n");
    EXPECT_NE(enter, std::string::npos) << run.output;
    EXPECT_NE(leave, std::string::npos) << run.output;
    EXPECT_LT(enter, leave);
    EXPECT_NE(run.output.find("0 MAIN 0 \"fixture\""), std::string::npos) << run.output;
    // No input ends this run, so it stops at its eighth frame and prints "end".
    EXPECT_NE(run.output.find("\nend\n"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(shots + "/frame_000008.png"));
}

// The game's own message box run by the tool: its tree once laid out, then the answer of the keys
// (Enter the first button, Escape the second) or "end" at the frame limit.
struct BoxRunCase {
    const char *name;
    std::vector<std::string> words; // after "ui run DIR box"
    const char *keys;               // input lines, or "" for none
    const char *last;               // the last line printed
};

// Deriving from UiToolE2E gives the cases the same helpers. gtest treats this as a suite of its
// own and calls the inherited SetUpTestSuite for it again.
class UiBoxRun : public UiToolE2E, public ::testing::WithParamInterface<BoxRunCase> {};

TEST_P(UiBoxRun, PrintsTheTreeThenTheAnswer) {
    const BoxRunCase &c = GetParam();
    std::vector<std::string> args = {"ui", "run", Demo(), "box"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    args.insert(args.end(), {"--frames", "30", "--fixed-step", "20"});
    // A case without keys gets no --input at all, so nothing can answer the box before the frame
    // limit.
    if (*c.keys) {
        const std::string input = *folder_ + "/" + c.name + ".input";
        std::ofstream(input) << c.keys;
        args.insert(args.end(), {"--input", input});
    }
    auto run = e2e::Run(TBOTOOL_BIN, args);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t tree = run.output.find("0 MAIN 0 ");
    const size_t first = run.output.find("1 BOUTON 3 ");
    // The expected text begins with a newline, so it matches a whole line and not the tail of a
    // longer one. Searching from the end, together with the size check below, proves that nothing
    // is printed after it.
    const size_t last = run.output.rfind(c.last);
    ASSERT_NE(tree, std::string::npos) << run.output;
    ASSERT_NE(first, std::string::npos) << run.output;
    ASSERT_NE(last, std::string::npos) << run.output;
    EXPECT_LT(first, last) << "the tree comes first";
    EXPECT_EQ(last + std::string(c.last).size(), run.output.size()) << run.output;
    // The search resumes one character past the first root, so a tree printed again on a later
    // frame would be found.
    EXPECT_EQ(run.output.find("0 MAIN 0 ", tree + 1), std::string::npos) << "one tree";
}

// 0x82 and 130 are the same flags, so the first two cases also cover both notations. Key codes
// 0x1C and 0x01 are the scan codes of Enter and Escape. "#500" takes the text from the catalogue
// by its number instead of spelling it out.
INSTANTIATE_TEST_SUITE_P(
    Answers, UiBoxRun,
    ::testing::Values(
        BoxRunCase{"Enter", {"0x82", "Leave the game?"}, "frame 3\nkey down 0x1C\nframe 4\nkey up 0x1C\n", "\nresult 1\n"},
        BoxRunCase{"Escape", {"130", "Leave the game?"}, "frame 3\nkey down 0x01\nframe 4\nkey up 0x01\n", "\nresult 0\n"},
        BoxRunCase{"CatalogText", {"0x10", "#500", "--template", "c8msb"}, "frame 2\nkey down 0x1C\nframe 3\nkey up 0x1C\n",
                   "\nresult 1\n"},
        BoxRunCase{"FrameLimit", {"0x42", "Nobody answers"}, "", "\nend\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UiToolE2E, RunBoxRefusesBadWordsAndReportsAnUnknownText) {
    // In turn: no text, flags that are not a number, negative flags, a text number with a stray
    // letter, and --template without its value. The first entry spells out its type because the
    // loop cannot deduce one from bare braces.
    for (std::vector<std::string> words : {std::vector<std::string>{"0x82"}, {"0xZZ", "text"}, {"-1", "text"},
                                           {"0x82", "#12x"}, {"0x82", "text", "--template"}}) {
        std::vector<std::string> args = {"ui", "run", Demo(), "box"};
        args.insert(args.end(), words.begin(), words.end());
        EXPECT_EQ(e2e::Run(TBOTOOL_BIN, args).exitCode, 64) << words[0];
    }
    // --template belongs to "run box"; dump refuses it even though the template named is a real
    // one.
    EXPECT_EQ(e2e::Run(TBOTOOL_BIN, {"ui", "dump", Demo(), "uifix", "--template", "c8msb"}).exitCode, 64);
    // "#9999" is well formed, so it passes the argument check and fails only when the text is
    // looked up: exit code 1, not 64.
    auto unknown = e2e::Run(TBOTOOL_BIN, {"ui", "run", Demo(), "box", "0x82", "#9999", "--frames", "2"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.output.find("CWidgetMessageBox::CWidgetMessageBox - Id inconnu 9999 !"), std::string::npos)
        << unknown.output;
}

// Every resolution folder of the demo holds the box's template, icons and button pictures and the
// ten pointer shapes: the box comes up with no warning of a missing picture.
TEST_F(UiToolE2E, EveryResolutionHasTheBoxAndThePointerShapes) {
    for (const char *width : {"640", "800", "1024"}) {
        for (const char *flags : {"0x82", "0x41", "0x14", "0x28"}) {
            // One frame is enough, since the tree is printed as soon as the box is laid out.
            auto run = e2e::Run(TBOTOOL_BIN, {"ui", "run", Demo(), "box", flags, "Text", "--width", width,
                                              "--frames", "1"});
            ASSERT_EQ(run.exitCode, 0) << width << " " << run.output;
            // The shared part of the template and sprite warnings, again cut before the accented
            // letter.
            EXPECT_EQ(run.output.find("non trouv"), std::string::npos) << width << " " << flags << run.output;
            EXPECT_NE(run.output.find("1 BOUTON 4 "), std::string::npos) << width << " " << flags;
        }
    }
}

// The question box (0x82) on "c8msb" at 800 x 600, as the player sees it, against
// tests/e2e/data/message_box_question.png: every channel within 8 for all but 1 % of the pixels.
TEST_F(UiToolE2E, TheQuestionBoxMatchesTheStoredPicture) {
    const std::string shots = *folder_ + "/box_shots";
    // No --template is given: the root checked at the end shows that the box uses "c8msb" by
    // itself. That root is 416 x 128, and (800 - 416) / 2 = 192 and (600 - 128) / 2 = 236 give its
    // corner.
    auto run = e2e::Run(TBOTOOL_BIN, {"ui", "run", Demo(), "box", "0x82",
                                      "The data disc is not in the drive. Insert it and try again?", "--frames",
                                      "6", "--fixed-step", "20", "--screenshot", shots});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Picture drawn = ReadPng(shots + "/frame_000006.png");
    const Picture reference =
        ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/message_box_question.png");
    ASSERT_EQ(drawn.width, 800);
    ASSERT_EQ(drawn.height, 600);
    ASSERT_EQ(reference.width, 800);
    ASSERT_EQ(reference.height, 600);
    const long beyond = PixelsBeyond(drawn, reference, 8);
    EXPECT_LE(beyond, 800 * 600 / 100) << "pixels beyond the tolerance";
    // Centred on the screen: the frame's corners where the tree puts them.
    EXPECT_NE(run.output.find("0 MAIN 0 \"c8msb\" 192 236 607 363\n"), std::string::npos) << run.output;
}

TEST_F(UiToolE2E, TheGameTakesPointerLines) {
    const std::string input = *folder_ + "/game.input";
    // 5000 -20 is far off the screen and must still be accepted, as a position and not as an
    // error.
    std::ofstream(input) << "frame 1\npointer 5000 -20\nframe 2\npointer 400 300\nbutton down 0\nbutton up 0\n";
    auto run = e2e::Run(TAMBOATH_BIN, {"--install", Demo(), "--config-dir", *folder_ + "/config", "--headless",
                                       "--frames", "5", "--fixed-step", "20", "--input", input});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Opening the file again empties it first, so this incomplete line, which lacks its y, is all
    // the second run reads. That run has no frame limit and relies on being refused at start-up.
    std::ofstream(input) << "pointer 1\n";
    auto refused = e2e::Run(TAMBOATH_BIN, {"--install", Demo(), "--headless", "--input", input});
    EXPECT_EQ(refused.exitCode, 64) << refused.output;
}

} // namespace

namespace {

// The slider, the multi-line text with its scroll bar and step arrows, and the edit field with its
// spin, on the demo's pictures.
const std::vector<std::string> kControls = {
    "MAIN ctl 100 50 600 400 PATTERNS pat1 pat2 pat3 pat4 pat5 pat6 pat7 pat8 pat9",
    "SLIDER volume 2 40 40 160 16 PARAMS 0 100 30 10 1 1 BITMAPS sldpisteh sldcurseurh",
    "BOUTON up 3 0 0 16 12 BITMAPS flechehaut flechehautp flechehaut",
    "BOUTON down 4 0 0 16 12 BITMAPS flechebas flechebasp flechebas",
    "SLIDER bar 5 0 0 16 120 PARAMS 1 3 1 1 0 1 BITMAPS sldpistev sldcurseurv BOUTONHAUT down 1 BOUTONBAS up 1",
    "STATIQUEMULTI text 6 40 90 300 120 TEXTE 500 230 230 230 arial 16 0 0 0 0 0 0 1 0 0 0 4 BORDER 64 48 24 1 "
    "ASCENSEUR bar PARAMS 0 0",
    "SLIDER spin 7 0 0 16 24 PARAMS 0 250 120 10 0 1",
    "EDIT name 8 40 260 120 24 TEXTE 0 255 255 255 arial 16 0 0 0 0 0 0 1 0 0 0 BORDER 200 168 96 1 SPIN spin",
    "END",
};

// The controls drawn on black at 800 x 600 against tests/e2e/data/ui_controls.png, with the
// fixture's tolerance.
TEST_F(UiToolE2E, ControlsPngMatchesTheStoredPicture) {
    ASSERT_TRUE(tools::WriteTemplate(Demo() + "/Interface/Intuictl.txt", kControls, tools::TemplateEncoding::Ansi));
    auto dump = e2e::Run(TBOTOOL_BIN, {"ui", "dump", Demo(), "uictl"});
    ASSERT_EQ(dump.exitCode, 0) << dump.output;
    EXPECT_NE(dump.output.find("1 SLIDER 2 \"volume\""), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("1 STATIQUEMULTI 6 \"text\""), std::string::npos) << dump.output;
    // The first number is the depth in the tree: the text owns its scroll bar through ASCENSEUR,
    // and the bar owns its arrows through BOUTONHAUT and BOUTONBAS, hence 2 and 3.
    EXPECT_NE(dump.output.find("2 SLIDER 5 \"bar\""), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("3 BOUTON 4 \"down\""), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("1 EDIT 8 \"name\""), std::string::npos) << dump.output;
    // The field's own TEXTE is 0; the 120 comes from the PARAMS of the slider "spin".
    EXPECT_NE(dump.output.find("text=\"120\""), std::string::npos) << "the spin's value in the field\n" << dump.output;
    const std::string out = *folder_ + "/uictl.png";
    auto run = e2e::Run(TBOTOOL_BIN, {"ui", "png", Demo(), "uictl", out});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Picture drawn = ReadPng(out);
    const Picture reference = ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/ui_controls.png");
    ASSERT_EQ(drawn.width, 800);
    ASSERT_EQ(drawn.height, 600);
    ASSERT_EQ(reference.width, 800);
    ASSERT_EQ(reference.height, 600);
    const long beyond = PixelsBeyond(drawn, reference, 8);
    EXPECT_LE(beyond, 800 * 600 / 100) << "pixels beyond the tolerance";
}

// An inverted slider without sprites (two pixels per position, cursor at 100 + 2 x position):
// a click on the track pages towards the pointer, a drag from the cursor follows it.
TEST_F(UiToolE2E, RunClicksAndDragsASlider) {
    ASSERT_TRUE(tools::WriteTemplate(Demo() + "/Interface/Intuisld.txt",
                                     {"MAIN m 0 0 800 600", "SLIDER s 7 100 100 200 20 PARAMS 0 100 30 10 1 0", "END"},
                                     tools::TemplateEncoding::Ansi));
    const std::string input = *folder_ + "/slider.input";
    // Each press one frame after its pointer move, so that it happens where the pointer is.
    std::ofstream(input) << "frame 2\npointer 250 110\nframe 3\nbutton down 0\nbutton up 0\n"
                            "frame 5\npointer 180 110\nframe 6\nbutton down 0\n"
                            "frame 8\npointer 205 110\nframe 10\nbutton up 0\n";
    auto run = e2e::Run(TBOTOOL_BIN, {"ui", "run", Demo(), "template", "uisld", "--input", input, "--frames", "12",
                                      "--fixed-step", "20"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The slider is inverted and reports 100 minus its position, so position 40 is reported as 60.
    // Dragging from 180 to 205 is 25 pixels or 12.5 positions, which ends at 53 and is reported as
    // 47.
    const size_t page = run.output.find("notify 7 4 60 0\n");
    const size_t drag = run.output.find("notify 7 4 47 0\n");
    EXPECT_NE(page, std::string::npos) << run.output;
    EXPECT_NE(drag, std::string::npos) << run.output;
    EXPECT_LT(page, drag);
    // A second page would reach position 50 and report 50. The drag cannot produce that line
    // itself, as the pointer jumps from 180 to 205 in one move.
    EXPECT_EQ(run.output.find("notify 7 4 50 0\n"), std::string::npos) << "one page only\n" << run.output;
    EXPECT_NE(run.output.find("1 SLIDER 7 \"s\" 100 100 299 119\n"), std::string::npos) << run.output;
}

// The tool keeps its registry in a folder of its own under the temporary directory and removes it
// however the run ends: at its frame limit (through the engine's exit), with its answer, or on a
// fatal error.
TEST_F(UiToolE2E, EveryRunRemovesItsPrivateFolder) {
    ASSERT_TRUE(tools::WriteTemplate(Demo() + "/Interface/Intuibad.txt",
                                     {"MAIN m 0 0 100 100", "STATIQUE s 9 0 0 10 10 BITMAPS absent", "END"},
                                     tools::TemplateEncoding::Ansi));
    // Passed to the tool as TMPDIR, this new folder holds nothing but what the runs put there, so
    // an entry found in it afterwards was left by one of them.
    const std::string temporary = e2e::MakeTempDir("ui_private");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Two runs stopped by the frame limit, one dump that completes, and the missing sprite met
    // both in a run and in a dump.
    const Case cases[] = {
        {{"ui", "run", Demo(), "template", "uifix", "--frames", "3"}, 0},
        {{"ui", "run", Demo(), "box", "4", "hello", "--frames", "3"}, 0},
        {{"ui", "dump", Demo(), "uifix"}, 0},
        {{"ui", "run", Demo(), "template", "uibad", "--frames", "3"}, 1},
        {{"ui", "dump", Demo(), "uibad"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[3]);
        auto run = e2e::Run(TBOTOOL_BIN, c.args, {"TMPDIR=" + temporary});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        if (c.exitCode != 0) {
            // Ties the failure to the missing sprite of widget 9, so that exit code 1 for some
            // other reason does not pass.
            EXPECT_NE(run.output.find("(nom:absent;id_widget:9;id:1)"), std::string::npos) << run.output;
        }
        std::vector<std::string> left;
        for (const fs::directory_entry &entry : fs::directory_iterator(temporary))
            left.push_back(entry.path().filename().string());
        // gtest evaluates the streamed message only when the check fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

} // namespace
