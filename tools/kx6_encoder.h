#pragma once
// Encoder of the project's video codec frames (format in extlibs/kx6/kx6_frame.h): intra frames
// from 8-bit RGB pictures, repeats where neighbouring pixels agree and literals elsewhere; inter
// frames also copy from the previous picture wherever it agrees.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// One intra frame of width x height pixels given as 0xRRGGBB values, rows from the top (alpha
// ignored). Missing pixels are black.
std::string EncodeKx6Frame(uint32_t width, uint32_t height, const std::vector<uint32_t> &pixels);
// One inter frame: pixels equal to the previous picture's (same layout) are copied from it.
std::string EncodeKx6InterFrame(uint32_t width, uint32_t height, const std::vector<uint32_t> &pixels,
                                const std::vector<uint32_t> &previous);

} // namespace tools
