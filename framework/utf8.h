#pragma once
// UTF-8 for what leaves the engine: logs, stderr and the message boxes of the host take UTF-8,
// while the engine's texts are Windows-1252 or UTF-16.
#include <string>

// The 8-bit text (Windows-1252) as UTF-8; a null text gives the empty string.
std::string AnsiToUtf8(const char *text);
// The UTF-16 text as UTF-8; a lone surrogate becomes U+FFFD. A null text gives the empty string.
std::string WideToUtf8(const char16_t *text);
// UTF-8 text (from the system: locale formats, file names) as 8-bit Windows-1252; what the code
// page lacks becomes '?', and so does each byte of what is not UTF-8 (as for Utf8ToWide).
std::string Utf8ToAnsi(const std::string &text);
// UTF-8 text (from the system: file and folder names) as UTF-16; each byte that starts no valid
// sequence becomes U+FFFD, an overlong form, an encoded surrogate and a code point past U+10FFFF
// being none.
std::u16string Utf8ToWide(const std::string &text);
