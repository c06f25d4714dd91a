/*
 * Drives the app window, scripted input and key tables with nobody at the keyboard. Window events
 * come from script lines, from QueueWindowEvent with a frame, or from PostWindowEvent;
 * PumpWindowEvents delivers the scripted and queued ones that are due, and TakeWindowEvent hands
 * them out in order. Focus links the parts: losing it changes how pumps count frames and takes a
 * foreground device's input away. The key table tests at the end need no window.
 */
#include "host/display.h"
#include "host/input.h"
#include "host/key_layout.h"
#include "host/sdl_window.h"
#include "host/window_events.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The window and the input are reached through global functions and outlive a test, so both are
// reset before and after. Tests that depend on frames count from CurrentFrame instead of assuming
// a start at 0.
class WindowScript : public ::testing::Test {
protected:
    void SetUp() override {
        host::ResetAppWindowForTests();
        host::GetInput().Clear();
    }
    void TearDown() override {
        host::ResetAppWindowForTests();
        host::GetInput().Clear();
    }
    std::vector<host::WindowEvent> Taken() {
        std::vector<host::WindowEvent> events;
        host::WindowEvent event;
        while (host::TakeWindowEvent(event))
            events.push_back(event);
        return events;
    }
};

TEST_F(WindowScript, WindowLinesBecomeWindowEventsOfTheirFrame) {
    host::InputDevices &input = host::GetInput();
    std::string error;
    int64_t now = input.CurrentFrame();
    // If now is 5, the five lines under "frame 5" are delivered by a single pump, in script order,
    // while the close under "frame 6" is not yet due and stays pending.
    std::string text = "frame " + std::to_string(now) +
                       "\nfocus lost\nfocus gained\nminimise\nrestore\nclose\nframe " +
                       std::to_string(now + 1) + "\nclose\n";
    ASSERT_TRUE(input.ParseScript(text, "w.txt", error)) << error;
    host::PumpWindowEvents();
    using E = host::WindowEvent;
    EXPECT_EQ(Taken(), (std::vector<E>{E::FocusLost, E::FocusGained, E::Minimised, E::Restored, E::Close}));
    EXPECT_TRUE(input.HasPending());
}

TEST_F(WindowScript, AnUnknownWindowLineIsRefused) {
    host::InputDevices devices;
    std::string error;
    EXPECT_FALSE(devices.ParseScript("focus away\n", "w.txt", error));
    // The error names the script as passed in and the line, counted from 1. Below, "close" is
    // refused because of the extra word after it.
    EXPECT_NE(error.find("w.txt:1: not understood"), std::string::npos) << error;
    EXPECT_FALSE(devices.ParseScript("close now\n", "w.txt", error));
}

TEST_F(WindowScript, PumpsCountAsFramesWhileTheWindowIsAway) {
    host::InputDevices &input = host::GetInput();
    int64_t now = input.CurrentFrame();
    // The first pump delivers the loss at now. With the focus away each further pump moves one
    // frame on, so the second stands at now + 1 and the third at now + 2, where the gain is due.
    // Nothing here flips, so without that count the gain would never come.
    input.QueueWindowEvent(now, host::WindowEvent::FocusLost);
    input.QueueWindowEvent(now + 2, host::WindowEvent::FocusGained);
    input.QueueWindowEvent(now + 3, host::WindowEvent::Close);
    host::PumpWindowEvents();
    EXPECT_FALSE(host::AppWindowHasFocus());
    host::PumpWindowEvents();
    EXPECT_FALSE(host::AppWindowHasFocus());
    host::PumpWindowEvents();
    EXPECT_TRUE(host::AppWindowHasFocus());
    // Focused again, pumps no longer count: the close waits for a flip.
    host::PumpWindowEvents();
    host::PumpWindowEvents();
    using E = host::WindowEvent;
    EXPECT_EQ(Taken(), (std::vector<E>{E::FocusLost, E::FocusGained}));
}

