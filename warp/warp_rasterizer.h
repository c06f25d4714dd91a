#pragma once
// The warp rasteriser: the small state behind the warp view's software colour and depth passes.
// It holds the surfaces and the clip, classifies the processor once, publishes its values into
// the raster context it shares with the software rasteriser, and chooses per face a draw, a
// set-up and a span routine. Main thread only; one polygon of either rasteriser at a time.
#include "gfx2d/surface.h"
#include "raster/coverage_mask.h"
#include "raster/raster_context.h"

#include <cstdint>

class CSurfaceDesc;

// The mode-word bits the selection reads.
constexpr uint32_t kWarpModeBilinear = 0x20000;
constexpr uint32_t kWarpModeFinalDepth = 0x20000000;
// What the warp view passes (plus the bilinear bit when its filtering option is on).
constexpr uint32_t kWarpModeWord = 0x8020000A;

// The flag bits of the state.
constexpr uint32_t kWarpFlagZBuffer = 0x06;
constexpr uint32_t kWarpFlagColourFace = 0x08;
constexpr uint32_t kWarpFlagDepthFace16 = 0x10;
constexpr uint32_t kWarpFlagTarget = 0x20;
constexpr uint32_t kWarpFlagDepthFace = 0x2000;

class CWarpRasterizer {
public:
    CWarpRasterizer();

    void SetWarpCpuClass(uint32_t featureWord);
    void SetTarget(CSurfaceDesc *target);
    void SetZBuffer(CSurfaceDesc *zBuffer);
    void SetColourFace(CSurfaceDesc *face);
    void SetDepthFace(CSurfaceDesc *face);
    void SetClipRect(const CIntRect &rect);
    void SetCoverageClip(const CCoverageMask &mask);
    void BeginDraw();
    void EndDraw();
    void SelectWarpSpan(uint32_t modeWord);

    uint8_t active = 0;
    CSurfaceDesc *zBuffer = nullptr;
    CSurfaceDesc *colourFace = nullptr;
    CSurfaceDesc *depthFace = nullptr;
    CIntRect clipRect{};
    CCoverageMask coverage;
    uint8_t clipKind = 0; // 0 rectangle, 1 coverage mask
    uint32_t flags = 0;
    uint32_t classWord = 0;
    int32_t textureShift = 0;

private:
    void PublishClip(int32_t top, int32_t bottom, int32_t right, int32_t left);
    void PublishFace(CSurfaceDesc *face);
};

// Whether the spans may take their 256-bit bodies where the processor has them (the same values
// as the family's own arithmetic; tests clear it to compare the two bodies). Main thread only.
extern bool gWarpWideSpans;
// Whether the 512-bit bodies, where the processor has them, take every span instead of the level
// spans only (the same values again; tests set it to draw every slant through them).
extern bool gWarpWindowEverySpan;

// The routines of every family. Draw routines take everything from the raster context; set-ups
// take the upper part's edges and its end row (the lower pair in SpanGlobals.nextLeftEdge and
// nextRightEdge, null when there is none); spans take their first and end column.
void WarpDrawC();
void WarpDrawP5();
void WarpDrawPII();
void WarpDrawK63D();

void WarpSetupC(ScanEdge *left, ScanEdge *right, int32_t splitRow);
void WarpSetupP5(ScanEdge *left, ScanEdge *right, int32_t splitRow);
void WarpSetupPII(ScanEdge *left, ScanEdge *right, int32_t splitRow);
void WarpSetupK63D(ScanEdge *left, ScanEdge *right, int32_t splitRow);
void WarpSetupMaskP5(ScanEdge *left, ScanEdge *right, int32_t splitRow);
void WarpSetupMaskPII(ScanEdge *left, ScanEdge *right, int32_t splitRow);
void WarpSetupMaskK63D(ScanEdge *left, ScanEdge *right, int32_t splitRow);

void WarpSpanC(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);
void WarpSpanBilinearC(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);
void WarpSpanZ32C(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);
void WarpSpanZ16C(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);
void WarpSpanP5(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);
void WarpSpanMMX(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);
void WarpSpanBilinearMMX(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);
void WarpSpanZ32MMX(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);
void WarpSpanZ16MMX(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);
void WarpSpanZCopyMMX(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);
void WarpSpanZ16SSE2(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);
void WarpSpanK63D(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);
void WarpSpanZ32K63D(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);
void WarpSpanZ16K63D(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *right);

// The name of a warp routine (draw, set-up or span) for tools and tests; "?" for any other.
const char *WarpRoutineName(const void *routine);
