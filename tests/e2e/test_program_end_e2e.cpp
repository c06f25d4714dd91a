// The program ended while a screen is up, in every way it can end: the frame limit, the window
// closed, a fatal error. Each run, under the sanitizers of the test build, ends with its usual code,
// writes the picture of the frame it ended on, and reports nothing. Then the quits of the front end,
// whose last picture is the frame the program ended on too.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "framework/ini_file.h"
#include "support/demo_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Centres of the demo's widgets (800 x 600): the login, the main menu, the HUD's menu button.
constexpr int kPlayer1Y = 180, kPlayer2Y = 246, kLoginQuitY = 530;
constexpr int kMenuNewGameY = 170, kMenuOptionsY = 338, kMenuCreditsY = 450, kMenuQuitY = 506;
constexpr int kLargeSwitchX = 190, kLargeSwitchY = 400;
constexpr int kHudMenuX = 762, kHudMenuY = 534;
// The login is on screen from this frame on at a 20 ms step (the splash comes first).
constexpr int kLoginUp = 45;

// Frame numbers count from the end of the logo movies (e2e::kLogoFlips flips), unless absolute.
using e2e::At;
using e2e::Click;
using e2e::Key;

// The screens, each reached by its input from the start of the run.
std::string Login() { return ""; }
std::string MainMenu() { return Click(kLoginUp, 400, kPlayer1Y); }
std::string QuitBox() { return MainMenu() + Click(kLoginUp + 10, 400, kMenuQuitY); }
std::string Options() { return MainMenu() + Click(kLoginUp + 10, 400, kMenuOptionsY); }
std::string Credits() { return MainMenu() + Click(kLoginUp + 10, 400, kMenuCreditsY); }
// A new game on the large display: after the front end's fade, the title picture (absolute frames
// 297 to 299 at a 20 ms step), its fade to black (300 to 378), three black frames (379 to 381),
// then the game's first frame.
std::string NewGame() {
    const int t = kLoginUp;
    return Click(t, 400, kPlayer2Y) + Click(t + 10, 400, kMenuOptionsY) + Click(t + 20, kLargeSwitchX, kLargeSwitchY) +
           Key(t + 30, "0x01") + Click(t + 40, 400, kMenuNewGameY);
}
// The prologue on the large display: its opening skipped, the info pages up, the HUD's menu
// button clicked until it takes the click (from frame 520 on).
std::string GameMenu() {
    std::string input = NewGame();
    for (int frame : {300, 350, 400, 450})
        input += Click(frame, 400, 100);
    input += Click(500, 400, 300, 1);
    for (int frame : {520, 540, 560, 580, 600})
        input += Click(frame, kHudMenuX, kHudMenuY);
    return input;
}
// Before the logo movies: the voice copy's question for the second disc (frame 20 on, absolute).
std::string VoiceQuestion() { return ""; }

enum class Install { FrontEnd, VoiceCopy, NoCredits };
enum class Way { FrameLimit, WindowClosed, FatalError };

struct EndCase {
    const char *name;
    Install install;
    std::string (*screen)();
    Way way;
    // The frame the run ends on: its limit, or the frame whose pump takes the close. Absolute.
    int end;
    int exitCode;
};

void PrintTo(const EndCase &c, std::ostream *out) { *out << c.name; }

