#pragma once
// The host's display driver in its default settings with the call log on, and the process's
// display objects and lists forgotten before and after each test.
#include "host/display_device.h"
#include "host/process.h"
#include "host/window_events.h"
#include "platform/direct_draw.h"
#include "platform/display_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dxtest {

inline void ForgetDirectX() {
    ReleaseDirectX();
    CurrentDriver = nullptr;
    DriversEnumerated = 0;
    DriverList->clear();
    DisplayModeList->clear();
    DeviceList->clear();
    TextureFormatList->clear();
    ZBufferFormatList->clear();
}

// Closes the display window and drains the quit message its closing posted, so that no later pump
// in the same test binary ends the process.
inline void CloseDisplayWindow() {
    DisplayWindow.minimised = 0;
    DisplayWindow.Close();
    host::ResetAppWindowForTests();
    int code = 0;
    while (host::TakeQuitMessage(code)) {
    }
}

inline std::vector<std::string> &CallLog() {
    return host::DisplayDeviceLog();
}

inline long CountCalls(const std::string &prefix) {
    return std::count_if(CallLog().begin(), CallLog().end(),
                         [&](const std::string &line) { return line.rfind(prefix, 0) == 0; });
}

inline host::Guid MakeGuid(uint8_t tag) {
    host::Guid guid;
    guid.bytes[0] = tag;
    guid.bytes[15] = 0xA5;
    return guid;
}

class DisplayDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetDirectX();
        host::ResetDisplayDevice();
        host::DisplayDeviceSettings().logCalls = true;
    }
    void TearDown() override {
        ForgetDirectX();
        host::ResetDisplayDevice();
    }
    // Opens the first driver the host offers ("display", with its HAL device selected).
    static void OpenDisplayDriver() {
        CDirectDraw::Driver(*CDirectDraw::EnumDrivers());
        CDirect3D::SelectDevice(DeviceList->front());
        CallLog().clear();
    }
};

} // namespace dxtest
