#pragma once
// The application window: its class, the one window, its procedure and the thread's messages.
// The host keeps the window itself (host/window_events.h); this layer keeps what the engine
// attaches to it and turns the host's window events into messages for the window procedure.
// Main thread only.
#include "framework/scheduler.h"

#include <cstdint>

// Messages, with the system's numbers.
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
constexpr uint32_t WM_EXITMENULOOP = 0x0212;

// WM_SIZE kinds.
constexpr uintptr_t SIZE_RESTORED = 0;
constexpr uintptr_t SIZE_MINIMIZED = 1;
constexpr uintptr_t SIZE_MAXIMIZED = 2;
constexpr uintptr_t SIZE_MAXSHOW = 3;
constexpr uintptr_t SIZE_MAXHIDE = 4;

// WM_SYSCOMMAND commands (their low 4 bits are the system's own).
constexpr uintptr_t SC_CLOSE = 0xF060;
constexpr uintptr_t SC_SCREENSAVE = 0xF140;
constexpr uintptr_t SC_MONITORPOWER = 0xF170;

// Flag bits of the display window.
constexpr uint32_t kWindowFullScreen = 0x1;
constexpr uint32_t kWindowDirect3D = 0x2;
constexpr uint32_t kWindowSharedMouse = 0x4;
constexpr uint32_t kWindowNoFlipChain = 0x20;

struct CWindowRecord;
using WindowProcedure = intptr_t (*)(CWindowRecord *window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);
using PumpFunction = int (*)(CTimedEvent &event);

struct CRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct CPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// What WM_GETMINMAXINFO's lParam points at.
struct CMinMaxInfo {
    CPoint reserved;
    CPoint maxSize;
    CPoint maxPosition;
    CPoint minTrackSize;
    CPoint maxTrackSize;
};

// A window class as registered.
struct CWindowClass {
    uint32_t style = 0;
    WindowProcedure procedure = nullptr;
    int32_t classExtra = 0;
    int32_t windowExtra = 0;
    const char *menuName = nullptr;
    const char *className = nullptr;
};

constexpr uint32_t CS_VREDRAW = 0x1;
constexpr uint32_t CS_HREDRAW = 0x2;

// Window slots: the owning CMSWindowBase, and the display window.
constexpr int kWindowSlotOwner = 0;
constexpr int kWindowSlotDisplay = 1;

// The window as this layer knows it: the procedure of its class and its two pointer-sized slots.
struct CWindowRecord {
    WindowProcedure procedure = nullptr;
    void *slots[2] = {nullptr, nullptr};
    bool alive = false;
};

// The class of that name; false when none is registered.
bool GetClassInfo(const char *className, CWindowClass *windowClass);
// False when the name is empty or too long (127 characters at most), or a class of that name
// exists.
bool RegisterClass(const CWindowClass &windowClass);

// Creates the window of a registered class: null when the class is unknown or the host has a
// window already.
CWindowRecord *CreateWindow(const char *className);
// Sends WM_DESTROY, then destroys the window; 0 when it was not alive.
int DestroyWindow(CWindowRecord *window);
void *GetWindowSlot(const CWindowRecord *window, int slot);
void SetWindowSlot(CWindowRecord *window, int slot, void *value);
// Calls the window's procedure at once.
intptr_t SendMessage(CWindowRecord *window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The default handling: WM_CLOSE destroys the window, WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE; other
// messages are done with.
intptr_t DefWindowProc(CWindowRecord *window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Empties the message queue: the host's window events become messages to the live window. True,
// and the code, when the quit message came.
bool DispatchMessages(int &exitCode);

class CWindowInterface {
public:
    virtual ~CWindowInterface() = default;
};

class CMSWindowBase : public CWindowInterface {
public:
    CMSWindowBase() = default;
    ~CMSWindowBase() override = 0;

    // The first call registers the class (named `title`, which must outlive the window), creates
    // the window, makes `pump` MessagePumpEvent's update callback and starts it, and shows the
    // window; every call styles it: full screen (flag 1) or framed around a client area of
    // width x height. Throws Zarnex::CException when the class or the window cannot be made.
    void Open(int32_t width, int32_t height, uint32_t flags, WindowProcedure procedure, PumpFunction pump,
              const char *title);
    // Destroys the window; DestroyWindow's result, 0 without a window.
    int Close();

    const char *title = nullptr;
    uint8_t opened = 0;
    uint8_t minimised = 0;
    uint8_t active = 0;
    uint32_t flags = 0;
    CWindowRecord *window = nullptr;
    CWindowClass windowClass;
    CRect clientRect; // screen coordinates
};

// The procedure of the application window.
intptr_t DXWindowProc(CWindowRecord *window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The message pump's scheduler entry; DXDispatch is its update callback from the first Open.
extern CTimedEvent MessagePumpEvent;
