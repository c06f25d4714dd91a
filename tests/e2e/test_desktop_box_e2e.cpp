// The packed demo (a CD installation) started in a window without its pseudo CD: the start-up disc
// prompt is a box of the desktop that waits for the player, before any window of the game. Shown on
// a virtual X server; headless, the same prompt is only written and answered Cancel.
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/x_display.h"
#include "tools/mkdemo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using test_support::VirtualDisplay;

constexpr const char *kPromptTitle = "Warning";
constexpr const char *kPromptRecord = "[Warning] Please insert\nTamber's Oath CD #1\nin your CD player\n";

class DesktopDiscPrompt : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = VirtualDisplay::MissingProgram();
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not installed";
        dir_ = e2e::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::string error;
        tools::DemoOptions packed;
        packed.bigfile = true;
        packed.frontEnd = true;
        // Copied without the registry file the writer made: no pseudo CD carries the disc.
        ASSERT_TRUE(test_support::CopyDemoInstallation(dir_ + "/demo", packed, error)) << error;
        fs::remove_all(dir_ + "/demo/config");
        display_ = std::make_unique<VirtualDisplay>();
        ASSERT_FALSE(display_->Name().empty()) << "the virtual X server did not start";
    }

    std::future<e2e::RunResult> Start(bool headless) {
        std::vector<std::string> args{"--install",      dir_ + "/demo", "--config-dir",
                                      dir_ + "/config", "--box-log",    BoxLog()};
        if (headless)
            args.push_back("--headless");
        std::vector<std::string> env{"DISPLAY=" + display_->Name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        return std::async(std::launch::async, [args, env] { return e2e::Run(TAMBOATH_BIN, args, env); });
    }

    std::string BoxLog() const { return dir_ + "/box.log"; }

    // Waits until the box log holds `records` prompts.
    bool WaitForRecords(int records) const {
        std::string expected;
        for (int i = 0; i < records; ++i)
            expected += kPromptRecord;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (e2e::ReadFile(BoxLog()) != expected) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

    // The prompt's box, shown: its id, or "" (the run then ends: without its display, a box that
    // is up cannot stay).
    std::string WaitForPrompt(std::future<e2e::RunResult> &run) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string window;
        while (window.empty() && std::chrono::steady_clock::now() < end &&
               run.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            window = display_->WaitForWindow(kPromptTitle, 0.1);
        if (window.empty())
            display_.reset();
        return window;
    }

    std::string dir_;
    std::unique_ptr<VirtualDisplay> display_;
};

TEST_F(DesktopDiscPrompt, TheStartUpPromptWaitsForThePlayerAndCancelEndsTheProgram) {
    auto run = Start(false);
    const std::string window = WaitForPrompt(run);
    ASSERT_FALSE(window.empty()) << "no disc prompt was shown: " << run.get().output;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(run.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the prompt must wait";
    EXPECT_EQ(e2e::ReadFile(BoxLog()), kPromptRecord);
    ASSERT_TRUE(display_->PressKey(window, "Escape"));
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const e2e::RunResult r = run.get();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(e2e::ReadFile(BoxLog()), kPromptRecord) << "Cancel asks nothing more";
}

// OK looks for the disc again: still missing, the prompt comes back, and waits again.
TEST_F(DesktopDiscPrompt, OkWithoutTheDiscAsksAgain) {
    auto run = Start(false);
    const std::string first = WaitForPrompt(run);
    ASSERT_FALSE(first.empty()) << "no disc prompt was shown: " << run.get().output;
    ASSERT_TRUE(display_->PressKey(first, "Return"));
    ASSERT_TRUE(WaitForRecords(2)) << "OK did not look for the disc again";
    const std::string second = WaitForPrompt(run);
    ASSERT_FALSE(second.empty()) << "the second prompt was not shown: " << run.get().output;
    ASSERT_TRUE(display_->PressKey(second, "Escape"));
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const e2e::RunResult r = run.get();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(e2e::ReadFile(BoxLog()), std::string(kPromptRecord) + kPromptRecord);
}

// Headless, a display being there changes nothing: the prompt is written, answered Cancel at once,
// and no box is shown.
TEST_F(DesktopDiscPrompt, AHeadlessRunAnswersThePromptItselfAndWritesTheSameBoxLog) {
    auto run = Start(true);
    ASSERT_EQ(run.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    const e2e::RunResult r = run.get();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(e2e::ReadFile(BoxLog()), kPromptRecord);
    EXPECT_TRUE(display_->Windows(kPromptTitle).empty());
}

} // namespace
