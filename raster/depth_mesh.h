#pragma once
// Depth-only triangles of a whole mesh (the silhouettes of the projected shadows) drawn with the
// Pentium II and MMX depth-only converters' own arithmetic, each vertex prepared once for all the
// faces that share it instead of once per face corner. Cells identical to drawing each face as a
// polygon of screenVertices through the bound draw routine. Main thread only.
#include "raster/raster_context.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// A vertex as the converters prepare it: x and y plus 0.5, w times 2^31, the row of y.
struct DepthMeshVertex {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    int32_t row = 0;
    bool finite = false; // the prepared x and y
};

// Lives for one mesh, inside the rasteriser's drawing bracket, with nothing rebound meanwhile.
// Active only where the bound mode is drawn by a depth-only converter it reproduces, the bound
// depth surface and clip leave something to draw and the rounding mode is nearest (the
// converters' own); otherwise the caller draws its polygons as before.
class CDepthMeshDraw {
public:
    CDepthMeshDraw();
    CDepthMeshDraw(const CDepthMeshDraw &) = delete;
    CDepthMeshDraw &operator=(const CDepthMeshDraw &) = delete;

    bool Active() const { return form_ != Form::None; }
    // Inline: a mesh prepares every vertex, and a returned record copied field by field costs more
    // than the preparation.
    void Prepare(float x, float y, float w, DepthMeshVertex &v) const {
        v.x = static_cast<float>(static_cast<double>(x) + 0.5);
        v.y = static_cast<float>(static_cast<double>(y) + 0.5);
        // Times 2^31 by adding 31 to the binary exponent.
        uint32_t bits;
        std::memcpy(&bits, &w, sizeof bits);
        bits += 0x0F800000u;
        std::memcpy(&v.w, &bits, sizeof bits);
        v.row = TruncToInt32Fast(std::clamp(static_cast<double>(v.y), -16777216.0, 16777216.0));
        v.finite = std::isfinite(v.x) && std::isfinite(v.y);
    }
    // The triangle (a, b, c) as the polygon a, b, c would be drawn.
    void DrawTriangle(const DepthMeshVertex &a, const DepthMeshVertex &b, const DepthMeshVertex &c) const;

private:
    enum class Form : uint8_t { None, Cells16II, Cells32II, Cells16Mmx };
    Form form_ = Form::None;
    int32_t top_ = 0, bottomEnd_ = 0, left_ = 0, rightEnd_ = 0;
};
