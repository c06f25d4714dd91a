#include "host/sdl_xdisplay.h"

#include "host/process.h"

#if TBO_HAVE_SDL2 && TBO_HAVE_X11

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace host {

namespace {

// What a box's process, forked by the window system library, tells the program when it lost the
// display: it lives in memory shared with the processes forked after it was made.
struct LostInBox {
    std::atomic<int> lost{0};
    char display[256] = {};
};

LostInBox *gLostInBox = nullptr;
pid_t gProgram = 0;
std::atomic<bool> gEnding{false};

[[noreturn]] void EndForLostDisplay(const char *display) {
    // Another thread that lost the display at the same moment leaves the line to the first one.
    if (gEnding.exchange(true))
        for (;;)
            pause();
    char line[384];
    const int length = std::snprintf(line, sizeof line,
                                     "tamboath: the connection to the display %s was lost; the game ends\n",
                                     display && *display ? display : "(unnamed)");
    if (length > 0) {
        const size_t size =
            static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1;
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, size);
    }
    // Everything on the dead connection would fail again, and Xlib's own handler runs the exit
    // handlers: the window's destructors there either crash or wait on the connection for ever.
    // The saves are replaced whole or not at all, so nothing is left half written.
    _exit(kExitDisplayLost);
}

int OnDisplayLost(::Display *display) {
    const char *name = DisplayString(display);
    if (getpid() != gProgram) {
        // A box's process: the program waiting on it finds out whether the display is gone.
        if (gLostInBox) {
            std::strncpy(gLostInBox->display, name ? name : "", sizeof gLostInBox->display - 1);
            gLostInBox->lost.store(1);
        }
        _exit(kExitDisplayLost);
    }
    EndForLostDisplay(name);
}

} // namespace

void WatchDisplayConnection() {
    if (!gLostInBox) {
        void *page =
            mmap(nullptr, sizeof(LostInBox), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED)
            gLostInBox = new (page) LostInBox;
        gProgram = getpid();
    }
    // Set each time: the window system library may have set its own meanwhile.
    XSetIOErrorHandler(OnDisplayLost);
}

void EndIfBoxLostDisplay() {
    if (!gLostInBox || !gLostInBox->lost.exchange(0))
        return;
    // The box's own connection alone may have been ended (its window killed by the player): the
    // display still answers, and the box was only closed.
    if (::Display *again = XOpenDisplay(gLostInBox->display)) {
        XCloseDisplay(again);
        return;
    }
    EndForLostDisplay(gLostInBox->display);
}

bool BoxOverWindowLiesOnScreen(SDL_Window *window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Other window systems place the box themselves.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    ::Display *display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xwindow, &attributes))
        return false;
    int left = 0, top = 0;
    ::Window child;
    if (!XTranslateCoordinates(display, xwindow, RootWindowOfScreen(attributes.screen), 0, 0, &left, &top,
                               &child))
        return false;
    SDL_Rect screen;
    const int index = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &screen) != 0)
        return false;
    // SDL centres the box on the window counting the window's place in its parent twice: under a
    // window manager's frame that is the frame's border, a few pixels; without a window manager
    // it is the window's whole place on the screen. A box no larger than the window (the box's
    // text is wrapped to make it so) lies inside the window so displaced.
    left += attributes.x;
    top += attributes.y;
    return left >= screen.x && top >= screen.y && left + attributes.width <= screen.x + screen.w &&
           top + attributes.height <= screen.y + screen.h;
}

} // namespace host

#else // without the X display the window system library handles its own connection

namespace host {

void WatchDisplayConnection() {}
void EndIfBoxLostDisplay() {}
bool BoxOverWindowLiesOnScreen(SDL_Window *) {
    return true;
}

} // namespace host

#endif
