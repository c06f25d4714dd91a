#pragma once
// PNG pictures read back by the tests (screenshots, tool output, stored references), as 8-bit RGBA.
#include <png.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t *At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Any 8-bit PNG, expanded to RGBA; false, with an empty picture, when the file cannot be read.
inline bool ReadPng(const std::string &path, Picture &picture) {
    picture = Picture();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba = std::move(pixels);
    return true;
}

// The pixels where some colour channel of the two pictures differs by more than `tolerance`.
inline long PixelsBeyond(const Picture &drawn, const Picture &reference, int tolerance) {
    long beyond = 0;
    for (size_t i = 0; i + 3 < drawn.rgba.size() && i + 3 < reference.rgba.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(drawn.rgba[i + k]) - int(reference.rgba[i + k])) > tolerance) {
                ++beyond;
                break;
            }
    return beyond;
}

// The same within the region [x0, x1) x [y0, y1) of both pictures.
inline long PixelsBeyondIn(const Picture &a, const Picture &b, int tolerance, int x0, int y0, int x1,
                           int y1) {
    long beyond = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(a.At(x, y)[k]) - int(b.At(x, y)[k])) > tolerance) {
                    ++beyond;
                    break;
                }
    return beyond;
}

// The pixels of the region whose every channel is within `tolerance` of the colour.
inline long PixelsNear(const Picture &picture, int x0, int y0, int x1, int y1, int red, int green, int blue,
                       int tolerance) {
    long count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t *p = picture.At(x, y);
            count += std::abs(p[0] - red) <= tolerance && std::abs(p[1] - green) <= tolerance &&
                     std::abs(p[2] - blue) <= tolerance;
        }
    return count;
}

inline Picture ReadPng(const std::string &path) {
    Picture picture;
    ReadPng(path, picture);
    return picture;
}

} // namespace test_support
