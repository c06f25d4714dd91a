#pragma once
// The X display under the window system: what becomes of the program when its connection is lost,
// and where the desktop's box over the game's window lands. Only the window's sources use it.

struct SDL_Window;

namespace host {

// From now on a lost connection to the X display ends the program at once, with one line on
// stderr naming the display and exit code kExitDisplayLost: nothing is done on the dead
// connection, no exit handler or static destructor runs. A box's process forked meanwhile ends
// at once too, silently, and leaves the rest to EndIfBoxLostDisplay. Called when the window
// system starts and before each box.
void WatchDisplayConnection();

// After a box of the desktop came back: when its process lost its connection and the display no
// longer answers, the program ends as above; a box whose connection alone was ended was closed.
void EndIfBoxLostDisplay();

// True when a box over `window` lies inside the window's screen where the window system library
// places it; false when the box must be shown on its own (centred on the screen) to be seen.
bool BoxOverWindowLiesOnScreen(SDL_Window *window);

} // namespace host
