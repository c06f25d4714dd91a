// A message box of a windowed run is a box of the desktop the player answers: Enter presses its
// default button, Escape its Cancel (or No, or its only button). It is still written to stderr
// and the box log first. Shown on a virtual X server.
#include "host/display.h"
#include "host/input.h"
#include "host/message_box.h"
#include "host/sdl_window.h"
#include "host/window_events.h"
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
#include <vector>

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
        host::ResetAppWindowForTests();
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

    // The game's window as the game shows it in a window: framed, 640 x 480, at the screen's
    // top-left corner. Its id on the display, or "".
    static std::string OpenGameWindow(const std::string &title) {
        if (!host::CreateAppWindow(title.c_str()))
            return "";
        host::StyleAppWindow(false, 640, 480);
        host::MoveAppWindow(0, 0);
        host::ShowAppWindow();
        std::string id;
        for (int attempt = 0; attempt < 300 && id.empty(); ++attempt) {
            host::PumpWindowEvents();
            id = display_->WaitForWindow(title, 0.1);
        }
        host::PumpWindowEvents();
        return id;
    }

    static VirtualDisplay *display_;
    std::string log_;
    std::string savedDisplay_;
};

VirtualDisplay *DesktopBox::display_ = nullptr;

// The player, a process of its own: it waits for the box titled `title` to show, then `play`s with
// its id and writes what it saw into the report, after the box's id. A process, not a thread: the
// desktop's box is shown by a child the call forks, and a thread of ours busy in the sanitizer's
// allocator at that moment would leave the child waiting on its lock for ever.
template <class Play>
pid_t StartPlayer(const VirtualDisplay &display, const std::string &title, const std::string &report,
                  Play play) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    std::string window;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (window.empty() && std::chrono::steady_clock::now() < end)
        window = display.WaitForWindow(title, 0.1);
    {
        std::ofstream out(report, std::ios::binary);
        out << window << '\n';
        if (!window.empty())
            play(window, out);
    }
    // Neither the test framework's nor the sanitizer's exit work belongs to this copy of the test.
    _exit(0);
}

// The report once the box's call returned: the box's id ("" when none showed) and the rest. A
// player still waiting for a box that never showed is not waited for.
std::string EndPlayer(pid_t pid, const std::string &report, std::string &window) {
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window.clear();
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return "";
    }
    std::istringstream in(ReadFile(report));
    std::getline(in, window);
    std::stringstream rest;
    rest << in.rdbuf();
    return rest.str();
}

// What the player who answers with a key saw and did.
struct PlayerReport {
    std::string window; // the box's id, or "" when none showed
    bool pressed = false;
    bool gaveUp = false; // the box stayed up through the key presses: the player closed it
    std::string record;  // the box log when the box showed
};

// Reads the record written before the box, then presses `key` until the box goes, or gives up.
pid_t StartKeyPlayer(const VirtualDisplay &display, const std::string &title, const std::string &key,
                     const std::string &log, const std::string &report) {
    return StartPlayer(display, title, report, [&](const std::string &window, std::ostream &out) {
        const std::string record = ReadFile(log);
        bool pressed = false;
        const bool answered = display.Answer(window, key, &pressed);
        out << (pressed ? 1 : 0) << '\n' << (answered ? 0 : 1) << '\n' << record;
    });
}

