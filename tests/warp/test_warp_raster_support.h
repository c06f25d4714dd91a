#pragma once
// Shared by the warp rasteriser tests: surfaces, polygon emission, a recording span, and the span
// arithmetic written once more, plainly, parameterised by what tells the members apart.
#include "framework/clock.h"
#include "gfx2d/surface.h"
#include "raster/3dnow_emulation.h"
#include "raster/raster_context.h"
#include "support/forced_features.h"
#include "warp/warp_rasterizer.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace warp_raster_test {

constexpr uint32_t kR5G5B5 = 136;
constexpr uint32_t kR5G6B5 = 138;
constexpr uint32_t kZ16 = 166;
constexpr uint32_t kZ32 = 168;

// Feature words: none, FPU, MMX, MMX+CMOV, 3DNow!+MMX, 3DNow!+MMX+CMOV, MMX+CMOV+SSE2.
inline const uint32_t kFeatureWords[] = {0x0, 0x1, 0x800001, 0x808001, 0x80800001, 0x80808001, 0x04808001};

inline CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

// The surface comes back locked, so At can address its rows straight away.
inline std::unique_ptr<CMipSurface> MakeSurface(int32_t width, int32_t height, uint32_t code) {
    auto s = std::make_unique<CMipSurface>();
    s->Create(width, height, Format(code));
    s->Lock(0);
    return s;
}

// T must be as wide as the surface's pixels, because x counts in units of T while Row finds the
// line. Neither coordinate is checked.
template <class T> T &At(CSurfaceDesc &s, int32_t x, int32_t y) {
    return reinterpret_cast<T *>(s.Row(y))[x];
}

// A rasteriser built under a feature word.
inline std::unique_ptr<CWarpRasterizer> MakeRasterizer(uint32_t features) {
    // A named local lives until the return value has been built, so the constructor runs with the
    // forced word in place.
    ForcedFeatures forced(features);
    return std::make_unique<CWarpRasterizer>();
}

struct Corner {
    float x, y, w, u, v;
};

// Emits the polygon at the start of the shared array and calls the selected draw routine.
inline void DrawCorners(const Corner *corners, size_t count) {
    // Each polygon overwrites the one before it. The caller keeps count within the size of the
    // array.
    vertexCursor = screenVertices;
    for (size_t i = 0; i < count; ++i) {
        const Corner &c = corners[i];
        *vertexCursor = ScreenVertex{};
        vertexCursor->x = c.x;
        vertexCursor->y = c.y;
        vertexCursor->w = c.w;
        vertexCursor->u = c.u;
        vertexCursor->v = c.v;
        ++vertexCursor;
    }
    // The cursor stands one past the last vertex, so its distance from the start is the vertex
    // count. Two corners give 2 and nothing is drawn.
    if (SpanGlobals.drawRoutine != nullptr && vertexCursor - screenVertices >= 3)
        SpanGlobals.drawRoutine();
}

inline void DrawCorners(std::initializer_list<Corner> corners) {
    DrawCorners(corners.begin(), corners.size());
}

// Span calls as the set-up makes them.
struct SpanCall {
    int32_t row, x0, x1;
    bool operator==(const SpanCall &) const = default;
};
// Calls pile up here in drawing order until a test empties the list.
inline std::vector<SpanCall> recordedSpans;
// The row is not an argument of a span routine, so it is taken from SpanGlobals at the time of the
// call.
inline void RecordingSpan(int32_t x0, int32_t x1, ScanEdge *, ScanEdge *) {
    recordedSpans.push_back({SpanGlobals.currentRow, x0, x1});
}

// What tells the span members apart.
enum class Kind { Point, Bilinear8, Bilinear6, Z32, Z16, Copy };
struct RefForm {
    bool endPixel; // last run ends on its last pixel
    bool word;     // 16-bit word coordinates
    int fixedF;    // -1: the context's fraction bits
    bool estimate; // 14-bit reciprocal estimate
    bool doubles;  // double intermediates
    Kind kind;
};

