#pragma once
// The portable (reference) family: one draw and one set-up routine for every portable record, a
// span routine per mode key, and the wireframe fallback of record 0. Internal to raster/.
#include "raster/raster_context.h"

#include <cstdint>

void PortableDrawPolygon();
// Builds the edge from top to bottom (swapped when top lies lower) clipped to the drawing rows;
// with xOnly only the rows, x and x step are filled. False when the edge is empty.
bool PortableBuildEdge(const ScreenVertex &top, const ScreenVertex &bottom, ScanEdge &edge, bool xOnly);
void PortableSetupTrapezoid(ScanEdge *left, ScanEdge *right, int32_t endRow);
void PortableWalkRows(int32_t fromRow, int32_t endRow, ScanEdge *left, ScanEdge *right);

// The portable span of a textured, flat, depth-only or shadow key (ModeAutoAffine ignored), or
// none when the portable family has no such key.
SpanRoutine PortableSpanForKey(uint32_t modeKey);

// Record 0: the fan triangles' edges as white lines clipped to the clip rectangle.
void DrawWireframe();
