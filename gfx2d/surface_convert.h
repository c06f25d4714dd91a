#pragma once
// Whole-surface conversion between pixel formats over the common area of two surfaces (the
// smaller width by the smaller height, from the top-left corner; the rest of the destination is
// left untouched). Unsupported pairs of formats leave the destination unchanged; nothing is
// reported.
#include "gfx2d/surface.h"

#include <cstdint>

void ConvertSurface(CSurfaceDesc &destination, CSurfaceDesc &source);
// Source pixels equal to `key` become 0 (only for sources without alpha).
void ConvertSurfaceKeyed(CSurfaceDesc &destination, CSurfaceDesc &source, uint32_t key);
// 8-bit indices looked up in row 0 of the palette; index 0 becomes 0 even without a key.
void ConvertSurfacePaletted(CSurfaceDesc &destination, CSurfaceDesc &source, CSurfaceDesc &palette);
void ConvertSurfacePalettedKeyed(CSurfaceDesc &destination, CSurfaceDesc &source, CSurfaceDesc &palette,
                                 uint32_t key);

// Lock the surfaces that are not locked yet (destination for writing, source and palette for
// reading), convert, and unlock what they locked.
void LockAndConvert(CSurfaceDesc &destination, CSurfaceDesc &source, bool keyOn, uint32_t key);
void LockAndConvertPaletted(CSurfaceDesc &destination, CSurfaceDesc &source, CSurfaceDesc &palette,
                            bool keyOn, uint32_t key);

// The conversion on locked surfaces; `palette` may be null.
void ConvertPixels(CSurfaceDesc &destination, const CSurfaceDesc &source, const CSurfaceDesc *palette,
                   bool keyOn, uint32_t key);
// Depth buffers between IEEE single and integer forms, and into the 16-bit floating code.
void ConvertDepth(CSurfaceDesc &destination, const CSurfaceDesc &source);

// The 16-bit floating depth code of v: highest set bit e (0-31) times 2048 plus the 11 bits below
// it, left-aligned; 0 for 0.
uint16_t DepthToFloatCode(uint32_t v);
