#include "host/sdl_window.h"

#include "host/display.h"
#include "host/input.h"
#include "host/sdl_keys.h"
#include "host/sdl_xdisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if TBO_HAVE_SDL2
#include <SDL.h>
#endif

namespace host {

#if TBO_HAVE_SDL2

namespace {

struct WindowState {
    SDL_Window *window = nullptr;
    // The picture goes to the window's own surface: the cheapest path SDL has for a picture drawn
    // in software (one converting copy and the window system's put), where a renderer would upload
    // a texture and draw it through a 3D driver, a software one on a machine without a GPU.
    bool drawing = false; // the window takes pictures
    int pictureWidth = 0;
    int pictureHeight = 0;
    // The picture in the window surface's layout, when the window is another size than the
    // picture (full screen) and it must be scaled.
    SDL_Surface *scaled = nullptr;
    bool started = false;  // the video subsystem is initialised
    bool failed = false;   // a window could not be opened: say so once, then stay in memory
    bool relative = false; // the pointer is captured (the engine draws its own)
    // Presents are paced to the display's refresh by the cap below, so an idle window does not
    // spin a core.
    std::chrono::steady_clock::duration refreshPeriod{};
    std::chrono::steady_clock::time_point nextPresent{};
    // The frame last shown. A frame equal to it is not sent to the window again unless the window
    // lost its picture (shown, exposed, resized): an idle screen then costs nearly nothing.
    std::vector<uint16_t> shown;
    bool redraw = true;
};

WindowState gWindow;

// The wheel counts one notch as 120, as the engine's mouse device did.
constexpr int32_t kWheelNotch = 120;
// While the window is not active the pump waits this long for an event rather than spinning.
constexpr int kInactiveWaitMs = 10;
// The refresh assumed when the display does not say its own.
constexpr int kDefaultRefreshHz = 60;

std::chrono::steady_clock::duration RefreshPeriod(SDL_Window *window) {
    SDL_DisplayMode mode;
    int hz = kDefaultRefreshHz;
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
        hz = mode.refresh_rate;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1)) / hz;
}

// Waits out what is left of the refresh period since the last present. A present that already
// waited for vsync finds nothing left; a late frame does not bank time for the next ones.
void PaceToRefresh() {
    auto now = std::chrono::steady_clock::now();
    if (now < gWindow.nextPresent) {
        std::this_thread::sleep_until(gWindow.nextPresent);
        now = gWindow.nextPresent;
    }
    gWindow.nextPresent = now + gWindow.refreshPeriod;
}

bool Fail(const char *what, const char *why) {
    std::fprintf(stderr, "tamboath: no window (%s: %s); drawing into memory\n", what, why);
    gWindow.failed = true;
    CloseWindow();
    return false;
}

bool Fail(const char *what) {
    return Fail(what, SDL_GetError());
}

bool IsSet(const char *name) {
    const char *value = std::getenv(name);
    return value && *value;
}

// The window system's display-less drivers start without a display; they are only taken when
// asked for by name.
bool IsDisplayLess(const char *driver) {
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0))
        return false;
    const char *asked = std::getenv("SDL_VIDEODRIVER");
    return !asked || std::strcmp(asked, driver) != 0;
}

bool SameAsShown(const uint16_t *pixels, int width, int height, int pitchBytes) {
    const size_t row = static_cast<size_t>(width);
    if (gWindow.shown.size() != row * static_cast<size_t>(height))
        return false;
    const auto *base = reinterpret_cast<const uint8_t *>(pixels);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const uint16_t *>(base + static_cast<size_t>(y) * pitchBytes);
        if (std::memcmp(line, gWindow.shown.data() + row * y, row * sizeof(uint16_t)) != 0)
            return false;
    }
    return true;
}

