// ".raw" pictures of the bitmap control: read on their own, then through a bitmap control at a
// larger and a smaller size than the picture's (both scalings) and drawn.
#include "fuzz/fuzz_support.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"
#include "ui/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("fuzz.raw", data, size);
    fuzz::Guarded([&] {
        CMipSurface picture;
        if (ReadRawPicture("fuzz.raw", picture)) {
            CSurfaceLockScope lock(picture, kSurfaceLockRead);
            unsigned sum = 0;
            for (int32_t y = 0; y < picture.height; ++y)
                sum += reinterpret_cast<const uint16_t *>(picture.Row(y))[picture.width - 1];
            (void)sum;
        }
    });
    for (int32_t side : {3, 64}) {
        fuzz::Guarded([&] {
            CWidgetBitmap bitmap;
            bitmap.Setup("b", 1, 2, 1, side, side);
            bitmap.pictureName = "fuzz";
            bitmap.hasPicture = true;
            bitmap.Create();
            CMipSurface target;
            target.Create(40, 40, CPixelFormat::FromCode(138));
            CSurfaceLockScope lock(target, kSurfaceLockWrite);
            bitmap.DrawContent(&target, nullptr, kPixelPass);
        });
    }
    return 0;
}
