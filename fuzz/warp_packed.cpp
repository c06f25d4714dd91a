// Packed warps: the bytes as a packed file, read into chunks and decoded into a view's surfaces
// (colour frames through the codec library, both kinds of depth through the warp's decoders).
#include "fuzz/fuzz_support.h"
#include "warp/warp.h"
#include "warp/warp_surfaces.h"

namespace {

CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::DataRoot();
    static CWarpSurfaces surfaces(Format(138), Format(168));
    fuzz::PutFile("Warps/Fz.vkm", data, size);
    fuzz::Guarded([&] {
        CWarp warp("Fz", surfaces.facePointers, surfaces.depthPointers, surfaces.pyramids, "Warps\\",
                   Format(138), Format(168), 512, 512);
        if (warp.LoadPacked())
            warp.DecodePacked();
    });
    return 0;
}