// Looks the routine up by address. One that is not listed gets a zeroed form: point sampling in
// floats with 8 fraction bits, where fixedF is not used.
inline RefForm FormOfSpan(SpanRoutine span) {
    struct Row {
        SpanRoutine span;
        RefForm form;
    };
    static const Row kTable[] = {
        {&WarpSpanC, {false, false, -1, false, false, Kind::Point}},
        {&WarpSpanBilinearC, {false, false, -1, false, false, Kind::Bilinear8}},
        {&WarpSpanZ32C, {false, false, -1, false, false, Kind::Z32}},
        {&WarpSpanZ16C, {false, false, -1, false, false, Kind::Z16}},
        {&WarpSpanP5, {true, false, -1, false, true, Kind::Point}},
        {&WarpSpanMMX, {true, true, -1, false, true, Kind::Point}},
        {&WarpSpanBilinearMMX, {true, true, -1, false, true, Kind::Bilinear6}},
        {&WarpSpanZ32MMX, {true, true, -1, false, true, Kind::Z32}},
        {&WarpSpanZ16MMX, {true, true, -1, false, true, Kind::Z16}},
        {&WarpSpanZ16SSE2, {true, true, -1, false, true, Kind::Z16}},
        {&WarpSpanZCopyMMX, {true, true, -1, false, true, Kind::Copy}},
        {&WarpSpanK63D, {true, true, 6, true, false, Kind::Point}},
        {&WarpSpanZ32K63D, {true, true, 7, true, false, Kind::Z32}},
        {&WarpSpanZ16K63D, {true, true, 7, true, false, Kind::Z16}},
    };
    for (const Row &r : kTable)
        if (r.span == span)
            return r.form;
    return {};
}

// Read by ReferenceSpan on every call, so it has to match the routine under comparison before
// drawing starts.
inline RefForm referenceForm;

