#pragma once
// Fatal errors and the error and warning boxes. Messages are formatted printf-style into buffers
// of 1024 characters (or UTF-16 units); a longer message is cut there.
#include <cstdint>

// Size of the formatting buffers, terminator included.
constexpr int32_t kMessageBufferSize = 1024;

// Throws std::domain_error carrying the formatted message. Main thread only (shared buffer).
[[noreturn]] void ThrowError(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Shows the formatted message, as it is, in the warning box; returns the button pressed. Main
// thread only (shared buffer).
int ShowWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A box titled "Error" with the error icon and an OK button; returns the button pressed.
int ErrorBox(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same with a wide format (see framework/wide_format.h: %s is a wide string).
int ErrorBoxW(const char16_t *format, ...);

// A box titled "Warning" with the warning icon and an OK button; returns the button pressed.
int WarningBox(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A box titled "Warning" with OK and Cancel, for prompts that may be refused; returns the answer
// (host::kBoxOk or host::kBoxCancel).
int WarningBoxW(const char16_t *format, ...);

// Hides the system mouse cursor (one step of its display count).
void HideCursor();
