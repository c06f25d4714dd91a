// Warp face images and depth maps: the bytes as the front face's image and as its depth map, each
// loaded as a warp loads them into a view's surfaces.
#include "fuzz/fuzz_support.h"
#include "warp/warp.h"
#include "warp/warp_surfaces.h"

#include <memory>

namespace {

CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::DataRoot();
    static CWarpSurfaces surfaces(Format(138), Format(168));
    static CWarpSurfaces floatDepth(Format(136), Format(165));
    fuzz::PutFile("Warps/Fzft.tga", data, size);
    fuzz::PutFile("Warps/Fzft.zbf", data, size);
    for (CWarpSurfaces *set : {&surfaces, &floatDepth}) {
        fuzz::Guarded([&] {
            CWarp warp("Fz", set->facePointers, set->depthPointers, set->pyramids, "Warps\\",
                       set->faces[0].format, set->depths[0].format, 512, 512);
            fuzz::Guarded([&] { warp.LoadTexture(0); });
            fuzz::Guarded([&] { warp.LoadZBuff(0); });
        });
    }
    return 0;
}
