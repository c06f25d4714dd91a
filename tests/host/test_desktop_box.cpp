// A message box of a windowed run is a box of the desktop the player answers: Enter presses its
// default button, Escape its Cancel (or No, or its only button). It is still written to stderr
// and the box log first. Shown on a virtual X server.
#include "host/display.h"
#include "host/message_box.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using test_support::VirtualDisplay;

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct BoxCase {
    const char *name;
    host::BoxButtons buttons;
    const char *key;
    int answer;
};

class DesktopBox : public ::testing::TestWithParam<BoxCase> {
protected:
    static void SetUpTestSuite() { display_ = new VirtualDisplay; }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        const std::string missing = VirtualDisplay::MissingProgram();
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not installed";
        ASSERT_FALSE(display_->Name().empty()) << "the virtual X server did not start";
        const char *shown = std::getenv("DISPLAY");
        savedDisplay_ = shown ? shown : "";
        setenv("DISPLAY", display_->Name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        log_ = (fs::path(testing::TempDir()) / ("desktop_box_" + std::to_string(getpid()) + ".log")).string();
        fs::remove(log_);
        host::SetBoxLog(log_);
        host::GetDisplay().SetWindowed(true);
    }

    void TearDown() override {
        host::GetDisplay().SetWindowed(false);
        host::SetBoxLog("");
        host::ClearBoxAnswers();
        if (savedDisplay_.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", savedDisplay_.c_str(), 1);
        if (!log_.empty())
            fs::remove(log_);
    }

    static VirtualDisplay *display_;
    std::string log_;
    std::string savedDisplay_;
};

VirtualDisplay *DesktopBox::display_ = nullptr;

// What the player saw and did, as a process of its own told it.
struct PlayerReport {
    std::string window; // the box's id, or "" when none showed
    bool pressed = false;
    std::string record; // the box log when the box showed
};

// The player, a process of its own: it waits for the box titled `title` to show, reads the record
// written before it, then presses `key`, again while the box stays up (a key pressed the moment the
// box is mapped may reach it before it listens, and the box would then wait for ever). A process,
// not a thread: the desktop's box is shown by a child the call forks, and a thread of ours busy in
// the sanitizer's allocator at that moment would leave the child waiting on its lock for ever.
pid_t StartPlayer(const VirtualDisplay &display, const std::string &title, const std::string &key,
                  const std::string &log, const std::string &report) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    std::string window;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (window.empty() && std::chrono::steady_clock::now() < end)
        window = display.WaitForWindow(title, 0.1);
    const std::string record = window.empty() ? "" : ReadFile(log);
    bool pressed = false;
    for (int attempt = 0; !window.empty() && attempt < 10 && display.IsViewable(window); ++attempt) {
        pressed = display.PressKey(window, key);
        for (int wait = 0; wait < 10 && display.IsViewable(window); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    {
        std::ofstream out(report, std::ios::binary);
        out << window << '\n' << (pressed ? 1 : 0) << '\n' << record;
    }
    // Neither the test framework's nor the sanitizer's exit work belongs to this copy of the test.
    _exit(0);
}

PlayerReport EndPlayer(pid_t pid, const std::string &report) {
    // Called once the box's call returned: a player still waiting for a box that never showed is
    // not waited for.
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return {};
    }
    PlayerReport r;
    std::istringstream in(ReadFile(report));
    std::string pressed;
    std::getline(in, r.window);
    std::getline(in, pressed);
    r.pressed = pressed == "1";
    std::stringstream rest;
    rest << in.rdbuf();
    r.record = rest.str();
    return r;
}

TEST_P(DesktopBox, ThePlayersKeyAnswersIt) {
    const BoxCase &c = GetParam();
    const std::string title = std::string("Desktop box ") + c.name;
    // A queued answer is a headless run's script: the player's own answer is the one taken.
    host::QueueBoxAnswer(host::kBoxRetry);
    const std::string report = log_ + ".player";
    const pid_t player = StartPlayer(*display_, title, c.key, log_, report);
    ASSERT_GT(player, 0);
    const int answer = host::ShowMessageBox(title, "Which one?", c.buttons, host::BoxIcon::Warning);
    const PlayerReport seen = EndPlayer(player, report);
    fs::remove(report);
    ASSERT_FALSE(seen.window.empty()) << "no box titled \"" << title << "\" was shown";
    EXPECT_EQ(seen.record, "[" + title + "] Which one?\n") << "the record comes before the answer";
    EXPECT_TRUE(seen.pressed);
    EXPECT_EQ(answer, c.answer) << c.key;
    EXPECT_TRUE(display_->Windows(title).empty()) << "the box is gone once answered";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DesktopBox,
    ::testing::Values(BoxCase{"OkReturn", host::BoxButtons::Ok, "Return", host::kBoxOk},
                      BoxCase{"OkEscape", host::BoxButtons::Ok, "Escape", host::kBoxOk},
                      BoxCase{"OkCancelReturn", host::BoxButtons::OkCancel, "Return", host::kBoxOk},
                      BoxCase{"OkCancelEscape", host::BoxButtons::OkCancel, "Escape", host::kBoxCancel},
                      BoxCase{"YesNoReturn", host::BoxButtons::YesNo, "Return", host::kBoxYes},
                      BoxCase{"YesNoEscape", host::BoxButtons::YesNo, "Escape", host::kBoxNo},
                      BoxCase{"YesNoCancelReturn", host::BoxButtons::YesNoCancel, "Return", host::kBoxYes},
                      BoxCase{"YesNoCancelEscape", host::BoxButtons::YesNoCancel, "Escape", host::kBoxCancel},
                      BoxCase{"RetryCancelReturn", host::BoxButtons::RetryCancel, "Return", host::kBoxRetry},
                      BoxCase{"RetryCancelEscape", host::BoxButtons::RetryCancel, "Escape",
                              host::kBoxCancel}),
    [](const testing::TestParamInfo<BoxCase> &info) { return std::string(info.param.name); });

// Headless the same display is not used: the box is only written, and answered from the queue.
TEST_F(DesktopBox, AHeadlessBoxIsAnsweredFromTheQueueAndShowsNoWindow) {
    host::GetDisplay().SetWindowed(false);
    host::QueueBoxAnswer(host::kBoxRetry);
    EXPECT_EQ(host::ShowMessageBox("Headless box", "Again?", host::BoxButtons::RetryCancel), host::kBoxRetry);
    EXPECT_EQ(host::ShowMessageBox("Headless box", "Again?", host::BoxButtons::RetryCancel),
              host::kBoxCancel);
    EXPECT_EQ(ReadFile(log_), "[Headless box] Again?\n[Headless box] Again?\n");
    EXPECT_TRUE(display_->Windows("Headless box").empty());
}

} // namespace
