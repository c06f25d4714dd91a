#pragma once
// The arithmetic every warp draw and set-up member shares, written once and instantiated per
// member: the precision of the intermediates and whether reciprocals come from the 14-bit
// estimate. The draw routine fans the emitted polygon, builds three edges per triangle and calls
// the selected set-up; the set-up computes the horizontal gradients and walks the rows, calling
// the selected span per row (rectangle clip) or per touched run of blocks (coverage clip).
// Internal to warp/.
#include "raster/3dnow_emulation.h"
#include "raster/raster_context.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

struct WarpDrawForm {
    bool doubles = false;  // intermediates in double (x87-style) rather than float
    bool estimate = false; // every reciprocal from the 14-bit estimate
};

namespace warp_detail {

template <WarpDrawForm F> using DrawReal = std::conditional_t<F.doubles, double, float>;

template <WarpDrawForm F> DrawReal<F> DrawReciprocal(DrawReal<F> x) {
    if constexpr (F.estimate)
        return static_cast<DrawReal<F>>(Pfrcp(static_cast<float>(x)));
    else
        return DrawReal<F>(1) / x;
}

// The rows a draw may touch: the published clip rows inside the bound surfaces.
struct RowClip {
    int32_t top;
    int32_t end;
};

inline RowClip EffectiveRows() {
    const SpanGlobalsRecord &g = SpanGlobals;
    return RowClip{std::max(g.clipTop, 0), std::min(g.clipBottomEnd, g.warp.boundRows)};
}

template <WarpDrawForm F> void PrepareVertex(ScreenVertex &p) {
    using Real = DrawReal<F>;
    const WarpRasterValues &w = SpanGlobals.warp;
    p.x = static_cast<float>(static_cast<Real>(p.x) + Real(0.5));
    p.y = static_cast<float>(static_cast<Real>(p.y) + Real(0.5));
    p.u = static_cast<float>(static_cast<Real>(p.u) * static_cast<Real>(w.su) * static_cast<Real>(p.w));
    p.v = static_cast<float>(static_cast<Real>(p.v) * static_cast<Real>(w.sv) * static_cast<Real>(p.w));
}

template <WarpDrawForm F>
void BuildEdge(ScanEdge &e, const ScreenVertex &a, const ScreenVertex &b, RowClip clip) {
    using Real = DrawReal<F>;
    const int32_t ra = TruncToInt32(a.y);
    const int32_t rb = TruncToInt32(b.y);
    if (ra == rb || ra >= clip.end || rb <= clip.top || clip.top >= clip.end) {
        e.firstRow = 0;
        e.endRow = 0;
        e.xStep = std::numeric_limits<float>::max();
        return;
    }
    e.firstRow = std::max(ra, clip.top);
    e.endRow = std::min(rb, clip.end);
    const Real k = DrawReciprocal<F>(static_cast<Real>(b.y) - static_cast<Real>(a.y));
    const Real t = static_cast<Real>(e.firstRow + 1) - static_cast<Real>(a.y);
    const Real dx = (static_cast<Real>(b.x) - static_cast<Real>(a.x)) * k;
    const Real dw = (static_cast<Real>(b.w) - static_cast<Real>(a.w)) * k;
    const Real du = (static_cast<Real>(b.u) - static_cast<Real>(a.u)) * k;
    const Real dv = (static_cast<Real>(b.v) - static_cast<Real>(a.v)) * k;
    e.xStep = static_cast<float>(dx);
    e.x = static_cast<float>(static_cast<Real>(a.x) + t * dx);
    e.wStep = static_cast<float>(dw);
    e.w = static_cast<float>(static_cast<Real>(a.w) + t * dw);
    e.uStep = static_cast<float>(du);
    e.u = static_cast<float>(static_cast<Real>(a.u) + t * du);
    e.vStep = static_cast<float>(dv);
    e.v = static_cast<float>(static_cast<Real>(a.v) + t * dv);
}

inline bool EdgeEmpty(const ScanEdge &e) {
    return e.firstRow >= e.endRow;
}

template <WarpDrawForm F>
void DrawTriangle(const ScreenVertex *p0, const ScreenVertex *p1, const ScreenVertex *p2) {
    SpanGlobalsRecord &g = SpanGlobals;
    // Stable order by y: top, middle, bottom.
    if (p1->y < p0->y)
        std::swap(p0, p1);
    if (p2->y < p1->y)
        std::swap(p1, p2);
    if (p1->y < p0->y)
        std::swap(p0, p1);
    const RowClip clip = EffectiveRows();
    ScanEdge &e1 = scanEdges[0];
    ScanEdge &e2 = scanEdges[1];
    ScanEdge &e3 = scanEdges[2];
    BuildEdge<F>(e1, *p0, *p2, clip);
    if (EdgeEmpty(e1))
        return;
    BuildEdge<F>(e2, *p0, *p1, clip);
    // E3 is built whole even where it is a right edge: a triangle of one part takes its
    // gradients from it.
    BuildEdge<F>(e3, *p1, *p2, clip);
    ScanEdge *left;
    ScanEdge *right;
    g.nextLeftEdge = nullptr;
    g.nextRightEdge = nullptr;
    if (EdgeEmpty(e2)) {
        if (EdgeEmpty(e3))
            return;
        left = e1.x < e3.x ? &e1 : &e3;
        right = left == &e1 ? &e3 : &e1;
    } else {
        left = e1.xStep < e2.xStep ? &e1 : &e2;
        right = left == &e1 ? &e2 : &e1;
        if (!EdgeEmpty(e3)) {
            if (left->endRow > right->endRow) {
                g.nextLeftEdge = left;
                g.nextRightEdge = &e3;
            } else {
                g.nextLeftEdge = &e3;
                g.nextRightEdge = right;
            }
        }
    }
    const int32_t splitRow = std::min(left->endRow, right->endRow);
    g.currentRow = left->firstRow;
    g.targetRow = g.targetPixels != nullptr
                      ? g.targetPixels + static_cast<int64_t>(left->firstRow) * g.targetPitch
                      : nullptr;
    g.zRow = g.zPixels != nullptr ? g.zPixels + static_cast<int64_t>(left->firstRow) * g.zPitch : nullptr;
    g.setupRoutine(left, right, splitRow);
}

template <WarpDrawForm F> void DrawPolygon() {
    const SpanGlobalsRecord &g = SpanGlobals;
    if (g.setupRoutine == nullptr || g.spanRoutine == nullptr)
        return;
    const std::ptrdiff_t count = vertexCursor - screenVertices;
    if (count < 3 || count > kScreenVertexCount)
        return;
    PrepareVertex<F>(screenVertices[0]);
    PrepareVertex<F>(screenVertices[1]);
    for (std::ptrdiff_t i = 2; i < count; ++i) {
        PrepareVertex<F>(screenVertices[i]);
        DrawTriangle<F>(&screenVertices[0], &screenVertices[i - 1], &screenVertices[i]);
    }
}

// The touched runs of one row under the coverage clip, one span call each.
inline void CoverageRow(int32_t row, int32_t xl, int32_t xr, ScanEdge *left, ScanEdge *right) {
    const SpanGlobalsRecord &g = SpanGlobals;
    const WarpRasterValues &w = g.warp;
    if (w.coverageRows == nullptr || row < 0 || row >= w.coverageRowCount)
        return;
    const uint64_t word = w.coverageRows[row];
    const int32_t s = std::clamp(w.blockShift, 0, 30);
    const int32_t bl = xl >> s;
    const int32_t br = xr >> s;
    const int32_t groups[2][2] = {{bl, std::min(bl + 31, br)}, {bl + 32, br}};
    for (const auto &group : groups) {
        // The touched blocks of the group (block k is bit 63 - k), taken run by run from the
        // left with bit scans rather than block by block.
        const int32_t lo = std::max(group[0], 0);
        const int32_t hi = std::min(group[1], 63);
        if (lo > hi)
            continue;
        const uint64_t range = (~uint64_t{0} >> lo) & (~uint64_t{0} << (63 - hi));
        uint64_t m = word & range;
        while (m != 0) {
            const int32_t first = std::countl_zero(m);
            const int32_t length = std::countl_one(m << first);
            const int32_t k = first + length - 1;
            m = first + length >= 64 ? 0 : m & (~uint64_t{0} >> (first + length));
            const int32_t x0 = first == bl ? xl : first << s;
            const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(k + 1) << s, xr));
            if (x0 < x1)
                g.spanRoutine(x0, x1, left, right);
        }
    }
}

