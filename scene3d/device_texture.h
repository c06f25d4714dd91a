#pragma once
// A texture as the renderers hold it: the display driver's surface (what the 3D device draws
// with) and a memory copy (what the software passes read). Either may stay empty. Members are
// destroyed in reverse order: the memory copy first, then the driver's surface.
#include "gfx2d/surface.h"
#include "platform/dd_surface.h"

class CDeviceTexture {
public:
    CDeviceTexture() = default;
    CDeviceTexture(const CDeviceTexture &) = delete;
    CDeviceTexture &operator=(const CDeviceTexture &) = delete;

    CDirectDrawSurface surface;
    CMipSurface memory;
};
