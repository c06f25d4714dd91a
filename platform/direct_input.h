#pragma once
// The input API's process-wide state: the devices attached, the keyboard and mouse the display
// window opens, and the exception its failures raise. Main thread only.
#include "host/input.h"

#include <cstdint>
#include <list>

// Result codes, as the input API numbers them.
constexpr int32_t DI_OK = 0;
constexpr int32_t S_FALSE = 1;
constexpr int32_t DI_BUFFEROVERFLOW = 1;
constexpr int32_t DIERR_NOTACQUIRED = static_cast<int32_t>(0x8007000Cu);
constexpr int32_t DIERR_INPUTLOST = static_cast<int32_t>(0x8007001Eu);
constexpr int32_t DIERR_OTHERAPPHASPRIO = static_cast<int32_t>(0x80070005u);
constexpr int32_t DIERR_NOTFOUND = static_cast<int32_t>(0x80070002u);
static_assert(DIERR_NOTACQUIRED == host::kDeviceNotAcquired && DIERR_INPUTLOST == host::kDeviceInputLost &&
              DIERR_OTHERAPPHASPRIO == host::kDeviceOtherAppHasPriority);

constexpr uint32_t DIDEVTYPE_MOUSE = host::kDeviceTypeMouse;
constexpr uint32_t DIDEVTYPE_KEYBOARD = host::kDeviceTypeKeyboard;
constexpr uint32_t DISCL_EXCLUSIVE = host::kCooperativeExclusive;
constexpr uint32_t DISCL_NONEXCLUSIVE = host::kCooperativeNonExclusive;
constexpr uint32_t DISCL_FOREGROUND = host::kCooperativeForeground;

// One attached device as the enumeration reported it.
struct CInputDeviceInstance {
    uint32_t instance = 0; // the device's instance identifier
    uint32_t devType = 0;  // low byte: DIDEVTYPE_*
    char instanceName[64] = {};
};
using CInputDeviceList = std::list<CInputDeviceInstance>;

// The input API itself: the enumeration and the creation of devices.
class CInputSystem {
public:
    using EnumCallback = int (*)(const CInputDeviceInstance *device, void *context);
    // Calls back for each attached device until the callback answers 0.
    int32_t EnumDevices(EnumCallback callback, void *context);
    // A new device for the instance; DIERR_NOTFOUND when no such device is attached.
    int32_t CreateDevice(uint32_t instance, host::InputDevice **device);
};

// Every source file that includes this header holds one: the first creates InputDeviceList,
// the last frees it and the input API.
class CDirectInputInit {
public:
    CDirectInputInit();
    ~CDirectInputInit();
};
static CDirectInputInit sDirectInputInit;

extern CInputDeviceList *InputDeviceList;
extern CInputSystem *DirectInput;

namespace CDirectInput {
// The first record of InputDeviceList; the first call creates the input API and lists the
// attached devices, later calls only return the first record.
CInputDeviceList::iterator DriverBegin();
CInputDeviceList::iterator DriverEnd();
} // namespace CDirectInput

// Appends a copy of the record to InputDeviceList; answers 1 (go on).
int EnumInputDeviceCallback(const CInputDeviceInstance *device, void *context);

// Holds one opened device (null when none). The destructor unacquires and releases it.
class CDirectInputDevice {
public:
    CDirectInputDevice() = default;
    ~CDirectInputDevice();
    CDirectInputDevice(const CDirectInputDevice &) = delete;
    CDirectInputDevice &operator=(const CDirectInputDevice &) = delete;

    // Creates the device named by the record; throws through ThrowDirectInputError.
    void Driver(const CInputDeviceInstance &record);
    // Unacquires and releases the device (the destructor's work).
    void Release();

    host::InputDevice *device = nullptr;
};

extern CDirectInputDevice KeyboardDevice;
extern CDirectInputDevice MouseDevice;

// Throws Zarnex::CDirectInputException with "Direct Input (NAME) : CONTEXT\n", NAME being the
// last row of the code's names that matches (empty when none does); the text is cut to the
// 1024-byte message buffer.
[[noreturn]] void ThrowDirectInputError(const char *context, int32_t code);