TEST_F(WindowScript, ADeviceAnswersAsAnUnacquiredOrLostOne) {
    // The two sharing modes contradict each other, so asking for both is refused; one of them
    // joined with foreground is accepted.
    host::InputDevice keyboard(host::kDeviceTypeKeyboard);
    EXPECT_EQ(keyboard.SetCooperativeLevel(host::kCooperativeExclusive | host::kCooperativeNonExclusive),
              host::kDeviceInvalidParam);
    ASSERT_EQ(keyboard.SetCooperativeLevel(host::kCooperativeNonExclusive | host::kCooperativeForeground),
              host::kDeviceOk);
    host::KeyRecord records[4];
    // The count goes in as the room in records and comes out as the number read, hence the 4 set
    // again before later reads.
    uint32_t count = 4;
    EXPECT_EQ(keyboard.GetDeviceData(records, count), host::kDeviceNotAcquired);
    EXPECT_EQ(keyboard.Acquire(), host::kDeviceOk);
    host::GetInput().QueueKey(0, 0x1E, true);
    count = 4;
    EXPECT_EQ(keyboard.GetDeviceData(records, count), host::kDeviceOk);
    EXPECT_EQ(count, 1u);

    // A posted event takes effect without a pump. The first read after it reports the loss and the
    // next only that the device is not acquired, so a caller sees kDeviceInputLost once per loss.
    host::PostWindowEvent(host::WindowEvent::FocusLost);
    count = 4;
    EXPECT_EQ(keyboard.GetDeviceData(records, count), host::kDeviceInputLost);
    EXPECT_EQ(keyboard.GetDeviceData(records, count), host::kDeviceNotAcquired);
    EXPECT_EQ(keyboard.Acquire(), host::kDeviceOtherAppHasPriority); // a foreground device
    host::PostWindowEvent(host::WindowEvent::FocusGained);
    EXPECT_EQ(keyboard.Acquire(), host::kDeviceOk);
    EXPECT_EQ(keyboard.Acquire(), host::kDeviceNoEffect);
    // The planned failure is used up by one Acquire and the next succeeds. The device is let go
    // first, since acquiring one already held answers kDeviceNoEffect, as just above.
    keyboard.FailNextAcquire(host::kDeviceNotFound);
    keyboard.Unacquire();
    EXPECT_EQ(keyboard.Acquire(), host::kDeviceNotFound);
    EXPECT_EQ(keyboard.Acquire(), host::kDeviceOk);
    host::MouseState state;
    // A keyboard refuses to fill a mouse's state even while it is acquired.
    EXPECT_EQ(keyboard.GetDeviceState(state), host::kDeviceInvalidParam);
}

TEST_F(WindowScript, TheWindowRecordIsStyledAndMoved) {
    ASSERT_TRUE(host::CreateAppWindow());
    // There is one window record at a time: a second create fails, as does a second destroy at the
    // end.
    EXPECT_FALSE(host::CreateAppWindow());
    host::StyleAppWindow(false, 640, 480);
    host::MoveAppWindow(10, 20);
    host::WindowRect client = host::GetAppClientRect();
    EXPECT_EQ(client.left, 10);
    EXPECT_EQ(client.top, 20);
    EXPECT_EQ(client.Width(), 640);
    EXPECT_EQ(client.Height(), 480);
    host::StyleAppWindow(true, 640, 480);
    EXPECT_EQ(host::GetAppWindowRect().Width(), host::GetScreenRect().Width());
    EXPECT_TRUE(host::DestroyAppWindow());
    EXPECT_FALSE(host::DestroyAppWindow());
}

