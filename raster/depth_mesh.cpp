// The depth-only converters' triangle, set-up, row walk and compare-and-store span in one routine
// for a mesh's faces. Every expression is the converters' own (raster/draw_mmx.cpp, their member
// with depth and nothing else, and raster/depth_spans.cpp), in the same order and precision; only
// the calls through the published pointers, the per-corner preparation and the per-polygon
// limits and rounding scope are gone. The twin test pins the cells against the polygon path.
#include "raster/depth_mesh.h"

#include "raster/depth_shadow.h"
#include "raster/mmx_family.h"
#include "raster/raster_context.h"
#include "raster/scan_sides.h"
#include "raster/span_registry.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// gcc only: clang has no such function attribute (its fuzzing build needs none).
#if defined(__clang__)
#define TBO_NO_TREE_VECTORIZE
#else
#define TBO_NO_TREE_VECTORIZE __attribute__((optimize("no-tree-vectorize")))
#endif

namespace {

constexpr unsigned kRoundingBits = 3u << 13;

struct Corner {
    const DepthMeshVertex *vertex;
    int32_t row;
    int order;
};

// An edge as the converters build it for a member with depth: x and w, values and steps.
struct Edge {
    int32_t firstRow;
    int32_t endRow;
    float x, w, xStep, wStep;
};

struct Limits {
    int32_t top, bottomEnd, left, rightEnd;
};

void BuildEdge(const DepthMeshVertex &a, const DepthMeshVertex &b, int32_t s, int32_t end, Edge &edge,
               bool xOnly) {
    edge.firstRow = s;
    edge.endRow = end;
    const double inverse = 1.0 / (static_cast<double>(b.y) - a.y);
    const double prestep = (static_cast<double>(s) + 1.0) - a.y;
    const double dx = (static_cast<double>(b.x) - a.x) * inverse;
    edge.xStep = static_cast<float>(dx);
    edge.x = static_cast<float>(a.x + dx * prestep);
    if (xOnly)
        return;
    const double dw = (static_cast<double>(b.w) - a.w) * inverse;
    edge.wStep = static_cast<float>(dw);
    edge.w = static_cast<float>(a.w + dw * prestep);
}

// The span's start depth (the processor's truncation: the same answers as the range-tested one,
// 0x80000000 outside the range and for NaN) and its compare-and-store loop.
template <bool Cells32>
void StoreSpan(uint8_t *zRow, int32_t xs, int32_t xe, float leftX, float leftW, float dWdx, uint32_t step) {
    const double d = static_cast<double>(xs + 1) - leftX;
    uint32_t z = static_cast<uint32_t>(TruncToInt32Fast(leftW + d * dWdx));
    const int32_t count = xe - xs;
    if constexpr (Cells32) {
        uint32_t *cells = reinterpret_cast<uint32_t *>(zRow) + xs;
        for (int32_t i = 0; i < count; ++i, z += step)
            cells[i] = z >= cells[i] ? z : cells[i];
    } else {
        uint16_t *cells = reinterpret_cast<uint16_t *>(zRow) + xs;
        for (int32_t i = 0; i < count; ++i, z += step) {
            const uint16_t high = static_cast<uint16_t>(z >> 16);
            cells[i] = high >= cells[i] ? high : cells[i];
        }
    }
}

// The set-up (gradient and z step) and the row walk with the span in it. The edges' current
// values are held in locals; an edge that goes on into the second section keeps its stepped
// values, one that starts there takes its own.
template <bool Cells32>
TBO_NO_TREE_VECTORIZE __attribute__((always_inline)) inline void
Walk(const Limits &limits, const Edge *left, const Edge *right, int32_t endRow, const Edge *nextLeft,
     const Edge *nextRight) {
    const double slopes = static_cast<double>(right->xStep) - left->xStep;
    if (!(slopes != 0.0) || !std::isfinite(slopes))
        return;
    const double delta = 1.0 / slopes;
    const float dWdx = static_cast<float>((static_cast<double>(right->wStep) - left->wStep) * delta);
    const uint32_t step = static_cast<uint32_t>(TruncToInt32Fast(dWdx));
    const SpanGlobalsRecord &g = SpanGlobals;
    uint8_t *zRow = g.zPixels + static_cast<int64_t>(left->firstRow) * g.zPitch;
    const int32_t pitch = g.zPitch;
    int32_t rowsLeft = endRow - left->firstRow;
    const float leftLimit = static_cast<float>(limits.left);
    const float rightLimit = static_cast<float>(limits.rightEnd);
    float lx = left->x, lw = left->w, lxStep = left->xStep, lwStep = left->wStep;
    float rx = right->x, rxStep = right->xStep;
    while (rowsLeft > 0) {
        if (!std::isnan(lx) && !std::isnan(rx)) {
            const int32_t xs = _mm_cvttss_si32(_mm_set_ss(std::min(std::max(lx, leftLimit), rightLimit)));
            const int32_t xe = _mm_cvttss_si32(_mm_set_ss(std::max(std::min(rx, rightLimit), leftLimit)));
            if (xs < xe)
                StoreSpan<Cells32>(zRow, xs, xe, lx, lw, dWdx, step);
        }
        zRow += pitch;
        if (--rowsLeft > 0) {
            rx = rx + rxStep;
            lx = lx + lxStep;
            lw = lw + lwStep;
            continue;
        }
        rx = rx + rxStep;
        if (nextLeft == nullptr)
            break;
        if (nextLeft == left) {
            lx = lx + lxStep;
            lw = lw + lwStep;
        } else {
            lx = nextLeft->x;
            lw = nextLeft->w;
            lxStep = nextLeft->xStep;
            lwStep = nextLeft->wStep;
        }
        if (nextRight != right) {
            rx = nextRight->x;
            rxStep = nextRight->xStep;
        }
        left = nextLeft;
        right = nextRight;
        nextLeft = nullptr;
        rowsLeft = right->endRow - endRow;
    }
}

template <bool Cells32, ScanSideRule Rule>
TBO_NO_TREE_VECTORIZE void
Triangle(const Limits &limits, const DepthMeshVertex &a, const DepthMeshVertex &b, const DepthMeshVertex &c) {
    if (!a.finite || !b.finite || !c.finite)
        return;
    const double area = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                        (static_cast<double>(c.x) - a.x) * (static_cast<double>(b.y) - a.y);
    if (area == 0.0 || !std::isfinite(area))
        return;
    // Stable by row, held in registers.
    Corner top{&a, a.row, 0}, mid{&b, b.row, 1}, bottom{&c, c.row, 2};
    if (mid.row < top.row)
        std::swap(top, mid);
    if (bottom.row < mid.row) {
        std::swap(mid, bottom);
        if (mid.row < top.row)
            std::swap(top, mid);
    }
    Edge longEdge, upperEdge, lowerEdge;
    Edge *left = nullptr;
    Edge *right = nullptr;
    Edge *nextLeft = nullptr;
    Edge *nextRight = nullptr;
    int32_t endRow = 0;
    if (!CutScanSides(
            Rule, top, mid, bottom, limits, longEdge, upperEdge, lowerEdge,
            [](const Corner &from, const Corner &to, int32_t s, int32_t end, Edge &edge, bool xOnly)
                __attribute__((always_inline)) { BuildEdge(*from.vertex, *to.vertex, s, end, edge, xOnly); },
            left, right, endRow, nextLeft, nextRight))
        return;
    Walk<Cells32>(limits, left, right, endRow, nextLeft, nextRight);
}

} // namespace

