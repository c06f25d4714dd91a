#include "app/data_medium.h"

bool gCdInstallation = false;

namespace {
bool gDataMediumHeld = false;
} // namespace

bool CheckDataCd(const char *expectedLabel) {
    // CD installations are recognised by start-up from the drive table; none is known yet.
    (void)expectedLabel;
    return !gCdInstallation;
}

bool RemountDataMedium() {
    return SetDataMediumFlag(true);
}

bool SetDataMediumFlag(bool held) {
    gDataMediumHeld = held;
    return true;
}

bool IsDataMediumHeld() {
    return gDataMediumHeld;
}