// Divides by W only at the ends of runs of up to 32 pixels and steps linearly in integers between
// them. Where the runs end and how the steps are rounded depends on form, and those choices decide
// the last bits of the result.
template <class Real> void ReferenceSpanOf(const RefForm &form, int32_t x0, int32_t x1, const ScanEdge &e) {
    const SpanGlobalsRecord &g = SpanGlobals;
    const WarpRasterValues &wv = g.warp;
    const bool depth = form.kind == Kind::Z32 || form.kind == Kind::Z16;
    const Real a = form.kind == Kind::Z16 ? wv.a16 : wv.a32;
    const Real b = form.kind == Kind::Z16 ? wv.b16 : wv.b32;
    const Real c = form.kind == Kind::Z16 ? wv.c16 : wv.c32;
    auto recip = [&](Real x) -> Real { return form.estimate ? Real(Pfrcp(float(x))) : Real(1) / x; };
    struct Point {
        // The values before truncation are kept because the end-pixel form takes its last steps
        // from them. The other steps come from the integers.
        Real uf, vf, qf;
        int32_t u, v, q;
    };
    // U, V and W change linearly across the screen; multiplying by the reciprocal of W gives the
    // face coordinates. Depth is the reciprocal of a plane in those coordinates, so it needs them
    // first.
    auto sample = [&](Real U, Real V, Real W) {
        const Real i = recip(W);
        Point p{U * i, V * i, 0, 0, 0, 0};
        p.u = TruncToInt32(p.uf);
        p.v = TruncToInt32(p.vf);
        if (depth) {
            p.qf = recip(a * p.uf + b * p.vf + c);
            p.q = TruncToInt32(p.qf);
        }
        return p;
    };
    const Real dU = g.dUdx, dV = g.dVdx, dW = g.dWdx;
    // Carries the edge values from the edge's exact x to the first sample. With e.x = 10.25 and x0
    // = 10 the distance is 0.75 of a pixel step.
    const Real d = Real(x0 + 1) - Real(e.x);
    Real U = Real(e.u) + d * dU, V = Real(e.v) + d * dV, W = Real(e.w) + d * dW;
    const int32_t n = x1 - x0;
    std::vector<int32_t> runs;
    // This form always keeps a last run of 1 to 32 pixels for a non-empty span: 64 pixels give 32
    // and 32, 65 give 32, 32 and 1. An empty span gives one run of length 0, which writes nothing.
    if (form.endPixel) {
        for (int32_t k = 0; k < (n - 1) / 32; ++k)
            runs.push_back(32);
        runs.push_back(n - 32 * ((n - 1) / 32));
    } else {
        for (int32_t k = 0; k < n / 32; ++k)
            runs.push_back(32);
        if (n % 32)
            runs.push_back(n % 32);
    }
    const int32_t f = form.fixedF >= 0 ? form.fixedF : wv.wordFractionBits;
    // Keeps bits 15 to 30, so 0x18000 becomes 3. Working unsigned lets negative steps wrap:
    // -0x8000 becomes 0xFFFF, which acts as -1 in 16-bit sums.
    auto word = [](int32_t value) { return (static_cast<uint32_t>(value) * 2u) >> 16; };
    const uint16_t *colour = reinterpret_cast<const uint16_t *>(wv.colourFacePixels);
    const uint32_t *texels = reinterpret_cast<const uint32_t *>(wv.depthFacePixels);
    Point s = sample(U, V, W);
    int32_t x = x0;
    for (size_t k = 0; k < runs.size(); ++k) {
        const int32_t len = runs[k];
        // Only the last run can be special, so the other branches may rely on a full 32 pixels and
        // on next being filled in.
        const bool special = k + 1 == runs.size() && (form.endPixel || len < 32);
        int32_t su, sv, sq = 0;
        Point next{};
        if (!special) {
            U += Real(g.dUdx32);
            V += Real(g.dVdx32);
            W += Real(g.dWdx32);
            next = sample(U, V, W);
            // Subtracting unsigned avoids signed overflow. The shift divides by 32 rounding down,
            // so a difference of -33 gives -2, where truncation would give -1.
            su = static_cast<int32_t>(static_cast<uint32_t>(next.u) - static_cast<uint32_t>(s.u)) >> 5;
            sv = static_cast<int32_t>(static_cast<uint32_t>(next.v) - static_cast<uint32_t>(s.v)) >> 5;
            sq = static_cast<int32_t>(static_cast<uint32_t>(next.q) - static_cast<uint32_t>(s.q)) >> 5;
        } else if (!form.endPixel) {
            // The short tail is measured to the point one past its last pixel, so 5 pixels make 5
            // steps. The 64-bit difference cannot overflow.
            const Real r = Real(len);
            const Point end = sample(U + r * dU, V + r * dV, W + r * dW);
            const Real inv = Real(1) / r;
            su = TruncToInt32(Real(int64_t{end.u} - s.u) * inv);
            sv = TruncToInt32(Real(int64_t{end.v} - s.v) * inv);
            sq = TruncToInt32(Real(int64_t{end.q} - s.q) * inv);
        } else {
            const Real off = Real(len - 1);
            // A run of len pixels has len - 1 steps between its first and last pixel. A single
            // pixel has none, and the zero avoids dividing by zero.
            const Real inv = len > 1 ? Real(static_cast<float>(1.0 / (len - 1))) : Real(0);
            const Point end = sample(U + off * dU, V + off * dV, W + off * dW);
            su = TruncToInt32((end.uf - s.uf) * inv);
            sv = TruncToInt32((end.vf - s.vf) * inv);
            sq = TruncToInt32((end.qf - s.qf) * inv);
        }
        for (int32_t i = 0; i < len; ++i) {
            uint32_t u, v;
            int32_t col, row;
            if (form.word) {
                // Filtered steps are rounded to the nearest word, the others cut.
                const bool filtered = form.kind == Kind::Bilinear8 || form.kind == Kind::Bilinear6;
                // Half of the 15 bits that word drops. A step of 0x5000 is 0.625 of a word unit:
                // cut it is 0, with the half added it is 1.
                const uint32_t half = filtered ? 1u << 14 : 0u;
                const auto stepU = static_cast<int32_t>(static_cast<uint32_t>(su) + half);
                const auto stepV = static_cast<int32_t>(static_cast<uint32_t>(sv) + half);
                u = (word(s.u) + static_cast<uint32_t>(i) * word(stepU)) & 0xFFFF;
                v = (word(s.v) + static_cast<uint32_t>(i) * word(stepV)) & 0xFFFF;
                col = static_cast<int32_t>(u >> f);
                row = static_cast<int32_t>(v >> f);
            } else {
                u = static_cast<uint32_t>(s.u) + static_cast<uint32_t>(i) * static_cast<uint32_t>(su);
                v = static_cast<uint32_t>(s.v) + static_cast<uint32_t>(i) * static_cast<uint32_t>(sv);
                // The shift keeps the sign, so a coordinate just below zero gives -1 and is
                // clamped to the first column.
                col = static_cast<int32_t>(u) >> 8;
                row = static_cast<int32_t>(v) >> 8;
            }
            col = std::clamp(col, 0, wv.faceWidth - 1);
            row = std::clamp(row, 0, wv.faceHeight - 1);
            const uint32_t q =
                static_cast<uint32_t>(s.q) + static_cast<uint32_t>(i) * static_cast<uint32_t>(sq);
            const int32_t index = row * wv.facePitch + col;
            const int32_t px = x + i;
            switch (form.kind) {
            case Kind::Point:
                reinterpret_cast<uint16_t *>(g.targetRow)[px] = colour[index];
                break;
            case Kind::Bilinear8:
            case Kind::Bilinear6: {
                // On the last column or row the neighbour is the texel itself, so filtering does
                // not read past the face.
                const int32_t c1 = std::min(col + 1, wv.faceWidth - 1);
                const int32_t r1 = std::min(row + 1, wv.faceHeight - 1);
                const uint32_t t[4] = {colour[row * wv.facePitch + col], colour[row * wv.facePitch + c1],
                                       colour[r1 * wv.facePitch + col], colour[r1 * wv.facePitch + c1]};
                const uint32_t one = form.kind == Kind::Bilinear8 ? 256 : 64;
                const uint32_t fu = u & (one - 1), fv = v & (one - 1);
                // The weights sum to one * one, which the later shift by 16 or 12 divides out.
                // With fu = 64 and fv = 128 of 256 they are 24576, 8192, 24576 and 8192, together
                // 65536.
                const uint32_t wt[4] = {(one - fu) * (one - fv), fu * (one - fv), (one - fu) * fv, fu * fv};
                const int shift = form.kind == Kind::Bilinear8 ? 16 : 12;
                const uint32_t redPos = form.kind == Kind::Bilinear8 ? 11 : wv.redPosition;
                const uint32_t greenMask = form.kind == Kind::Bilinear8 ? 0x7E0 : (wv.greenMaskPair & 0xFFFF);
                const uint32_t blueMask = form.kind == Kind::Bilinear8 ? 0x1F : (wv.blueMaskPair & 0xFFFF);
                uint32_t red = 0, green = 0, blue = 0;
                for (int j = 0; j < 4; ++j) {
                    red += (t[j] >> redPos) * wt[j];
                    green += ((t[j] & greenMask) >> 5) * wt[j];
                    blue += (t[j] & blueMask) * wt[j];
                }
                reinterpret_cast<uint16_t *>(g.targetRow)[px] =
                    static_cast<uint16_t>(((red >> shift) << redPos) | (((green >> shift) << 5) & greenMask) |
                                          ((blue >> shift) & blueMask));
                break;
            }
            case Kind::Z32:
                reinterpret_cast<uint32_t *>(g.zRow)[px] = (texels[index] >> 16) * q;
                break;
            case Kind::Z16:
                // Takes the upper half of the 32-bit product, then adds the offset; the sum is cut
                // to 16 bits.
                reinterpret_cast<uint16_t *>(g.zRow)[px] = static_cast<uint16_t>(
                    (((texels[index] >> 16) * q) >> 16) + static_cast<uint32_t>(wv.o16));
                break;
            case Kind::Copy:
                reinterpret_cast<uint32_t *>(g.zRow)[px] = texels[index];
                break;
            }
        }
        x += len;
        // Restarting from the sampled point rather than the stepped one keeps step rounding from
        // building up beyond one run.
        if (!special)
            s = next;
    }
}

// The right edge is not needed, since x1 already ends the span.
inline void ReferenceSpan(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    if (referenceForm.doubles)
        ReferenceSpanOf<double>(referenceForm, x0, x1, *left);
    else
        ReferenceSpanOf<float>(referenceForm, x0, x1, *left);
}

} // namespace warp_raster_test
