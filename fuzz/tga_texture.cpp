// TGA through the model texture loader (software textures), plain and mip-mapped, and the scene
// texture loader; every byte of the result read.
#include "fuzz/fuzz_support.h"
#include "geometry/model_db.h"
#include "scene3d/texture_lib.h"

// Stores the input once as a texture file, then loads it three times: as a material's map without
// and with the mip-map flag, and by name through the scene's loader. Each load makes its own
// library and surface, and the sums are discarded, since only the reads matter.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("Textures/fuzz.tga", data, size);
    for (uint32_t materialFlags : {0u, uint32_t(kTextureMipMapped)}) {
        fuzz::Guarded([&] {
            CPixelFormat opaque, keyed;
            opaque.SetFromCode(138);
            keyed.SetFromCode(136);
            CTextureLib lib(opaque, keyed, "Textures\\", 1);
            DbMaterial material;
            material.maps[2] = "fuzz.tga";
            material.flags = materialFlags;
            CMipSurface surface;
            // A load can report success and still leave no pixels, so both are checked before a
            // row is touched.
            if (!lib.LoadSoftware(material, surface) || !surface.data)
                return;
            CSurfaceLockScope lock(surface, kSurfaceLockRead);
            unsigned sum = 0;
            for (int32_t y = 0; y < surface.height; ++y) {
                const auto *row = static_cast<const uint8_t *>(surface.Row(y));
                // Counts two bytes a pixel whatever the surface's format says: a width of 64 reads
                // 128 bytes.
                for (int32_t x = 0; x < surface.width * 2; ++x)
                    sum += row[x];
            }
            (void)sum;
        });
    }
    // The scene's loader keeps 8-bit pictures paletted, with their shaded palette.
    fuzz::Guarded([&] {
        CSceneTextureLib lib(CPixelFormat().SetFromCode(138), CPixelFormat().SetFromCode(142),
                             CPixelFormat().SetFromCode(154), 1, "Textures\\", 1);
        CMipSurface surface;
        if (!lib.LoadSoftware("fuzz.tga", surface) || !surface.data)
            return;
        unsigned sum = 0;
        // Without a palette the row count is 0, so the loop below never calls Row on it.
        const int32_t rows = surface.palette.data ? surface.palette.height : 0;
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < surface.palette.width * 2; ++x)
                sum += surface.palette.Row(y)[x];
        // Runs over the pitch, not the width, scaled by whole bytes a pixel: a pitch of 64 reads
        // 64 bytes at 8 bits and 128 at 16.
        for (int32_t y = 0; y < surface.height; ++y)
            for (int32_t x = 0; x < surface.pitch * static_cast<int32_t>(surface.format.bitCount / 8); ++x)
                sum += surface.Row(y)[x];
        (void)sum;
    });
    return 0;
}
