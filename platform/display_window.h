#pragma once
// The program's display: the application window with the surfaces it presents. On Linux the host
// display (a memory back buffer, shown in a window when there is one) stands in for the surfaces.
#include "platform/app_window.h"

#include <cstdint>

// Cooperative-level answers, with the display API's numbers.
constexpr int32_t DD_OK = 0;
constexpr int32_t DDERR_NOEXCLUSIVEMODE = static_cast<int32_t>(0x887600E1u);
constexpr int32_t DDERR_EXCLUSIVEMODEALREADYSET = static_cast<int32_t>(0x88760245u);
constexpr int32_t DDERR_WRONGMODE = static_cast<int32_t>(0x8876024Bu);

class CDirectDrawWindow : public CMSWindowBase {
public:
    CDirectDrawWindow() = default;
    ~CDirectDrawWindow() override;

    // Opens the window (CMSWindowBase::Open with DXWindowProc and DXDispatch), the keyboard and
    // the mouse, sets the mouse bounds to the display and opens a back buffer of that size.
    void Open(int width, int height, uint32_t flags = 0, const char *title = "tamboath");
    // Closes the back buffer and the window.
    void Close();
    // True while the application is active and the display usable: drawing and flipping then
    // make sense.
    bool IsActive() const;
    // Presents the back buffer (end of a frame); nothing while the window is minimised or the
    // display is closed.
    void Flip();
    // Fills the back buffer with the colour (0xAARRGGBB); the memory display has no depth buffer,
    // so a depth-only clear does nothing.
    void Clear(uint32_t colour, int depthOnly);
    // The memory surfaces are never lost: DD_OK.
    int32_t RestoreAllSurfaces();
    // DD_OK while the display is open and usable; otherwise what the display API answered when
    // another program held the display (or, closed, the wrong mode).
    int32_t TestCooperativeLevel() const;

    // Open the devices for this window, once for the program's life (Open calls them).
    void OpenKeyboard(uint32_t windowFlags);
    void OpenMouse(uint32_t windowFlags);

    int GetWidth() const;
    int GetHeight() const;
    uint16_t *GetBackBuffer();

    uint8_t opening = 0;
};

// The one display of the program.
extern CDirectDrawWindow DisplayWindow;
// The display window input is read for; null until the display opens.
extern CDirectDrawWindow *ActiveDisplayWindow;

// The message pump: reads the buffered keyboard records and the mouse state while the application
// is active, hands them to the input callbacks, then empties the message queue (the quit message
// ends the application with code 0). Update callback of MessagePumpEvent; modal loops call it
// directly. Allocates nothing.
int DXDispatch(CTimedEvent &event);
