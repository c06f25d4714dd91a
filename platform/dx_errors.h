#pragma once
// The display's failures by name, and the conversions between the engine's pixel formats and the
// display driver's.
#include "gfx2d/pixel_format.h"
#include "host/display_device.h"

#include <cstdint>

struct DirectDrawErrorRow {
    uint32_t code;
    const char *name;
};

// Every result code of the display driver with its name, DD_OK first; each code once.
extern const DirectDrawErrorRow DirectDrawErrorTable[190];

// Throws Zarnex::CDirectDrawException carrying the code and "Direct Draw (<name>) : <method>\n",
// or an empty text when the table does not name the code. The text is cut to the message
// buffer's 1023 characters.
[[noreturn]] void ThrowDirectDrawError(const char *method, int32_t code);

// Each field of the driver's record written from the format's channels, flag by flag; a later
// flag overwrites the bit count an earlier one wrote.
host::DDPIXELFORMAT PixelFormatToDD(const CPixelFormat &format);
// The engine's format of a driver record; a paletted record keeps no masks.
CPixelFormat PixelFormatFromDD(const host::DDPIXELFORMAT &format);