CDepthMeshDraw::CDepthMeshDraw() {
    const SpanGlobalsRecord &g = SpanGlobals;
    if ((g.modeKey & ModeAutoAffine) != 0)
        return;
    const bool cells16 = (g.modeKey & ModeZ16) != 0;
    Form form = Form::None;
    if (g.drawRoutine == &DrawPolygonDepthII && g.setupRoutine == &SetupTrapezoidDepthII)
        form = cells16 ? (g.spanRoutine == &SpanZi32b15II ? Form::Cells16II : Form::None)
                       : (g.spanRoutine == &SpanZi32b32II ? Form::Cells32II : Form::None);
    else if (g.drawRoutine == &DrawZi32bMX && g.setupRoutine == &SetupZi32bMX &&
             g.spanRoutine == &SpanZi32b15II)
        form = Form::Cells16Mmx;
    if (form == Form::None)
        return;
    // The converters' limits for a member with depth and no target.
    const int32_t cellBytes = form == Form::Cells32II ? 4 : 2;
    if (g.zPixels == nullptr || g.zBytesPerPixel != cellBytes)
        return;
    const int64_t top = std::max(g.clipTop, 0);
    const int64_t bottomEnd = std::min<int64_t>(g.clipBottomEnd, g.zHeight);
    const int64_t left = std::max(g.clipLeft, 0);
    const int64_t rightEnd = std::min<int64_t>(g.clipRightEnd, g.zWidth);
    if (top >= bottomEnd || left >= rightEnd)
        return;
    top_ = static_cast<int32_t>(top);
    bottomEnd_ = static_cast<int32_t>(bottomEnd);
    left_ = static_cast<int32_t>(left);
    rightEnd_ = static_cast<int32_t>(rightEnd);
    // The converters compute at nearest rounding, as the engine runs. Under another mode they
    // would switch to nearest for each polygon only, while the caller's own arithmetic between
    // them (the cut points of clipped faces) keeps its mode: then the polygons go as before.
    if ((_mm_getcsr() & kRoundingBits) != 0)
        return;
    form_ = form;
}

void CDepthMeshDraw::DrawTriangle(const DepthMeshVertex &a, const DepthMeshVertex &b,
                                  const DepthMeshVertex &c) const {
    const Limits limits{top_, bottomEnd_, left_, rightEnd_};
    switch (form_) {
    case Form::Cells16II:
        Triangle<false, ScanSideRule::PentiumII>(limits, a, b, c);
        break;
    case Form::Cells32II:
        Triangle<true, ScanSideRule::PentiumII>(limits, a, b, c);
        break;
    case Form::Cells16Mmx:
        Triangle<false, ScanSideRule::Mmx>(limits, a, b, c);
        break;
    case Form::None:
        break;
    }
}
