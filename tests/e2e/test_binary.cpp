#include "e2e_util.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(Binary, HeadlessRunOfNFramesEndsWithCodeZero) {
    std::string shots = e2e::MakeTempDir("shots");
    auto r = e2e::Run(TAMBOATH_BIN, {"--headless", "--frames", "120", "--fixed-step", "20", "--screenshot", shots});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Screenshots: the first frame, the 100th and the last.
    EXPECT_TRUE(fs::exists(shots + "/frame_000001.png"));
    EXPECT_TRUE(fs::exists(shots + "/frame_000100.png"));
    EXPECT_TRUE(fs::exists(shots + "/frame_000120.png"));
    EXPECT_FALSE(fs::exists(shots + "/frame_000121.png"));
}

TEST(Binary, UnknownOptionIsRefusedWithUsageAndCode64) {
    auto r = e2e::Run(TAMBOATH_BIN, {"--no-such-option"});
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.output.find("usage:"), std::string::npos);
}

TEST(Binary, FailingStartUpEndsWithCodeOneAfterItsBoxAndRunsNoFrame) {
    std::string dir = e2e::MakeTempDir("nostart");
    std::string log = dir + "/box.log";
    std::string shots = dir + "/shots";
    fs::create_directories(shots);
    auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/missing", "--headless", "--frames", "5", "--box-log", log,
                                     "--screenshot", shots});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(e2e::ReadFile(log).find("Installation folder not found"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(shots)) << "no frame may be drawn";
}

TEST(Binary, ExceptionInAFrameShowsTheRunTimeBoxAndEndsWithCodeOne) {
    std::string dir = e2e::MakeTempDir("frameerror");
    std::string log = dir + "/box.log";
    // A screenshot folder that does not exist makes the first flip fail inside the frame.
    auto r = e2e::Run(TAMBOATH_BIN,
                      {"--headless", "--frames", "5", "--box-log", log, "--screenshot", dir + "/absent"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    std::string box = e2e::ReadFile(log);
    EXPECT_NE(box.find("[Error] Run-Time Exception:\n\ncannot write the screenshot"), std::string::npos) << box;
}

TEST(Binary, HelpPrintsUsage) {
    auto r = e2e::Run(TAMBOATH_BIN, {"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("--fixed-step"), std::string::npos);
}

} // namespace
