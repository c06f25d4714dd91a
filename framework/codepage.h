#pragma once
// The engine's 8-bit code page (Windows-1252) and its conversions to and from UTF-16. This is the
// one table of the engine: catalogs, key characters, messages and file names all go through it.
#include <cstdint>

// The UTF-16 unit of an 8-bit character.
char16_t AnsiCharToWide(unsigned char c);
// The 8-bit character of a UTF-16 unit, or '?' when the code page has none.
unsigned char WideCharToAnsi(char16_t c);

// Converts the whole UTF-16 text, terminator included, into target (size bytes). Returns the
// bytes written including the terminator, or 0 when the text does not fit (the target then holds
// as much as fits, still terminated) or size is 0. Characters outside the code page become '?'
// (a surrogate pair becomes one '?').
int32_t WideToAnsi(char *target, const char16_t *text, int32_t size);
// Converts the whole 8-bit text, terminator included, into target (size code units). Same results
// as WideToAnsi.
int32_t AnsiToWide(char16_t *target, const char *text, int32_t size);
