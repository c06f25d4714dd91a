/*
 * Provides window classes, messages and a window procedure on top of the host's one window.
 * DispatchMessages drains the host's events, Translate turns each into a message, and SendMessage
 * calls the window's procedure directly, so a handler runs to its end inside the call that sent
 * the message. DXWindowProc finds the objects it serves through two window slots, either of which
 * may be empty. CMSWindowBase::Open fills the owner slot but leaves the display slot null, so the
 * display has to be put there after every Open.
 */
#include "platform/app_window.h"

#include "framework/exceptions.h"
#include "host/process.h"
#include "host/window_events.h"
#include "platform/direct_input.h"
#include "platform/display_window.h"
#include "platform/input_state.h"

#include <algorithm>
#include <cstring>

CTimedEvent MessagePumpEvent;

namespace {

// The classes registered: the program registers one. Each keeps its own copy of its name, so a
// name that does not live on cannot be read after its end.
constexpr int kMaxClasses = 4;
// Counts the terminating zero, so the longest name accepted has 127 characters.
constexpr size_t kMaxClassName = 128;
struct RegisteredClass {
    CWindowClass windowClass;
    char name[kMaxClassName];
};
// Entries are added but not removed, and the array does not move, so a className pointing into an
// entry stays valid.
RegisteredClass gClasses[kMaxClasses];
int gClassCount = 0;

// The host has one window, so this layer has one record, reused when the window is made again.
CWindowRecord gWindow;

// The activation wait gives up after this many answers that another program has the display.
constexpr int kCooperativeTries = 8;

// Null while Open changes the window and once Close has begun; callers must check. The slot is a
// plain void pointer, so it must be filled with a CMSWindowBase pointer, as Open does.
CMSWindowBase *Owner(CWindowRecord *window) {
    return static_cast<CMSWindowBase *>(GetWindowSlot(window, kWindowSlotOwner));
}

CDirectDrawWindow *Display(CWindowRecord *window) {
    return static_cast<CDirectDrawWindow *>(GetWindowSlot(window, kWindowSlotDisplay));
}

CRect ToRect(const host::WindowRect &r) {
    return {r.left, r.top, r.right, r.bottom};
}

void Acquire(CDirectInputDevice &holder) {
    if (holder.device)
        holder.device->Acquire();
}

void Unacquire(CDirectInputDevice &holder) {
    if (holder.device)
        holder.device->Unacquire();
}

// Keys still down when the focus goes would stay down for good: their releases never reach an
// unacquired keyboard. They are released here, in code order.
void ReleaseKeysHeld() {
    CInputCallbackArg none;
    for (int code = 0; code < 256; ++code) {
        if (!KeyState[code])
            continue;
        // The state is cleared and the code published before the call, so the callback finds the
        // key already up and can read which one it was. Without a callback the state is still
        // cleared.
        KeyState[code] = 0;
        CurrentKeyCode = code;
        if (KeyUpCallback)
            KeyUpCallback.Call(none);
    }
}

void ChangeActivation(CWindowRecord *window, uintptr_t wParam) {
    CMSWindowBase *owner = Owner(window);
    if (!owner)
        return;
    // Any non-zero value counts as 1, so a repeated activation is recognised and dropped below.
    uint8_t now = wParam != 0 ? 1 : 0;
    if (now == owner->active)
        return;
    // Set before the display is looked up: the activation sent by Open finds the display slot
    // empty and changes only this flag.
    owner->active = now;
    CDirectDrawWindow *display = Display(window);
    if (!display || display->opening)
        return;
    if (now) {
        Acquire(KeyboardDevice);
        Acquire(MouseDevice);
        bool fullScreen = (owner->flags & kWindowFullScreen) != 0;
        // Full screen waits while exclusive mode is not yet held; a window waits while another
        // program holds it.
        int32_t waitFor = fullScreen ? DDERR_NOEXCLUSIVEMODE : DDERR_EXCLUSIVEMODEALREADYSET;
        int32_t level = display->TestCooperativeLevel();
        // The query above is the first try, so there are at most 1 + 7 = 8, with no pause between
        // them. Any answer other than the awaited one ends the loop, errors included.
        for (int tries = 1; level == waitFor && tries < kCooperativeTries; ++tries)
            level = display->TestCooperativeLevel();
        if (level == DD_OK && !DisplayHeldByMovie) {
            display->RestoreAllSurfaces();
            // Restored surfaces do not get their old contents back, so the full screen is blanked.
            if (fullScreen)
                display->Clear(0, 0);
        }
    } else {
        Unacquire(KeyboardDevice);
        Unacquire(MouseDevice);
        ReleaseKeysHeld();
    }
}

void Translate(host::WindowEvent event) {
    // A Close event may destroy the window while later events are still queued; those are dropped
    // here.
    if (!gWindow.alive)
        return;
    switch (event) {
    case host::WindowEvent::Close:
        SendMessage(&gWindow, WM_CLOSE, 0, 0);
        break;
    case host::WindowEvent::FocusGained:
        SendMessage(&gWindow, WM_ACTIVATEAPP, 1, 0);
        break;
    case host::WindowEvent::FocusLost:
        SendMessage(&gWindow, WM_ACTIVATEAPP, 0, 0);
        break;
    case host::WindowEvent::Minimised:
        SendMessage(&gWindow, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case host::WindowEvent::Restored:
        SendMessage(&gWindow, WM_SIZE, SIZE_RESTORED, 0);
        break;
    case host::WindowEvent::Exposed:
        SendMessage(&gWindow, WM_PAINT, 0, 0);
        break;
    case host::WindowEvent::Moved:
        SendMessage(&gWindow, WM_MOVE, 0, 0);
        break;
    case host::WindowEvent::DisplayChanged:
        // DXWindowProc does not read this argument; it asks the display for its state instead.
        SendMessage(&gWindow, WM_DISPLAYCHANGE, 16, 0);
        break;
    case host::WindowEvent::PointerOver:
        SendMessage(&gWindow, WM_SETCURSOR, 0, 0);
        break;
    }
}

} // namespace

// Compares names exactly, case included. A null windowClass makes this a pure existence test, and
// the output is left untouched when nothing is found.
bool GetClassInfo(const char *className, CWindowClass *windowClass) {
    if (!className)
        return false;
    for (int i = 0; i < gClassCount; ++i) {
        if (std::strcmp(gClasses[i].name, className) == 0) {
            if (windowClass)
                *windowClass = gClasses[i].windowClass;
            return true;
        }
    }
    return false;
}

bool RegisterClass(const CWindowClass &windowClass) {
    const char *name = windowClass.className;
    // A name already registered is refused, not replaced, so the first procedure stays in force
    // for that name.
    if (!name || !*name || std::strlen(name) >= kMaxClassName || !windowClass.procedure ||
        gClassCount == kMaxClasses || GetClassInfo(name, nullptr))
        return false;
    RegisteredClass &entry = gClasses[gClassCount++];
    std::memcpy(entry.name, name, std::strlen(name) + 1);
    entry.windowClass = windowClass;
    // Must follow the structure copy, which brings in the caller's pointer.
    entry.windowClass.className = entry.name;
    return true;
}

CWindowRecord *CreateWindow(const char *className) {
    CWindowClass windowClass;
    // The host window is made last in this chain, so a failed earlier test leaves nothing to undo.
    if (!GetClassInfo(className, &windowClass) || gWindow.alive || !host::CreateAppWindow(className))
        return nullptr;
    gWindow = CWindowRecord{};
    gWindow.procedure = windowClass.procedure;
    gWindow.alive = true;
    return &gWindow;
}

int DestroyWindow(CWindowRecord *window) {
    if (!window || !window->alive)
        return 0;
    // Sent while the window still counts as alive, because SendMessage drops messages to a dead
    // one.
    SendMessage(window, WM_DESTROY, 0, 0);
    window->alive = false;
    window->slots[0] = window->slots[1] = nullptr;
    host::DestroyAppWindow();
    return 1;
}

void *GetWindowSlot(const CWindowRecord *window, int slot) {
    if (!window || slot < 0 || slot > 1)
        return nullptr;
    return window->slots[slot];
}

void SetWindowSlot(CWindowRecord *window, int slot, void *value) {
    if (window && slot >= 0 && slot <= 1)
        window->slots[slot] = value;
}

// A missing or dead window gives 0, which callers cannot tell from a procedure that answered 0.
intptr_t SendMessage(CWindowRecord *window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!window || !window->alive || !window->procedure)
        return 0;
    return window->procedure(window, message, wParam, lParam);
}

