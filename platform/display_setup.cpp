/*
 * Finds out which display drivers can draw the game, opens the display and lends out its back
 * buffer as a device context. OpenDisplayMode tries the Direct3D path first, unless the type rules
 * it out, and a refusal at any step there leads to the plain path, which selects the driver again
 * and reopens the window. The Direct3D path looks the driver up in DisplayDrivers, so
 * EnumDisplayDrivers has to run first for it to be reached. Both paths leave their choices in
 * ScreenFormat, Software3D and SoftwareWarp.
 */
#include "platform/display_setup.h"

#include "app/app_settings.h"
#include "framework/errors.h"
#include "gfx2d/primitives.h"
#include "platform/direct_draw.h"
#include "platform/display_format.h"
#include "platform/dx_errors.h"
#include "platform/dx_version.h"

#include <cstring>

CObjList DisplayDrivers;
int32_t DisplayType = 0;
uint8_t DisplayOpen = 0;
uint8_t DisplayFullScreen = 0;
uint8_t DisplayHardware3D = 0;

namespace {

constexpr char kHalDevice[] = "Direct3D HAL";
constexpr uint32_t kDisplayFormatCode = 136; // r5g5b5: the window asks for 16 bits
constexpr uint32_t kZBufferFormatCode = 161; // d16
// Alpha compare never, less, equal: the device can draw the cut-out textures.
constexpr uint32_t kNeededAlphaCompares = 7;

CPixelFormat FormatOfCode(uint32_t code) {
    CPixelFormat format;
    format.SetFromCode(code);
    return format;
}

CPixelFormat BackBufferFormat() {
    return BackBuffer ? PixelFormatFromDD(BackBuffer->Format()) : CPixelFormat();
}

// Wide panoramas need textures of 512 texels; a device without a hardware description leaves the
// switch as it is.
void SetSoftwareWarpByTextureWidth() {
    // A limit of 256 texels sets the switch to 1, a limit of 512 or more sets it to 0.
    if (CurrentDevice && CurrentDevice->hardware.flags != 0)
        SoftwareWarp = CurrentDevice->hardware.maxTextureWidth < 512 ? 1 : 0;
}

// False only when the driver cannot be selected; a failure while the window opens throws instead.
bool OpenPlainMode(const char *name, int32_t width, int32_t height, bool fullScreen, const char *title) {
    if (!SelectDisplayDriver(name))
        return false;
    DisplayWindow.Open(width, height, FormatOfCode(kDisplayFormatCode), fullScreen ? kWindowFullScreen : 0,
                       CPixelFormat(), title);
    SoftwareWarp = 1;
    Software3D = 1;
    DisplayHardware3D = 0;
    // Read from the buffer really made, not from the r5g5b5 format passed to Open, of which the
    // window uses only the bit count.
    ScreenFormat = BackBufferFormat();
    return true;
}

// Needs D3DDevice to exist. SELECTARG1 passes the first argument alone, so stage 0 shows the plain
// texture colour, and the diffuse argument has no effect until another operation is set.
void SetInitialDeviceStates() {
    host::D3DDeviceObject *device = D3DDevice;
    device->SetRenderState(host::D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
    device->SetRenderState(host::D3DRENDERSTATE_CULLMODE, host::D3DCULL_NONE);
    device->SetTextureStageState(0, host::D3DTSS_COLOROP, host::D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, host::D3DTSS_COLORARG1, host::D3DTA_TEXTURE);
    device->SetTextureStageState(0, host::D3DTSS_COLORARG2, host::D3DTA_DIFFUSE);
    device->SetTextureStageState(0, host::D3DTSS_MAGFILTER, host::D3DTFG_LINEAR);
    device->SetTextureStageState(0, host::D3DTSS_MINFILTER, host::D3DTFN_LINEAR);
    device->SetTextureStageState(0, host::D3DTSS_ADDRESS, host::D3DTADDRESS_MIRROR);
}

// Chooses the texture formats from the device's list; true when the back buffer's own format is
// among them.
bool ChooseTextureFormats() {
    const CPixelFormat screen = BackBufferFormat();
    bool found = false;
    for (const CPixelFormat &format : *TextureFormatList) {
        if (format == screen) {
            ScreenFormat = format;
            found = true;
            break;
        }
    }
    // A 1-bit alpha ends the walk; of the 4-bit ones the last stays unless a 1-bit one follows.
    for (const CPixelFormat &format : *TextureFormatList) {
        if (format.bitCount != 16)
            continue;
        // The width is the number of bits set in the mask: 0x8000 counts as 1 and 0xF000 as 4.
        uint32_t alpha = CountMaskBits(format.alphaMask);
        if (alpha == 1) {
            Alpha16TextureFormat = format;
            break;
        }
        if (alpha == 4)
            Alpha16TextureFormat = format;
    }
    // Starting at 1 keeps out formats without alpha.
    uint32_t minimum = 1;
    for (const CPixelFormat &format : *TextureFormatList) {
        uint32_t alpha = CountMaskBits(format.alphaMask);
        // Equal widths pass too, so the last of them wins. Alpha may not be wider than red:
        // 1-5-5-5 raises the minimum to 1 and 4-4-4-4 to 4, while 8 alpha bits beside 3 red ones
        // are refused.
        if (alpha >= minimum && alpha <= CountMaskBits(format.redMask)) {
            BestAlphaTextureFormat = format;
            minimum = alpha;
        }
    }
    return found;
}

bool OpenDirect3DMode(const char *name, int32_t width, int32_t height, bool fullScreen, const char *title) {
    auto *entry =
        static_cast<CDisplayDriverEntry *>(DisplayDrivers.FindByName(name ? name : "", nullptr, true));
    if (!entry || !entry->usable)
        return false;
    if (!SelectDisplayDriverAndDevice(name, kHalDevice))
        return false;
    DisplayWindow.Open(width, height, FormatOfCode(kDisplayFormatCode),
                       fullScreen ? kWindowFullScreen | kWindowDirect3D : kWindowDirect3D,
                       FormatOfCode(kZBufferFormatCode), title);
    // The window drops the Direct3D flag when no device is current, so Open can return without
    // having made a 3D device.
    if (!D3DDevice)
        return false;
    SetInitialDeviceStates();
    // False here comes with the window already open; OpenPlainMode then opens it again, and that
    // releases these surfaces first.
    return ChooseTextureFormats();
}

// Reads the DeviceList of the driver opened last. The first device with the wanted name decides,
// by its hardware description alone; a driver without such a device is not usable.
bool DeviceIsUsable() {
    for (const CDirect3DDeviceInfo &device : *DeviceList) {
        if (device.name != kHalDevice)
            continue;
        return (device.hardware.zBufferBitDepth & host::DDBD_16) &&
               (device.hardware.triAlphaCmpCaps & kNeededAlphaCompares);
    }
    return false;
}

// Builds the context on the memory, pitch and colour masks that GetDC reports. After a success the
// surface stays held until ReleaseBackBufferDC calls ReleaseDC.
GdiDC *BackBufferDC() {
    host::SurfaceDC memory;
    if (!BackBuffer || BackBuffer->GetDC(&memory) != host::DD_OK)
        return nullptr;
    return GdiCreateSurfaceDC(memory.pixels, memory.width, memory.height, memory.pitchBytes, memory.redMask,
                              memory.greenMask, memory.blueMask);
}

void ReleaseBackBufferDC(GdiDC *) {
    if (BackBuffer)
        BackBuffer->ReleaseDC();
}

struct BackBufferDCSource {
    BackBufferDCSource() { SetGdiBackBufferSource(&BackBufferDC, &ReleaseBackBufferDC); }
};
// Exists for its constructor, which registers the two functions during static initialisation.
const BackBufferDCSource gBackBufferDCSource;

} // namespace

CDisplayDriverEntry::CDisplayDriverEntry(const char *name, const char *text, bool isUsable)
    : CNamedObject(name, 0, 0), description(text), usable(isUsable ? 1 : 0) {}

bool EnumDisplayDrivers() {
    DisplayDrivers.Clear();
    for (auto it = CDirectDraw::EnumDrivers(); it != CDirectDraw::DriversEnd(); ++it) {
        // Opening the driver fills the DeviceList that DeviceIsUsable reads just below. It also
        // releases whatever was open, so a display in use loses its surfaces here.
        CDirectDraw::Driver(*it);
        DisplayDrivers.Insert(
            new CDisplayDriverEntry(it->name.c_str(), it->description.c_str(), DeviceIsUsable()));
    }
    return DisplayDrivers.GetCount() > 0;
}

bool OpenDisplayMode(const char *driverName, int32_t width, int32_t height, bool fullScreen,
                     const char *title, int32_t, int32_t type) {
    // Recorded before anything can fail, so after a false return the name and type are those asked
    // for, while the size and full-screen flag are still the old ones.
    DisplayDriverName = driverName ? driverName : "";
    DisplayType = type;
    bool opened3D =
        type != kDisplayTypePlain && OpenDirect3DMode(driverName, width, height, fullScreen, title);
    if (opened3D) {
        DisplayHardware3D = 1;
        if (type == kDisplayTypeSoftWarp) {
            SoftwareWarp = 1;
            Software3D = 0;
        } else {
            SetSoftwareWarpByTextureWidth();
            // Type 2 still keeps its 3D device, so DisplayHardware3D is 1 with Software3D also 1;
            // in the plain mode DisplayHardware3D is 0.
            Software3D = type == kDisplayTypeSoft3D ? 1 : 0;
        }
    } else if (!OpenPlainMode(driverName, width, height, fullScreen, title)) {
        return false;
    }
    DisplayWidth = width;
    DisplayHeight = height;
    DisplayFullScreen = fullScreen ? 1 : 0;
    // Copied only now, as both paths settle ScreenFormat after the window is open.
    ScreenPixelFormat = ScreenFormat;
    HideCursor();
    // Every buffer of the flip chain starts black.
    for (int i = 0; i < 3; ++i) {
        // Three rounds cover the longest chain the window makes, a primary surface with two back
        // buffers.
        ClearSurface(BackBufferSurface, ColourARGB());
        DisplayWindow.Flip();
    }
    // Set last, so an opening that throws or returns false never sets it.
    DisplayOpen = 1;
    return true;
}

void ClearDisplayOpenFlag() {
    DisplayOpen = 0;
}

GdiDC *GetScreenDC() {
    return GdiGetBackBufferDC();
}

void ReleaseScreenDC(GdiDC *dc) {
    GdiReleaseBackBufferDC(dc);
}

bool FlipToGDISurface() {
    if (!DisplayWindow.window || !DirectDraw)
        return false;
    return DirectDraw->FlipToGDISurface() == host::DD_OK;
}

CWindowRecord *MainWindow() {
    return DisplayWindow.window;
}

void SetNoDisplayDriverForTests(bool none) {
    // The driver records are about to go: nothing may point into them.
    ReleaseDirectX();
    // ReleaseDirectX leaves this pointer in place, so it is cleared by hand before its record
    // goes.
    CurrentDriver = nullptr;
    host::DisplayDeviceConfig &config = host::DisplayDeviceSettings();
    config.drivers = none ? std::vector<host::DriverSetup>{} : host::DefaultDisplayDeviceConfig().drivers;
    // The drivers are enumerated once for the run: list them again.
    DriversEnumerated = 0;
    DriverList->clear();
}
