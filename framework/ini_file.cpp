/*
 * Reads and writes single values of an INI file, with the file access left to the host parser.
 * Reads fall back to the caller's default, and integers are written as decimal text through
 * WriteIniString.
 */
#include "framework/ini_file.h"

#include "host/ini_parser.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Returns the number of characters copied, without the terminator. The size must be at least 1, or
// the subtraction wraps.
size_t CopyCut(char *buffer, uint32_t bufferSize, const char *text) {
    size_t n = std::strlen(text);
    if (n > bufferSize - 1)
        n = bufferSize - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return n;
}

} // namespace

int32_t ReadIniInt(const char *file, const char *section, const char *key, int32_t defaultValue) {
    std::string value;
    if (!file || !section || !key || !host::IniReadValue(file, section, key, value) || value.empty())
        return defaultValue;
    size_t i = 0;
    bool negative = false;
    if (value[i] == '-' || value[i] == '+')
        negative = value[i++] == '-';
    // Accumulated as 32 unsigned bits: an out-of-range number wraps, as the system's reader did.
    uint32_t n = 0;
    // Stops at the first non-digit: "12abc" gives 12, and "abc" gives 0, not the default.
    while (i < value.size() && value[i] >= '0' && value[i] <= '9')
        n = n * 10u + static_cast<uint32_t>(value[i++] - '0');
    return static_cast<int32_t>(negative ? 0u - n : n);
}

bool ReadIniString(const char *file, const char *section, const char *key, char *buffer, uint32_t bufferSize,
                   const char *defaultText) {
    if (!defaultText)
        defaultText = "";
    if (bufferSize == 0)
        return false;
    std::string value;
    bool found = file && section && key && host::IniReadValue(file, section, key, value);
    size_t length = CopyCut(buffer, bufferSize, found ? value.c_str() : defaultText);
    // A full buffer counts as a cut value, so 8 bytes accept at most 6 characters; at 7 the
    // default is copied instead and the result is false.
    if (length == bufferSize - 1) {
        CopyCut(buffer, bufferSize, defaultText);
        return false;
    }
    return true;
}

bool WriteIniInt(const char *file, const char *section, const char *key, int32_t value) {
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return WriteIniString(file, section, key, text);
}

bool WriteIniString(const char *file, const char *section, const char *key, const char *text) {
    if (!file)
        return false;
    return host::IniWriteValue(file, section, key, text);
}