intptr_t DefWindowProc(CWindowRecord *window, uint32_t message, uintptr_t wParam, intptr_t) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system, so SC_CLOSE + 3 is
        // still a close.
        if ((wParam & ~uintptr_t{0xF}) == SC_CLOSE)
            SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

bool DispatchMessages(int &exitCode) {
    host::PumpWindowEvents();
    host::WindowEvent event;
    while (host::TakeWindowEvent(event))
        Translate(event);
    // The quit message comes after every other message, as the system's queue delivers it.
    return host::TakeQuitMessage(exitCode);
}

CMSWindowBase::~CMSWindowBase() {
    Close();
}

void CMSWindowBase::Open(int32_t width, int32_t height, uint32_t newFlags, WindowProcedure procedure,
                         PumpFunction pump, const char *newTitle) {
    title = newTitle;
    flags = newFlags;
    // A window that Close destroyed is made again; the class and the pump stay as they were.
    bool created = false;
    if (!opened || !window || !window->alive) {
        // The class is looked up by title: when it exists already, the procedure passed in is
        // ignored.
        if (!GetClassInfo(title, nullptr)) {
            windowClass = CWindowClass{};
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.procedure = procedure;
            windowClass.classExtra = 0;
            windowClass.windowExtra = 8;
            windowClass.menuName = title;
            windowClass.className = title;
            if (!RegisterClass(windowClass))
                throw Zarnex::CException("CMSWindowBase::Open, window class registration impossible");
        }
        window = CreateWindow(title);
        if (!window)
            throw Zarnex::CException("CMSWindowBase::Open, cannot create window");
        created = true;
        // A new window is neither minimised nor active, whatever the one before it was: its own
        // messages tell.
        minimised = 0;
        active = 0;
        // Close leaves `opened` set, so the pump is started once, however often the window is made
        // again.
        if (!opened) {
            MessagePumpEvent.updateCallback = CEventCallback(pump);
            MessagePumpEvent.Start();
        }
    }
    // Messages caused by the changes below find no objects.
    SetWindowSlot(window, kWindowSlotOwner, nullptr);
    SetWindowSlot(window, kWindowSlotDisplay, nullptr);
    bool fullScreen = (flags & kWindowFullScreen) != 0;
    host::StyleAppWindow(fullScreen, width, height);
    if (!fullScreen) {
        host::WindowRect outer = host::GetAppWindowRect();
        host::WindowRect work = host::GetWorkArea();
        // Moves the window only when its left or top edge lies outside the work area: a left of
        // -20 with a work area from 0 becomes 0, while 100 stays.
        host::MoveAppWindow(std::max(outer.left, work.left), std::max(outer.top, work.top));
    }
    // Must precede the messages below, or the activation would find no owner and `active` would
    // stay 0.
    SetWindowSlot(window, kWindowSlotOwner, this);
    if (created) {
        // Showing the window makes the application the active one, and paints it.
        host::ShowAppWindow();
        SendMessage(window, WM_ACTIVATEAPP, 1, 0);
        SendMessage(window, WM_PAINT, 0, 0);
    }
    opened = 1;
    // Read here because moves and sizes reported while the owner slot was empty did not update it.
    clientRect = ToRect(host::GetAppClientRect());
}

