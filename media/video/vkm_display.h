#pragma once
// The movie player's display: a window (the host's one window, adopted or made), the display
// objects (adopted from the host program or made here), a primary surface with an optional back
// surface, and the display's pixel format, into which the codec decodes. It remembers what it
// made and releases only that. Beside it, the pool of off-screen frame surfaces the codec decodes
// into. A failed display call keeps the display's answer in VkmLastDisplayError() and gives -23.
//
// On this host the second interfaces (IDirectDraw2, IDirectDrawSurface2) are the same objects,
// taken with a reference of their own; the primary surface stands for the window's client area.
#include "host/display_device.h"
#include "media/video/vkm_format.h"
#include "platform/app_window.h"

#include <cstdint>

// Bits of the set-up and ownership words.
enum : uint32_t {
    kVkmDirectDraw = 0x1,
    kVkmInstance = 0x2,
    kVkmWindow = 0x4,
    kVkmWindowClass = 0x8,
    kVkmFullScreen = 0x10,
    kVkmPrimary = 0x20,
    kVkmDirectDraw2 = 0x40,
    kVkmCooperativeLevel = 0x80,
    kVkmBackSurface = 0x100,
    kVkmPixelFormatKnown = 0x200,
    kVkmFrameSize = 0x400,
};

// The index of the user-data slot of a window.
constexpr int32_t kVkmUserDataIndex = -21;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;

struct CVkmPixelFormat {
    int32_t totalBits = 0;
    int32_t bytesPerPixel = 0;
    bool palettized = false;
    uint32_t mask[4] = {}; // red, green, blue, alpha
    int32_t shift[4] = {};
    int32_t width[4] = {};

    // False for a format of fewer than 8 palettized bits or palettized into another palette.
    bool Analyse(const host::DDPIXELFORMAT &format);
};

class CVkmDisplay {
public:
    void Init();
    void SetInstance(void *instance);
    // With a name, that class must be registered; without, "__DDMGRWC__" with DisplayWindowProc.
    int32_t RegisterClass(const char *name);
    void SetFrameSize(int32_t width, int32_t height, int32_t bitsPerPixel);
    // Adopts the parent, or makes the host's window of the class, sized and centred around a
    // client area of the frame's size.
    int32_t OpenWindow(CWindowRecord *parent);
    // Index -21 (user data), or a non-negative multiple of 4 within the class's extra bytes.
    int32_t SetWindowLong(int32_t index, intptr_t value);
    int32_t SetDirectDraw(host::DDrawObject *object);
    int32_t SetDirectDraw2(host::DDrawObject *object);
    int32_t SetSurfaces(host::DDSurfaceObject *primary, host::DDSurfaceObject *back);
    int32_t SetPixelFormat(const host::DDPIXELFORMAT *format);
    int32_t OpenWindowed();
    int32_t OpenFullScreen();
    // An off-screen surface in system memory of the display's pixel format; `second` (when given)
    // receives its second interface.
    int32_t CreateFrameSurface(int32_t width, int32_t height, host::DDSurfaceObject **surface,
                               host::DDSurfaceObject **second);
    // Centred on the back surface, or at the client area's corner of the primary.
    int32_t BlitFrame(host::DDSurfaceObject *surface, uint32_t flags);
    int32_t Flip();
    int32_t DisplayWidth() const { return displayWidth; }
    CWindowRecord *Window() const { return window; }
    // 15, 16 or 24 (the format's total bits), else 0.
    int32_t PixelDepth() const;
    int32_t WaitVerticalBlank();
    void RefreshClientRect(CWindowRecord *which);
    int32_t Close();

    uint32_t setUp = 0;
    uint32_t owned = 0;
    void *instance = nullptr;
    CWindowRecord *window = nullptr;
    CWindowClass windowClass;
    const char *className = nullptr;
    host::DDrawObject *directDraw = nullptr;
    host::DDrawObject *directDraw2 = nullptr;
    host::DDSurfaceObject *primary = nullptr;
    host::DDSurfaceObject *back = nullptr;
    host::BltRect sourceRect;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t frameBits = 0;
    host::BltRect clientRect; // screen coordinates
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    host::DDSURFACEDESC2 surfaceTemplate;
    CVkmPixelFormat pixelFormat;
    // The display mode the last full-screen opening set (tests).
    uint32_t modeWidth = 0;
    uint32_t modeHeight = 0;
};

// The mode asked for a frame of that size.
void VkmDisplayModeFor(int32_t width, int32_t height, uint32_t &modeWidth, uint32_t &modeHeight);

// The answer of the last display call that failed.
int32_t VkmLastDisplayError();
// The value stored at a window's index by SetWindowLong (0 when none).
intptr_t VkmWindowLong(const CWindowRecord *window, int32_t index);

// The procedure of the display's own window class.
intptr_t DisplayWindowProc(CWindowRecord *window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Set when the display's own window moved or changed size; the next windowed blit clears it.
bool &VkmWindowMoved();

class CVkmSurfacePool {
public:
    struct Entry {
        uint8_t *pixels = nullptr; // while locked
        int32_t pitch = 0;
        host::DDSurfaceObject *surface = nullptr;
        host::DDSurfaceObject *second = nullptr;
    };
    CVkmSurfacePool() = default;
    CVkmSurfacePool(const CVkmSurfacePool &) = delete;
    CVkmSurfacePool &operator=(const CVkmSurfacePool &) = delete;
    ~CVkmSurfacePool() { Release(); }

    int32_t Create(CVkmDisplay &display, int32_t count, int32_t width, int32_t height);
    void Release();
    uint8_t *LockCurrent() { return Lock(current); }
    uint8_t *LockPrevious() { return Lock(previous); }
    void UnlockCurrent() { Unlock(current); }
    void UnlockPrevious() { Unlock(previous); }
    host::DDSurfaceObject *CurrentSurface() const;
    int32_t Present(CVkmDisplay &display, uint32_t flags);
    void Advance();
    // Locks both, checks the frame against the movie's size (VkmFrameFits) and decodes it into
    // the current surface through the codec. False when the frame fails the check or a surface
    // cannot be locked: the current surface is then left as it was.
    bool DecodeFrame(const uint8_t *frame, size_t length, int32_t width, int32_t height, int32_t depth);

    int32_t count = 0;
    int32_t current = 0;
    int32_t previous = 0;
    Entry *entries = nullptr;

private:
    uint8_t *Lock(int32_t index);
    void Unlock(int32_t index);
};
