#pragma once
// Values of the current user's registry, below "software\<company>\<product>\<section>". The keys
// on that path are opened with create access, also for reads, so a read of a missing value leaves
// the empty keys behind.
#include <cstdint>

// The value's first (up to) 4 bytes as a little-endian number, whatever its type; the default when
// the key cannot be opened or the value is missing or longer than 4 bytes.
int32_t ReadRegistryInt(const char *company, const char *product, const char *section, const char *name,
                        int32_t defaultValue);

// A null default counts as the empty text. Missing value or key: the default (cut to the buffer)
// and false. Empty value: an empty buffer and true. A value larger than the buffer: its first
// bufferSize - 1 bytes, terminated, and false. Otherwise the whole value and true. A buffer of
// size 0 is never written.
bool ReadRegistryString(const char *company, const char *product, const char *section, const char *name,
                        char *buffer, uint32_t bufferSize, const char *defaultText);

bool WriteRegistryInt(const char *company, const char *product, const char *section, const char *name,
                      int32_t value);

// With a name: writes the text, terminator included, as a string value; a null text deletes the
// value. Without a name: deletes the section key under the product key. False when a key cannot
// be opened or the change cannot be made.
bool WriteRegistryString(const char *company, const char *product, const char *section, const char *name,
                         const char *text);

// The machine-wide application path of a program. There is no such table here: always false, the
// buffer untouched.
bool GetAppPath(const char *programFile, char *buffer, uint32_t bufferSize);