void KeepShown(const uint16_t *pixels, int width, int height, int pitchBytes) {
    const size_t row = static_cast<size_t>(width);
    gWindow.shown.resize(row * static_cast<size_t>(height));
    const auto *base = reinterpret_cast<const uint8_t *>(pixels);
    for (int y = 0; y < height; ++y)
        std::memcpy(gWindow.shown.data() + row * y, base + static_cast<size_t>(y) * pitchBytes,
                    row * sizeof(uint16_t));
}

bool MakePicture(int width, int height) {
    if (gWindow.drawing && gWindow.pictureWidth == width && gWindow.pictureHeight == height)
        return true;
    if (gWindow.scaled)
        SDL_FreeSurface(gWindow.scaled);
    gWindow.scaled = nullptr;
    gWindow.pictureWidth = width;
    gWindow.pictureHeight = height;
    gWindow.drawing = true;
    gWindow.redraw = true;
    return true;
}

// The rectangle of the window the picture takes, scaled keeping its proportions and centred.
SDL_Rect FittedRect(int windowWidth, int windowHeight, int width, int height) {
    const float scale = std::min(static_cast<float>(windowWidth) / static_cast<float>(width),
                                 static_cast<float>(windowHeight) / static_cast<float>(height));
    SDL_Rect r;
    r.w = std::max(1, static_cast<int>(static_cast<float>(width) * scale));
    r.h = std::max(1, static_cast<int>(static_cast<float>(height) * scale));
    r.x = (windowWidth - r.w) / 2;
    r.y = (windowHeight - r.h) / 2;
    return r;
}

// Sends the picture to the window surface: converted straight into it when the window is the
// picture's size; else converted once at its own size and stretched (the same layout on both
// sides, SDL's fast stretch), the rest black.
void DrawIntoWindow(SDL_Surface *screen, const uint16_t *pixels, int width, int height, int pitchBytes) {
    SDL_Surface *source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint16_t *>(pixels), width, height,
                                                             16, pitchBytes, SDL_PIXELFORMAT_RGB565);
    if (!source)
        return;
    if (screen->w == width && screen->h == height) {
        SDL_BlitSurface(source, nullptr, screen, nullptr);
    } else {
        if (gWindow.scaled && gWindow.scaled->format->format != screen->format->format) {
            SDL_FreeSurface(gWindow.scaled);
            gWindow.scaled = nullptr;
        }
        if (!gWindow.scaled)
            gWindow.scaled = SDL_CreateRGBSurfaceWithFormat(0, width, height, screen->format->BitsPerPixel,
                                                            screen->format->format);
        if (gWindow.scaled) {
            SDL_BlitSurface(source, nullptr, gWindow.scaled, nullptr);
            SDL_Rect fitted = FittedRect(screen->w, screen->h, width, height);
            const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
            const SDL_Rect bars[4] = {
                {0, 0, screen->w, fitted.y},
                {0, fitted.y + fitted.h, screen->w, screen->h - fitted.y - fitted.h},
                {0, fitted.y, fitted.x, fitted.h},
                {fitted.x + fitted.w, fitted.y, screen->w - fitted.x - fitted.w, fitted.h}};
            for (const SDL_Rect &bar : bars)
                if (bar.w > 0 && bar.h > 0)
                    SDL_FillRect(screen, &bar, black);
            SDL_BlitScaled(gWindow.scaled, nullptr, screen, &fitted);
        }
    }
    SDL_FreeSurface(source);
}

int ButtonIndex(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    default:
        return -1;
    }
}

// The pointer is captured while an exclusive mouse is acquired (the engine then draws its own
// pointer and reads only motion); a non-exclusive mouse leaves the system pointer free.
void FollowCursor() {
    bool capture = IsPointerCaptured();
    if (capture != gWindow.relative) {
        SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
        gWindow.relative = capture;
    }
}

