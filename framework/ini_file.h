#pragma once
// Values of INI files (see host/ini_parser.h for the file rules). The file is an engine path.
#include <cstdint>

// The value as a decimal number (optional sign; reading stops at the first other character; a
// value without digits is 0); the default when the value is missing or empty.
int32_t ReadIniInt(const char *file, const char *section, const char *key, int32_t defaultValue);

// A null default counts as the empty text. Reads the value, or the default when it is missing,
// cut to bufferSize - 1 characters. When the text read fills the buffer (its length is
// bufferSize - 1) the default is copied instead, cut to the buffer as well, and the result is
// false; otherwise true. A buffer of size 0 is never written (false).
bool ReadIniString(const char *file, const char *section, const char *key, char *buffer, uint32_t bufferSize,
                   const char *defaultText);

// Writes the number as decimal text; true on success.
bool WriteIniInt(const char *file, const char *section, const char *key, int32_t value);
// Writes the text, creating the file and the section when missing. A null text deletes the key, a
// null key the whole section. True on success.
bool WriteIniString(const char *file, const char *section, const char *key, const char *text);
