#include "host/sdl_xdisplay.h"

#include "host/process.h"
#include "host/window_events.h"

#if TBO_HAVE_SDL2 && TBO_HAVE_X11

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <thread>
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

using ErrorHandler = int (*)(::Display *, XErrorEvent *);

// The handler the window system library passes the errors it does not expect on to, when ours was
// set first: Xlib's own, which prints the error and ends the program.
ErrorHandler gPassedOn = nullptr;
// The game's window and its connection, and the window of that connection that another program
// destroyed: the library's requests on that one fail until the program has closed it.
std::atomic<unsigned long> gWatched{0};
std::atomic<::Display *> gWatchedConnection{nullptr};
std::atomic<unsigned long> gGone{0};
// The connection a box's watch keeps: a refusal there (the focus for a box already gone) costs
// nothing.
std::atomic<::Display *> gFocusConnection{nullptr};

// Main thread: the window's destruction is told as its close, once.
void WindowDestroyed(unsigned long window) {
    if (window == 0 || getpid() != gProgram || gWatched.load() != window || gGone.exchange(window) == window)
        return;
    PostWindowEvent(WindowEvent::Close);
}

int OnDisplayError(::Display *display, XErrorEvent *error) {
    if (display == gFocusConnection.load())
        return 0;
    const unsigned long id = error->resourceid;
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && id != 0 &&
        (id == gWatched.load() || id == gGone.load())) {
        // No such window: another program destroyed it.
        WindowDestroyed(id);
        return 0;
    }
    // What the library made for the window meanwhile (its drawing context) was not made either.
    if (error->error_code == BadGC && display == gWatchedConnection.load() && gGone.load() != 0)
        return 0;
    return gPassedOn ? gPassedOn(display, error) : 0;
}