template <WarpDrawForm F, bool Mask> void SetupTriangle(ScanEdge *left, ScanEdge *right, int32_t splitRow) {
    using Real = DrawReal<F>;
    SpanGlobalsRecord &g = SpanGlobals;
    if (g.spanRoutine == nullptr)
        return;
    const Real m = DrawReciprocal<F>(static_cast<Real>(right->xStep) - static_cast<Real>(left->xStep));
    const Real dw = (static_cast<Real>(right->wStep) - static_cast<Real>(left->wStep)) * m;
    const Real du = (static_cast<Real>(right->uStep) - static_cast<Real>(left->uStep)) * m;
    const Real dv = (static_cast<Real>(right->vStep) - static_cast<Real>(left->vStep)) * m;
    g.dWdx = static_cast<float>(dw);
    g.dUdx = static_cast<float>(du);
    g.dVdx = static_cast<float>(dv);
    g.dWdx32 = static_cast<float>(dw * Real(32));
    g.dUdx32 = static_cast<float>(du * Real(32));
    g.dVdx32 = static_cast<float>(dv * Real(32));
    const int32_t clipLeft = std::max(g.clipLeft, 0);
    const int32_t clipRight = std::min(g.clipRightEnd, g.warp.boundColumns);
    // The edges step in registers and are written out only for the rows that call a span (which
    // reads the left edge) and once at the end: most rows of a face's triangle that the screen cuts
    // off at the side draw nothing, and stepping them through memory made each wait on the last.
    // The same float steps in the same order: the same values.
    const auto rowAt = [&](int32_t row) {
        g.currentRow = row;
        g.targetRow = g.targetPixels != nullptr ? g.targetPixels + static_cast<int64_t>(row) * g.targetPitch : nullptr;
        g.zRow = g.zPixels != nullptr ? g.zPixels + static_cast<int64_t>(row) * g.zPitch : nullptr;
    };
    const auto step = [](float value, float by) {
        return static_cast<float>(static_cast<Real>(value) + static_cast<Real>(by));
    };
    auto rows = [&](ScanEdge *l, ScanEdge *r, int32_t from, int32_t to) {
        if (from >= to)
            return;
        float lx = l->x, lw = l->w, lu = l->u, lv = l->v, rx = r->x;
        const float lxStep = l->xStep, lwStep = l->wStep, luStep = l->uStep, lvStep = l->vStep, rxStep = r->xStep;
        for (int32_t row = from; row < to; ++row) {
            const int32_t xl = std::max(TruncToInt32(lx), clipLeft);
            const int32_t xr = std::min(TruncToInt32(rx), clipRight);
            if (xl < xr) {
                rowAt(row);
                l->x = lx;
                l->w = lw;
                l->u = lu;
                l->v = lv;
                r->x = rx;
                g.currentLeftEdge = l;
                if constexpr (Mask)
                    CoverageRow(row, xl, xr, l, r);
                else
                    g.spanRoutine(xl, xr, l, r);
            }
            lx = step(lx, lxStep);
            lw = step(lw, lwStep);
            lu = step(lu, luStep);
            lv = step(lv, lvStep);
            rx = step(rx, rxStep);
        }
        l->x = lx;
        l->w = lw;
        l->u = lu;
        l->v = lv;
        r->x = rx;
        rowAt(to - 1);
    };
    rows(left, right, left->firstRow, splitRow);
    ScanEdge *nextLeft = g.nextLeftEdge;
    ScanEdge *nextRight = g.nextRightEdge;
    if (nextLeft != nullptr && nextRight != nullptr)
        rows(nextLeft, nextRight, splitRow, std::min(nextLeft->endRow, nextRight->endRow));
}

} // namespace warp_detail
