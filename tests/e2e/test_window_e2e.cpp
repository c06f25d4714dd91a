#include "support/demo_cache.h"
#include "e2e_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct DemoRun {
    e2e::RunResult result;
    std::string shots;
};

// Runs the demo installation headless for `frames` frames with the input script.
DemoRun RunDemo(const std::string &name, const std::string &script, int frames) {
    std::string dir = e2e::MakeTempDir(name);
    std::string error;
    EXPECT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    std::string path = dir + "/input.txt";
    std::ofstream(path) << script;
    std::string shots = dir + "/shots";
    auto r =
        e2e::Run(TAMBOATH_BIN, {"--install", dir + "/demo", "--headless", "--frames", std::to_string(frames),
                                "--fixed-step", "20", "--screenshot", shots, "--input", path});
    return {r, shots};
}

// The run's last frame is pictured as if the limit had been reached there.
TEST(WindowE2E, ClosingTheWindowEndsTheRunEarlyWithCodeZeroAndItsLastPicture) {
    DemoRun run = RunDemo("window_close", "frame 3\nclose\n", 50);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
    EXPECT_TRUE(fs::exists(run.shots + "/frame_000001.png"));
    EXPECT_FALSE(fs::exists(run.shots + "/frame_000050.png"));
    std::vector<std::string> shots;
    for (const fs::directory_entry &entry : fs::directory_iterator(run.shots))
        shots.push_back(entry.path().filename().string());
    std::sort(shots.begin(), shots.end());
    ASSERT_EQ(shots.size(), 2u) << "the first frame and the last";
    EXPECT_GE(shots.back(), "frame_000003.png");
    EXPECT_LT(shots.back(), "frame_000010.png");
}

// While the window is away nothing flips, so the script's frames count message pumps: the focus
// comes back and the run reaches its last frame.
TEST(WindowE2E, AFocusLostWithAKeyHeldComesBackAndTheRunEnds) {
    DemoRun run = RunDemo(
        "window_focus",
        "frame 1\nkey down 0x11\nframe 2\nfocus lost\nminimise\nframe 6\nrestore\nfocus gained\n", 10);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
    EXPECT_TRUE(fs::exists(run.shots + "/frame_000010.png"));
}

} // namespace
