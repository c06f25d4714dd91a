#pragma once
// The display's process-wide choices that the renderers and the texture loader read: the pixel
// formats of screen-sized surfaces and textures, and the two software switches. The display sets
// them when it opens; nothing changes them while a level runs.
#include "gfx2d/pixel_format.h"

#include <cstdint>

// Screen-sized surfaces and opaque textures. The host display always gives a 16-bit "r5g6b5" back
// buffer, so the value is known before the display opens.
extern CPixelFormat ScreenFormat;
// A 16-bit texture format with 1 alpha bit, else 4; all zero when the device offers none (always,
// without a Direct3D device).
extern CPixelFormat Alpha16TextureFormat;
// The texture format with the widest alpha channel; all zero when none.
extern CPixelFormat BestAlphaTextureFormat;

// 1: the 3D objects are drawn by the software back-end rather than the 3D device.
extern uint8_t Software3D;
// 1: the warp background is drawn in software rather than as device textures.
extern uint8_t SoftwareWarp;