// On the window system's display-less driver: the record gets a real window, framed at the
// client size, and destroying it stops the window system.
TEST_F(WindowScript, AWindowedRunHasARealWindowBehindTheRecord) {
    // SDL reads this variable when its video starts, so it must be set before the window is
    // created.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    host::GetDisplay().SetWindowed(true);
    ASSERT_TRUE(host::CreateAppWindow());
    bool real = host::HasSystemWindow();
    if (real) {
        host::StyleAppWindow(false, 320, 200);
        host::ShowAppWindow();
        host::PumpWindowEvents();
        host::WindowRect client = host::GetAppClientRect();
        EXPECT_EQ(client.Width(), 320);
        EXPECT_EQ(client.Height(), 200);
        host::StyleAppWindow(true, 320, 200);
        host::HideCursorOverAppWindow();
        EXPECT_TRUE(host::IsWindowSystemStarted());
    }
    EXPECT_TRUE(host::DestroyAppWindow());
    EXPECT_FALSE(host::IsWindowSystemStarted());
    host::GetDisplay().SetWindowed(false);
    unsetenv("SDL_VIDEODRIVER");
    // GTEST_SKIP returns from the test, so it comes last: the window, the windowed setting and the
    // environment are put back even when no real window was made.
    if (!real)
        GTEST_SKIP() << "the display-less window driver is not available";
}

struct VirtualScan {
    uint32_t virtualKey;
    uint32_t scan;
};

class KeyLayout : public ::testing::TestWithParam<VirtualScan> {};

// Mode 0 turns a virtual key into a scan code and mode 1 goes back: 0x41 gives 0x1E and 0x1E gives
// 0x41. Only keys that survive the round trip belong in this table.
TEST_P(KeyLayout, VirtualKeysAndScanCodesMapBothWays) {
    EXPECT_EQ(host::MapVirtualKey(GetParam().virtualKey, 0), GetParam().scan);
    EXPECT_EQ(host::MapVirtualKey(GetParam().scan, 1), GetParam().virtualKey);
}

INSTANTIATE_TEST_SUITE_P(Us, KeyLayout,
                         ::testing::Values(VirtualScan{0x41, 0x1E}, VirtualScan{0x20, 0x39},
                                           VirtualScan{0x0D, 0x1C}, VirtualScan{0x26, 0xC8},
                                           VirtualScan{0x10, 0x2A}, VirtualScan{0x11, 0x1D},
                                           VirtualScan{0x6F, 0xB5}, VirtualScan{0x1B, 0x01}));

TEST(KeyLayoutExtras, SidedModifiersAndTheKeypadEnter) {
    // The right shift does not round trip: scan 0x36 gives the plain shift key, while 0xA1 is what
    // leads to 0x36. The keypad's 0x9C shares 0x0D with the main Enter, 0x1C. An unsupported mode
    // such as 2 gives 0.
    EXPECT_EQ(host::MapVirtualKey(0x36, 1), host::kVirtualShift);
    EXPECT_EQ(host::MapVirtualKey(0xA1, 0), 0x36u);
    EXPECT_EQ(host::MapVirtualKey(0x9C, 1), 0x0Du);
    EXPECT_EQ(host::MapVirtualKey(0x1E, 2), 0u);
    uint8_t keys[256] = {};
    // The input array is indexed by scan code and the result by virtual key. One held shift sets
    // both its sided entry and the plain one, with 0x80 marking a key as down.
    keys[0x36] = 1;
    uint8_t state[256];
    host::GetKeyboardState(keys, true, state);
    EXPECT_EQ(state[0xA1], 0x80);
    EXPECT_EQ(state[host::kVirtualShift], 0x80);
    uint16_t out = 0;
    // The return value is the number of characters written. Shift is down in state, so the letter
    // comes out as a capital.
    EXPECT_EQ(host::ToAscii(0x41, 0x1E, state, &out), 1);
    EXPECT_EQ(out, 'A');
    out = 0;
    EXPECT_EQ(host::ToAscii(0x70, 0x3B, state, &out), 0); // F1 gives nothing
    EXPECT_EQ(out, 0);
}

} // namespace
