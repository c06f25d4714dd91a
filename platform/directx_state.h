#pragma once
// The process's one set of display objects: the five enumeration lists and the driver, 3D object,
// device and viewport in use. The lists live from the first CDirectDrawInit guard to the last;
// every source file that includes this header holds one guard as a static, so they exist before
// main and outlast every user. Main thread only.
#include "gfx2d/pixel_format.h"
#include "host/display_device.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class CDirectDrawWindow;
class CIntRect;

// Records live inside their list, which owns them; they are never copied out.
struct CDirectDrawDriverInfo {
    std::unique_ptr<host::Guid> guid; // null for the primary display driver
    std::string description;
    std::string name;
    host::DDCAPS hardware;
    host::DDCAPS emulation;
};

struct CDisplayModeInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    CPixelFormat format;
};

struct CDirect3DDeviceInfo {
    std::unique_ptr<host::Guid> guid;
    std::string description;
    std::string name;
    host::D3DDEVICEDESC hardware;
    host::D3DDEVICEDESC emulation;
};

// The description every reader of a device's capabilities uses: the hardware one when its flags
// word is non-zero, else the emulation one.
const host::D3DDEVICEDESC &WorkingDeviceDesc(const CDirect3DDeviceInfo &device);

using CDriverList = std::list<CDirectDrawDriverInfo>;
using CDisplayModeList = std::list<CDisplayModeInfo>;
using CDeviceList = std::list<CDirect3DDeviceInfo>;
using CPixelFormatList = std::list<CPixelFormat>;

// Null outside the guards' lifetime.
extern CDriverList *DriverList;
extern CDisplayModeList *DisplayModeList;
extern CDeviceList *DeviceList;
extern CPixelFormatList *TextureFormatList;
extern CPixelFormatList *ZBufferFormatList;

extern host::DDrawObject *DirectDraw;
// Keeps pointing at the last opened driver, also after ReleaseDirectX.
extern CDirectDrawDriverInfo *CurrentDriver;
extern uint8_t DriversEnumerated;
extern host::D3DObject *Direct3D;
extern CDirect3DDeviceInfo *CurrentDevice;
extern host::D3DDeviceObject *D3DDevice;
extern host::D3DViewportObject *Viewport;
// What the display window last gave Viewport.
extern host::D3DVIEWPORT2 ViewportParameters;
// Declared with the display window.
extern CDirectDrawWindow *ActiveDisplayWindow;

class CDirectDrawInit {
public:
    // The first guard creates the five lists, empty.
    CDirectDrawInit();
    // The last guard releases every display object, then deletes the lists with their records.
    ~CDirectDrawInit();
    CDirectDrawInit(const CDirectDrawInit &) = delete;
    CDirectDrawInit &operator=(const CDirectDrawInit &) = delete;

    static int32_t GuardCount();
};

// Releases the viewport, the 3D device, the display window's surfaces (through
// ActiveDisplayWindow), the 3D object and the driver object, in that order (each made from the
// next), setting each slot to null. Lists and CurrentDriver are left as they are.
void ReleaseDirectX();
void ReleaseD3DDevice();

// The display's viewport; the rest of it comes with the display window.
class CDirect3DViewport {
public:
    static void Release();
    // Points the viewport at an inclusive screen rectangle, the whole projected space mapped onto
    // it and depth kept 0 to 1 (defined in direct3d_viewport.cpp). Returns 0; throws the display
    // exception named "CDirect3DViewport::Viewport" on failure, also when no viewport exists.
    static int32_t Viewport(const CIntRect &rect);
};

static CDirectDrawInit DirectDrawInitGuard;
