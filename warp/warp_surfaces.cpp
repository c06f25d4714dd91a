/*
 * Builds six same-sized sets of face, depth surface and pyramid, then records the surfaces'
 * addresses in pointer tables.
 */
#include "warp/warp_surfaces.h"

CWarpSurfaces::CWarpSurfaces(const CPixelFormat &faceFormat, const CPixelFormat &depthFormat, uint32_t width,
                             uint32_t height) {
    for (int i = 0; i < 6; ++i) {
        faces[i].Create(static_cast<int32_t>(width), static_cast<int32_t>(height), faceFormat);
        depths[i].Create(static_cast<int32_t>(width), static_cast<int32_t>(height), depthFormat);
        pyramids[i].Init(128);
        pyramids[i].SetScreenScale(static_cast<float>(width), static_cast<float>(height));
        // The tables point at this object's own elements, so they hold only while those stay in
        // place.
        facePointers[i] = &faces[i];
        depthPointers[i] = &depths[i];
    }
}
