#pragma once
// The display drivers the host offers: one, "display", which opens the host display (a memory
// back buffer, shown in a window when there is one) and has no 3D device.
//
// Test hook: with the environment variable TBO_TEST_NO_DISPLAY_DRIVER set to a non-empty value,
// or after SetNoDisplayDriver(true), the host reports no driver, so the program's path for a
// machine without a usable display can be run.
#include <string>
#include <vector>

namespace host {

struct DisplayDriverInfo {
    std::string name;
    std::string description;
};

std::vector<DisplayDriverInfo> ListDisplayDrivers();
void SetNoDisplayDriver(bool none);

} // namespace host
