#include "host/window_events.h"

#include "host/input.h"
#include "host/sdl_window.h"

#include <algorithm>
#include <deque>

namespace host {

namespace {

// Headless there is no desktop to ask: the record lives on a screen of this size.
constexpr WindowRect kHeadlessScreen{0, 0, 1024, 768};

struct AppWindow {
    bool exists = false;
    bool focused = true;
    bool minimised = false;
    bool cursorHidden = false;
    // Headless the window has no frame: its outer rectangle is its client area.
    WindowRect outer = kHeadlessScreen;
};

AppWindow gAppWindow;
std::deque<WindowEvent> gEvents;

} // namespace

bool CreateAppWindow(const char *title) {
    if (gAppWindow.exists)
        return false;
    gAppWindow = AppWindow{};
    gAppWindow.exists = true;
    gAppWindow.outer = GetScreenRect();
    CreateSystemWindow(title);
    return true;
}

bool DestroyAppWindow() {
    if (!gAppWindow.exists)
        return false;
    CloseWindow();
    gAppWindow.exists = false;
    return true;
}

bool AppWindowExists() {
    return gAppWindow.exists;
}

void StyleAppWindow(bool fullScreen, int32_t clientWidth, int32_t clientHeight) {
    if (!gAppWindow.exists)
        return;
    if (fullScreen) {
        gAppWindow.outer = GetScreenRect();
    } else {
        WindowRect &r = gAppWindow.outer;
        r.right = r.left + std::max(clientWidth, 0);
        r.bottom = r.top + std::max(clientHeight, 0);
    }
    StyleSystemWindow(fullScreen, clientWidth, clientHeight);
}

void MoveAppWindow(int32_t left, int32_t top) {
    if (!gAppWindow.exists)
        return;
    WindowRect &r = gAppWindow.outer;
    r = {left, top, left + r.Width(), top + r.Height()};
    // The window system places the client area; the frame sits around it.
    WindowRect outer, client;
    if (GetSystemWindowRects(outer, client))
        MoveSystemWindow(left + client.left - outer.left, top + client.top - outer.top);
}

void ShowAppWindow() {
    if (!gAppWindow.exists)
        return;
    // The focus and the minimised state change only by their events: a window shown while the
    // user is elsewhere (a movie opening its window) must leave the game as inactive as it was,
    // or the game and the pump would each wait for the other. A real window that does take the
    // focus reports it as an event of its own.
    ShowSystemWindow();
}

WindowRect GetAppWindowRect() {
    WindowRect outer, client;
    if (GetSystemWindowRects(outer, client))
        return outer;
    return gAppWindow.outer;
}

WindowRect GetAppClientRect() {
    WindowRect outer, client;
    if (GetSystemWindowRects(outer, client))
        return client;
    return gAppWindow.outer;
}

WindowRect GetScreenRect() {
    WindowRect screen, work;
    if (GetSystemScreen(screen, work))
        return screen;
    return kHeadlessScreen;
}

WindowRect GetWorkArea() {
    WindowRect screen, work;
    if (GetSystemScreen(screen, work))
        return work;
    return kHeadlessScreen;
}

bool AppWindowHasFocus() {
    return gAppWindow.focused;
}

bool IsAppWindowMinimised() {
    return gAppWindow.minimised;
}

void HideCursorOverAppWindow() {
    gAppWindow.cursorHidden = true;
    HideSystemWindowCursor();
}

bool IsCursorHiddenOverAppWindow() {
    return gAppWindow.cursorHidden;
}

void PostWindowEvent(WindowEvent event) {
    switch (event) {
    case WindowEvent::FocusGained:
        gAppWindow.focused = true;
        break;
    case WindowEvent::FocusLost:
        if (gAppWindow.focused)
            LoseInputAcquisition();
        gAppWindow.focused = false;
        break;
    case WindowEvent::Minimised:
        gAppWindow.minimised = true;
        break;
    case WindowEvent::Restored:
        gAppWindow.minimised = false;
        break;
    default:
        break;
    }
    gEvents.push_back(event);
}

bool TakeWindowEvent(WindowEvent &event) {
    if (gEvents.empty())
        return false;
    event = gEvents.front();
    gEvents.pop_front();
    return true;
}

void PumpWindowEvents() {
    InputDevices &input = GetInput();
    // Nothing flips while the window is away, so the script's frames go on counting pumps.
    if (!gAppWindow.focused || gAppWindow.minimised)
        input.CountInactivePump();
    PollSystemWindow();
    input.DeliverWindowEvents();
}

void ResetAppWindowForTests() {
    if (gAppWindow.exists)
        DestroyAppWindow();
    gAppWindow = AppWindow{};
    gEvents.clear();
}

} // namespace host
