// The depth-only members: the Pentium II scan-conversion core reduced to x, y and z, and the
// compare-and-store spans of the Pentium II (also drawn by the MMX record) and K6-3D records.
// These spans keep an equal depth (the cell is stored again), where the portable ones reject it.
#include "raster/3dnow_emulation.h"
#include "raster/depth_shadow.h"
#include "raster/mmx_family.h"
#include "raster/span_registry.h"

namespace {

// The 32-bit depth at the span's first pixel centre: d = (span start + 1) - left.x.
uint32_t StartDepth(int32_t xStart, const ScanEdge &left) {
    const double d = static_cast<double>(xStart + 1) - left.x;
    return static_cast<uint32_t>(TruncToInt32(left.w + d * SpanGlobals.dWdx));
}

uint32_t StartDepthK6(int32_t xStart, const ScanEdge &left) {
    const float d = static_cast<float>(xStart + 1) - left.x;
    const PackedFloat2 z = Pfadd({left.w, 0.0f}, Pfmul({d, 0.0f}, {SpanGlobals.dWdx, 0.0f}));
    return static_cast<uint32_t>(Pf2id(z.lo));
}

// One compare-and-store loop, written as a select per cell so that it needs no branch.
void StoreDepth32(uint32_t *cells, int32_t count, uint32_t z, uint32_t step) {
    for (int32_t i = 0; i < count; ++i, z += step)
        cells[i] = z >= cells[i] ? z : cells[i];
}

void StoreDepth16(uint16_t *cells, int32_t count, uint32_t z, uint32_t step) {
    for (int32_t i = 0; i < count; ++i, z += step) {
        const uint16_t high = static_cast<uint16_t>(z >> 16);
        cells[i] = high >= cells[i] ? high : cells[i];
    }
}

} // namespace

void DrawPolygonDepthII() {
    if ((SpanGlobals.modeKey & ModeZ16) != 0)
        MmxScanConvertOf<MmxDepthMember<false>>(ScanSideRule::PentiumII);
    else
        MmxScanConvertOf<MmxDepthMember<true>>(ScanSideRule::PentiumII);
}

void SetupTrapezoidDepthII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    if ((SpanGlobals.modeKey & ModeZ16) != 0)
        MmxSetupTriangleOf<MmxDepthMember<false>>(left, right, endRow);
    else
        MmxSetupTriangleOf<MmxDepthMember<true>>(left, right, endRow);
}

void SpanZi32b32II(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *) {
    StoreDepth32(reinterpret_cast<uint32_t *>(SpanGlobals.zRow) + xStart, xEnd - xStart, StartDepth(xStart, *left),
                 static_cast<uint32_t>(SpanGlobals.zStep));
}

void SpanZi32b15II(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *) {
    StoreDepth16(reinterpret_cast<uint16_t *>(SpanGlobals.zRow) + xStart, xEnd - xStart, StartDepth(xStart, *left),
                 static_cast<uint32_t>(SpanGlobals.zStep));
}

void SpanZi32b32K63D(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *) {
    StoreDepth32(reinterpret_cast<uint32_t *>(SpanGlobals.zRow) + xStart, xEnd - xStart,
                 StartDepthK6(xStart, *left), static_cast<uint32_t>(SpanGlobals.zStep));
}

void SpanZi32b15K63D(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *) {
    StoreDepth16(reinterpret_cast<uint16_t *>(SpanGlobals.zRow) + xStart, xEnd - xStart,
                 StartDepthK6(xStart, *left), static_cast<uint32_t>(SpanGlobals.zStep));
}
