#pragma once
// Rectangle copies between 16-bit surfaces (plain or with a transparent key), mip-chain building,
// darkening of a rendered view under a shadow buffer, and the look-at orientation of decor
// modules. Main thread only.
#include "geometry/matrix3.h"
#include "geometry/vec3.h"
#include "gfx2d/surface.h"

#include <cstddef>
#include <cstdint>

// Copies 16-bit pixels from the source rectangle's top-left corner to the destination
// rectangle's, over the smaller of the two rectangles' widths and heights once each is cut to
// its own surface. A corner outside its surface moves inward together with the other rectangle's
// corner, so only pixels inside both surfaces are read and written. Nothing is copied when the
// formats differ or are not 16-bit. Locks each surface (destination for writing, source for
// reading) unless it is locked already.
void CopyRect16(CSurfaceDesc &destination, const CIntRect &destinationRect, CSurfaceDesc &source,
                const CIntRect &sourceRect);
// As CopyRect16, leaving the destination unchanged where the source pixel equals the key colour
// in the source's format.
void CopyRectTransparent16(CSurfaceDesc &destination, const CIntRect &destinationRect, CSurfaceDesc &source,
                           const CIntRect &sourceRect, ColourARGB key);

// Builds levels 1 .. level count - 1 of a 16- or 32-bit chain from level 0 by averaging 2 x 2
// blocks channel by channel; alpha becomes 0. Other bit counts are left alone. Sets both lock bits
// and locks level 0 whatever the surface's lock state, and clears them and unlocks at the end.
void BuildMipLevels(CMipSurface &surface);
void BuildMipLevels32(CMipSurface &surface);

// What the shadow darkening reads of a coverage mask: one 64-bit word per row in which the most
// significant bit is the leftmost of `blocksPerRow` blocks of `blockWidth` columns, and the first
// and last rows marked (first > last when nothing is).
struct CoverageRows {
    const uint64_t *rows = nullptr;
    size_t rowCount = 0;
    int32_t firstRow = 0x7FFFFFFF;
    int32_t lastRow = static_cast<int32_t>(0x80000000);
    uint32_t blockWidth = 1;
    uint32_t blocksPerRow = 64;
};

// Darkens the 16-bit destination under the drawn pixels of the shadow buffer (a pixel 0x0FFF is
// empty), the buffer scaled over the whole destination. Only the rows and blocks the mask marks
// are visited. Locks the destination (write) and the buffer (read) unless locked.
void ApplyShadowBuffer16(CSurfaceDesc &destination, CSurfaceDesc &shadowBuffer, const CoverageRows &coverage);

// Columns X, Y, Z with Y = -down and Z along the direction; no length is tested for zero.
Matrix3 LookAtMatrix(const Vec3 &direction, const Vec3 &down);
