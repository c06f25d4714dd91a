#pragma once
// Encoder of the project's video codec frames (format in extlibs/kx6/kx6_frame.h): intra frames
// from 8-bit RGB pictures, repeats where neighbouring pixels agree and literals elsewhere.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// One intra frame of width x height pixels given as 0xRRGGBB values, rows from the top (alpha
// ignored). Missing pixels are black.
std::string EncodeKx6Frame(uint32_t width, uint32_t height, const std::vector<uint32_t> &pixels);

} // namespace tools
