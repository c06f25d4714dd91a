/*
 * Checks how the display window answers window messages and repeated calls to Open. Messages go
 * straight into the window procedure, which finds its objects through the window's slots, and the
 * tests then look at the fields of DisplayWindow, the host's display and the input devices. The
 * fixture has already opened an 800 by 600 window, so each test starts with it active and not
 * minimised. Tests that change this send the opposite message or reopen the window themselves.
 */
#include "platform_fixture.h"

#include "framework/exceptions.h"

namespace {

class AppWindow : public platformtest::WindowFixture {
protected:
    intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam = 0) {
        return DXWindowProc(DisplayWindow.window, message, wParam, lParam);
    }
    // Takes the message as well as reporting it, so a second call does not see the same quit
    // again.
    bool QuitPosted() {
        int code = 0;
        return host::TakeQuitMessage(code);
    }
};

TEST_F(AppWindow, ASecondOpenRestylesTheSameWindowWithoutANewClassOrPump) {
    CWindowRecord *window = DisplayWindow.window;
    const CFunctor<CTimedEvent> *pump = MessagePumpEvent.updateCallback.Get();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(pump, nullptr);
    EXPECT_EQ(MessagePumpEvent.updateCallback.Get()->GetFunction(), &DXDispatch);

    // Full screen takes the width of the screen, whatever size was asked for. The 640 by 480
    // framed call below gets exactly its size.
    DisplayWindow.Open(800, 600, kWindowFullScreen);
    EXPECT_EQ(DisplayWindow.window, window);
    EXPECT_EQ(MessagePumpEvent.updateCallback.Get(), pump);
    EXPECT_FALSE(MessagePumpEvent.IsScheduled()); // not started a second time
    host::WindowRect screen = host::GetScreenRect();
    EXPECT_EQ(DisplayWindow.clientRect.right - DisplayWindow.clientRect.left, screen.Width());

    DisplayWindow.Open(640, 480, 0);
    EXPECT_EQ(DisplayWindow.window, window);
    EXPECT_EQ(DisplayWindow.clientRect.right - DisplayWindow.clientRect.left, 640);
    EXPECT_EQ(DisplayWindow.clientRect.bottom - DisplayWindow.clientRect.top, 480);
    CWindowClass registered;
    ASSERT_TRUE(GetClassInfo(DisplayWindow.title, &registered));
    EXPECT_EQ(registered.procedure, &DXWindowProc);
    EXPECT_EQ(registered.windowExtra, 8);
    // Registering the same class again must fail, which shows that the two further Open calls left
    // a single registration.
    EXPECT_FALSE(RegisterClass(registered)); // the class exists once
    EXPECT_EQ(GetWindowSlot(window, kWindowSlotOwner), &DisplayWindow);
    EXPECT_EQ(GetWindowSlot(window, kWindowSlotDisplay), &DisplayWindow);
}

// The window is first moved to a negative position, so Open has to bring it back. The client area
// must keep its full 800 by 600 while it is moved.
TEST_F(AppWindow, AFramedWindowStartsInsideTheWorkArea) {
    host::MoveAppWindow(-40, -30);
    DisplayWindow.Open(800, 600, 0);
    host::WindowRect work = host::GetWorkArea();
    EXPECT_GE(DisplayWindow.clientRect.left, work.left);
    EXPECT_GE(DisplayWindow.clientRect.top, work.top);
    EXPECT_EQ(DisplayWindow.clientRect.right - DisplayWindow.clientRect.left, 800);
    EXPECT_EQ(DisplayWindow.clientRect.bottom - DisplayWindow.clientRect.top, 600);
}

// In Win32 a nonzero answer to WM_ERASEBKGND says the background is dealt with, so the system does
// not paint over the picture.
TEST_F(AppWindow, EraseBackgroundAnswersOneAndMenuLoopsNothing) {
    EXPECT_EQ(Send(WM_ERASEBKGND, 0), 1);
    EXPECT_EQ(Send(WM_ENTERMENULOOP, 0), 0);
    EXPECT_EQ(Send(WM_EXITMENULOOP, 0), 0);
    EXPECT_EQ(Send(WM_ACTIVATE, 0), 0);
}

struct SysCommand {
    uintptr_t command;
    bool closes;
};

class SystemCommands : public AppWindow, public ::testing::WithParamInterface<SysCommand> {};