void HandleEvent(const SDL_Event &event) {
    InputDevices &input = GetInput();
    int64_t frame = input.CurrentFrame();
    switch (event.type) {
    case SDL_QUIT:
        PostWindowEvent(WindowEvent::Close);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            PostWindowEvent(WindowEvent::Close);
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            gWindow.redraw = true;
            PostWindowEvent(WindowEvent::Exposed);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            gWindow.redraw = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            PostWindowEvent(WindowEvent::FocusGained);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            PostWindowEvent(WindowEvent::FocusLost);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            PostWindowEvent(WindowEvent::Minimised);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            gWindow.redraw = true;
            PostWindowEvent(WindowEvent::Restored);
            break;
        case SDL_WINDOWEVENT_MOVED:
            PostWindowEvent(WindowEvent::Moved);
            break;
        case SDL_WINDOWEVENT_ENTER:
            PostWindowEvent(WindowEvent::PointerOver);
            break;
        default:
            break;
        }
        break;
#if SDL_VERSION_ATLEAST(2, 0, 9)
    case SDL_DISPLAYEVENT:
        PostWindowEvent(WindowEvent::DisplayChanged);
        break;
#endif
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // The engine's keyboard reported a press once; the system's auto-repeat is not a press.
        // An unacquired keyboard buffers nothing, as the engine's input API did.
        if (event.key.repeat || !IsKeyboardAcquired())
            break;
        uint8_t code = SdlScancodeToDeviceCode(event.key.keysym.scancode);
        if (code != 0)
            input.QueueKey(frame, code, event.type == SDL_KEYDOWN);
        break;
    }
    case SDL_MOUSEMOTION:
        if (IsMouseAcquired() && (event.motion.xrel != 0 || event.motion.yrel != 0))
            input.QueueMotion(frame, event.motion.xrel, event.motion.yrel, 0);
        break;
    case SDL_MOUSEWHEEL:
        if (IsMouseAcquired() && event.wheel.y != 0) {
            int32_t notches =
                event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            input.QueueMotion(frame, 0, 0, notches * kWheelNotch);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        int button = ButtonIndex(event.button.button);
        // A release is kept even unacquired: the mouse is read as a state, and a button held
        // through a focus change must come up.
        if (button >= 0 && (IsMouseAcquired() || !down))
            input.QueueButton(frame, button, down);
        break;
    }
    default:
        break;
    }
}

bool StartVideo() {
    if (gWindow.started)
        return true;
    // Without any of these there is no display to look for, and probing for one only prints
    // the probed libraries' complaints.
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("SDL_VIDEODRIVER"))
        return Fail("no display", "DISPLAY and WAYLAND_DISPLAY are not set");
    // The window surface straight from the window system (shared memory on X11): left to itself
    // SDL backs it with a 3D renderer's texture, a software one where there is no GPU. The
    // environment variable SDL_FRAMEBUFFER_ACCELERATION still chooses otherwise.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    CatchWindowErrors();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Fail("cannot start the video system");
    gWindow.started = true;
    WatchDisplayConnection();
    if (IsDisplayLess(SDL_GetCurrentVideoDriver()))
        return Fail("no display", "only a display-less video driver is available");
    // The screen saver and the monitor's power saving stay off while the program runs.
    SDL_DisableScreenSaver();
    return true;
}

bool MakeWindow(const char *title, Uint32 shown) {
    if (gWindow.window)
        return true;
    SDL_Rect screen{0, 0, 800, 600};
    SDL_GetDisplayBounds(0, &screen);
    gWindow.window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen.w, screen.h, shown);
    if (!gWindow.window)
        return Fail("cannot create the window");
    WatchGameWindow(gWindow.window);
    // Keys are read as keys; no text input method in between.
    SDL_StopTextInput();
    return true;
}

} // namespace

bool CreateSystemWindow(const char *title) {
    if (gWindow.failed || !GetDisplay().IsWindowed())
        return false;
    return StartVideo() && MakeWindow(title && *title ? title : "tamboath", SDL_WINDOW_HIDDEN);
}

bool HasSystemWindow() {
    return gWindow.window != nullptr;
}

