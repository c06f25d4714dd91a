#pragma once
// ".raw" pictures of the interface's bitmap control: little-endian u16 width and u16 height, then
// width x height 16-bit pixels in the display's format ("r5g6b5", or "x1r5g5b5" on 15-bit
// displays), row by row from the top, without padding.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Pixels of other than width x height are cut or padded with 0.
std::string RawBytes(uint16_t width, uint16_t height, const std::vector<uint16_t> &pixels);
bool WriteRaw(const std::string &path, uint16_t width, uint16_t height, const std::vector<uint16_t> &pixels);
uint16_t Rgb565(int red, int green, int blue);
// Pixels from 8-bit R, G, B, A bytes (alpha ignored); `pitch` in bytes.
std::vector<uint16_t> RawPixelsFromRgba(const uint8_t *rgba, int32_t width, int32_t height, int32_t pitch,
                                        bool rgb555);

} // namespace tools
