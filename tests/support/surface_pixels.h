#pragma once
// The visible pixels of a 16-bit surface, row after row without the pitch's padding.
#include "gfx2d/surface.h"

#include <cstdint>
#include <vector>

namespace test_support {

inline std::vector<uint16_t> SurfacePixels16(CSurfaceDesc &surface) {
    CSurfaceLockScope lock(surface, kSurfaceLockRead);
    std::vector<uint16_t> pixels;
    const auto *data = reinterpret_cast<const uint16_t *>(surface.data);
    for (int32_t y = 0; y < surface.height; ++y)
        pixels.insert(pixels.end(), data + static_cast<size_t>(y) * surface.pitch,
                      data + static_cast<size_t>(y) * surface.pitch + surface.width);
    return pixels;
}

} // namespace test_support
