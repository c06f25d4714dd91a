#pragma once
// The process and the system: the single-instance mark, the window icon, sleeping, dynamic
// libraries and the system version code.
#include <cstdint>

// Takes the mark of a running instance under that name. True when another instance holds it
// already (start-up passes "_TAMBER_OATH_"); false when this process now holds it.
bool CreateInstanceMapping(const char *name);
// Gives the mark back (when this process holds one).
void CloseInstanceMapping();

// The window's big icon from the module's icon resource 102. This system keeps no icon resources
// in modules, so the window keeps the icon it has.
void SetWindowIcon(void *module, void *window);

// Suspends the calling thread.
void SleepMs(uint32_t milliseconds);

// A dynamic library by file name (matched ignoring case; see host/modules.h), or null.
void *LoadDll(const char *fileName);
void *GetDllProc(void *library, const char *name);
bool FreeDll(void *library);

// 0 unknown, 1 Win32s, 2 and 3 the two editions of the first 9x release, 4 the later 9x
// releases, 5 NT version 5 and above, 6 NT 4 and below. This system answers 5.
int32_t GetOSVersionCode();
// The code for a platform (host::SystemPlatform), version and build number.
int32_t OSVersionCodeOf(uint32_t platform, uint32_t major, uint32_t minor, uint32_t build);
