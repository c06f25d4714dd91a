#pragma once
// The K6-3D family: eight scan converters (draw routine plus set-up) for its textured records and
// 104 span routines, computed with the paired-float operations and the reciprocal estimate of
// raster/3dnow_emulation.h. Internal to raster/.
#include "raster/raster_context.h"

#include <cstdint>

void DrawPolygonLinearK63D();
void DrawPolygonPerspectiveK63D();
void DrawPolygonLinearGouraudK63D();
void DrawPolygonPerspectiveGouraudK63D();
void DrawPolygonZLinearK63D();
void DrawPolygonZPerspectiveK63D();
void DrawPolygonZLinearGouraudK63D();
void DrawPolygonZPerspectiveGouraudK63D();
void SetupTrapezoidLinearK63D(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTrapezoidPerspectiveK63D(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTrapezoidLinearGouraudK63D(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTrapezoidPerspectiveGouraudK63D(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTrapezoidZLinearK63D(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTrapezoidZPerspectiveK63D(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTrapezoidZLinearGouraudK63D(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTrapezoidZPerspectiveGouraudK63D(ScanEdge *left, ScanEdge *right, int32_t endRow);
// The depth-only pair (x and z only, 16-bit or 32-bit cells by the key, no colour row) and the
// shadow pair (x only, both rows, the shadow functions stepped per row).
void DrawPolygonDepthK63D();
void SetupTrapezoidDepthK63D(ScanEdge *left, ScanEdge *right, int32_t endRow);
void DrawPolygonShadowK63D();
void SetupTrapezoidShadowK63D(ScanEdge *left, ScanEdge *right, int32_t endRow);

struct K6ScanPair {
    DrawRoutine draw = nullptr;
    SetupRoutine setup = nullptr;
};
// The draw and set-up pair of a textured key (ModeAutoAffine ignored), none otherwise.
K6ScanPair K6ScanPairForKey(uint32_t modeKey);
// The span of a textured key (ModeAutoAffine ignored), none otherwise.
SpanRoutine K6SpanForKey(uint32_t modeKey);