PlayerReport EndKeyPlayer(pid_t pid, const std::string &report) {
    PlayerReport r;
    std::istringstream in(EndPlayer(pid, report, r.window));
    std::string pressed, gaveUp;
    std::getline(in, pressed);
    std::getline(in, gaveUp);
    r.pressed = pressed == "1";
    r.gaveUp = gaveUp == "1";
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
    const pid_t player = StartKeyPlayer(*display_, title, c.key, log_, report);
    ASSERT_GT(player, 0);
    const int answer = host::ShowMessageBox(title, "Which one?", c.buttons, host::BoxIcon::Warning);
    const PlayerReport seen = EndKeyPlayer(player, report);
    fs::remove(report);
    ASSERT_FALSE(seen.window.empty()) << "no box titled \"" << title << "\" was shown";
    EXPECT_EQ(seen.record, "[" + title + "] Which one?\n") << "the record comes before the answer";
    EXPECT_TRUE(seen.pressed);
    EXPECT_FALSE(seen.gaveUp) << "the key did not answer the box";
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

// The player gives up on a box its key does not answer: it closes the box, so the call returns at
// once rather than holding the run until the suite's time is out.
TEST_F(DesktopBox, APlayerWhoseKeysDoNotAnswerTheBoxClosesItAndTheCallReturns) {
    const std::string title = "Desktop box swallowed";
    const std::string report = log_ + ".player";
    const pid_t player = StartKeyPlayer(*display_, title, "x", log_, report);
    ASSERT_GT(player, 0);
    const int answer = host::ShowMessageBox(title, "Which one?", host::BoxButtons::YesNo);
    const PlayerReport seen = EndKeyPlayer(player, report);
    fs::remove(report);
    ASSERT_FALSE(seen.window.empty()) << "no box titled \"" << title << "\" was shown";
    EXPECT_TRUE(seen.gaveUp);
    EXPECT_EQ(answer, host::kBoxNo) << "a box that could not be answered takes the default answer";
    EXPECT_TRUE(display_->Windows(title).empty());
}

// A box whose window is killed (by the player, or by another program) was shown: it closed without
// an answer, as by its frame, and the line says so rather than that it could not be shown.
TEST_F(DesktopBox, ABoxWhoseWindowIsKilledIsSaidToBeKilledAndTakenAsClosed) {
    const std::string title = "Desktop box killed";
    const std::string report = log_ + ".player";
    const pid_t player =
        StartPlayer(*display_, title, report,
                    [&](const std::string &box, std::ostream &out) { out << display_->Close(box) << '\n'; });
    ASSERT_GT(player, 0);
    host::QueueBoxAnswer(host::kBoxYes);
    testing::internal::CaptureStderr();
    const int answer = host::ShowMessageBox(title, "Which one?", host::BoxButtons::YesNoCancel);
    const std::string said = testing::internal::GetCapturedStderr();
    std::string box;
    const std::string seen = EndPlayer(player, report, box);
    fs::remove(report);
    ASSERT_FALSE(box.empty()) << "no box titled \"" << title << "\" was shown";
    EXPECT_EQ(seen, "1\n") << "the box's window could not be killed";
    EXPECT_EQ(said,
              "[" + title +
                  "] Which one?\n"
                  "tamboath: the box's window was killed before it was answered; it counts as closed\n");
    EXPECT_EQ(answer, host::kBoxCancel) << "a box closed unanswered is answered as Escape answers it";
}

// Without a window manager nobody hands the keyboard to a box over the game's window, which holds
// it: the box takes it while it is up, so that what the player types answers it, and the game's
// window has it back once the box is gone.
TEST_F(DesktopBox, WithoutAWindowManagerTheKeysTypedReachABoxOverTheGame) {
    const std::string game = OpenGameWindow("Desktop box typed game");
    ASSERT_FALSE(game.empty()) << "the game's window was not shown";
    ASSERT_EQ(display_->FocusedWindow(), game) << "the game's window does not hold the keyboard";
    const std::string title = "Desktop box typed";
    const std::string report = log_ + ".player";
    const pid_t player =
        StartPlayer(*display_, title, report, [&](const std::string &box, std::ostream &out) {
            out << display_->AnswerAsTyped(box, "Return") << '\n';
        });
    ASSERT_GT(player, 0);
    const int answer = host::ShowMessageBox(title, "Which one?", host::BoxButtons::YesNo);
    const std::string focus = display_->FocusedWindow();
    std::string box;
    const std::string seen = EndPlayer(player, report, box);
    fs::remove(report);
    ASSERT_FALSE(box.empty()) << "no box titled \"" << title << "\" was shown";
    EXPECT_EQ(seen, "1\n") << "the keys typed did not reach the box";
    EXPECT_EQ(answer, host::kBoxYes);
    EXPECT_EQ(focus, game) << "the game's window did not have the keyboard back";
}

// A game's window destroyed by another program closes as its close button closes it: the game is
// told once, and what the window system does on the window gone ends nothing: a picture drawn into
// it before the game knows (what the drawing needs is made for a window that is not there), and its
// destruction by the game.
TEST_F(DesktopBox, AGameWindowDestroyedByAnotherProgramIsClosedOnce) {
    const std::string game = OpenGameWindow("Desktop box destroyed game");
    ASSERT_FALSE(game.empty()) << "the game's window was not shown";
    host::WindowEvent event;
    while (host::TakeWindowEvent(event)) {
    }
    ASSERT_TRUE(display_->Xdotool("windowclose " + game));
    ASSERT_TRUE(host::OpenWindow(640, 480));
    const std::vector<uint16_t> picture(640 * 480, 0x1234);
    host::PresentWindow(picture.data(), 640, 480, 640 * 2);
    int closes = 0;
    for (int pump = 0; pump < 300 && closes == 0; ++pump) {
        host::PumpWindowEvents();
        while (host::TakeWindowEvent(event))
            closes += event == host::WindowEvent::Close;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(closes, 1) << "the window's destruction was not told as its close";
    for (int pump = 0; pump < 10; ++pump) {
        host::PresentWindow(picture.data(), 640, 480, 640 * 2);
        host::PumpWindowEvents();
        while (host::TakeWindowEvent(event))
            closes += event == host::WindowEvent::Close;
    }
    EXPECT_EQ(closes, 1) << "told more than once";
    EXPECT_TRUE(host::DestroyAppWindow());
    EXPECT_TRUE(display_->Windows("Desktop box destroyed game").empty());
}

// The game's window takes no input while a box is up: a key and a click given to it then are gone
// once the box is answered; what it is given after the box, it takes.
TEST_F(DesktopBox, KeysAndClicksGivenToTheGameWindowWhileABoxIsUpAreDropped) {
    const std::string game = OpenGameWindow("Desktop box game");
    ASSERT_FALSE(game.empty()) << "the game's window was not shown";
    host::InputDevice keyboard(host::kDeviceTypeKeyboard), mouse(host::kDeviceTypeMouse);
    for (host::InputDevice *device : {&keyboard, &mouse}) {
        device->SetCooperativeLevel(host::kCooperativeNonExclusive | host::kCooperativeForeground);
        device->SetBufferSize(64);
        ASSERT_EQ(device->Acquire(), host::kDeviceOk);
    }
    host::GetInput().Clear();

    // The player and the test take turns: the box is answered; the player gives the window the
    // focus; the game takes its devices again; the player presses A and clicks.
    int toPlayer[2], toTest[2];
    ASSERT_EQ(pipe(toPlayer), 0);
    ASSERT_EQ(pipe(toTest), 0);
    const std::string title = "Desktop box over the game";
    const std::string report = log_ + ".player";
    const std::string inside = "mousemove --window " + game + " 30 450 ";
    const pid_t player =
        StartPlayer(*display_, title, report, [&](const std::string &box, std::ostream &out) {
            const bool given =
                display_->Xdotool(inside + "windowfocus --sync " + game + " key Delete click 3");
            const bool answered = display_->Answer(box, "Return");
            char turn = 0;
            const bool focused = read(toPlayer[0], &turn, 1) == 1 &&
                                 display_->Xdotool("windowfocus --sync " + game) &&
                                 write(toTest[1], "f", 1) == 1;
            const bool after =
                focused && read(toPlayer[0], &turn, 1) == 1 && display_->Xdotool(inside + "key a click 1");
            out << given << answered << after << '\n';
        });
    ASSERT_GT(player, 0);
    host::ShowMessageBox(title, "Anything?", host::BoxButtons::Ok);

    std::vector<host::KeyRecord> keys;
    bool right = false, left = false, released = false;
    auto take = [&] {
        host::PumpWindowEvents();
        if (host::AppWindowHasFocus() && !keyboard.IsAcquired()) {
            keyboard.Acquire();
            mouse.Acquire();
        }
        host::KeyRecord records[16];
        uint32_t count = 16;
        if (keyboard.GetDeviceData(records, count) == host::kDeviceOk)
            for (uint32_t i = 0; i < count; ++i) {
                keys.push_back(records[i]);
                released = released || (records[i].code == 0x1E && !records[i].down);
            }
        host::MouseState state;
        if (mouse.GetDeviceState(state) == host::kDeviceOk) {
            left = left || (state.buttons[0] & 0x80);
            right = right || (state.buttons[1] & 0x80);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    ASSERT_EQ(write(toPlayer[1], "g", 1), 1);
    char turn = 0;
    const bool focused = read(toTest[0], &turn, 1) == 1;
    for (int pump = 0; focused && pump < 1500 && !(host::AppWindowHasFocus() && keyboard.IsAcquired());
         ++pump)
        take();
    ASSERT_EQ(write(toPlayer[1], "k", 1), 1);
    for (int pump = 0; focused && pump < 1500 && !(released && left); ++pump)
        take();
    for (int fd : {toPlayer[0], toPlayer[1], toTest[0], toTest[1]})
        close(fd);

    std::string box;
    const std::string seen = EndPlayer(player, report, box);
    fs::remove(report);
    ASSERT_FALSE(box.empty()) << "no box was shown";
    EXPECT_EQ(seen, "111\n") << "given during the box, answered, given after it";
    EXPECT_TRUE(released && left) << "what was given after the box reached the game";
    for (const host::KeyRecord &k : keys)
        EXPECT_NE(k.code, 0xD3) << "Delete, pressed while the box was up, reached the game";
    EXPECT_FALSE(right) << "the right click given while the box was up reached the game";
}

// The desktop's box does not wrap its text: a long line is broken before it is shown, and the box,
// centred on the game's window at the screen's edge, lies inside the screen.
TEST_F(DesktopBox, ALongLineIsShownInReadableLinesInsideTheScreen) {
    ASSERT_FALSE(OpenGameWindow("Desktop box long game").empty()) << "the game's window was not shown";
    const std::string title = "Desktop box long";
    const std::string report = log_ + ".player";
    const pid_t player =
        StartPlayer(*display_, title, report, [&](const std::string &box, std::ostream &out) {
            VirtualDisplay::Geometry g, screen;
            const bool measured = display_->GetGeometry(box, g) && display_->GetScreen(screen);
            display_->Answer(box, "Return");
            out << measured << ' ' << g.x << ' ' << g.y << ' ' << g.width << ' ' << g.height << ' '
                << screen.width << ' ' << screen.height << '\n';
        });
    ASSERT_GT(player, 0);
    const std::string text = "The game could not be saved: a file bears the name of a folder of its path, "
                             "/home/player/.local/share/tamboath/Archive/USER01/SLOT03/Save.sav, and "
                             "nothing was written.";
    host::ShowMessageBox(title, text, host::BoxButtons::Ok, host::BoxIcon::Warning);
    std::string box;
    std::istringstream seen(EndPlayer(player, report, box));
    fs::remove(report);
    ASSERT_FALSE(box.empty()) << "no box was shown";
    int measured = 0;
    VirtualDisplay::Geometry g, screen;
    seen >> measured >> g.x >> g.y >> g.width >> g.height >> screen.width >> screen.height;
    ASSERT_EQ(measured, 1) << "the box's place could not be read";
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_LE(g.x + g.width, screen.width);
    EXPECT_LE(g.y + g.height, screen.height);
    EXPECT_LE(g.width, 640) << "no wider than the game's window";
    EXPECT_EQ(ReadFile(log_), "[" + title + "] " + text + "\n") << "the record keeps the text as it was";
}

// Without a window manager the game's window stands wherever it was put, partly off the screen or
// far from the screen's corner: the box over it still lies inside the screen, where the player
// sees it and Enter reaches it.
TEST_F(DesktopBox, ABoxOverAWindowAwayFromTheScreensCornerLiesInsideTheScreen) {
    const std::string game = OpenGameWindow("Desktop box moved game");
    ASSERT_FALSE(game.empty()) << "the game's window was not shown";
    for (const int x : {-450, 600}) {
        SCOPED_TRACE("the game's window at x = " + std::to_string(x));
        host::MoveAppWindow(x, 0);
        VirtualDisplay::Geometry window;
        for (int pump = 0; pump < 100 && !(display_->GetGeometry(game, window) && window.x == x); ++pump) {
            host::PumpWindowEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(window.x, x) << "the game's window was not moved";
        const std::string title = "Desktop box moved " + std::to_string(x);
        const std::string report = log_ + ".player";
        const pid_t player =
            StartPlayer(*display_, title, report, [&](const std::string &box, std::ostream &out) {
                VirtualDisplay::Geometry g, screen;
                const bool measured = display_->GetGeometry(box, g) && display_->GetScreen(screen);
                const bool answered = display_->Answer(box, "Return");
                out << measured << ' ' << answered << ' ' << g.x << ' ' << g.y << ' ' << g.width << ' '
                    << g.height << ' ' << screen.width << ' ' << screen.height << '\n';
            });
        ASSERT_GT(player, 0);
        const int answer = host::ShowMessageBox(title, "The game could not be saved.",
                                                host::BoxButtons::OkCancel, host::BoxIcon::Warning);
        std::string box;
        std::istringstream seen(EndPlayer(player, report, box));
        fs::remove(report);
        ASSERT_FALSE(box.empty()) << "no box was shown";
        int measured = 0, answered = 0;
        VirtualDisplay::Geometry g, screen;
        seen >> measured >> answered >> g.x >> g.y >> g.width >> g.height >> screen.width >> screen.height;
        ASSERT_EQ(measured, 1) << "the box's place could not be read";
        EXPECT_GE(g.x, 0);
        EXPECT_GE(g.y, 0);
        EXPECT_LE(g.x + g.width, screen.width);
        EXPECT_LE(g.y + g.height, screen.height);
        EXPECT_EQ(answered, 1) << "Enter did not reach the box";
        EXPECT_EQ(answer, host::kBoxOk);
    }
}

// A box that cannot be shown names why, or says the cause is unknown: never an error left over from
// an earlier attempt. The display is gone: a box without a window is tried another way first, which
// fails with its own complaint; a box over the game's window is shown by a process of its own that
// finds no display and reports nothing back, after that complaint.
TEST_F(DesktopBox, ABoxWhoseDisplayIsGoneNamesNoEarlierError) {
    ASSERT_FALSE(OpenGameWindow("Desktop box gone game").empty()) << "the game's window was not shown";
    const test_support::GoneDisplay held;
    const std::string gone = held.Name();
    ASSERT_FALSE(gone.empty());
    setenv("DISPLAY", gone.c_str(), 1);
    host::DestroyAppWindow();
    testing::internal::CaptureStderr();
    const int before = host::ShowMessageBox("Gone box", "Anyone?", host::BoxButtons::OkCancel);
    const std::string first = testing::internal::GetCapturedStderr();
    setenv("DISPLAY", display_->Name().c_str(), 1);
    ASSERT_FALSE(OpenGameWindow("Desktop box gone game").empty()) << "the game's window was not shown";
    setenv("DISPLAY", gone.c_str(), 1);
    testing::internal::CaptureStderr();
    const int over = host::ShowMessageBox("Gone box", "Still?", host::BoxButtons::OkCancel);
    const std::string second = testing::internal::GetCapturedStderr();
    EXPECT_EQ(before, host::kBoxCancel) << first;
    EXPECT_EQ(over, host::kBoxCancel) << second;
    EXPECT_EQ(first, "[Gone box] Anyone?\ntamboath: the box could not be shown (the cause is unknown)\n");
    EXPECT_EQ(second, "[Gone box] Still?\ntamboath: the box could not be shown (the cause is unknown)\n");
}

struct WrapCase {
    const char *name;
    const char *text;
    size_t columns;
    const char *wrapped;
};

class BoxText : public ::testing::TestWithParam<WrapCase> {};

TEST_P(BoxText, LinesAreAtMostTheWidthAndKeepEveryCharacter) {
    const WrapCase &c = GetParam();
    const std::string wrapped = host::WrapBoxText(c.text, c.columns);
    EXPECT_EQ(wrapped, c.wrapped);
    std::istringstream lines(wrapped);
    for (std::string line; std::getline(lines, line);) {
        size_t characters = 0;
        for (unsigned char ch : line)
            characters += (ch & 0xC0) != 0x80;
        EXPECT_LE(characters, c.columns) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wrap, BoxText,
    ::testing::Values(
        WrapCase{"ShortTextStays", "Overwrite?", 20, "Overwrite?"},
        WrapCase{"BreaksAtSpaces", "one two three four five", 9, "one two\nthree\nfour five"},
        WrapCase{"KeepsItsOwnLines", "Please insert\nthe disc now please", 10,
                 "Please\ninsert\nthe disc\nnow please"},
        WrapCase{"CutsAPathAfterASeparator", "at /home/player/Archive/USER01 now", 16,
                 "at\n/home/player/\nArchive/USER01\nnow"},
        WrapCase{"CutsAWordWithoutSeparatorAtTheLinesEnd", "abcdefghijklmnop", 6, "abcdef\nghijkl\nmnop"},
        WrapCase{"CountsCharactersNotBytes", "\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9", 7,
                 "\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9"},
        WrapCase{"CutsBetweenCharacters", "\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xc3\xa9\n\xc3\xa9"},
        WrapCase{"KeepsEmptyLines", "a\n\nb", 5, "a\n\nb"}),
    [](const testing::TestParamInfo<WrapCase> &info) { return std::string(info.param.name); });

} // namespace
