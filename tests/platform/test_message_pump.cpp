/*
 * Drives the message pump with queued key, mouse and window events and checks what comes out. A
 * pump reads the keyboard and mouse only while the window is active, but it handles window
 * messages either way. Most results are read from the callback log, the rest from the globals the
 * pump updates, from exceptions or from the exit code. Input that a pump could not read stays
 * queued for a later one, and several tests rely on that.
 */
#include "platform_fixture.h"

#include "framework/exceptions.h"

#include <utility>

namespace {

using platformtest::Log;

class MessagePump : public platformtest::WindowFixture {};

// A key line holds the index, the character and whether Shift is down, so A with Shift held logs
// "30 65 1". The move adds 5 * 1.5 = 7.5, cut to 7, to 100 and gives 107.
TEST_F(MessagePump, KeysArriveInBufferOrderThenTheMoveAtTheNewPosition) {
    MouseSpeedX = 1.5f;
    MouseX = 100;
    KeyNow(0x2A, true);
    KeyNow(0x1E, true);
    KeyNow(0x1E, false);
    KeyNow(0x39, true);
    MotionNow(5, 0, 0);
    Pump();
    EXPECT_EQ(Log(), (Lines{"keydown 123 0 1", "keydown 30 65 1", "keyup 30 65 1", "keydown 57 32 1",
                            "move 107 0 0"}));
    EXPECT_EQ(MouseX, 107);
    EXPECT_EQ(KeyState[0x2A], 1);
    EXPECT_EQ(KeyState[0x1E], 0);
    EXPECT_EQ(CurrentKeyCode, 0x39);
}

struct PointerCase {
    int32_t start;
    int32_t motion;
    int32_t end;
};

class PointerMotion : public platformtest::WindowFixture,
                      public ::testing::WithParamInterface<PointerCase> {};

// A motion of -5 scales to -7.5 and becomes -7, so 100 ends at 93; rounding down would give 92.
// The result is then held within the display, so a motion of 100000 ends at 799.
TEST_P(PointerMotion, IsScaledTruncatedTowardZeroAndKeptInTheDisplay) {
    MouseSpeedX = MouseSpeedY = 1.5f;
    MouseX = MouseY = GetParam().start;
    MotionNow(GetParam().motion, GetParam().motion, 0);
    Pump();
    EXPECT_EQ(MouseX, GetParam().end);
    // Both axes get the same start and motion, but the display is only 600 high, so Y stops at 599
    // where X may reach 799.
    EXPECT_EQ(MouseY, std::min(GetParam().end, 599));
}

INSTANTIATE_TEST_SUITE_P(Cases, PointerMotion,
                         ::testing::Values(PointerCase{100, 5, 107}, PointerCase{100, -5, 93},
                                           PointerCase{0, -5, 0}, PointerCase{799, 5, 799},
                                           PointerCase{100, 100000, 799}));

TEST_F(MessagePump, ButtonsPressedTogetherComeLeftThenRight) {
    ButtonNow(0, true);
    ButtonNow(1, true);
    Pump();
    ButtonNow(1, false);
    ButtonNow(0, false);
    Pump();
    // The releases were queued right button first, yet they are logged left first: changes taken
    // together follow button order, not arrival order.
    EXPECT_EQ(Log(), (Lines{"buttondown 1 0 0", "buttondown 2 0 0", "buttonup 1 0 0", "buttonup 2 0 0"}));
    EXPECT_EQ(PreviousMouseButtons, 0u);
}

TEST_F(MessagePump, TheWheelAloneMovesNothingButCallsTheMove) {
    MouseX = 40;
    MotionNow(0, 0, 120);
    Pump();
    EXPECT_EQ(Log(), (Lines{"move 40 0 0"}));
    EXPECT_EQ(MouseX, 40);
}

TEST_F(MessagePump, InactiveItReadsNoDeviceButStillDispatchesMessages) {
    WindowEventNow(host::WindowEvent::FocusLost);
    Pump();
    ASSERT_EQ(DisplayWindow.active, 0);
    KeyNow(0x1E, true);
    MotionNow(3, 0, 0);
    WindowEventNow(host::WindowEvent::Minimised);
    Pump();
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(host::GetInput().HasPending());
    EXPECT_EQ(DisplayWindow.minimised, 1);
    WindowEventNow(host::WindowEvent::Restored);
    WindowEventNow(host::WindowEvent::FocusGained);
    Pump();
    // The second pump makes sure the devices are read at least once after the focus is back.
    Pump();
    EXPECT_EQ(Log(), (Lines{"keydown 30 97 0", "move 3 0 0"}));
}

// No release is queued here: both keyup lines come from losing the focus. Without them the keys
// would stay down, since the window no longer reads the keyboard.
TEST_F(MessagePump, KeysHeldWhenTheFocusGoesAreReleased) {
    KeyNow(0x11, true);
    KeyNow(0x2A, true);
    Pump();
    Log().clear();
    WindowEventNow(host::WindowEvent::FocusLost);
    Pump();
    // In code order: the W key still sees the Shift held.
    EXPECT_EQ(Log(), (Lines{"keyup 17 87 1", "keyup 123 0 0"}));
    EXPECT_EQ(KeyState[0x11], 0);
    EXPECT_EQ(KeyState[0x2A], 0);
}

// Losing the focus already reported the keyup, so the real release, read after the focus returns,
// must be swallowed. The next press and release then count as a new pair.
TEST_F(MessagePump, AKeyReleasedAsTheFocusWentIsNotReleasedAgainByItsOwnRelease) {
    KeyNow(0x1E, true);
    WindowEventNow(host::WindowEvent::FocusLost);
    Pump();
    KeyNow(0x1E, false);
    WindowEventNow(host::WindowEvent::FocusGained);
    Pump();
    KeyNow(0x1E, true);
    KeyNow(0x1E, false);
    Pump();
    EXPECT_FALSE(host::GetInput().HasPending());
    EXPECT_EQ(Log(), (Lines{"keydown 30 97 0", "keyup 30 97 0", "keydown 30 97 0", "keyup 30 97 0"}));
}

TEST_F(MessagePump, ALostKeyboardIsAcquiredAgainAndReadInTheSameCall) {
    KeyboardDevice.device->LoseNextReads(1);
    MouseDevice.device->LoseNextReads(1);
    KeyNow(0x1E, true);
    MotionNow(1, 0, 0);
    Pump();
    EXPECT_EQ(Log(), (Lines{"keydown 30 97 0", "move 1 0 0"}));
}

TEST_F(MessagePump, ADeviceThatStaysLostIsSkippedForTheStep) {
    // A hundred lost reads outlast the pump's retries. It goes on to the mouse without throwing,
    // and the key waits until the device is acquired again.
    KeyboardDevice.device->LoseNextReads(100);
    KeyNow(0x1E, true);
    MotionNow(1, 0, 0);
    Pump();
    EXPECT_EQ(Log(), (Lines{"move 1 0 0"}));
    KeyboardDevice.device->LoseNextReads(0);
    KeyboardDevice.device->Acquire();
    Pump();
    EXPECT_EQ(Log(), (Lines{"move 1 0 0", "keydown 30 97 0"}));
}

struct AcquireFailure {
    bool keyboard;
    int32_t code;
    const char *text;
};

class FailingAcquire : public platformtest::WindowFixture,
                       public ::testing::WithParamInterface<AcquireFailure> {};

// One lost read forces the pump to acquire the device, and that acquire is made to fail. Unlike a
// lost read, this failure is thrown, with a text that names the device.
TEST_P(FailingAcquire, ThrowsWithThePumpContext) {
    CDirectInputDevice &holder = GetParam().keyboard ? KeyboardDevice : MouseDevice;
    holder.device->LoseNextReads(1);
    holder.device->FailNextAcquire(GetParam().code);
    try {
        Pump();
        FAIL() << "no exception";
    } catch (const Zarnex::CDirectInputException &e) {
        EXPECT_STREQ(e.what(), GetParam().text);
        EXPECT_EQ(e.GetResult(), GetParam().code);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, FailingAcquire,
    ::testing::Values(
        AcquireFailure{true, static_cast<int32_t>(0x80070005u),
                       "Direct Input (DIERR_HANDLEEXISTS) : DXDispatch, cannot acquire keyboard\n"},
        AcquireFailure{false, static_cast<int32_t>(0x80004005u),
                       "Direct Input (DIERR_GENERIC) : DXDispatch, cannot acquire mouse\n"}));

TEST_F(MessagePump, AMissingDeviceIsSkipped) {
    // Takes the pointer out and leaves null in its place, so the device can be put back later. The
    // key queued meanwhile is not lost and arrives in the second pump.
    host::InputDevice *keyboard = std::exchange(KeyboardDevice.device, nullptr);
    KeyNow(0x1E, true);
    MotionNow(2, 0, 0);
    Pump();
    EXPECT_EQ(Log(), (Lines{"move 2 0 0"}));
    KeyboardDevice.device = keyboard;
    host::InputDevice *mouse = std::exchange(MouseDevice.device, nullptr);
    Pump();
    MouseDevice.device = mouse;
    EXPECT_EQ(Log(), (Lines{"move 2 0 0", "keydown 30 97 0"}));
}

// The block runs in a child process. If Pump returned, the exit with 5 would follow and fail the
// test, so code 0 can only come from the pump.
TEST_F(MessagePump, CloseEndsTheProgramWithCodeZero) {
    EXPECT_EXIT(
        {
            WindowEventNow(host::WindowEvent::Close);
            Pump();
            std::exit(5);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MessagePump, NothingFlipsUntilTheFocusComesBack) {
    // The script's clock goes on while nothing flips, so the later "focus gained" arrives.
    host::InputDevices &input = host::GetInput();
    int64_t now = input.CurrentFrame();
    input.QueueWindowEvent(now, host::WindowEvent::FocusLost);
    // The focus returns three frames on. Steps 0 to 2 flip nothing, step 3 pumps the event and
    // flips at once, and step 4 flips again, which gives 0, 0, 0, 1, 2.
    input.QueueWindowEvent(now + 3, host::WindowEvent::FocusGained);
    uint64_t flipped = host::GetDisplay().FramesFlipped();
    std::vector<uint64_t> flips;
    for (int step = 0; step < 5; ++step) {
        Pump();
        // As the frame does: it flips only while the display is active.
        if (DisplayWindow.IsActive())
            DisplayWindow.Flip();
        flips.push_back(host::GetDisplay().FramesFlipped() - flipped);
    }
    EXPECT_EQ(flips, (std::vector<uint64_t>{0, 0, 0, 1, 2}));
}

} // namespace
