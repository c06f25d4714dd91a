#pragma once
// The depth-only and projected-shadow members of the processor families: the Pentium II scan
// converters reduced to x and z (depth maps) or to x alone (shadow outlines), and the spans that
// the Pentium II, MMX, SSE and K6-3D records draw them with. The K6-3D scan converters are in
// raster/k6_family.h. Internal to raster/.
#include "raster/raster_context.h"

#include <cstdint>

// Depth-only polygons into 32-bit (key 0x106) or 16-bit (key 0x806) cells; no colour row.
void DrawPolygonDepthII();
void SetupTrapezoidDepthII(ScanEdge *left, ScanEdge *right, int32_t endRow);
// Shadow outlines tested against the light's depth map (key 0x10117).
void DrawPolygonShadowII();
void SetupTrapezoidShadowII(ScanEdge *left, ScanEdge *right, int32_t endRow);

// Depth-only spans: a cell takes the polygon's depth when it is at least as near as the stored
// one (an equal depth passes, unlike the portable family's spans).
void SpanZi32b32II(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *right);
void SpanZi32b15II(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *right);
// The same with the start depth computed in paired floats.
void SpanZi32b32K63D(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *right);
void SpanZi32b15K63D(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *right);

// Shadow spans: exact divisions; the processor's reciprocal estimates under its own control
// word (the caller's given back); the paired-float reciprocal estimate.
void SpanShadowFlatPII(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *right);
void SpanShadowFlatSse(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *right);
void SpanShadowFlatK63D(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *right);

// The SSE control word the SSE shadow span computes under: every exception masked, conversions
// truncating toward zero.
constexpr uint32_t kShadowSseControl = 0x7F80;
