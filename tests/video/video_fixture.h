#pragma once
// Movies made in the test by the project's writer, and what the tests share.
#include "extlibs/kx6/kx6_frame.h"
#include "media/video/vkm_format.h"
#include "tools/vkm_writer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace videotest {

// A square of pure colour moving over a background of another, one step a frame.
// At least 17 x 17.
inline std::vector<uint32_t> SquareFrame(uint32_t width, uint32_t height, uint32_t k) {
    std::vector<uint32_t> pixels(size_t(width) * height, 0x0000FF);
    const uint32_t side = 16, x0 = (k * 7) % (width - side), y0 = (k * 5) % (height - side);
    for (uint32_t y = y0; y < y0 + side; ++y)
        for (uint32_t x = x0; x < x0 + side; ++x)
            pixels[size_t(y) * width + x] = k % 2 ? 0xFF0000 : 0x00FF00;
    pixels[size_t(k % height) * width + (k * 13) % width] = 0xFFFFFF; // a lone pixel: a literal
    return pixels;
}

inline tools::VkmMovie SquareMovie(uint32_t width, uint32_t height, uint32_t frames) {
    tools::VkmMovie movie;
    movie.width = width;
    movie.height = height;
    for (uint32_t k = 0; k < frames; ++k)
        movie.frames.push_back(SquareFrame(width, height, k));
    return movie;
}

inline VkmHeader HeaderOf(const std::string &bytes) {
    VkmHeader header;
    std::memcpy(header.bytes, bytes.data(), std::min(bytes.size(), kVkmHeaderSize));
    return header;
}

// A header of that kind, width and depth with a non-zero codec field.
inline VkmHeader MakeHeader(const char *magic, uint16_t width, uint8_t bits, uint32_t codecField = 1,
                            uint8_t audioFlags = 0) {
    VkmHeader header;
    std::memcpy(header.bytes, magic, 4);
    header.bytes[6] = audioFlags;
    header.bytes[7] = bits;
    header.bytes[8] = uint8_t(width);
    header.bytes[9] = uint8_t(width >> 8);
    header.bytes[10] = 480 & 0xFF;
    header.bytes[11] = 480 >> 8;
    std::memcpy(header.bytes + 28, &codecField, 4);
    return header;
}

} // namespace videotest