// Windows uses the low four bits of a WM_SYSCOMMAND value for itself, so SC_SCREENSAVE | 0xF must
// still be recognised as the screen saver. Only the close command posts a quit and ends the
// window.
TEST_P(SystemCommands, ScreenSaverAndMonitorPowerAreRefusedCloseGoesToTheDefault) {
    EXPECT_EQ(Send(WM_SYSCOMMAND, GetParam().command), 0);
    EXPECT_EQ(QuitPosted(), GetParam().closes);
    EXPECT_EQ(DisplayWindow.window->alive, !GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(Commands, SystemCommands,
                         ::testing::Values(SysCommand{SC_SCREENSAVE, false},
                                           SysCommand{SC_MONITORPOWER | 2, false},
                                           SysCommand{SC_SCREENSAVE | 0xF, false},
                                           SysCommand{SC_CLOSE, true}));

// SIZE_MAXSHOW and SIZE_MAXHIDE concern other windows, so each is sent after a minimise and must
// leave the flag at 1. Only restoring or maximising brings it back to 0.
TEST_F(AppWindow, SizeKindsSetAndClearMinimised) {
    const std::pair<uintptr_t, uint8_t> steps[] = {{SIZE_MINIMIZED, 1}, {SIZE_MAXSHOW, 1},
                                                   {SIZE_RESTORED, 0},  {SIZE_MINIMIZED, 1},
                                                   {SIZE_MAXHIDE, 1},   {SIZE_MAXIMIZED, 0}};
    for (auto [kind, minimised] : steps) {
        EXPECT_EQ(Send(WM_SIZE, kind), 0);
        EXPECT_EQ(DisplayWindow.minimised, minimised) << kind;
    }
}

// The flip counter runs on across tests, so it is compared with its value at the start.
TEST_F(AppWindow, MinimisedTheDisplayDoesNotFlip) {
    uint64_t flipped = host::GetDisplay().FramesFlipped();
    Send(WM_SIZE, SIZE_MINIMIZED);
    DisplayWindow.Flip();
    EXPECT_EQ(host::GetDisplay().FramesFlipped(), flipped);
    Send(WM_SIZE, SIZE_RESTORED);
    DisplayWindow.Flip();
    EXPECT_EQ(host::GetDisplay().FramesFlipped(), flipped + 1);
}

// The count stays at one more than the start after the second paint, so neither switching to full
// screen nor painting there flips.
TEST_F(AppWindow, PaintFlipsTheFramedDisplayOnly) {
    uint64_t flipped = host::GetDisplay().FramesFlipped();
    EXPECT_EQ(Send(WM_PAINT, 0), 0);
    EXPECT_EQ(host::GetDisplay().FramesFlipped(), flipped + 1);
    DisplayWindow.Open(800, 600, kWindowFullScreen);
    Send(WM_PAINT, 0);
    EXPECT_EQ(host::GetDisplay().FramesFlipped(), flipped + 1);
}

// The rectangle is origin plus size: 30 + 320 gives the right edge 350, and 40 + 200 the bottom
// edge 240. The host calls change the window alone, and the message sent after each makes
// DisplayWindow read it again.
TEST_F(AppWindow, MovingAndSizingKeepTheClientRectangleInScreenCoordinates) {
    host::MoveAppWindow(30, 40);
    EXPECT_EQ(Send(WM_MOVE, 0), 0);
    EXPECT_EQ(DisplayWindow.clientRect.left, 30);
    EXPECT_EQ(DisplayWindow.clientRect.top, 40);
    host::StyleAppWindow(false, 320, 200);
    Send(WM_SIZE, SIZE_RESTORED);
    EXPECT_EQ(DisplayWindow.clientRect.right, 350);
    EXPECT_EQ(DisplayWindow.clientRect.bottom, 240);
}

// Smallest and largest size both equal the outer rectangle, so dragging the frame cannot resize
// the window. While minimised the structure is left as it was constructed, with zeros.
TEST_F(AppWindow, MinMaxSizesArePinnedUnlessMinimised) {
    CMinMaxInfo info;
    EXPECT_EQ(Send(WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info)), 0);
    host::WindowRect outer = host::GetAppWindowRect();
    EXPECT_EQ(info.maxSize.x, outer.Width());
    EXPECT_EQ(info.minTrackSize.y, outer.Height());
    EXPECT_EQ(info.maxTrackSize.x, outer.Width());
    Send(WM_SIZE, SIZE_MINIMIZED);
    CMinMaxInfo untouched;
    Send(WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&untouched));
    EXPECT_EQ(untouched.maxSize.x, 0);
}

// Deactivating first releases the devices, so an acquire during opening would show. The opening
// flag is set by hand to stand for an Open still in progress.
TEST_F(AppWindow, ActivationWhileOpeningOnlySetsTheByte) {
    Send(WM_ACTIVATEAPP, 0);
    ASSERT_FALSE(KeyboardDevice.device->IsAcquired());
    DisplayWindow.opening = 1;
    Send(WM_ACTIVATEAPP, 1);
    DisplayWindow.opening = 0;
    EXPECT_EQ(DisplayWindow.active, 1);
    EXPECT_FALSE(KeyboardDevice.device->IsAcquired());
    EXPECT_FALSE(MouseDevice.device->IsAcquired());
}

