#pragma once
// Errors that end the program during start-up: the message in the "Error" box, then the exit hook
// and the end of the process with the code. Messages are built in 1024-character buffers (cut
// there) and shown as built, never formatted a second time.
#include <cstdint>

[[noreturn]] void FatalError(int32_t exitCode, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The same with a wide format (%s is a wide string).
[[noreturn]] void FatalErrorW(int32_t exitCode, const char16_t *format, ...);
