/*
 * Sends each read or write of a setting to the registry or to the INI file, as the caller's flag
 * says, and keeps no state of its own. The INI path is built anew for each call, so a changed
 * installation folder counts from the next one.
 */
#include "framework/settings.h"

#include "app/app_settings.h"
#include "app/installation.h"
#include "framework/ini_file.h"
#include "framework/registry.h"

#include <cstdio>

const char kSettingsCompany[] = "Zarn";
const char kSettingsProduct[] = "Tamber's Oath";

CStr GetSettingsFilePath() {
    char path[1024];
    // No separator is put between the first two parts, so InstallFolder must end in its own
    // backslash: "C:\Game\" and "System" give "C:\Game\System\TAMBOATH.INI".
    std::snprintf(path, sizeof path, "%s%s\\%s", InstallFolder.Text(), AppFolders[kFolderSystem].Text(),
                  "TAMBOATH.INI");
    return CStr(path);
}

int32_t GetSettingInt(const char *section, const char *key, int32_t defaultValue, bool fromRegistry) {
    if (fromRegistry)
        return ReadRegistryInt(kSettingsCompany, kSettingsProduct, section, key, defaultValue);
    // The temporary path string lives until the end of the full expression, so its text stays
    // valid during the call.
    return ReadIniInt(GetSettingsFilePath().Text(), section, key, defaultValue);
}

bool GetSettingString(const char *section, const char *key, char *buffer, uint32_t bufferSize,
                      const char *defaultText, bool fromRegistry) {
    if (fromRegistry)
        return ReadRegistryString(kSettingsCompany, kSettingsProduct, section, key, buffer, bufferSize,
                                  defaultText);
    return ReadIniString(GetSettingsFilePath().Text(), section, key, buffer, bufferSize, defaultText);
}

bool GetSettingStr(const char *section, const char *key, CStr &text, const char *defaultText,
                   bool fromRegistry) {
    char buffer[1024];
    // Gives the text a defined value even if the reader writes nothing to the buffer.
    buffer[0] = '\0';
    bool result = GetSettingString(section, key, buffer, 1023, defaultText, fromRegistry);
    text = buffer;
    return result;
}

void SetSettingInt(const char *section, const char *key, int32_t value, bool toRegistry) {
    if (toRegistry)
        WriteRegistryInt(kSettingsCompany, kSettingsProduct, section, key, value);
    else
        WriteIniInt(GetSettingsFilePath().Text(), section, key, value);
}

void SetSettingString(const char *section, const char *key, const char *text, bool toRegistry) {
    if (toRegistry)
        WriteRegistryString(kSettingsCompany, kSettingsProduct, section, key, text);
    else
        WriteIniString(GetSettingsFilePath().Text(), section, key, text);
}
