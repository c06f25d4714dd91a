/*
 * Checks what the built programs show from outside: exit codes, printed text, the box log and the
 * screenshots left on disk. Each test starts a real process through e2e::Run, waits for it to end
 * and only then looks at its output and files. Tests that reach the game copy the whole demo
 * first, while those about failures make do with an empty folder or a bare settings file.
 */
#include "support/demo_cache.h"
#include "e2e_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(Binary, HeadlessRunOfNFramesEndsWithCodeZero) {
    std::string shots = e2e::MakeTempDir("shots");
    // The game starts on the first frame: it needs an installation with its data.
    std::string demo = e2e::MakeTempDir("binary_demo") + "/demo";
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(demo, error)) << error;
    // Past the logo movies and the fade after them, in the game.
    const int last = e2e::kLogoFlips + 120;
    auto r = e2e::Run(TAMBOATH_BIN, {"--install", demo, "--headless", "--frames", std::to_string(last),
                                     "--fixed-step", "20", "--screenshot", shots});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const auto shot = [&](int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", frame);
        return shots + name;
    };
    // Screenshots: the first frame, every 100th and the last.
    EXPECT_TRUE(fs::exists(shot(1)));
    EXPECT_TRUE(fs::exists(shot(100)));
    EXPECT_TRUE(fs::exists(shot(200)));
    // `last` is 100 + 120 = 220, so pictures are expected for frames 1, 100, 200 and 220. Frame
    // 199 stands for the ones in between that must not be kept, and 221 for a run that went on too
    // long.
    EXPECT_FALSE(fs::exists(shot(199)));
    EXPECT_TRUE(fs::exists(shot(last)));
    EXPECT_FALSE(fs::exists(shot(last + 1)));
}

TEST(Binary, UnknownOptionIsRefusedWithUsageAndCode64) {
    auto r = e2e::Run(TAMBOATH_BIN, {"--no-such-option"});
    // The exact code matters: Run gives 127 when the program cannot be executed and 128 plus the
    // signal number when it is killed, so a check for merely non-zero would accept those too.
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.output.find("usage:"), std::string::npos);
}

TEST(Binary, FailingStartUpEndsWithCodeOneAfterItsBoxAndRunsNoFrame) {
    std::string dir = e2e::MakeTempDir("nostart");
    std::string log = dir + "/box.log";
    std::string shots = dir + "/shots";
    // Made beforehand because fs::is_empty below throws on a folder that does not exist.
    fs::create_directories(shots);
    auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/missing", "--headless", "--frames", "5",
                                     "--box-log", log, "--screenshot", shots});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // ReadFile gives an empty string for a file it cannot open, so a log that was never written
    // fails this check as well.
    EXPECT_NE(e2e::ReadFile(log).find("Could not locate game installation"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(shots)) << "no frame may be drawn";
}

TEST(Binary, ExceptionInAFrameShowsTheRunTimeBoxAndEndsWithCodeOne) {
    std::string dir = e2e::MakeTempDir("frameerror");
    std::string log = dir + "/box.log";
    // A screenshot folder that cannot be made (its parent is a file) fails the first flip inside the
    // frame.
    { std::ofstream(dir + "/plain") << "not a folder"; }
    // Start-up needs no data beyond a settings file to reach the first frame.
    fs::create_directories(dir + "/install/System");
    { std::ofstream(dir + "/install/System/TAMBOATH.INI") << "[Display]\r\n"; }
    auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/install", "--headless", "--frames", "5", "--box-log",
                                     log, "--screenshot", dir + "/plain/shots"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    std::string box = e2e::ReadFile(log);
    EXPECT_NE(box.find("[Error] Run-Time Exception:\n\ncannot write the screenshot"), std::string::npos)
        << box;
}

TEST(Binary, ScreenshotFolderIsMadeWithItsParentsOnTheDemoInstallation) {
    std::string dir = e2e::MakeTempDir("newshots");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    // None of these three levels exists yet, since MakeTempDir hands out an emptied folder and the
    // test makes none of them.
    std::string shots = dir + "/new/sub/dir";
    auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/demo", "--config-dir", dir + "/config",
                                     "--headless", "--frames", "3", "--screenshot", shots});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(shots + "/frame_000001.png"));
    EXPECT_TRUE(fs::exists(shots + "/frame_000003.png"));
}

TEST(Binary, HelpPrintsUsageEndingWithANewline) {
    for (const char *program : {TAMBOATH_BIN, TBOTOOL_BIN}) {
        auto r = e2e::Run(program, {"--help"});
        EXPECT_EQ(r.exitCode, 0) << program;
        EXPECT_NE(r.output.find("usage:"), std::string::npos) << program;
        // Fatal, unlike the checks around it, because back() on an empty string is undefined.
        ASSERT_FALSE(r.output.empty());
        EXPECT_EQ(r.output.back(), '\n') << program;
    }
    EXPECT_NE(e2e::Run(TAMBOATH_BIN, {"--help"}).output.find("--fixed-step"), std::string::npos);
}

} // namespace
