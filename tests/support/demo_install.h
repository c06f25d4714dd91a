#pragma once
// Reading the settings of a demo installation written into a test's data root folder.
#include "framework/ini_file.h"

#include <string>

namespace test_support {

// A value of the installation's TAMBOATH.INI; empty when it has none.
inline std::string DemoSetting(const std::string &root, const char *section, const char *key) {
    char buffer[512];
    const std::string ini = root + "\\System\\TAMBOATH.INI";
    ReadIniString(ini.c_str(), section, key, buffer, sizeof buffer, "");
    return buffer;
}

// A data folder named in the [Paths] section, as the engine takes it: with its final backslash.
inline std::string DemoFolder(const std::string &root, const char *key) {
    return DemoSetting(root, "Paths", key) + "\\";
}

} // namespace test_support
