#pragma once
// The debugger output of the engine's trace lines. Text goes to stderr (as UTF-8) when the
// environment variable TBO_DEBUG is set, else nowhere.
namespace host {

// The text is 8-bit (Windows-1252) and zero-terminated; it carries its own line feed.
void OutputDebugText(const char *text);

} // namespace host
