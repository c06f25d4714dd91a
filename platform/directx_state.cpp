/*
 * Holds the display's shared lists and object slots and decides when they are made and torn down.
 * The first guard creates the lists; the last releases the display objects, then deletes the
 * lists. ReleaseDirectX can also run in between, when a driver is changed, and then leaves the
 * lists standing.
 */
#include "platform/directx_state.h"

#include "platform/direct_draw.h"
#include "platform/display_window.h"

CDriverList *DriverList = nullptr;
CDisplayModeList *DisplayModeList = nullptr;
CDeviceList *DeviceList = nullptr;
CPixelFormatList *TextureFormatList = nullptr;
CPixelFormatList *ZBufferFormatList = nullptr;

host::DDrawObject *DirectDraw = nullptr;
CDirectDrawDriverInfo *CurrentDriver = nullptr;
uint8_t DriversEnumerated = 0;
host::D3DObject *Direct3D = nullptr;
CDirect3DDeviceInfo *CurrentDevice = nullptr;
host::D3DDeviceObject *D3DDevice = nullptr;
host::D3DViewportObject *Viewport = nullptr;
host::D3DVIEWPORT2 ViewportParameters;

namespace {

// Zero before any constructor runs, so guards built during static start-up count right.
int32_t gGuards = 0;

template <typename List> void DeleteList(List *&list) {
    delete list;
    list = nullptr;
}

} // namespace

// The result refers into the record itself, so it is valid only while DeviceList keeps that
// record.
const host::D3DDEVICEDESC &WorkingDeviceDesc(const CDirect3DDeviceInfo &device) {
    return device.hardware.flags != 0 ? device.hardware : device.emulation;
}

CDirectDrawInit::CDirectDrawInit() {
    if (gGuards++ == 0) {
        DriverList = new CDriverList;
        DisplayModeList = new CDisplayModeList;
        DeviceList = new CDeviceList;
        TextureFormatList = new CPixelFormatList;
        ZBufferFormatList = new CPixelFormatList;
    }
}

CDirectDrawInit::~CDirectDrawInit() {
    if (--gGuards == 0) {
        // CurrentDevice points at a record in DeviceList, so it has to be forgotten before that
        // list is deleted.
        ReleaseDirectX();
        DeleteList(DriverList);
        DeleteList(DisplayModeList);
        DeleteList(DeviceList);
        DeleteList(TextureFormatList);
        DeleteList(ZBufferFormatList);
    }
}

int32_t CDirectDrawInit::GuardCount() {
    return gGuards;
}

void CDirect3DViewport::Release() {
    // The global slot, not the member function of the same name.
    if (::Viewport) {
        ::Viewport->Release();
        ::Viewport = nullptr;
    }
}

void ReleaseD3DDevice() {
    if (D3DDevice) {
        D3DDevice->Release();
        D3DDevice = nullptr;
    }
}

void ReleaseDirectX() {
    CDirect3DViewport::Release();
    ReleaseD3DDevice();
    // Null once the window has been closed or destroyed; there are then no surfaces left to
    // release through it.
    if (ActiveDisplayWindow)
        ActiveDisplayWindow->ReleaseSurfaces();
    CDirect3D::Release();
    CDirectDraw::Release();
}
