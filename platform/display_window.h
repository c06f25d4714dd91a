#pragma once
// The program's display: the application window with the display driver's surfaces it presents,
// the primary surface, the back buffer everything is drawn into, and with the 3D device its depth
// buffer, device and viewport. On Linux the host's driver stands in for the surfaces (memory
// shown in the window, or only counted headless). Main thread only.
#include "platform/app_window.h"
#include "platform/dd_surface.h"
#include "platform/directx_state.h"

#include <atomic>
#include <cstdint>

// Cooperative-level answers, with the display API's numbers.
constexpr int32_t DD_OK = 0;
constexpr int32_t DDERR_NOEXCLUSIVEMODE = static_cast<int32_t>(0x887600E1u);
constexpr int32_t DDERR_EXCLUSIVEMODEALREADYSET = static_cast<int32_t>(0x88760245u);
constexpr int32_t DDERR_WRONGMODE = static_cast<int32_t>(0x8876024Bu);

class CDirectDrawWindow : public CMSWindowBase {
public:
    // Becomes ActiveDisplayWindow.
    CDirectDrawWindow();
    // Releases every display object (ReleaseDirectX) and closes the window.
    ~CDirectDrawWindow() override;

    // Opens the window at that size, the keyboard and the mouse, sets the mouse bounds and makes
    // the surfaces; with kWindowDirect3D (and a current 3D device) also the depth buffer, the device
    // and the viewport. A driver must be open (CDirectDraw::Driver). Failures throw the display
    // exception named after the step.
    void Open(int32_t width, int32_t height, const CPixelFormat &format, uint32_t flags,
              const CPixelFormat &zBufferFormat, const char *title);
    // Tests and tools: the same in plain 16-bit mode, opening the first driver when none is open.
    void Open(int width, int height, uint32_t flags = 0, const char *title = "tamboath");
    // Releases the surfaces and closes the window (the end of the program, and tests).
    void Close();

    void CreateZBuffer(int32_t width, int32_t height, const CPixelFormat &zBufferFormat);
    void CreateD3DDevice();
    void CreateViewport(int32_t width, int32_t height);
    void AttachClipper();

    // True while the application is active and the display usable: drawing and flipping then
    // make sense.
    bool IsActive() const;
    // Presents the back buffer (end of a frame); nothing while the window is minimised or the
    // surfaces are missing. A surface lost is restored and presented again, a few times at most;
    // after that the frame is skipped.
    void Flip();
    // Clears the back buffer to the colour (0xAARRGGBB) and the depth buffer, or with depthOnly
    // only the depth buffer.
    void Clear(uint32_t colour, int depthOnly);
    int32_t RestoreAllSurfaces();
    // DD_OK while the display is open and usable; otherwise what the driver answers.
    int32_t TestCooperativeLevel() const;
    // Forgets the wrappers and releases the surfaces this window made.
    void ReleaseSurfaces();

    // Open the devices for this window, once for the program's life (Open calls them).
    void OpenKeyboard(uint32_t windowFlags);
    void OpenMouse(uint32_t windowFlags);

    // The size of the back buffer (0 while there is none) and its pixels (rows of
    // GetWidth() 16-bit pixels when the driver adds no padding).
    int GetWidth() const;
    int GetHeight() const;
    uint16_t *GetBackBuffer();

    uint8_t opening = 0;
};

extern host::DDSurfaceObject *PrimarySurface;
extern host::DDSurfaceObject *BackBuffer;
extern host::DDSurfaceObject *ZBuffer;
// Wrap BackBuffer and ZBuffer without owning them.
extern CDirectDrawSurface BackBufferSurface;
extern CDirectDrawSurface ZBufferSurface;

// Set while a movie draws into the display (media/video/movie_play.cpp): the window procedure's
// repaint and surface restore then leave the display to the movie, whose own flips restore lost
// surfaces, so that they never present or clear a movie frame half drawn.
extern std::atomic<bool> DisplayHeldByMovie;

// The one display of the program.
extern CDirectDrawWindow DisplayWindow;
// The display window input is read for; null until the display opens.
extern CDirectDrawWindow *ActiveDisplayWindow;

// The message pump: reads the buffered keyboard records and the mouse state while the application
// is active, hands them to the input callbacks, then empties the message queue (the quit message
// ends the application with code 0). Update callback of MessagePumpEvent; modal loops call it
// directly. Allocates nothing.
int DXDispatch(CTimedEvent &event);
