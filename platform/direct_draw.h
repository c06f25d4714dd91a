#pragma once
// Choosing the display hardware: the drivers, enumerated once for the run, the opening of one
// driver with its display modes, its 3D object with its devices, and the device in use with its
// depth formats. Results go into the lists and slots of directx_state.h. Every failure outside an
// enumeration throws Zarnex::CDirectDrawException named after the method. Main thread only.
#include "platform/directx_state.h"

class CDirectDraw {
public:
    // The first driver, filling the list on the first call only, whatever that call finds.
    static CDriverList::iterator EnumDrivers();
    static CDriverList::iterator DriversEnd();
    // Releases everything open, makes the driver current (before anything can fail), opens it,
    // lists its modes and opens its 3D object.
    static void Driver(CDirectDrawDriverInfo &driver);
    static CDirectDrawDriverInfo *GetCurrentDriver() { return CurrentDriver; }
    static void Release();
};

class CDirect3D {
public:
    // Opens the 3D object of the open driver and lists its devices; throws without one.
    static int32_t Initialize();
    // Makes the device current and lists its depth formats.
    static int32_t SelectDevice(CDirect3DDeviceInfo &device);
    // Only with a device selected.
    static int32_t EnumZBufferFormats();
    static CDirect3DDeviceInfo *GetCurrentDevice() { return CurrentDevice; }
    // Also forgets the current device.
    static void Release();
};

// Handed to the driver's enumerations; they answer 1 to go on, 0 to stop.
int DriverCallbackEx(const host::Guid *guid, const char *description, const char *name, void *context,
                     void *monitor);
int DriverCallback(const host::Guid *guid, const char *description, const char *name, void *context);
int DisplayModeCallback(const host::DDSURFACEDESC2 *mode, void *context);
// The Null device ends the enumeration: no device reported after it is listed.
int DeviceCallback(const host::Guid *guid, const char *description, const char *name,
                   const host::D3DDEVICEDESC *hardware, const host::D3DDEVICEDESC *emulation, void *context);
int ZBufferFormatCallback(const host::DDPIXELFORMAT *format, void *context);
// The display window empties TextureFormatList and hands this to its device's enumeration.
int TextureFormatCallback(const host::DDPIXELFORMAT *format, void *context);
