/*
 * Wraps the host's instance lock, module and version functions, and puts the thread to sleep. The
 * lock handle lives in gInstanceHandle from CreateInstanceMapping until CloseInstanceMapping, with
 * -1 meaning that none is held. The version code is worked out by OSVersionCodeOf from plain
 * numbers, so it can be asked about systems other than the running one.
 */
#include "framework/system_process.h"

#include "host/modules.h"
#include "host/single_instance.h"
#include "host/sysinfo.h"

#include <chrono>
#include <thread>

namespace {
int gInstanceHandle = -1;
}

bool CreateInstanceMapping(const char *name) {
    bool heldElsewhere = false;
    int handle = host::OpenInstanceLock(name ? name : "", heldElsewhere);
    if (gInstanceHandle >= 0) {
        // This process holds the mark already: a second request sees it taken.
        host::CloseInstanceLock(handle);
        return true;
    }
    // A negative handle leaves the state at "none held", so a later call tries again.
    gInstanceHandle = handle;
    return heldElsewhere;
}

void CloseInstanceMapping() {
    if (gInstanceHandle >= 0)
        host::CloseInstanceLock(gInstanceHandle);
    gInstanceHandle = -1;
}

void SetWindowIcon(void *, void *) {}

void SleepMs(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void *LoadDll(const char *fileName) {
    return fileName ? host::LoadModule(fileName) : nullptr;
}
void *GetDllProc(void *library, const char *name) {
    return host::GetModuleSymbol(library, name);
}
bool FreeDll(void *library) {
    return host::FreeModule(library);
}

// On the 9x platform, 4.10 gives 4, while 4.0 gives 2 for build 950 and 3 for build 1111; only the
// low 16 bits of the build count.
int32_t OSVersionCodeOf(uint32_t platform, uint32_t major, uint32_t minor, uint32_t build) {
    switch (platform) {
    case host::kPlatformWin32s:
        return 1;
    case host::kPlatformWindows9x:
        if (major > 4 || (major == 4 && minor != 0))
            return 4;
        return (build & 0xFFFF) > 1000 ? 3 : 2;
    case host::kPlatformNT:
        return major > 4 ? 5 : 6;
    default:
        return 0;
    }
}

int32_t GetOSVersionCode() {
    host::SystemVersion version;
    if (!host::GetSystemVersion(version))
        return 0;
    return OSVersionCodeOf(version.platform, version.major, version.minor, version.build);
}
