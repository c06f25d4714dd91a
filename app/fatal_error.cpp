/*
 * Builds a narrow or wide message, shows it and ends the program with the caller's exit code.
 */
#include "app/fatal_error.h"

#include "app/startup.h"
#include "framework/errors.h"
#include "framework/wide_format.h"

#include <cstdarg>
#include <cstdio>

namespace {

[[noreturn]] void EndProgram(int32_t exitCode) {
    FrameEvent.Unschedule();
    gApplication.Exit(exitCode);
}

} // namespace

void FatalError(int32_t exitCode, const char *format, ...) {
    char buffer[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // The finished text is passed as an argument to "%s", so a percent sign inside it is not taken
    // for a conversion.
    ErrorBox("%s", buffer);
    EndProgram(exitCode);
}

void FatalErrorW(int32_t exitCode, const char16_t *format, ...) {
    char16_t buffer[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    WideFormatV(buffer, kMessageBufferSize, format, args);
    va_end(args);
    ErrorBoxW(u"%s", buffer);
    EndProgram(exitCode);
}
