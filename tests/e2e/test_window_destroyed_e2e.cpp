// The game's window destroyed by another program (a desktop tool, a script) ends the game as the
// window's close button does: the same exit code and the same output, and no error of the display.
// Each run has a virtual X server of its own, without a window manager.
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using test_support::VirtualDisplay;

// The demo's window caption.
constexpr const char *kWindowTitle = "Tamber's Oath";
// The frame the window is closed at, by the input script or once the game has drawn it.
constexpr int kCloseFrame = 200;

class WindowDestroyedE2E : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = VirtualDisplay::MissingProgram();
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not installed";
        dir_ = e2e::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::string error;
        ASSERT_TRUE(test_support::CopyDemoInstallation(dir_ + "/demo", error)) << error;
    }

    // A windowed run on `display`, its settings and screenshots in folders named after `name`.
    std::future<e2e::RunResult> Start(const VirtualDisplay &display, const std::string &name,
                                      const std::vector<std::string> &more = {}) {
        std::vector<std::string> args{"--install",       dir_ + "/demo", "--config-dir",
                                      dir_ + "/" + name, "--screenshot", dir_ + "/" + name + "_shots"};
        args.insert(args.end(), more.begin(), more.end());
        const std::vector<std::string> env{"DISPLAY=" + display.Name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        return std::async(std::launch::async, [args, env] { return e2e::Run(TAMBOATH_BIN, args, env); });
    }

    std::string dir_;
};

TEST_F(WindowDestroyedE2E, TheGameEndsAsItsWindowsCloseEndsIt) {
    VirtualDisplay closedOn, destroyedOn;
    ASSERT_FALSE(closedOn.Name().empty()) << "the virtual X server did not start";
    ASSERT_FALSE(destroyedOn.Name().empty()) << "the virtual X server did not start";
    const std::string script = dir_ + "/close.input";
    std::ofstream(script) << "frame " << kCloseFrame << "\nclose\n";
    std::future<e2e::RunResult> closed = Start(closedOn, "closed", {"--input", script});
    std::future<e2e::RunResult> destroyed = Start(destroyedOn, "destroyed");

    // The game has drawn that frame in its window: another program destroys the window.
    char picture[32];
    std::snprintf(picture, sizeof picture, "frame_%06d.png", kCloseFrame);
    const std::string drawn = dir_ + "/destroyed_shots/" + picture;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(drawn) && std::chrono::steady_clock::now() < end &&
           destroyed.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    }
    const std::string window = destroyedOn.WaitForWindow(kWindowTitle, 1);
    ASSERT_FALSE(window.empty()) << "the game's window is not shown";
    ASSERT_TRUE(fs::exists(drawn)) << "the game did not draw its frame " << kCloseFrame;
    ASSERT_TRUE(destroyedOn.Xdotool("windowclose " + window));

    ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the game runs on without its window";
    ASSERT_EQ(closed.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    const e2e::RunResult byClose = closed.get();
    const e2e::RunResult byDestruction = destroyed.get();
    EXPECT_EQ(byClose.exitCode, 0) << byClose.output;
    EXPECT_EQ(byDestruction.exitCode, byClose.exitCode) << byDestruction.output;
    EXPECT_EQ(byDestruction.output, byClose.output);
    EXPECT_TRUE(destroyedOn.Windows(kWindowTitle).empty());
}

} // namespace
