#include "host/display_drivers.h"

#include <cstdlib>

namespace host {

namespace {
bool gNoDriver = false;

bool HookSet() {
    const char *value = std::getenv("TBO_TEST_NO_DISPLAY_DRIVER");
    return value && *value;
}
} // namespace

std::vector<DisplayDriverInfo> ListDisplayDrivers() {
    if (gNoDriver || HookSet())
        return {};
    return {{"display", "Host display"}};
}

void SetNoDisplayDriver(bool none) {
    gNoDriver = none;
}

} // namespace host
