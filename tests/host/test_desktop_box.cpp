// A message box of a windowed run is a box of the desktop the player answers: Enter presses its
// default button, Escape its Cancel (or No, or its only button). It is still written to stderr
// and the box log first. Shown on a virtual X server.
#include "host/display.h"
#include "host/message_box.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using test_support::VirtualDisplay;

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

    static std::string ReadLog(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static VirtualDisplay *display_;
    std::string log_;
    std::string savedDisplay_;
};

VirtualDisplay *DesktopBox::display_ = nullptr;

TEST_P(DesktopBox, ThePlayersKeyAnswersIt) {
    const BoxCase &c = GetParam();
    const std::string title = std::string("Desktop box ") + c.name;
    // A queued answer is a headless run's script: the player's own answer is the one taken.
    host::QueueBoxAnswer(host::kBoxRetry);
    // The player: waits for the box to show (while the call has not returned without one), reads
    // the record written before it, then presses the key.
    std::atomic<bool> returned{false};
    std::string window, record;
    bool pressed = false;
    std::thread player([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (window.empty() && !returned && std::chrono::steady_clock::now() < end)
            window = display_->WaitForWindow(title, 0.1);
        if (window.empty())
            return;
        record = ReadLog(log_);
        // A key pressed the moment the box is mapped may reach it before it listens: pressed
        // again while the box stays up, else the call would wait for ever.
        for (int attempt = 0; attempt < 10 && !returned; ++attempt) {
            pressed = display_->PressKey(window, c.key);
            for (int wait = 0; wait < 10 && !returned; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const int answer = host::ShowMessageBox(title, "Which one?", c.buttons, host::BoxIcon::Warning);
    returned = true;
    player.join();
    ASSERT_FALSE(window.empty()) << "no box titled \"" << title << "\" was shown";
    EXPECT_EQ(record, "[" + title + "] Which one?\n") << "the record comes before the answer";
    EXPECT_TRUE(pressed);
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
    EXPECT_EQ(ReadLog(log_), "[Headless box] Again?\n[Headless box] Again?\n");
    EXPECT_TRUE(display_->Windows("Headless box").empty());
}

} // namespace
