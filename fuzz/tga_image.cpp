// TGA through the 2D picture path: ReadTgaImage with each of its three flag sets (converted to
// the screen format, kept as stored, filled into a surface of the header's size), and the same
// bytes as a packed (.tgp) picture through LoadImageFile; every row of each result read.
#include "fuzz/fuzz_support.h"
#include "gfx2d/tga.h"
#include "scene3d/texture_lib.h"

#include <sstream>

namespace {

void TouchRows(CMipSurface &surface) {
    if (!surface.data)
        return;
    CSurfaceLockScope lock(surface, kSurfaceLockRead);
    const int32_t rowBytes = surface.width * ((surface.format.bitCount + 7) / 8);
    unsigned sum = 0;
    for (int32_t y = 0; y < surface.height; ++y) {
        const auto *row = static_cast<const uint8_t *>(surface.Row(y));
        for (int32_t x = 0; x < rowBytes; ++x)
            sum += row[x];
    }
    (void)sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes = fuzz::AsString(data, size);
    for (uint32_t flags : {kImageCreate | kImageConvert, uint32_t(kImageCreate)}) {
        fuzz::Guarded([&] {
            std::istringstream stream(bytes, std::ios::binary);
            CMipSurface surface;
            ReadTgaImage(stream, surface, flags);
            TouchRows(surface);
        });
    }
    // The same bytes as a packed picture, which the 2D picture path tries first.
    fuzz::PutFile("picture.tgp", data, size);
    fuzz::Guarded([&] {
        CMipSurface surface;
        LoadImageFile("picture", surface, kImageCreate | kImageConvert, 0);
        TouchRows(surface);
    });
    fuzz::Guarded([&] {
        std::istringstream stream(bytes, std::ios::binary);
        CTgaHeader header;
        ReadTgaHeader(stream, header);
        CPixelFormat format;
        header.GetImageFormat(format);
        // Fill in place only for pictures small enough to make a surface for without asking the
        // reader first, as a caller that knows its picture's size does.
        if (format.bitCount == 0 || uint64_t(header.width) * header.height > (1u << 20))
            return;
        CMipSurface surface;
        surface.Create(header.width, header.height, format);
        std::istringstream again(bytes, std::ios::binary);
        ReadTgaImage(again, surface, 0);
        TouchRows(surface);
    });
    return 0;
}
