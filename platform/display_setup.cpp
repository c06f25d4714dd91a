#include "platform/display_setup.h"

#include "app/app_settings.h"
#include "framework/errors.h"
#include "gfx2d/primitives.h"
#include "host/display.h"
#include "host/display_drivers.h"
#include "platform/display_format.h"
#include "platform/display_window.h"

CObjList DisplayDrivers;
CBackBufferSurface BackBufferSurface;
int32_t DisplayType = 0;
uint8_t DisplayOpen = 0;
uint8_t DisplayFullScreen = 0;
uint8_t DisplayHardware3D = 0;

namespace {

// The host display's back buffer is always r5g6b5.
const CPixelFormat kHostScreenFormat(16, kPixelRgb, 0, 0xF800, 0x07E0, 0x001F, 0);

bool HostHasDriver(const char *name) {
    for (const host::DisplayDriverInfo &driver : host::ListDisplayDrivers())
        if (driver.name == (name ? name : ""))
            return true;
    return false;
}

// The 3D mode needs a usable entry; the host's drivers have no 3D device, so this answers false
// and the display falls back to the plain mode.
bool Open3DMode(const char *name) {
    auto *entry = static_cast<CDisplayDriverEntry *>(DisplayDrivers.FindByName(name, nullptr, true));
    return entry && entry->usable;
}

bool OpenPlainMode(const char *name, int32_t width, int32_t height, bool fullScreen, const char *title) {
    if (!HostHasDriver(name))
        return false;
    DisplayWindow.Open(width, height, fullScreen ? kWindowFullScreen : 0, title);
    SoftwareWarp = 1;
    Software3D = 1;
    DisplayHardware3D = 0;
    ScreenFormat = kHostScreenFormat;
    return true;
}

} // namespace

CDisplayDriverEntry::CDisplayDriverEntry(const char *name, const char *text, bool isUsable)
    : CNamedObject(name, 0, 0), description(text), usable(isUsable ? 1 : 0) {}

void CBackBufferSurface::Lock(uint32_t) {
    host::Display &display = host::GetDisplay();
    if (!display.IsOpen()) {
        width = height = pitch = 0;
        data = nullptr;
        return;
    }
    width = display.Width();
    height = display.Height();
    pitch = display.Width();
    levelCount = 1;
    format = kHostScreenFormat;
    data = reinterpret_cast<uint8_t *>(display.BackBuffer());
}

void CBackBufferSurface::Unlock() {}

bool EnumDisplayDrivers() {
    DisplayDrivers.Clear();
    for (const host::DisplayDriverInfo &driver : host::ListDisplayDrivers())
        DisplayDrivers.Insert(
            new CDisplayDriverEntry(driver.name.c_str(), driver.description.c_str(), false));
    return DisplayDrivers.GetCount() > 0;
}

bool OpenDisplayMode(const char *driverName, int32_t width, int32_t height, bool fullScreen,
                     const char *title, int32_t, int32_t type) {
    DisplayDriverName = driverName ? driverName : "";
    DisplayType = type;
    bool opened3D = type != kDisplayTypePlain && Open3DMode(driverName);
    if (!opened3D && !OpenPlainMode(driverName, width, height, fullScreen, title))
        return false;
    DisplayWidth = width;
    DisplayHeight = height;
    DisplayFullScreen = fullScreen ? 1 : 0;
    ScreenPixelFormat = ScreenFormat;
    HideCursor();
    // Every buffer of the flip chain starts black.
    for (int i = 0; i < 3; ++i) {
        ClearSurface(BackBufferSurface, ColourARGB());
        DisplayWindow.Flip();
    }
    DisplayOpen = 1;
    return true;
}

void ClearDisplayOpenFlag() {
    DisplayOpen = 0;
}

GdiDC *GetScreenDC() {
    host::Display &display = host::GetDisplay();
    if (!display.IsOpen())
        return nullptr;
    GdiDC *dc = GdiCreateSurfaceDC(display.BackBuffer(), display.Width(), display.Height(), display.Pitch(),
                                   kHostScreenFormat.redMask, kHostScreenFormat.greenMask,
                                   kHostScreenFormat.blueMask);
    if (dc)
        dc->backBuffer = true;
    return dc;
}

void ReleaseScreenDC(GdiDC *dc) {
    if (dc)
        GdiDeleteDC(dc);
}

CWindowRecord *MainWindow() {
    return DisplayWindow.window;
}

void SetNoDisplayDriverForTests(bool none) {
    host::SetNoDisplayDriver(none);
}
