#pragma once
// The application window as the host keeps it: one record, and the events the window system (or
// the input script) reports about it. Headless, and in tests, the record is all there is; a
// windowed run with a display also has a real window behind it (host/sdl_window.h). Main thread
// only.
#include <cstdint>

namespace host {

struct WindowRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

enum class WindowEvent : uint8_t {
    Close,       // the user asks to close the window
    FocusGained, // the application became the active one
    FocusLost,   // another program took the focus
    Minimised,
    Restored,
    Exposed, // the window's picture must be shown again
    Moved,
    DisplayChanged, // the desktop's display mode changed
    PointerOver,    // the pointer entered the window
};

// Creates the window record (and, for a windowed run with a display, the real window, not shown
// yet): the size of the screen at its top-left corner, captioned `title`. False when a window
// exists already.
bool CreateAppWindow(const char *title = "tamboath");
// Destroys it; false when there is none.
bool DestroyAppWindow();
bool AppWindowExists();
// Full screen: the whole screen (desktop full screen). Framed: a client area of that size that
// the user cannot resize, moved so that it starts inside the work area.
void StyleAppWindow(bool fullScreen, int32_t clientWidth, int32_t clientHeight);
// Puts the window's outer top-left corner there.
void MoveAppWindow(int32_t left, int32_t top);
// Shows the window. What the game knows of its focus and of its being minimised stays as it was;
// only window events change it.
void ShowAppWindow();
// The outer rectangle and the client area, in screen coordinates.
WindowRect GetAppWindowRect();
WindowRect GetAppClientRect();
WindowRect GetScreenRect();
WindowRect GetWorkArea();
bool AppWindowHasFocus();
bool IsAppWindowMinimised();
// The system cursor is not shown over the window (the engine draws its own).
void HideCursorOverAppWindow();
bool IsCursorHiddenOverAppWindow();

// Queues a window event; the focus and minimised states follow at once, and a lost focus takes
// the input devices' acquisition with it.
void PostWindowEvent(WindowEvent event);
// Takes the oldest queued event.
bool TakeWindowEvent(WindowEvent &event);

// Collects what arrived since the last call: the window system's events and the script's window
// events that are due. While the window has no focus or is minimised, the call counts as one
// frame of the input script.
void PumpWindowEvents();

// For tests: no window, focus, nothing queued.
void ResetAppWindowForTests();

} // namespace host
