/*
 * Probes the display library's version during static initialisation, then serves the two calls
 * that choose a driver. The device form runs the driver form first, so the version check, driver
 * search and driver report all come before the device search. Each search takes the first exact
 * name match and keeps a pointer into the list it walked. The display modes are listed only after
 * the driver is selected, and the depth formats only after the device.
 */
#include "platform/dx_version.h"

#include "framework/application.h"
#include "framework/debug_stream.h"
#include "host/display_device.h"
#include "host/message_box.h"
#include "platform/direct_draw.h"

#include <cstring>

uint32_t DirectXVersion = 0;

namespace {

struct VersionProbe {
    VersionProbe() { ProbeDirectXVersion(DirectXVersion); }
};
// DirectXVersion has a constant initialiser, so its 0 is in place before this constructor runs and
// cannot overwrite the probed value afterwards.
const VersionProbe gProbe;

// Exactly, letter case included.
bool SameName(const std::string &name, const char *wanted) {
    // A null wanted name matches nothing and is kept out of the string comparison; the search then
    // ends with false.
    return wanted && name == wanted;
}

} // namespace

void ProbeDirectXVersion(uint32_t &version) {
    version = host::DisplayDeviceSettings().directXVersion;
}

std::ostream &WritePixelFormat(std::ostream &stream, const CPixelFormat &format) {
    return stream << format.Describe();
}

bool SelectDisplayDriver(const char *name) {
    if (DirectXVersion < 0x600) {
        host::ShowMessageBox("Error", "Requires Direct X 6.0...", host::BoxButtons::Ok);
        // Ending for want of a library is a failure, whatever the original answered.
        CApplication().Exit(1);
    }
    CDirectDrawDriverInfo *found = nullptr;
    for (auto it = CDirectDraw::EnumDrivers(); it != CDirectDraw::DriversEnd(); ++it) {
        if (SameName(it->name, name)) {
            found = &*it;
            break;
        }
    }
    if (!found)
        return false;
    DebugStream << "Driver Direct Draw : " << found->description << " - " << found->name << std::endl;
    CDirectDraw::Driver(*found);
    DebugStream << "Resolutions disponibles : " << std::endl;
    for (const CDisplayModeInfo &mode : *DisplayModeList) {
        DebugStream << mode.width << "x" << mode.height << " ";
        WritePixelFormat(DebugStream, mode.format) << std::endl;
    }
    return true;
}

bool SelectDisplayDriverAndDevice(const char *name, const char *deviceName) {
    if (!SelectDisplayDriver(name))
        return false;
    CDirect3DDeviceInfo *found = nullptr;
    for (CDirect3DDeviceInfo &device : *DeviceList) {
        if (SameName(device.name, deviceName)) {
            found = &device;
            break;
        }
    }
    // The driver chosen above stays selected when the device is not found.
    if (!found)
        return false;
    DebugStream << "Device Direct 3D : " << found->description << " - " << found->name << std::endl;
    CDirect3D::SelectDevice(*found);
    DebugStream << "Formats disponibles pour le ZBuffer : " << std::endl;
    for (const CPixelFormat &format : *ZBufferFormatList)
        WritePixelFormat(DebugStream, format) << std::endl;
    return true;
}
