#include "raster/raster_context.h"

#include <cfenv>

SpanGlobalsRecord SpanGlobals;
ScreenVertex screenVertices[kScreenVertexCount];
ScreenVertex *vertexCursor = screenVertices;
ScanEdge scanEdges[3];

CRoundTowardZeroScope::CRoundTowardZeroScope() : saved_(std::fegetround()) {
    std::fesetround(FE_TOWARDZERO);
}

CRoundTowardZeroScope::~CRoundTowardZeroScope() {
    std::fesetround(saved_);
}