void StyleSystemWindow(bool fullScreen, int32_t clientWidth, int32_t clientHeight) {
    if (!gWindow.window)
        return;
    if (fullScreen) {
        SDL_SetWindowFullscreen(gWindow.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(gWindow.window, 0);
    SDL_SetWindowResizable(gWindow.window, SDL_FALSE);
    SDL_SetWindowMinimumSize(gWindow.window, clientWidth, clientHeight);
    SDL_SetWindowMaximumSize(gWindow.window, clientWidth, clientHeight);
    SDL_SetWindowSize(gWindow.window, clientWidth, clientHeight);
}

void MoveSystemWindow(int32_t left, int32_t top) {
    if (gWindow.window)
        SDL_SetWindowPosition(gWindow.window, left, top);
}

void ShowSystemWindow() {
    if (!gWindow.window)
        return;
    SDL_ShowWindow(gWindow.window);
    SDL_RaiseWindow(gWindow.window);
}

bool GetSystemWindowRects(WindowRect &outer, WindowRect &client) {
    if (!gWindow.window)
        return false;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(gWindow.window, &x, &y);
    SDL_GetWindowSize(gWindow.window, &w, &h);
    client = {x, y, x + w, y + h};
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(gWindow.window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    outer = {x - left, y - top, x + w + right, y + h + bottom};
    return true;
}

bool GetSystemScreen(WindowRect &screen, WindowRect &workArea) {
    if (!gWindow.window)
        return false;
    int index = SDL_GetWindowDisplayIndex(gWindow.window);
    SDL_Rect bounds{0, 0, 0, 0};
    if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0)
        return false;
    SDL_Rect usable = bounds;
    if (SDL_GetDisplayUsableBounds(index, &usable) != 0)
        usable = bounds;
    screen = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    workArea = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    return true;
}

void HideSystemWindowCursor() {
    if (gWindow.window)
        SDL_ShowCursor(SDL_DISABLE);
}

void PollSystemWindow() {
    if (!gWindow.window)
        return;
    SDL_Event event;
    if ((!AppWindowHasFocus() || IsAppWindowMinimised()) && SDL_WaitEventTimeout(&event, kInactiveWaitMs))
        HandleEvent(event);
    while (SDL_PollEvent(&event))
        HandleEvent(event);
    FollowCursor();
}

bool OpenWindow(int width, int height) {
    if (gWindow.failed)
        return false;
    if (!StartVideo() || !MakeWindow("tamboath", SDL_WINDOW_SHOWN))
        return false;
    if (!gWindow.drawing) {
        // A window another program destroyed has nothing to draw into; it is being closed.
        if (!GameWindowDestroyed() && !SDL_GetWindowSurface(gWindow.window))
            return Fail("cannot draw into the window");
        gWindow.refreshPeriod = RefreshPeriod(gWindow.window);
        gWindow.nextPresent = {};
    }
    MakePicture(width, height);
    return true;
}

void CloseWindow() {
    if (gWindow.relative)
        SDL_SetRelativeMouseMode(SDL_FALSE);
    gWindow.relative = false;
    if (gWindow.scaled)
        SDL_FreeSurface(gWindow.scaled);
    if (gWindow.window) {
        WatchGameWindow(nullptr);
        SDL_DestroyWindow(gWindow.window);
    }
    gWindow.scaled = nullptr;
    gWindow.window = nullptr;
    gWindow.drawing = false;
    gWindow.pictureWidth = gWindow.pictureHeight = 0;
    gWindow.shown.clear();
    gWindow.redraw = true;
    if (gWindow.started) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        gWindow.started = false;
    }
}

bool IsWindowOpen() {
    return gWindow.drawing;
}

void PresentWindow(const uint16_t *pixels, int width, int height, int pitchBytes) {
    if (!gWindow.drawing || !pixels || width != gWindow.pictureWidth || height != gWindow.pictureHeight)
        return;
    // Until the program has closed a window another program destroyed, its frames still come.
    if (GameWindowDestroyed()) {
        PaceToRefresh();
        return;
    }
    if (!gWindow.redraw && SameAsShown(pixels, width, height, pitchBytes)) {
        PaceToRefresh();
        return;
    }
    // The surface is asked for again each time: a resize gives the window a new one.
    SDL_Surface *screen = SDL_GetWindowSurface(gWindow.window);
    if (screen) {
        KeepShown(pixels, width, height, pitchBytes);
        gWindow.redraw = false;
        DrawIntoWindow(screen, pixels, width, height, pitchBytes);
        SDL_UpdateWindowSurface(gWindow.window);
    }
    PaceToRefresh();
}

namespace {

Uint32 BoxIconFlags(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Error:
        return SDL_MESSAGEBOX_ERROR;
    case BoxIcon::Warning:
        return SDL_MESSAGEBOX_WARNING;
    case BoxIcon::Information:
    case BoxIcon::Question: // the desktop's boxes have no question mark of their own
        return SDL_MESSAGEBOX_INFORMATION;
    case BoxIcon::None:
        break;
    }
    return 0;
}

// The window the box belongs to: the game's, when the player can see it and the box over it lies
// on the screen. Otherwise the box stands on its own, centred on the screen.
SDL_Window *BoxParent() {
    if (!gWindow.window)
        return nullptr;
    const Uint32 flags = SDL_GetWindowFlags(gWindow.window);
    if (!(flags & SDL_WINDOW_SHOWN) || (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)))
        return nullptr;
    if (!BoxOverWindowLiesOnScreen(gWindow.window))
        return nullptr;
    return gWindow.window;
}