const int kLogo = e2e::kLogoFlips;
const EndCase kCases[] = {
    {"LoginByFrameLimit", Install::FrontEnd, &Login, Way::FrameLimit, kLogo + 60, 0},
    {"LoginByWindowClose", Install::FrontEnd, &Login, Way::WindowClosed, kLogo + 60, 0},
    {"MainMenuByFrameLimit", Install::FrontEnd, &MainMenu, Way::FrameLimit, kLogo + 60, 0},
    {"MainMenuByWindowClose", Install::FrontEnd, &MainMenu, Way::WindowClosed, kLogo + 60, 0},
    {"QuitBoxByFrameLimit", Install::FrontEnd, &QuitBox, Way::FrameLimit, kLogo + 65, 0},
    {"QuitBoxByWindowClose", Install::FrontEnd, &QuitBox, Way::WindowClosed, kLogo + 65, 0},
    {"OptionsByWindowClose", Install::FrontEnd, &Options, Way::WindowClosed, kLogo + 65, 0},
    {"CreditsByFrameLimit", Install::FrontEnd, &Credits, Way::FrameLimit, kLogo + 65, 0},
    {"CreditsByWindowClose", Install::FrontEnd, &Credits, Way::WindowClosed, kLogo + 65, 0},
    // The credits' template is missing: the error comes while the main menu is up under them.
    // (It comes in the pump that takes the click's release.)
    {"MainMenuByFatalError", Install::NoCredits, &Credits, Way::FatalError, kLogo + 56, 1},
    {"LogoMovieByWindowClose", Install::FrontEnd, &Login, Way::WindowClosed, kLogo / 2, 0},
    // The title picture of start-up (frames 4 to 6), the logo movies (LogoC 7 to 56, LogoD 57 to
    // 106), and the title picture before the game with its fade: each takes the close at its frame.
    {"StartUpTitlePictureByWindowClose", Install::FrontEnd, &Login, Way::WindowClosed, 5, 0},
    {"LogoCFirstFrameByWindowClose", Install::FrontEnd, &Login, Way::WindowClosed, 7, 0},
    {"LogoCLastFrameByWindowClose", Install::FrontEnd, &Login, Way::WindowClosed, 56, 0},
    {"LogoDFirstFrameByWindowClose", Install::FrontEnd, &Login, Way::WindowClosed, 57, 0},
    {"LogoDByWindowClose", Install::FrontEnd, &Login, Way::WindowClosed, 80, 0},
    {"LogoDLastFrameByWindowClose", Install::FrontEnd, &Login, Way::WindowClosed, kLogo + 6, 0},
    {"TitlePictureByWindowClose", Install::FrontEnd, &NewGame, Way::WindowClosed, 298, 0},
    {"TitlePictureByFrameLimit", Install::FrontEnd, &NewGame, Way::FrameLimit, 298, 0},
    {"TitlePictureFadeByWindowClose", Install::FrontEnd, &NewGame, Way::WindowClosed, 340, 0},
    {"BlackBeforeTheGameByWindowClose", Install::FrontEnd, &NewGame, Way::WindowClosed, 380, 0},
    {"VoiceCopyQuestionByFrameLimit", Install::VoiceCopy, &VoiceQuestion, Way::FrameLimit, 25, 0},
    {"VoiceCopyQuestionByWindowClose", Install::VoiceCopy, &VoiceQuestion, Way::WindowClosed, 25, 0},
    {"GameMenuByFrameLimit", Install::FrontEnd, &GameMenu, Way::FrameLimit, kLogo + 640, 0},
    {"GameMenuByWindowClose", Install::FrontEnd, &GameMenu, Way::WindowClosed, kLogo + 640, 0},
};

// The highest frame number among the run's screenshots, 0 when there is none.
int LastShot(const std::string &folder) {
    int last = 0;
    std::error_code ignored;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, ignored)) {
        int frame = 0;
        if (std::sscanf(entry.path().filename().string().c_str(), "frame_%d.png", &frame) == 1)
            last = std::max(last, frame);
    }
    return last;
}

bool SanitizerSpoke(const std::string &output) {
    return output.find("Sanitizer") != std::string::npos || output.find("runtime error:") != std::string::npos;
}

class ProgramEndE2E : public e2e::DemoCopySuite<ProgramEndE2E>, public ::testing::WithParamInterface<EndCase> {
protected:
    static void SetUpTestSuite() {
        tools::DemoOptions frontEnd;
        frontEnd.frontEnd = true;
        CopyDemo("program_end", frontEnd);
    }
    // A copy of its own for a case that changes the installation.
    std::string OwnDemo(const tools::DemoOptions &options) {
        const std::string demo = dir_ + "/demo";
        std::string error;
        EXPECT_TRUE(test_support::CopyDemoInstallation(demo, options, error)) << error;
        return demo;
    }
    std::string dir_;
};

