// The packed demo (a CD installation) started in a window without its disc: the start-up disc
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
        ASSERT_TRUE(test_support::CopyDemoInstallation(dir_ + "/demo", packed, error)) << error;
        // Its settings folder, with the registry file naming its disc folder as the pseudo CD, is
        // kept beside it: the installation alone carries no pseudo CD.
        fs::rename(dir_ + "/demo/config", dir_ + "/registry");
        display_ = std::make_unique<VirtualDisplay>();
        ASSERT_FALSE(display_->Name().empty()) << "the virtual X server did not start";
    }

    // Without `registry`, started on a settings folder of its own, without the registry file the
    // writer made: no pseudo CD carries the disc.
    void Start(bool headless, bool registry = false, const std::vector<std::string> &more = {}) {
        std::vector<std::string> args{"--install",    dir_ + "/demo",
                                      "--config-dir", dir_ + (registry ? "/registry" : "/config"),
                                      "--box-log",    BoxLog()};
        if (headless)
            args.push_back("--headless");
        args.insert(args.end(), more.begin(), more.end());
        std::vector<std::string> env{"DISPLAY=" + display_->Name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        run_ = std::async(std::launch::async, [args, env] { return e2e::Run(TAMBOATH_BIN, args, env); });
    }

    std::string BoxLog() const { return dir_ + "/box.log"; }

    // The prompt as the box log keeps it; it names the folder the CD drive stands for. Without a
    // pseudo CD the drive is the installation folder, where the disc's label is not.
    std::string PromptRecord(const std::string &drive = "/demo") const {
        return "[Warning] Please insert\nTamber's Oath CD #1\nin your CD player\n\nD:\\ = " + dir_ + drive +
               "\n";
    }

    // Waits until the box log holds `records` prompts.
    bool WaitForRecords(int records) const {
        std::string expected;
        for (int i = 0; i < records; ++i)
            expected += PromptRecord();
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
    std::string WaitForPrompt() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string window;
        while (window.empty() && std::chrono::steady_clock::now() < end &&
               run_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            window = display_->WaitForWindow(kPromptTitle, 0.1);
        if (window.empty())
            display_.reset();
        return window;
    }

    // A run still waiting on a box when a test fails ends with its display, before the test waits
    // for it.
    void TearDown() override { display_.reset(); }

    std::string dir_;
    std::future<e2e::RunResult> run_;
    std::unique_ptr<VirtualDisplay> display_;
};

TEST_F(DesktopDiscPrompt, TheStartUpPromptWaitsForThePlayerAndCancelEndsTheProgram) {
    Start(false);
    const std::string window = WaitForPrompt();
    ASSERT_FALSE(window.empty()) << "no disc prompt was shown: " << run_.get().output;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(run_.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the prompt must wait";
    EXPECT_EQ(e2e::ReadFile(BoxLog()), PromptRecord());
    ASSERT_TRUE(display_->Answer(window, "Escape"));
    ASSERT_EQ(run_.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const e2e::RunResult r = run_.get();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(e2e::ReadFile(BoxLog()), PromptRecord()) << "Cancel asks nothing more";
}

// OK looks for the disc again: still missing, the prompt comes back, and waits again.
TEST_F(DesktopDiscPrompt, OkWithoutTheDiscAsksAgain) {
    Start(false);
    const std::string first = WaitForPrompt();
    ASSERT_FALSE(first.empty()) << "no disc prompt was shown: " << run_.get().output;
    ASSERT_TRUE(display_->Answer(first, "Return"));
    ASSERT_TRUE(WaitForRecords(2)) << "OK did not look for the disc again";
    const std::string second = WaitForPrompt();
    ASSERT_FALSE(second.empty()) << "the second prompt was not shown: " << run_.get().output;
    ASSERT_TRUE(display_->Answer(second, "Escape"));
    ASSERT_EQ(run_.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const e2e::RunResult r = run_.get();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(e2e::ReadFile(BoxLog()), PromptRecord() + PromptRecord());
}

// The pseudo CD's folder renamed away is an empty drive, looked at again at each OK: the player
// puts the disc back and answers OK, and the game starts without asking again.
TEST_F(DesktopDiscPrompt, OkWithTheDiscPutBackStartsTheGame) {
    const std::string disc = dir_ + "/demo/" + tools::kDemoDiscFolder;
    const std::string record = PromptRecord(std::string("/demo/") + tools::kDemoDiscFolder);
    fs::rename(disc, disc + "_away");
    Start(false, true, {"--frames", "10", "--fixed-step", "33"});
    const std::string window = WaitForPrompt();
    ASSERT_FALSE(window.empty()) << "no disc prompt was shown: " << run_.get().output;
    EXPECT_EQ(e2e::ReadFile(BoxLog()), record);
    fs::rename(disc + "_away", disc);
    ASSERT_TRUE(display_->Answer(window, "Return"));
    // Either the run goes on to its last frame, or the prompt comes back.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (run_.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready &&
           e2e::ReadFile(BoxLog()) == record && std::chrono::steady_clock::now() < end) {
    }
    ASSERT_EQ(run_.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "the game did not start; box log:\n"
        << e2e::ReadFile(BoxLog());
    const e2e::RunResult r = run_.get();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(e2e::ReadFile(BoxLog()), record) << "the prompt was shown again";
}

// Headless, a display being there changes nothing: the prompt is written, answered Cancel at once,
// and no box is shown.
TEST_F(DesktopDiscPrompt, AHeadlessRunAnswersThePromptItselfAndWritesTheSameBoxLog) {
    Start(true);
    ASSERT_EQ(run_.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    const e2e::RunResult r = run_.get();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(e2e::ReadFile(BoxLog()), PromptRecord());
    EXPECT_TRUE(display_->Windows(kPromptTitle).empty());
}

} // namespace
