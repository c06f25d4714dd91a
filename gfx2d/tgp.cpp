/*
 * Reads the header, checks its sizes against the file and the packer's best ratio, and only then
 * creates the surface and unpacks straight into its locked memory.
 */
#include "gfx2d/tgp.h"

#include "framework/byte_reader.h"
#include "gfx2d/lz.h"

#include <string>

namespace {
const CPixelFormat kR5G6B5(16, kPixelRgb, 0, 0xF800, 0x07E0, 0x001F, 0);
} // namespace

void ReadTgp(const uint8_t *bytes, size_t size, CMipSurface &surface, const char *name) {
    const std::string picture = std::string("picture ") + (name ? name : "");
    try {
        CByteReader reader(bytes, size);
        uint32_t width = reader.ReadU32("width");
        uint32_t height = reader.ReadU32("height");
        // Width and height took 8 bytes, so skipping 40 - 8 = 32 more lands on the packed size.
        reader.Skip(kTgpPackedSizeOffset - 8, "header");
        uint32_t packedSize = reader.ReadU32("packed size");
        if (width == 0 || height == 0 || width > kTgpMaxSide || height > kTgpMaxSide)
            reader.Fail(picture + ": a size of " + std::to_string(width) + " x " + std::to_string(height));
        const uint8_t *packed = reader.Take(packedSize, "packed pixels");
        const uint64_t pictureBytes = uint64_t{width} * height * 2;
        // Tested before the surface is created, so a tiny damaged file cannot claim up to 8192 x
        // 8192 x 2 bytes (128 MiB).
        if (pictureBytes > uint64_t{packedSize} * kLzMaxUnpackRatio)
            reader.Fail(picture + ": " + std::to_string(packedSize) +
                        " packed bytes cannot hold the picture");
        surface.Create(static_cast<int32_t>(width), static_cast<int32_t>(height), kR5G6B5);
        CSurfaceLockScope lock(surface, kSurfaceLockWrite);
        size_t unpacked = UnpackLz(packed, packedSize, surface.data, static_cast<size_t>(pictureBytes));
        if (unpacked != pictureBytes)
            reader.Fail(picture + ": the packed pixels end early");
    } catch (const Zarnex::CException &error) {
        // A message already beginning with the picture's name goes on unchanged; others get it put
        // in front.
        if (std::string(error.what()).rfind(picture, 0) == 0)
            throw;
        throw Zarnex::CException(picture + ": " + error.what());
    }
}
