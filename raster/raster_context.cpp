/*
 * Defines the shared drawing state and its two scope guards. Run numbers count up from 1, so 0 is
 * left to mean that no run is open.
 */
#include "raster/raster_context.h"

#include <cfenv>

SpanGlobalsRecord SpanGlobals;
ScreenVertex screenVertices[kScreenVertexCount];
ScreenVertex *vertexCursor = screenVertices;
ScanEdge scanEdges[3];
uint64_t polygonRun = 0;

namespace {
uint64_t gLastPolygonRun = 0;
} // namespace

CPolygonRun::CPolygonRun() {
    polygonRun = ++gLastPolygonRun;
}

CPolygonRun::~CPolygonRun() {
    polygonRun = 0;
}

CRoundTowardZeroScope::CRoundTowardZeroScope() : saved_(std::fegetround()) {
    std::fesetround(FE_TOWARDZERO);
}

CRoundTowardZeroScope::~CRoundTowardZeroScope() {
    std::fesetround(saved_);
}
