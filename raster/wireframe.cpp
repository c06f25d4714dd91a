/*
 * Draws the fan between screenVertices and vertexCursor as white triangle outlines on the span
 * target; five vertices give three triangles and nine lines.
 */
#include "gfx2d/primitives.h"
#include "raster/portable_family.h"

#include <algorithm>
#include <cstddef>

namespace {

// End points are truncated; a far vertex is first limited so that the conversion cannot overflow
// (the line routine clips the rest).
int32_t EndPoint(float value) {
    // Only a NaN differs from itself, and std::clamp would hand it on to the conversion.
    if (value != value)
        return 0;
    return TruncToInt32(std::clamp(value, -1.0e9f, 1.0e9f));
}

} // namespace

void DrawWireframe() {
    CSurfaceDesc *target = SpanGlobals.targetSurface;
    const std::ptrdiff_t count = vertexCursor - screenVertices;
    if (target == nullptr || target->data == nullptr || count < 3 || count > kScreenVertexCount)
        return;
    const CIntRect clip(TruncToInt32(SpanGlobals.clipLeftF), SpanGlobals.clipTop,
                        SpanGlobals.clipRightEnd - 1, SpanGlobals.clipBottomEnd - 1);
    ColourARGB white;
    white.value = 0xFFFFFFFF;
    auto point = [](const ScreenVertex &v) { return CIntPoint{EndPoint(v.x), EndPoint(v.y)}; };
    // Vertex 0 is in every triangle; an edge shared by two neighbours is drawn twice, as p2 to p0
    // and then as p0 to p1.
    for (std::ptrdiff_t i = 2; i < count; ++i) {
        const CIntPoint p0 = point(screenVertices[0]);
        const CIntPoint p1 = point(screenVertices[i - 1]);
        const CIntPoint p2 = point(screenVertices[i]);
        DrawSurfaceLine(*target, p0, p1, clip, white);
        DrawSurfaceLine(*target, p1, p2, clip, white);
        DrawSurfaceLine(*target, p2, p0, clip, white);
    }
}
