/*
 * Lists the attached input devices once, opens one of them from its record and turns failed result
 * codes into exceptions. The guards from the header own the device list and the input API object.
 * CDirectInput::DriverBegin fills the list, and a record picked from it goes to
 * CDirectInputDevice::Driver, which has CInputSystem create the device by instance number.
 * DriverBegin has to run before Driver: until then DirectInput is null and Driver throws
 * DIERR_NOTFOUND.
 */
#include "platform/direct_input.h"

#include "framework/exceptions.h"

#include <cstdio>
#include <cstring>
#include <iterator>

CInputDeviceList *InputDeviceList = nullptr;
CInputSystem *DirectInput = nullptr;
// Defined after this file's own guard, so both are destroyed before it and release their devices
// while the input API object can still exist.
CDirectInputDevice KeyboardDevice;
CDirectInputDevice MouseDevice;

namespace {

// Zero before any constructor runs, so the first static guard counts from 0 whichever source file
// it belongs to.
int gGuardCount = 0;
// Kept apart from the list's contents: a list left empty because nothing is attached is not
// enumerated again.
bool gDriverBegun = false;

struct ResultName {
    uint32_t code;
    const char *name;
};

// Some codes have several names; the last matching row names them.
constexpr ResultName kResultNames[] = {
    {0x00000000, "DI_OK"},
    {0x8007047E, "DIERR_OLDDIRECTINPUTVERSION"},
    {0x80070481, "DIERR_BETADIRECTINPUTVERSION"},
    {0x80070077, "DIERR_BADDRIVERVER"},
    {0x80040154, "DIERR_DEVICENOTREG"},
    {0x80070002, "DIERR_NOTFOUND"},
    {0x80070002, "DIERR_OBJECTNOTFOUND"},
    {0x80070057, "DIERR_INVALIDPARAM"},
    {0x80004002, "DIERR_NOINTERFACE"},
    {0x80004005, "DIERR_GENERIC"},
    {0x8007000E, "DIERR_OUTOFMEMORY"},
    {0x80004001, "DIERR_UNSUPPORTED"},
    {0x80070015, "DIERR_NOTINITIALIZED"},
    {0x800704DF, "DIERR_ALREADYINITIALIZED"},
    {0x80040110, "DIERR_NOAGGREGATION"},
    {0x80070005, "DIERR_OTHERAPPHASPRIO"},
    {0x8007001E, "DIERR_INPUTLOST"},
    {0x800700AA, "DIERR_ACQUIRED"},
    {0x8007000C, "DIERR_NOTACQUIRED"},
    {0x80070005, "DIERR_READONLY"},
    {0x80070005, "DIERR_HANDLEEXISTS"},
    {0x80040200, "DIERR_INSUFFICIENTPRIVS"},
    {0x80040201, "DIERR_DEVICEFULL"},
    {0x80040202, "DIERR_MOREDATA"},
    {0x80040203, "DIERR_NOTDOWNLOADED"},
    {0x80040204, "DIERR_HASEFFECTS"},
    {0x80040205, ""},
    {0x80040206, "DIERR_NOTEXCLUSIVEACQUIRED"},
    {0x80040207, "DIERR_NOTBUFFERED"},
    {0x80040208, "DIERR_EFFECTPLAYING"},
};
static_assert(std::size(kResultNames) == 30);

// One message buffer for the whole program, as the exception's text is built in place.
char gMessage[1024];

} // namespace

// Each record lives only for its own callback, so a callback that keeps it must copy it. The
// answer is DI_OK even when the callback stops early or nothing is attached.
int32_t CInputSystem::EnumDevices(EnumCallback callback, void *context) {
    const host::DeviceInstance *devices = nullptr;
    int count = host::ListInputDevices(&devices);
    for (int i = 0; i < count; ++i) {
        CInputDeviceInstance record;
        record.instance = devices[i].instance;
        record.devType = devices[i].type;
        std::snprintf(record.instanceName, sizeof record.instanceName, "%s", devices[i].name);
        if (callback(&record, context) == 0)
            break;
    }
    return DI_OK;
}

// Searches the host's current list rather than InputDeviceList, so a record whose device has since
// gone gives DIERR_NOTFOUND and a null pointer. The caller owns the new device.
int32_t CInputSystem::CreateDevice(uint32_t instance, host::InputDevice **device) {
    *device = nullptr;
    const host::DeviceInstance *devices = nullptr;
    int count = host::ListInputDevices(&devices);
    for (int i = 0; i < count; ++i) {
        if (devices[i].instance == instance) {
            *device = new host::InputDevice(devices[i].type & 0xFF);
            return DI_OK;
        }
    }
    return DIERR_NOTFOUND;
}

CDirectInputInit::CDirectInputInit() {
    if (gGuardCount++ == 0)
        InputDeviceList = new CInputDeviceList;
}

CDirectInputInit::~CDirectInputInit() {
    if (--gGuardCount != 0)
        return;
    delete InputDeviceList;
    InputDeviceList = nullptr;
    delete DirectInput;
    DirectInput = nullptr;
    // Cleared with the list, so that a later first guard's empty list is filled again.
    gDriverBegun = false;
}

CInputDeviceList::iterator CDirectInput::DriverBegin() {
    if (!gDriverBegun) {
        if (!DirectInput)
            DirectInput = new CInputSystem;
        DirectInput->EnumDevices(&EnumInputDeviceCallback, nullptr);
        gDriverBegun = true;
    }
    return InputDeviceList->begin();
}

CInputDeviceList::iterator CDirectInput::DriverEnd() {
    return InputDeviceList->end();
}

int EnumInputDeviceCallback(const CInputDeviceInstance *device, void *) {
    InputDeviceList->push_back(*device);
    return 1;
}

CDirectInputDevice::~CDirectInputDevice() {
    Release();
}

void CDirectInputDevice::Release() {
    if (!device)
        return;
    device->Unacquire();
    delete device;
    device = nullptr;
}

// The new device is created before the old one is released, so a failure throws with the old one
// still open.
void CDirectInputDevice::Driver(const CInputDeviceInstance &record) {
    host::InputDevice *created = nullptr;
    int32_t result = DirectInput ? DirectInput->CreateDevice(record.instance, &created) : DIERR_NOTFOUND;
    if (result != DI_OK)
        ThrowDirectInputError("CDirectInputDevice::Driver", result);
    Release();
    device = created;
}

void ThrowDirectInputError(const char *context, int32_t code) {
    // A code without a row then gives an empty text, not the previous error's.
    gMessage[0] = '\0';
    // Runs to the end without a break, each match overwriting the one before: 0x80070005 stands in
    // three rows and comes out as DIERR_HANDLEEXISTS.
    for (const ResultName &row : kResultNames)
        if (row.code == static_cast<uint32_t>(code))
            std::snprintf(gMessage, sizeof gMessage, "Direct Input (%s) : %s\n", row.name,
                          context ? context : "");
    throw Zarnex::CDirectInputException(gMessage, code);
}
