#pragma once
// The surfaces a warp is loaded into: six faces in the display's format, six depth maps in the
// working depth format, all width x height, and six occlusion pyramids built for 128 over
// 512-pixel faces. The warp view owns one set and lends it to every warp it creates; tools and
// tests that load a warp outside a view hold one of their own.
#include "gfx2d/surface.h"
#include "scene3d/z_pyramid.h"

#include <cstdint>

class CWarpSurfaces {
public:
    CWarpSurfaces(const CPixelFormat &faceFormat, const CPixelFormat &depthFormat, uint32_t width = 512,
                  uint32_t height = 512);
    CWarpSurfaces(const CWarpSurfaces &) = delete;
    CWarpSurfaces &operator=(const CWarpSurfaces &) = delete;

    CMipSurface faces[6];
    CMipSurface depths[6];
    CZPyramid pyramids[6];
    CSurfaceDesc *facePointers[6] = {};
    CSurfaceDesc *depthPointers[6] = {};
};
