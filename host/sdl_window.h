#pragma once
// The real window of the process's display: it shows the 16-bit back buffer scaled to the window
// and turns the window system's events into window events (host/window_events.h) and the input
// devices' records. At most one exists. Main thread only. Nothing here starts the window system
// unless a window is asked for.
#include "host/message_box.h"
#include "host/window_events.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// True when this build can open a window (it was built with SDL2).
bool WindowBuilt();

// Opens the window (or keeps the open one) for a back buffer of that size. False, with one line
// on stderr the first time, when no window can be opened (no display); the caller then stays in
// memory.
bool OpenWindow(int width, int height);
// Closes the window and stops the window system.
void CloseWindow();
bool IsWindowOpen();
// Shows the back buffer, scaled to the window.
void PresentWindow(const uint16_t *pixels, int width, int height, int pitchBytes);

// The real window behind the application window record, for a windowed run (Display::
// IsWindowed) with a display: created hidden, the size of the screen, with that caption. False
// without one.
bool CreateSystemWindow(const char *title);
bool HasSystemWindow();
void StyleSystemWindow(bool fullScreen, int32_t clientWidth, int32_t clientHeight);
void MoveSystemWindow(int32_t left, int32_t top);
void ShowSystemWindow();
// The outer rectangle and the client area in screen coordinates; false without a window.
bool GetSystemWindowRects(WindowRect &outer, WindowRect &client);
// The screen and its work area (the desktop without its panels); false without a window.
bool GetSystemScreen(WindowRect &screen, WindowRect &workArea);
void HideSystemWindowCursor();
// Reads the window system's events. Does nothing without a window.
void PollSystemWindow();

// One button of a box of the desktop: its label, the answer it gives, and whether Enter or Escape
// presses it.
struct DesktopBoxButton {
    const char *label;
    int answer;
    bool onEnter;
    bool onEscape;
};
// Shows a modal box of the desktop and waits for the player's answer: over the window when it is
// shown, else on its own (before the window exists). The pointer is freed while the box is up and
// taken again after it, and the window is drawn whole again. False when no box can be shown (no
// display, or only a display-less driver); `answer` is then left as it is.
bool ShowDesktopBox(const std::string &title, const std::string &text, BoxIcon icon,
                    const std::vector<DesktopBoxButton> &buttons, int &answer);

// True while the window system is started (for tests: headless runs never start it).
bool IsWindowSystemStarted();

} // namespace host