TEST_P(ProgramEndE2E, EndsWithItsCodeAndItsLastPictureAndNoSanitizerReport) {
    const EndCase &c = GetParam();
    dir_ = e2e::MakeTempDir(std::string("program_end_") + c.name);
    fs::create_directories(dir_ + "/config");
    std::string demo = Demo();
    if (c.install == Install::NoCredits) {
        tools::DemoOptions frontEnd;
        frontEnd.frontEnd = true;
        demo = OwnDemo(frontEnd);
        int removed = 0;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(demo))
            if (entry.path().filename() == "IntCredi.txt")
                removed += fs::remove(entry.path()) ? 1 : 0;
        ASSERT_EQ(removed, 1);
    } else if (c.install == Install::VoiceCopy) {
        // A CD installation whose pseudo CD is its own folder, the voice copy asked for.
        demo = OwnDemo({});
        ASSERT_TRUE(WriteIniString((demo + "/System/TAMBOATH.INI").c_str(), "Install", "Type", "CD"));
        std::ofstream(dir_ + "/config/registry.ini")
            << "[software\\Zarn\\Tamber's Oath\\Pseudo CD]\n\"Folder\"=sz:\"" << demo
            << "\"\n\"Label\"=sz:\"TAMBOATH1\"\n"
            << "[software\\Zarn\\Tamber's Oath\\Options]\n\"FastVoices\"=dword:00000001\n";
    }
    std::string input = c.screen();
    int limit = c.end;
    if (c.way != Way::FrameLimit) {
        limit = c.end + 400;
        if (c.way == Way::WindowClosed)
            input += "frame " + std::to_string(c.end) + "\nclose\n";
    }
    std::ofstream(dir_ + "/play.input") << input;
    const std::string shots = dir_ + "/shots";
    auto run = e2e::Run(TAMBOATH_BIN, {"--install", demo, "--config-dir", dir_ + "/config", "--headless", "--frames",
                                       std::to_string(limit), "--fixed-step", "20", "--input", dir_ + "/play.input",
                                       "--screenshot", shots, "--box-log", dir_ + "/box.log"});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_FALSE(SanitizerSpoke(run.output)) << run.output;
    EXPECT_EQ(LastShot(shots), c.end) << "the last picture";
    if (c.way == Way::FatalError) {
        EXPECT_NE(e2e::ReadFile(dir_ + "/box.log").find("[Error] Run-Time Exception:"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ProgramEndE2E, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The front end's own quits: the last picture is the frame the program ended on, after the fade.
class FrontEndQuitE2E : public e2e::DemoCopySuite<FrontEndQuitE2E>, public ::testing::WithParamInterface<int> {
protected:
    static void SetUpTestSuite() {
        tools::DemoOptions frontEnd;
        frontEnd.frontEnd = true;
        CopyDemo("front_end_quit", frontEnd);
    }
};

TEST_P(FrontEndQuitE2E, TheLastPictureIsTheFrameTheProgramEndedOn) {
    const bool fromMainMenu = GetParam() == 1;
    const std::string dir = e2e::MakeTempDir(fromMainMenu ? "quit_main_menu" : "quit_login");
    const std::string input = fromMainMenu ? Click(kLoginUp, 400, kPlayer1Y) + Click(kLoginUp + 10, 400, kMenuQuitY) +
                                                 Key(kLoginUp + 20, "0x1C")
                                           : Click(kLoginUp, 400, kLoginQuitY);
    std::ofstream(dir + "/play.input") << input;
    const std::string shots = dir + "/shots";
    auto run = e2e::Run(TAMBOATH_BIN, {"--install", Demo(), "--config-dir", dir + "/config", "--headless", "--frames",
                                       std::to_string(e2e::kLogoFlips + 1000), "--fixed-step", "20", "--input",
                                       dir + "/play.input", "--screenshot", shots});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The fade lasts 100 frames from the quit: the program ends past frame 100 and before 200.
    const int last = LastShot(shots);
    EXPECT_GT(last, e2e::kLogoFlips + 100) << "the last picture is not the end's";
    EXPECT_LT(last, e2e::kLogoFlips + 200);
    EXPECT_NE(last % 100, 0) << "only the hundredth frames were written";
}

INSTANTIATE_TEST_SUITE_P(Quits, FrontEndQuitE2E, ::testing::Values(0, 1),
                         [](const auto &info) { return std::string(info.param == 1 ? "FromTheMainMenusBox" : "FromTheLogin"); });

} // namespace
