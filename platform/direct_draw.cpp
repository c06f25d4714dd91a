/*
 * Opens a display driver and collects what it offers in global lists. EnumDrivers fills the driver
 * list; Driver opens an entry, lists its display modes and calls CDirect3D::Initialize for the 3D
 * devices; SelectDevice then lists the depth formats of one device. Each enumeration runs through
 * a callback that appends entries and returns 1 to go on or 0 to stop.
 */
#include "platform/direct_draw.h"

#include "platform/dx_errors.h"

namespace {

// Gives each list entry its own guid. Null stays null, and Driver passes it on so, which
// DirectDraw takes for the primary display driver.
std::unique_ptr<host::Guid> CopyGuid(const host::Guid *guid) {
    return guid ? std::make_unique<host::Guid>(*guid) : nullptr;
}

} // namespace

CDriverList::iterator CDirectDraw::EnumDrivers() {
    if (DriversEnumerated)
        return DriverList->begin();
    DriverList->clear();
    // Set first: a run never enumerates twice, whatever this call meets.
    DriversEnumerated = 1;
    host::DirectDrawEnumerateEx(DriverCallbackEx, nullptr,
                                host::DDENUM_ATTACHEDSECONDARYDEVICES |
                                    host::DDENUM_DETACHEDSECONDARYDEVICES | host::DDENUM_NONDISPLAYDEVICES);
    return DriverList->begin();
}

CDriverList::iterator CDirectDraw::DriversEnd() {
    return DriverList->end();
}

// The previous driver is released before the new one opens. `driver` is kept by address, so the
// entry has to stay in place while it is current. If creation throws, CurrentDriver already points
// at it, but DirectDraw is set only on success.
void CDirectDraw::Driver(CDirectDrawDriverInfo &driver) {
    {
        CDirectDrawInit guard;
        ReleaseDirectX();
    }
    CurrentDriver = &driver;
    host::DDrawObject *object = nullptr;
    int32_t result = host::DirectDrawCreate(driver.guid.get(), &object);
    if (result != host::DD_OK)
        ThrowDirectDrawError("CDirectDraw::Driver", result);
    DirectDraw = object;
    DisplayModeList->clear();
    DirectDraw->EnumDisplayModes(host::DDEDM_REFRESHRATES | host::DDEDM_STANDARDVGAMODES, nullptr,
                                 DisplayModeCallback, nullptr);
    CDirect3D::Initialize();
}

void CDirectDraw::Release() {
    if (DirectDraw) {
        DirectDraw->Release();
        DirectDraw = nullptr;
    }
}

int32_t CDirect3D::Initialize() {
    host::D3DObject *object = nullptr;
    int32_t result = DirectDraw ? DirectDraw->QueryDirect3D(&object) : host::DDERR_NODIRECTDRAWHW;
    if (result != host::DD_OK)
        ThrowDirectDrawError("CDirect3D::Initialize", result);
    Direct3D = object;
    DeviceList->clear();
    return Direct3D->EnumDevices(DeviceCallback, nullptr);
}

int32_t CDirect3D::SelectDevice(CDirect3DDeviceInfo &device) {
    CurrentDevice = &device;
    return EnumZBufferFormats();
}

int32_t CDirect3D::EnumZBufferFormats() {
    // Emptied before the checks, so a failed selection does not leave the formats of the previous
    // device.
    ZBufferFormatList->clear();
    if (!Direct3D || !CurrentDevice || !CurrentDevice->guid)
        return host::DDERR_INVALIDPARAMS;
    return Direct3D->EnumZBufferFormats(*CurrentDevice->guid, ZBufferFormatCallback, nullptr);
}

void CDirect3D::Release() {
    if (Direct3D) {
        Direct3D->Release();
        Direct3D = nullptr;
    }
    // Cleared as well because the pointer may refer to an entry of DeviceList, which Initialize
    // empties.
    CurrentDevice = nullptr;
}

int DriverCallbackEx(const host::Guid *guid, const char *description, const char *name, void *, void *) {
    host::DDrawObject *object = nullptr;
    // Opened only to read its capabilities and released again below. A driver that will not open
    // is left out, and 1 lets the enumeration go on.
    if (host::DirectDrawCreate(guid, &object) != host::DD_OK)
        return 1;
    CDirectDrawDriverInfo &info = DriverList->emplace_back();
    info.guid = CopyGuid(guid);
    info.description = description ? description : "";
    info.name = name ? name : "";
    // A driver that cannot tell its capabilities is listed all the same.
    object->GetCaps(&info.hardware, &info.emulation);
    object->Release();
    return 1;
}

int DriverCallback(const host::Guid *guid, const char *description, const char *name, void *) {
    return DriverCallbackEx(guid, description, name, nullptr, nullptr);
}

int DisplayModeCallback(const host::DDSURFACEDESC2 *mode, void *) {
    DisplayModeList->push_back({mode->width, mode->height, PixelFormatFromDD(mode->pixelFormat)});
    return 1;
}

int DeviceCallback(const host::Guid *guid, const char *description, const char *name,
                   const host::D3DDEVICEDESC *hardware, const host::D3DDEVICEDESC *emulation, void *) {
    // A missing argument or the null device ends the enumeration, so devices after it are not
    // listed. The pointer tests must come before *guid is read.
    if (!guid || !hardware || !emulation || *guid == host::kNullDeviceGuid)
        return 0;
    CDirect3DDeviceInfo &info = DeviceList->emplace_back();
    info.guid = CopyGuid(guid);
    info.description = description ? description : "";
    info.name = name ? name : "";
    info.hardware = *hardware;
    info.emulation = *emulation;
    return 1;
}

int ZBufferFormatCallback(const host::DDPIXELFORMAT *format, void *) {
    ZBufferFormatList->push_back(PixelFormatFromDD(*format));
    return 1;
}

int TextureFormatCallback(const host::DDPIXELFORMAT *format, void *) {
    TextureFormatList->push_back(PixelFormatFromDD(*format));
    return 1;
}
