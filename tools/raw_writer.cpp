/*
 * Turns 8-bit RGBA rows into 16-bit pixels and serialises them behind a four-byte size header.
 * RawPixelsFromRgba packs the colours, RawBytes lays out the bytes and WriteRaw puts them on disk.
 * The steps share no state, so the caller must pass the same width and height to each.
 */
#include "tools/raw_writer.h"

#include "tools/ui_template_writer.h"

#include <fstream>

namespace tools {

std::string RawBytes(uint16_t width, uint16_t height, const std::vector<uint16_t> &pixels) {
    std::string out;
    const size_t count = size_t{width} * height;
    out.reserve(4 + count * 2);
    auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    put16(width);
    put16(height);
    // The header's size decides how many pixels follow, so the file length is 4 + width * height *
    // 2 whatever the vector holds.
    for (size_t k = 0; k < count; ++k)
        put16(k < pixels.size() ? pixels[k] : 0);
    return out;
}

bool WriteRaw(const std::string &path, uint16_t width, uint16_t height, const std::vector<uint16_t> &pixels) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = RawBytes(width, height, pixels);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Drops the low bits without rounding: (255, 128, 0) becomes 31, 32, 0 and so 0xFC00. The masks
// keep an out-of-range channel from spilling into its neighbour.
uint16_t Rgb565(int red, int green, int blue) {
    return static_cast<uint16_t>((red >> 3 & 31) << 11 | (green >> 2 & 63) << 5 | (blue >> 3 & 31));
}

std::vector<uint16_t> RawPixelsFromRgba(const uint8_t *rgba, int32_t width, int32_t height, int32_t pitch,
                                        bool rgb555) {
    std::vector<uint16_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The row offset is computed in 64 bits, since y * pitch can exceed an int32_t.
            const uint8_t *p = rgba + static_cast<int64_t>(y) * pitch + x * 4;
            pixels.push_back(rgb555 ? Rgb555(p[0], p[1], p[2]) : Rgb565(p[0], p[1], p[2]));
        }
    return pixels;
}

} // namespace tools
