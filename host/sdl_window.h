#pragma once
// The real window of the process's display: it shows the 16-bit back buffer scaled to the window
// and turns the window system's events into the input devices' records. At most one exists.
// Main thread only. Nothing here starts the window system unless a window is asked for.
#include <cstdint>

namespace host {

// Opens the window (or keeps the open one) for a back buffer of that size. False, with one line
// on stderr the first time, when no window can be opened (no display); the caller then stays in
// memory.
bool OpenWindow(int width, int height);
// Closes the window and stops the window system.
void CloseWindow();
bool IsWindowOpen();
// Shows the back buffer, scaled to the window.
void PresentWindow(const uint16_t *pixels, int width, int height, int pitchBytes);

// Reads the window system's events: closing the window posts the quit message, focus sets the
// display active or not, keys, pointer motion, wheel and buttons go to the input devices. Does
// nothing without a window.
void PumpWindowEvents();

// True while the window system is started (for tests: headless runs never start it).
bool IsWindowSystemStarted();

} // namespace host
