/*
 * Runs the real program headless with a scripted set of input events and judges it from outside,
 * by its exit code, its output and the screenshots it leaves. WriteScript puts the events in the
 * test's temporary folder, and the path it returns goes to the program through --input. A script
 * that is accepted must let the run end with code 0, while one that cannot be parsed or opened
 * must end it with code 64 and a message.
 */
#include "e2e_util.h"
#include "support/demo_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The stream is a temporary that closes at the end of its statement, so the whole text is on disk
// before the program is started. A second call with the same folder overwrites the first script.
std::string WriteScript(const std::string &dir, const std::string &text) {
    std::string path = dir + "/input.txt";
    std::ofstream(path) << text;
    return path;
}

// Escape goes to "Master Input", which quits only while its switch is set; nothing sets it, so
// the run goes on to its last frame. Modifiers, motion and every button go through on the way.
TEST(InputE2E, EscapeWithoutTheSwitchLetsTheRunReachItsLastFrame) {
    std::string dir = e2e::MakeTempDir("input_escape");
    std::string shots = dir + "/shots";
    fs::create_directories(shots);
    // The game's frames, after the logo movies.
    const std::string first = "frame " + std::to_string(e2e::kLogoFlips + 1) + "\n";
    const std::string second = "frame " + std::to_string(e2e::kLogoFlips + 2) + "\n";
    // The press on this frame gives its key code as 1, where the earlier one gave 0x01, so the
    // script has to accept decimal and hexadecimal numbers alike.
    const std::string fourth = "frame " + std::to_string(e2e::kLogoFlips + 4) + "\n";
    std::string script = WriteScript(dir, first +
                                          "key down 0x2A\n"
                                          "key down 0x9D\n"
                                          "move 40 -30\n"
                                          "button down 0\n"
                                          "button down 1\n"
                                          "button up 0\n"
                                          "wheel 120\n" + second +
                                          "key down 0x01\n"
                                          "key up 0x01\n"
                                          "key up 0x9D\n"
                                          "key up 0x2A\n"
                                          "button up 1\n"
                                          "button down 2\n"
                                          "button down 3\n" + fourth +
                                          "key down 1\n"
                                          "key up 1\n");
    // The game starts on the first frame: it needs an installation with its data.
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    // Four frames beyond the script's last events, so a quit caused by either press would leave
    // the last screenshot unwritten.
    const int last = e2e::kLogoFlips + 8;
    auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/demo", "--headless", "--frames", std::to_string(last),
                                     "--fixed-step", "20", "--screenshot", shots, "--input", script});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06d.png", last);
    EXPECT_TRUE(fs::exists(shots + name)) << r.output;
}

TEST(InputE2E, AnUnreadableScriptIsRefusedWithItsLine) {
    std::string dir = e2e::MakeTempDir("input_bad");
    std::string script = WriteScript(dir, "frame 3\nkey down 0x1C\nkey hold 0x1C\n");
    // No installation is named here. Code 64 therefore also tells a refused script from a missing
    // installation, which ends with code 1.
    auto r = e2e::Run(TAMBOATH_BIN, {"--headless", "--frames", "3", "--input", script});
    EXPECT_EQ(r.exitCode, 64);
    // The 3 counts lines of the script from one, and "key hold" is the third; the frame number in
    // the script only happens to be 3 as well.
    EXPECT_NE(r.output.find(script + ":3: not understood"), std::string::npos) << r.output;
}

TEST(InputE2E, AMissingScriptIsRefused) {
    std::string dir = e2e::MakeTempDir("input_missing");
    auto r = e2e::Run(TAMBOATH_BIN, {"--headless", "--frames", "3", "--input", dir + "/absent.txt"});
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.output.find("cannot open the input script"), std::string::npos) << r.output;
}

} // namespace
