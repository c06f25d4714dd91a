#pragma once
// The X display under the window system: what becomes of the program when its connection is lost
// or its window is destroyed by another program, and where the desktop's box over the game's window
// lands and whether the keyboard reaches it. Only the window's sources use it.
#include <memory>
#include <string>

struct SDL_Window;

namespace host {

// From now on a lost connection to the X display ends the program at once, with one line on
// stderr naming the display and exit code kExitDisplayLost: nothing is done on the dead
// connection, no exit handler or static destructor runs. A box's process forked meanwhile ends
// at once too, silently, and leaves the rest to BoxWatch::BoxConnectionEnded. Called when the window
// system starts and before each box.
void WatchDisplayConnection();

// From now on an error of the display about the watched window (below) destroyed by another
// program is no error: the window is closed as its close button closes it. Other errors stay as
// fatal as they were. Called before the window system starts, which passes the errors it does not
// expect on to the handler it found.
void CatchWindowErrors();
// The game's window to watch, once made: its destruction by another program is told as the
// window's close (a window event), once. Called with nullptr before the program destroys it.
void WatchGameWindow(SDL_Window *window);
// True once the watched window was destroyed by another program: nothing is drawn into it any more.
bool GameWindowDestroyed();

// True when a box over `window` lies inside the window's screen where the window system library
// places it; false when the box must be shown on its own (centred on the screen) to be seen.
bool BoxOverWindowLiesOnScreen(SDL_Window *window);

// Made before a box of the desktop titled `title` is shown (after WatchDisplayConnection), kept
// while it is up: a connection of the program's own to the box's display. When the game's window
// holds the keyboard's focus and no window manager hands it on, the box takes the focus once it
// shows, and the game's window has it back when the box is gone (the destructor): else the keys the
// player gives the box would go to the game's window, which drops them while a box is up.
class BoxWatch {
public:
    BoxWatch(SDL_Window *game, const std::string &title);
    ~BoxWatch();
    BoxWatch(const BoxWatch &) = delete;
    BoxWatch &operator=(const BoxWatch &) = delete;

    // After the box came back: when its process lost its connection and the display is gone, the
    // program ends as WatchDisplayConnection says. True when the box's connection alone was ended
    // (its window killed by the player or another program): the box was shown, and closed
    // unanswered.
    bool BoxConnectionEnded();

    struct Watch;

private:
    std::unique_ptr<Watch> watch_;
};

} // namespace host
