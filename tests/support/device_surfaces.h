#pragma once
// Surfaces the 3D device's tests draw with.
#include "host/display_device.h"

// A 16-bit depth buffer of side x side cells made and attached to the target; false (depth left
// as it was made, or null) where either fails.
inline bool AttachDepth16(host::DDrawObject *ddraw, host::DDSurfaceObject *target, uint32_t side,
                          host::DDSurfaceObject **depth) {
    host::DDSURFACEDESC2 z;
    z.flags = host::DDSD_CAPS | host::DDSD_WIDTH | host::DDSD_HEIGHT | host::DDSD_PIXELFORMAT;
    z.width = z.height = side;
    z.pixelFormat.flags = host::DDPF_ZBUFFER;
    z.pixelFormat.bitCount = 16;
    z.pixelFormat.greenMask = 0xFFFF;
    z.caps = host::DDSCAPS_ZBUFFER;
    return ddraw->CreateSurface(z, depth) == host::DD_OK && target->AddAttachedSurface(*depth) == host::DD_OK;
}