// The keys and buttons held when a box came up.
struct HeldInput {
    std::vector<Uint8> keys;
    Uint32 buttons = 0;
};

HeldInput TakeHeldInput() {
    HeldInput held;
    if (!gWindow.started)
        return held;
    int count = 0;
    const Uint8 *keys = SDL_GetKeyboardState(&count);
    held.keys.assign(keys, keys + count);
    held.buttons = SDL_GetMouseState(nullptr, nullptr);
    return held;
}

// True for input the window was given while the box was up: the box's owner takes none. A release
// of a key or button held before the box is kept, so that nothing stays down.
bool CameDuringBox(const SDL_Event &event, const HeldInput &held) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
        return true;
    case SDL_KEYUP: {
        const size_t code = static_cast<size_t>(event.key.keysym.scancode);
        return code >= held.keys.size() || !held.keys[code];
    }
    case SDL_MOUSEBUTTONUP:
        return (held.buttons & SDL_BUTTON(event.button.button)) == 0;
    default:
        return false;
    }
}

// The window system queued the window's events while the box was up; the window's own (shown,
// focus, close) stay for the next pump, its input goes.
void DropBoxTimeInput(const HeldInput &held) {
    SDL_PumpEvents();
    std::vector<SDL_Event> kept;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        if (!CameDuringBox(event, held))
            kept.push_back(event);
    if (!kept.empty())
        SDL_PeepEvents(kept.data(), static_cast<int>(kept.size()), SDL_ADDEVENT, SDL_FIRSTEVENT,
                       SDL_LASTEVENT);
}

} // namespace

