#pragma once
// PNG files for people to look at what the engine wrote.
#include <cstdint>
#include <string>

namespace host {

// Writes 8-bit RGBA pixels (bytes R, G, B, A in that order) as a PNG file; false on failure.
bool WritePngRgba(const std::string &path, const uint8_t *pixels, int width, int height, int pitchBytes);

} // namespace host
