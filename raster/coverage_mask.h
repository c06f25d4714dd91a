#pragma once
// Which parts of a screen area have been drawn into, coarsely: one 64-bit word per row whose bits
// stand for 64 blocks of columns (the most significant bit is the leftmost block), and the bounds
// of everything marked since the last clear. Marking is conservative. Main thread only.
#include "gfx2d/primitives.h"
#include "gfx2d/rect_copy.h"
#include "gfx2d/surface.h"

#include <cstdint>
#include <vector>

class CCoverageMask {
public:
    CCoverageMask() = default;

    // Exactly rowCount zero words; the block width is the smallest power of two of at least
    // width / 64 columns, rounded up, so that the 64 blocks cover every column.
    void Resize(int32_t width, int32_t rowCount);
    // Marks the blocks of an inclusive rectangle; rows and blocks outside the area are left out.
    void AddRect(const CIntRect &rect);
    // Marks a polygon of count points in order around it, clipped to the area; a polygon whose
    // height changes direction more than once around its outline is marked as a fan of triangles.
    void AddPolygon(const CIntPoint *points, int32_t count);
    // Zeroes the touched rows when something was marked, and empties the bounds.
    void Clear();

    // What the shadow darkening reads.
    CoverageRows Rows() const;

    std::vector<uint64_t> rows;
    int32_t touchedFirstRow = 0x7FFFFFFF;
    int32_t touchedLastRow = static_cast<int32_t>(0x80000000);
    int32_t touchedLastColumn = static_cast<int32_t>(0x80000000);
    int32_t touchedFirstColumn = 0x7FFFFFFF;
    uint32_t blockWidth = 1;
    int32_t lastColumn = -1;
    uint32_t blocksPerRow = 64;
    uint8_t dirty = 0;

private:
    void ResetBounds();
    void MarkRow(int64_t row, uint32_t firstBlock, uint32_t lastBlock);
};

// Blocks first..last inclusive as bits 63 - first down to 63 - last; none when first > last.
uint64_t CoverageBlockMask(uint32_t firstBlock, uint32_t lastBlock);

// Darkens the view under the shadow buffer where the mask says something was drawn.
void ApplyShadowBuffer16(CSurfaceDesc &destination, CSurfaceDesc &shadowBuffer, const CCoverageMask &mask);
