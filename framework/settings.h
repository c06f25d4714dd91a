#pragma once
// The settings store: integer and string settings by section and key, read from and written to
// either the registry (per-user values, below "software\Zarn\Tamber's Oath\<section>") or the
// installation's settings file (the installation folder, "System\" and "TAMBOATH.INI"), as the
// caller chooses at each call. Every setting has its default in the calling code.
#include "framework/str.h"

#include <cstdint>

extern const char kSettingsCompany[]; // "Zarn"
extern const char kSettingsProduct[]; // "Tamber's Oath"

// The settings file's path: InstallFolder, the "System" folder of AppFolders, a backslash and
// "TAMBOATH.INI", cut to 1023 characters.
CStr GetSettingsFilePath();

int32_t GetSettingInt(const char *section, const char *key, int32_t defaultValue, bool fromRegistry);
// False when the value was missing or did not fit; the buffer then holds what the registry or INI
// reader leaves there (see framework/registry.h and framework/ini_file.h).
bool GetSettingString(const char *section, const char *key, char *buffer, uint32_t bufferSize,
                      const char *defaultText, bool fromRegistry);
// GetSettingString through a 1024-byte buffer with the size 1023; the text left there is assigned
// to the string whatever the result.
bool GetSettingStr(const char *section, const char *key, CStr &text, const char *defaultText,
                   bool fromRegistry);
void SetSettingInt(const char *section, const char *key, int32_t value, bool toRegistry);
void SetSettingString(const char *section, const char *key, const char *text, bool toRegistry);
