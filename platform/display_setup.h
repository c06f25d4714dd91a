#pragma once
// How the game's picture is made: the display drivers offered (marking those whose "Direct3D HAL"
// device can draw the game), the opening of the 16-bit display in one of four display types, the
// texture formats and the two software switches chosen then, and the back buffer's device
// context. Main thread only.
#include "framework/gdi_text.h"
#include "framework/named_object.h"
#include "framework/str.h"
#include "platform/app_window.h"
#include "platform/display_window.h"

#include <cstdint>

// One display driver: named after the driver, with its description and whether its "Direct3D HAL"
// device can draw the game.
class CDisplayDriverEntry : public CNamedObject {
public:
    CDisplayDriverEntry(const char *name, const char *description, bool usable);
    CStr description;
    uint8_t usable = 0;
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
// The type last given to OpenDisplayMode (the settings' DisplayDriverName holds the name).
extern int32_t DisplayType;
extern uint8_t DisplayOpen;
extern uint8_t DisplayFullScreen;
// The display's 3D device is in use: the last opening reached the Direct3D mode.
extern uint8_t DisplayHardware3D;

// Rebuilds DisplayDrivers from every driver (opening each; the last stays open); false when there
// is none.
bool EnumDisplayDrivers();
// Opens the 16-bit display: the Direct3D mode unless the type is 3 or the driver's device cannot
// serve, else the plain mode; sets Software3D and SoftwareWarp, the display size and ScreenFormat,
// hides the system cursor and presents three black frames. False when no driver has that name;
// display failures throw. The integer before the type is not used.
bool OpenDisplayMode(const char *driverName, int32_t width, int32_t height, bool fullScreen,
                     const char *title, int32_t unused, int32_t type);
// Called before the display is opened again.
void ClearDisplayOpenFlag();

// A device context on the back buffer, and its release.
GdiDC *GetScreenDC();
void ReleaseScreenDC(GdiDC *dc);

// Shows the desktop's surface so that a message box is visible over a full-screen display; false
// before the window exists or when the driver refuses.
bool FlipToGDISurface();

// The main window, or null before the display is open.
CWindowRecord *MainWindow();

// Tests: the host reports no display driver at all (true), or its usual ones again (false).
void SetNoDisplayDriverForTests(bool none);