// The display's own events come only to be looked at here: nothing else reads them.
int OnSystemEvent(void *, SDL_Event *event) {
    if (event->type != SDL_SYSWMEVENT)
        return 1;
    const SDL_SysWMmsg *message = event->syswm.msg;
    if (message && message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == DestroyNotify)
        WindowDestroyed(message->msg.x11.event.xdestroywindow.window);
    return 0;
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

void CatchWindowErrors() {
    if (gProgram == 0)
        gProgram = getpid();
    const ErrorHandler found = XSetErrorHandler(OnDisplayError);
    if (!gPassedOn && found != OnDisplayError)
        gPassedOn = found;
}

void WatchGameWindow(SDL_Window *window) {
    if (!window) {
        gWatched.store(0);
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // The connection of an earlier window, and its errors, ended with the window system.
    gGone.store(0);
    gWatchedConnection.store(info.info.x11.display);
    gWatched.store(info.info.x11.window);
    // The window system library tells the display's events only to a program that asks for them; a
    // window destroyed by another program says so in one.
    SDL_SetEventFilter(OnSystemEvent, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool GameWindowDestroyed() {
    const unsigned long watched = gWatched.load();
    return watched != 0 && gGone.load() == watched;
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

// Set in the program once the window system library has forked the box's process.
std::atomic<bool> gBoxForked{false};

void AfterFork() {
    gBoxForked.store(true);
}

// The box is a window of another process (the window system library forks one to show it), on the
// display the environment names. The watch's connection to that display stays with the program
// while the box is up: it tells afterwards whether the display went, where a connection made anew
// by the display's name could reach another server that took the name meanwhile. When the box
// needs the keyboard's focus, a thread gives it the focus on that connection as the box shows,
// since the program waits on the box's process meanwhile; the box is known by its owner, the
// game's window, or, standing on its own, by its title. Everything the thread needs is made before
// it starts, and it reads nothing from its connection before the fork: a thread busy in the
// allocator as the process forks would leave the box's process waiting on the allocator's lock for
// ever.
struct BoxWatch::Watch {
    ::Display *display = nullptr;
    ::Window root = 0;
    ::Window game = 0;
    Atom name = 0;
    Atom utf8 = 0;
    std::string title;
    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    std::atomic<::Window> box{0};
    std::thread thread;

    bool IsTheBox(::Window window) const {
        ::Window owner = 0;
        if (XGetTransientForHint(display, window, &owner) && owner == game)
            return true;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        const bool named = XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format,
                                              &count, &after, &data) == Success &&
                           data && type == utf8 && format == 8 &&
                           std::string(reinterpret_cast<const char *>(data), count) == title;
        if (data)
            XFree(data);
        return named;
    }

    void Run() {
        running.store(true);
        while (!stop.load() && !gBoxForked.load())
            poll(nullptr, 0, 5);
        const int fd = ConnectionNumber(display);
        while (!stop.load()) {
            while (!stop.load() && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != MapNotify || event.xmap.event != root || event.xmap.override_redirect ||
                    box.load() != 0 || !IsTheBox(event.xmap.window))
                    continue;
                XSetInputFocus(display, event.xmap.window, RevertToParent, CurrentTime);
                XFlush(display);
                box.store(event.xmap.window);
            }
            pollfd ready{fd, POLLIN, 0};
            poll(&ready, 1, 20);
        }
    }

    // True when the game's window on `shared` holds the keyboard's focus and no window manager
    // hands it on (the client that redirects what the root's children do gives it by its own
    // rules); `root` is then the window's root.
    static bool FocusStaysOnGame(::Display *shared, ::Window window, ::Window &root) {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(shared, &focus, &revert);
        if (focus != window)
            return false;
        XWindowAttributes attributes, rootAttributes;
        if (!XGetWindowAttributes(shared, window, &attributes) ||
            !XGetWindowAttributes(shared, attributes.root, &rootAttributes) ||
            (rootAttributes.all_event_masks & SubstructureRedirectMask))
            return false;
        root = attributes.root;
        return true;
    }

    void StopFocusing() {
        if (!thread.joinable())
            return;
        stop.store(true);
        thread.join();
    }
};

BoxWatch::BoxWatch(SDL_Window *game, const std::string &title) {
    auto watch = std::make_unique<Watch>();
    watch->display = XOpenDisplay(nullptr);
    if (!watch->display)
        return;
    gFocusConnection.store(watch->display);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ::Window root = 0;
    if (game && SDL_GetWindowWMInfo(game, &info) && info.subsystem == SDL_SYSWM_X11 &&
        std::strcmp(DisplayString(info.info.x11.display), DisplayString(watch->display)) == 0 &&
        Watch::FocusStaysOnGame(info.info.x11.display, info.info.x11.window, root)) {
        watch->root = root;
        watch->game = info.info.x11.window;
        watch->title = title;
        watch->name = XInternAtom(watch->display, "_NET_WM_NAME", False);
        watch->utf8 = XInternAtom(watch->display, "UTF8_STRING", False);
        XSelectInput(watch->display, watch->root, SubstructureNotifyMask);
        XSync(watch->display, False);
        [[maybe_unused]] static const int toldOfForks = pthread_atfork(nullptr, AfterFork, nullptr);
        gBoxForked.store(false);
        watch->thread = std::thread([w = watch.get()] { w->Run(); });
        // Its start done before the box's process is forked.
        while (!watch->running.load())
            sched_yield();
    }
    watch_ = std::move(watch);
}

bool BoxWatch::BoxConnectionEnded() {
    if (!gLostInBox || !gLostInBox->lost.exchange(0))
        return false;
    if (watch_) {
        // The display gone, this ends the program through the lost connection's handler.
        watch_->StopFocusing();
        XSync(watch_->display, False);
        return true;
    }
    // No connection of its own: the display is asked by its name.
    if (::Display *again = XOpenDisplay(gLostInBox->display)) {
        XCloseDisplay(again);
        return true;
    }
    EndForLostDisplay(gLostInBox->display);
}

BoxWatch::~BoxWatch() {
    if (!watch_)
        return;
    Watch &w = *watch_;
    w.StopFocusing();
    if (const ::Window box = w.box.load()) {
        // The focus went back to the screen when the box closed, or goes when the server has seen
        // its process end; another program that took it meanwhile keeps it.
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(w.display, &focus, &revert);
        if (focus == None || focus == PointerRoot || focus == w.root || focus == box)
            XSetInputFocus(w.display, w.game, RevertToParent, CurrentTime);
    }
    XSync(w.display, False);
    XCloseDisplay(w.display);
    gFocusConnection.store(nullptr);
}

} // namespace host

#else // without the X display the window system library handles its own connection

namespace host {

struct BoxWatch::Watch {};

void WatchDisplayConnection() {}
void CatchWindowErrors() {}
void WatchGameWindow(SDL_Window *) {}
bool GameWindowDestroyed() {
    return false;
}
bool BoxOverWindowLiesOnScreen(SDL_Window *) {
    return true;
}
BoxWatch::BoxWatch(SDL_Window *, const std::string &) {}
BoxWatch::~BoxWatch() = default;
bool BoxWatch::BoxConnectionEnded() {
    return false;
}

} // namespace host

#endif
