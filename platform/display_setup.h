#pragma once
// How the game's picture is made: the display drivers offered, the opening of the 16-bit display
// in one of four display types, and the back buffer as a surface the 2D code locks and draws into.
// The host offers one driver, "display", with no 3D device: every type opens the plain mode, in
// which everything is drawn in software. Main thread only.
#include "framework/gdi_text.h"
#include "framework/named_object.h"
#include "framework/str.h"
#include "gfx2d/surface.h"
#include "platform/app_window.h"

#include <cstdint>

// One display driver: named after the driver, with its description and whether its 3D device can
// draw the game.
class CDisplayDriverEntry : public CNamedObject {
public:
    CDisplayDriverEntry(const char *name, const char *description, bool usable);
    CStr description;
    uint8_t usable = 0;
};

// The back buffer of the display as a surface the 2D code locks and draws into. Its lock describes
// the host display's pixels (pitch in pixels); it never owns them.
class CBackBufferSurface : public CSurfaceDesc {
public:
    using CSurfaceDesc::Lock;
    void Lock(uint32_t level) override;
    void Unlock() override;
};

// Display types: 0 and 1 try the 3D device (1 draws the panoramas in software), 2 tries it with
// the 3D objects in software, 3 never tries it.
enum : int32_t {
    kDisplayType3D = 0,
    kDisplayTypeSoftWarp = 1,
    kDisplayTypeSoft3D = 2,
    kDisplayTypePlain = 3
};

extern CObjList DisplayDrivers;
extern CBackBufferSurface BackBufferSurface;
// The driver name last given to OpenDisplayMode (the settings' DisplayDriverName holds it).
extern int32_t DisplayType;
extern uint8_t DisplayOpen;
extern uint8_t DisplayFullScreen;
// The display's 3D device is in use (never on this host).
extern uint8_t DisplayHardware3D;

// Rebuilds DisplayDrivers from the host's drivers; false when there is none.
bool EnumDisplayDrivers();
// Opens the 16-bit display: remembers the name and the type, opens the window at that size,
// updates Software3D and SoftwareWarp, the display size and ScreenPixelFormat, hides the system
// cursor and presents three cleared frames. False when no driver has that name.
bool OpenDisplayMode(const char *driverName, int32_t width, int32_t height, bool fullScreen,
                     const char *title, int32_t unused, int32_t type);
// Called before the display is opened again.
void ClearDisplayOpenFlag();

// A device context on the back buffer, and its release.
GdiDC *GetScreenDC();
void ReleaseScreenDC(GdiDC *dc);

// The main window, or null before the display is open.
CWindowRecord *MainWindow();

// Tests and the host's test hook: the host reports no display driver at all.
void SetNoDisplayDriverForTests(bool none);
