#pragma once
// printf-style formatting of UTF-16 text. A wide format follows the engine's original rule: %s and
// %c take a wide (char16_t) string and character, %S and %C an 8-bit one (Windows-1252); the
// size prefixes h (8-bit) and l or w (wide) force either. Numbers follow the C library.
// %n writes nothing (its argument is skipped).
#include <cstdarg>
#include <cstdint>

// Formats into buffer (capacity code units, terminator included), cutting what does not fit.
// Returns the units written, terminator excluded. A capacity of 0 writes nothing.
int32_t WideFormatV(char16_t *buffer, int32_t capacity, const char16_t *format, va_list args);
int32_t WideFormat(char16_t *buffer, int32_t capacity, const char16_t *format, ...);
