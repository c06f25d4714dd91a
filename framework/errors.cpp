/*
 * Formats printf-style messages and delivers them as a thrown exception or a message box.
 * ThrowError and ShowWarning format into one shared buffer, while the box functions each use a
 * buffer of their own on the stack. The 8-bit and the wide paths differ only in the formatter and
 * in the conversion to UTF-8 just before the host shows the box.
 */
#include "framework/errors.h"

#include "framework/utf8.h"
#include "framework/wide_format.h"
#include "host/cursor.h"
#include "host/message_box.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace {

// Shared by ThrowError and ShowWarning, which run on the main thread only.
char gMessageBuffer[kMessageBufferSize];

// Boxes take UTF-8; the engine's 8-bit messages are Windows-1252.
int ShowAnsiBox(const char *title, const char *text, host::BoxButtons buttons, host::BoxIcon icon) {
    return host::ShowMessageBox(title, AnsiToUtf8(text), buttons, icon);
}

int ShowWideBox(const char *title, const char16_t *text, host::BoxButtons buttons, host::BoxIcon icon) {
    return host::ShowMessageBox(title, WideToUtf8(text), buttons, icon);
}

} // namespace

void ThrowError(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(gMessageBuffer, sizeof gMessageBuffer, format, args);
    va_end(args);
    // The exception copies the text, so a later message that overwrites the shared buffer leaves a
    // caught error's text intact.
    throw std::domain_error(gMessageBuffer);
}

int ShowWarning(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(gMessageBuffer, sizeof gMessageBuffer, format, args);
    va_end(args);
    // The formatted text is shown as it is: a percent sign from the arguments stays one.
    return WarningBox("%s", gMessageBuffer);
}

int ErrorBox(const char *format, ...) {
    // A local buffer is needed here: ShowWarning passes the shared buffer as an argument, and
    // formatting it into itself would overlap source and destination.
    char buffer[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return ShowAnsiBox("Error", buffer, host::BoxButtons::Ok, host::BoxIcon::Error);
}

int ErrorBoxW(const char16_t *format, ...) {
    char16_t buffer[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    // The size is passed as a count of UTF-16 units; sizeof would give twice that number.
    WideFormatV(buffer, kMessageBufferSize, format, args);
    va_end(args);
    return ShowWideBox("Error", buffer, host::BoxButtons::Ok, host::BoxIcon::Error);
}

int WarningBox(const char *format, ...) {
    char buffer[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return ShowAnsiBox("Warning", buffer, host::BoxButtons::Ok, host::BoxIcon::Warning);
}

int WarningBoxW(const char16_t *format, ...) {
    char16_t buffer[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    WideFormatV(buffer, kMessageBufferSize, format, args);
    va_end(args);
    return ShowWideBox("Warning", buffer, host::BoxButtons::OkCancel, host::BoxIcon::Warning);
}

void HideCursor() {
    host::HideSystemCursor();
}