bool ShowDesktopBox(const std::string &title, const std::string &text, BoxIcon icon,
                    const std::vector<DesktopBoxButton> &buttons, int &answer) {
    if (buttons.empty() || gWindow.failed)
        return false;
    // A box on a display-less driver would wait for a player who cannot see it.
    const char *asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && (std::strcmp(asked, "offscreen") == 0 || std::strcmp(asked, "dummy") == 0))
        return false;
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
        return false;
    std::vector<SDL_MessageBoxButtonData> data;
    int closed = buttons.front().answer;
    for (const DesktopBoxButton &b : buttons) {
        SDL_MessageBoxButtonData d{};
        if (b.onEnter)
            d.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (b.onEscape)
            d.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        d.buttonid = b.answer;
        d.text = b.label;
        data.push_back(d);
        if (b.onEscape)
            closed = b.answer;
    }
    SDL_MessageBoxData box{};
    box.flags = BoxIconFlags(icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = BoxParent();
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();

    // The player answers with the system pointer: it leaves the window free and shows while the
    // box is up, whatever the game had made of it.
    const bool started = gWindow.started;
    const int cursor = started ? SDL_ShowCursor(SDL_QUERY) : SDL_ENABLE;
    if (gWindow.relative)
        SDL_SetRelativeMouseMode(SDL_FALSE);
    gWindow.relative = false;
    if (started)
        SDL_ShowCursor(SDL_ENABLE);

    // What arrived before the box is the game's; what reaches the window while it is up is not.
    if (gWindow.window) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            HandleEvent(event);
    }
    const HeldInput held = TakeHeldInput();

    // An error left from an earlier call, or from another way of showing boxes tried before this
    // one, is not why this box failed.
    SDL_ClearError();
    int pressed = -1;
    WatchDisplayConnection();
    bool shown = false, killed = false;
    {
        BoxWatch watch(gWindow.window, title);
        shown = SDL_ShowMessageBox(&box, &pressed) == 0;
        // A box that went with its display: the program ends before it touches the dead connection.
        killed = watch.BoxConnectionEnded();
    }
    if (killed) {
        // Its process went with its connection, and SDL only says that it failed: the box was shown
        // and closed without an answer, as by its frame.
        std::fputs("tamboath: the box's window was killed before it was answered; it counts as closed\n",
                   stderr);
        shown = true;
        pressed = -1;
    } else if (!shown) {
        // When no way of showing boxes said why it failed, SDL says there is none, though the one
        // it tried last was there: a box shown by a process of its own reports nothing back. A box
        // without a window is first tried the Wayland way; off Wayland, what that way said is not
        // why the box failed.
        const char *why = SDL_GetError();
        if (!why || !*why || std::strcmp(why, "No message system available") == 0 ||
            (!box.window && !IsSet("WAYLAND_DISPLAY")))
            why = "the cause is unknown";
        std::fprintf(stderr, "tamboath: the box could not be shown (%s)\n", why);
    }
    if (gWindow.window)
        DropBoxTimeInput(held);

    if (started && gWindow.started)
        SDL_ShowCursor(cursor);
    if (gWindow.window)
        FollowCursor();
    // The box covered the window, which was not drawn while it was up.
    gWindow.redraw = true;
    if (!shown)
        return false;
    // A box closed by its frame is answered as Escape answers it.
    answer = pressed < 0 ? closed : pressed;
    return true;
}

bool IsWindowSystemStarted() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

bool WindowBuilt() {
    return true;
}

#else // no SDL2: the display always stays in memory

bool WindowBuilt() {
    return false;
}

bool OpenWindow(int, int) {
    static bool said = false;
    if (!said)
        std::fputs("tamboath: no window (built without SDL2); drawing into memory\n", stderr);
    said = true;
    return false;
}
void CloseWindow() {}
bool IsWindowOpen() {
    return false;
}
void PresentWindow(const uint16_t *, int, int, int) {}
bool CreateSystemWindow(const char *) {
    return false;
}
bool HasSystemWindow() {
    return false;
}
void StyleSystemWindow(bool, int32_t, int32_t) {}
void MoveSystemWindow(int32_t, int32_t) {}
void ShowSystemWindow() {}
bool GetSystemWindowRects(WindowRect &, WindowRect &) {
    return false;
}
bool GetSystemScreen(WindowRect &, WindowRect &) {
    return false;
}
void HideSystemWindowCursor() {}
void PollSystemWindow() {}
bool ShowDesktopBox(const std::string &, const std::string &, BoxIcon, const std::vector<DesktopBoxButton> &,
                    int &) {
    return false;
}
bool IsWindowSystemStarted() {
    return false;
}

#endif

} // namespace host
