#pragma once
// Reduction of a warp face's full depth map into the 16-bit base level of its occlusion pyramid:
// each destination pixel takes the smallest (nearest-is-largest) depth of the source block it
// covers. The routine is chosen from the processor feature word; every routine is compiled here.
#include "gfx2d/surface.h"

// Locks what is not locked yet (destination for writing, source for reading), converts with the
// routine the feature word chooses (bit 22 the SSE one, else bit 23 the MMX one, else the
// portable one), and unlocks exactly what it locked.
void ConvertWarpZBuffer(CSurfaceDesc &destination, CSurfaceDesc &source);

// On locked surfaces. Source "d32" or "z32", destination "z16", any integer block size (source
// size / destination size); any other pair of formats writes nothing.
void ConvertWarpZBufferC(CSurfaceDesc &destination, const CSurfaceDesc &source);
// On locked surfaces. "z32" to "z16" with 4 x 4 blocks into a square destination, each source value
// shifted right by 16 and clamped to 0x7FFF before the minimum; a "d32" source goes through the
// portable routine; anything else writes nothing.
void ConvertWarpZBufferMMX(CSurfaceDesc &destination, const CSurfaceDesc &source);
void ConvertWarpZBufferSSE(CSurfaceDesc &destination, const CSurfaceDesc &source);