TEST_F(AppWindow, ActivationActsOnceForEachChange) {
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_EQ(DisplayWindow.active, 0);
    EXPECT_FALSE(KeyboardDevice.device->IsAcquired());
    EXPECT_FALSE(DisplayWindow.IsActive());
    // Acquired by hand as a probe: if the repeated message were acted on, it would release the
    // keyboard again.
    KeyboardDevice.device->Acquire();
    Send(WM_ACTIVATEAPP, 0); // no change: the keyboard stays as it is
    EXPECT_TRUE(KeyboardDevice.device->IsAcquired());
    // Released again, so that the next acquire can only come from the activation message.
    KeyboardDevice.device->Unacquire();
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_TRUE(KeyboardDevice.device->IsAcquired());
    EXPECT_TRUE(MouseDevice.device->IsAcquired());
    EXPECT_TRUE(DisplayWindow.IsActive());
}

// One pixel is set to a marker while the window is inactive. Activation wipes it in full screen
// but must keep it in a framed window.
TEST_F(AppWindow, BecomingActiveInFullScreenClearsTheBackBuffer) {
    DisplayWindow.Open(800, 600, kWindowFullScreen);
    Send(WM_ACTIVATEAPP, 0);
    DisplayWindow.GetBackBuffer()[5] = 0xFFFF;
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_EQ(DisplayWindow.GetBackBuffer()[5], 0);
    DisplayWindow.Open(800, 600, 0);
    Send(WM_ACTIVATEAPP, 0);
    DisplayWindow.GetBackBuffer()[5] = 0xFFFF;
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_EQ(DisplayWindow.GetBackBuffer()[5], 0xFFFF);
}

// Two states are kept apart here: the active byte follows the message at once, while IsActive()
// also needs the host's display. Once the display returns, IsActive() is true without another
// message.
TEST_F(AppWindow, ActivationWaitsBoundedWhileAnotherProgramHoldsTheDisplay) {
    Send(WM_ACTIVATEAPP, 0);
    host::GetDisplay().SetActive(false);
    Send(WM_ACTIVATEAPP, 1); // returns although the display never comes back
    EXPECT_EQ(DisplayWindow.active, 1);
    EXPECT_FALSE(DisplayWindow.IsActive());
    host::GetDisplay().SetActive(true);
    EXPECT_TRUE(DisplayWindow.IsActive());
}

// The same WM_SETCURSOR message is sent in both states, and only the active window hides the
// cursor.
TEST_F(AppWindow, TheCursorIsHiddenOverTheActiveWindow) {
    Send(WM_ACTIVATEAPP, 0);
    Send(WM_SETCURSOR, 0);
    EXPECT_FALSE(host::IsCursorHiddenOverAppWindow());
    Send(WM_ACTIVATEAPP, 1);
    Send(WM_SETCURSOR, 0);
    EXPECT_TRUE(host::IsCursorHiddenOverAppWindow());
}

TEST_F(AppWindow, CloseDestroysTheWindowAndPostsTheQuit) {
    EXPECT_EQ(Send(WM_CLOSE, 0), 0);
    // The window record can still be read after the window is destroyed, with alive turned false.
    EXPECT_FALSE(DisplayWindow.window->alive);
    EXPECT_FALSE(host::AppWindowExists());
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(static_cast<CMSWindowBase &>(DisplayWindow).Close(), 0); // already gone
}

// With the owner slot empty the procedure has no object to update, so a minimise and a
// deactivation leave both fields as they were.
TEST_F(AppWindow, WithoutItsObjectsTheWindowIgnoresItsMessages) {
    CWindowRecord *window = DisplayWindow.window;
    SetWindowSlot(window, kWindowSlotOwner, nullptr);
    DXWindowProc(window, WM_SIZE, SIZE_MINIMIZED, 0);
    DXWindowProc(window, WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(DisplayWindow.minimised, 0);
    EXPECT_EQ(DisplayWindow.active, 1);
    // Put back so that later messages, those of TearDown included, reach the object again.
    SetWindowSlot(window, kWindowSlotOwner, &DisplayWindow);
}

// The two attempts fail at different steps, told apart by the exception text: the first at
// creating the window, the second already at registering its class. FAIL() leaves the test by
// returning, so it cannot end up in the catch block.
TEST_F(AppWindow, ASecondWindowCannotBeCreatedAndAnEmptyClassNameIsRefused) {
    CDirectDrawWindow other;
    try {
        other.Open(320, 200, 0, "tamboath");
        FAIL() << "no exception";
    } catch (const Zarnex::CException &e) {
        EXPECT_STREQ(e.what(), "CMSWindowBase::Open, cannot create window");
    }
    try {
        other.Open(320, 200, 0, "");
        FAIL() << "no exception";
    } catch (const Zarnex::CException &e) {
        EXPECT_STREQ(e.what(), "CMSWindowBase::Open, window class registration impossible");
    }
    // A failed Open leaves its own object without a window and does not disturb the one already
    // open.
    EXPECT_EQ(other.window, nullptr);
    EXPECT_EQ(DisplayWindow.window->alive, true);
}

} // namespace