int CMSWindowBase::Close() {
    if (!window)
        return 0;
    // Emptied first, so that WM_DESTROY and whatever follows from it cannot reach an object that
    // may be in its destructor.
    SetWindowSlot(window, kWindowSlotOwner, nullptr);
    int result = DestroyWindow(window);
    window = nullptr;
    return result;
}

intptr_t DXWindowProc(CWindowRecord *window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_DESTROY:
        // DestroyWindow leads here from Close as well as from WM_CLOSE, so either one posts a
        // quit.
        host::PostQuitMessage(0);
        return 0;
    case WM_MOVE:
    case WM_SIZE: {
        CMSWindowBase *owner = Owner(window);
        if (!owner)
            return 0;
        if (message == WM_SIZE) {
            if (wParam == SIZE_MINIMIZED)
                owner->minimised = 1;
            else if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)
                owner->minimised = 0;
        }
        // Asked of the host because Translate sends these messages with an lParam of 0.
        owner->clientRect = ToRect(host::GetAppClientRect());
        return 0;
    }
    case WM_ACTIVATE:
        return 0;
    case WM_PAINT: {
        CDirectDrawWindow *display = Display(window);
        if (display && !(display->flags & kWindowFullScreen) && !DisplayHeldByMovie)
            display->Flip();
        DefWindowProc(window, message, wParam, lParam);
        return 0;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, so that nothing is painted over the picture.
        return 1;
    case WM_ACTIVATEAPP:
        ChangeActivation(window, wParam);
        return 0;
    case WM_SETCURSOR: {
        CMSWindowBase *owner = Owner(window);
        if (owner && owner->active)
            host::HideCursorOverAppWindow();
        return 0;
    }
    case WM_GETMINMAXINFO: {
        CMSWindowBase *owner = Owner(window);
        auto *info = reinterpret_cast<CMinMaxInfo *>(lParam);
        if (!owner || owner->minimised || !info)
            return DefWindowProc(window, message, wParam, lParam);
        host::WindowRect outer = host::GetAppWindowRect();
        CPoint size{outer.Width(), outer.Height()};
        // Equal minimum and maximum fix the size: an outer size of 648 by 507 allows only 648 by
        // 507.
        info->maxSize = info->minTrackSize = info->maxTrackSize = size;
        return 0;
    }
    case WM_DISPLAYCHANGE: {
        CDirectDrawWindow *display = Display(window);
        if (display && !(display->flags & kWindowFullScreen) && !DisplayHeldByMovie &&
            display->TestCooperativeLevel() == DDERR_WRONGMODE)
            display->Flip();
        return 0;
    }
    case WM_SYSCOMMAND: {
        // Masked as in DefWindowProc, so the comparison holds whatever the low bits are.
        uintptr_t command = wParam & ~uintptr_t{0xF};
        // The screen saver and the monitor's power saving do not start while the program runs.
        if (command == SC_SCREENSAVE || command == SC_MONITORPOWER)
            return 0;
        return DefWindowProc(window, message, wParam, lParam);
    }
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}
