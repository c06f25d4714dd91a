// The projected-shadow members of the Pentium II, SSE and K6-3D records: a pixel of the scene
// takes the shadow colour when the light's depth map holds something nearer the light than the
// scene point drawn there. The scene point comes back from its 32-bit z cell (w = K / cell), is
// carried into the light's view by the three linear functions A, B, C and the offsets, and
// projected onto the map. The families differ in the reciprocals and in the conversions only.
#include "raster/3dnow_emulation.h"
#include "raster/depth_shadow.h"
#include "raster/mmx_family.h"
#include "raster/span_registry.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

namespace {

// The processor families recover the scene point's depth as K / cell with K = 2^31 - 128, the
// largest float below 2^31 (the portable span divides 2^31 by the unsigned cell).
constexpr double kDepthScale = 2147483520.0;
constexpr float kDepthScaleF = 2147483520.0f;

// The Pentium II outline converter carries x alone; the z rows are only read by the span.
// The columns the current outline may touch: the clip cut to the target and the z-buffer (the
// scan-conversion core cuts the rows the same way).
struct ShadowColumns {
    double left = 0.0;
    double rightEnd = 0.0;
};
ShadowColumns gColumns;

// The map's texel at column u, row v, or none when the point falls outside it. The masks are the
// map's negated sizes, ~(W - 1) and ~(H - 1): a coordinate passes only as a sub-mask of W - 1,
// which never exceeds the map even when a size is not a power of two.
inline const uint16_t *MapTexel(int32_t u, int32_t v) {
    const SpanGlobalsRecord &g = SpanGlobals;
    if ((u & g.textureNegWidth) != 0 || (v & g.textureNegHeight) != 0)
        return nullptr;
    return reinterpret_cast<const uint16_t *>(g.texturePixels + (static_cast<size_t>(v) << g.textureRowShift) +
                                              2 * static_cast<size_t>(u));
}

// The shadow test itself, shared by the three spans: t - trunc(32767 / P) above the bias (signed).
inline bool InShadow(uint16_t texel, int32_t depth) {
    return static_cast<int32_t>(texel) - depth > SpanGlobals.shadowBias;
}

} // namespace

void DrawPolygonShadowII() {
    const SpanGlobalsRecord &g = SpanGlobals;
    if (g.texturePixels == nullptr || g.textureTexelBytes != 2 || g.textureWidth <= 0 || g.textureHeight <= 0)
        return;
    const int64_t rightEnd = std::min<int64_t>({g.clipRightEnd, g.targetWidth, g.zWidth});
    gColumns.left = static_cast<double>(std::max(g.clipLeft, 0));
    gColumns.rightEnd = static_cast<double>(rightEnd);
    MmxScanConvertOf<MmxShadowMember>(ScanSideRule::PentiumII);
}

// The rows of the outline's triangle, both sections: the span, then both row pointers and the
// three functions stepped once per row.
void SetupTrapezoidShadowII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SpanGlobalsRecord &g = SpanGlobals;
    const double row = left->firstRow;
    g.shadowA = static_cast<float>(row * g.shadowAStepY + g.shadowARow0);
    g.shadowB = static_cast<float>(row * g.shadowBStepY + g.shadowBRow0);
    g.shadowC = static_cast<float>(row * g.shadowCStepY + g.shadowCRow0);
    g.splitRow = endRow;
    g.rowsLeft = endRow - left->firstRow;
    while (g.rowsLeft > 0) {
        const double lx = left->x;
        const double rx = right->x;
        if (!std::isnan(lx) && !std::isnan(rx)) {
            // Limited as floats first, so that an edge far outside converts without overflow.
            const int32_t xs = TruncToInt32(std::min(std::max(lx, gColumns.left), gColumns.rightEnd));
            const int32_t xe = TruncToInt32(std::max(std::min(rx, gColumns.rightEnd), gColumns.left));
            g.xStart = xs;
            g.xEnd = xe;
            if (xs < xe)
                g.spanRoutine(xs, xe, left, right);
        }
        g.targetRow += g.targetPitch;
        g.zRow += g.zPitch;
        g.shadowA = static_cast<float>(static_cast<double>(g.shadowA) + g.shadowAStepY);
        g.shadowB = static_cast<float>(static_cast<double>(g.shadowB) + g.shadowBStepY);
        g.shadowC = static_cast<float>(static_cast<double>(g.shadowC) + g.shadowCStepY);
        right->x = static_cast<float>(static_cast<double>(right->x) + right->xStep);
        if (--g.rowsLeft > 0) {
            left->x = static_cast<float>(static_cast<double>(left->x) + left->xStep);
            continue;
        }
        ScanEdge *nextLeft = g.nextLeftEdge;
        if (nextLeft == nullptr)
            break;
        if (nextLeft == left)
            left->x = static_cast<float>(static_cast<double>(left->x) + left->xStep);
        left = nextLeft;
        right = g.nextRightEdge;
        g.nextLeftEdge = nullptr;
        g.rowsLeft = right->endRow - g.splitRow;
    }
}

void SpanShadowFlatPII(int32_t xStart, int32_t xEnd, ScanEdge *, ScanEdge *) {
    const SpanGlobalsRecord &g = SpanGlobals;
    uint16_t *target = reinterpret_cast<uint16_t *>(g.targetRow);
    const int32_t *cells = reinterpret_cast<const int32_t *>(g.zRow);
    const uint16_t colour = static_cast<uint16_t>(g.colourPixel);
    for (int32_t x = xStart; x < xEnd; ++x) {
        const int32_t zq = cells[x];
        // Nothing drawn there: the division below would give no point at all.
        if (zq == 0)
            continue;
        const double a = g.shadowA + static_cast<double>(x) * g.shadowAStepX;
        const double b = g.shadowB + static_cast<double>(x) * g.shadowBStepX;
        const double c = g.shadowC + static_cast<double>(x) * g.shadowCStepX;
        const double w = kDepthScale / zq;
        const double p = g.shadowP0 + w * c;
        const double q = g.shadowQ0 + w * a;
        const double r = g.shadowR0 + w * b;
        // Divided, not multiplied by one reciprocal, so that a whole quotient stays whole.
        const uint16_t *texel =
            MapTexel(TruncToInt32(q / p + g.shadowCentreU), TruncToInt32(r / p + g.shadowCentreV));
        if (texel != nullptr && InShadow(*texel, TruncToInt32(32767.0 / p)))
            target[x] = colour;
    }
}

// Single precision with the processor's reciprocal estimates (about 12 bits), A, B and C in one
// packed operation, conversions truncating under the span's own control word.
void SpanShadowFlatSse(int32_t xStart, int32_t xEnd, ScanEdge *, ScanEdge *) {
    const SpanGlobalsRecord &g = SpanGlobals;
    uint16_t *target = reinterpret_cast<uint16_t *>(g.targetRow);
    const int32_t *cells = reinterpret_cast<const int32_t *>(g.zRow);
    const uint16_t colour = static_cast<uint16_t>(g.colourPixel);
    const unsigned int saved = _mm_getcsr();
    _mm_setcsr(kShadowSseControl);
    const __m128 rowValues = _mm_setr_ps(g.shadowA, g.shadowB, g.shadowC, 0.0f);
    const __m128 steps = _mm_setr_ps(g.shadowAStepX, g.shadowBStepX, g.shadowCStepX, 0.0f);
    const __m128 offsets = _mm_setr_ps(g.shadowQ0, g.shadowR0, g.shadowP0, 0.0f);
    const __m128 centre = _mm_setr_ps(g.shadowCentreU, g.shadowCentreV, 0.0f, 0.0f);
    const __m128 scale = _mm_set_ss(kDepthScaleF);
    const __m128 depthNumerator = _mm_set_ss(32767.0f);
    for (int32_t x = xStart; x < xEnd; ++x) {
        const int32_t zq = cells[x];
        if (zq == 0)
            continue;
        const __m128 abc = _mm_add_ps(rowValues, _mm_mul_ps(_mm_set1_ps(static_cast<float>(x)), steps));
        const __m128 w = _mm_mul_ss(scale, _mm_rcp_ss(_mm_cvtsi32_ss(_mm_setzero_ps(), zq)));
        // (Q, R, P) = offsets + w * (A, B, C).
        const __m128 qrp = _mm_add_ps(offsets, _mm_mul_ps(_mm_shuffle_ps(w, w, 0), abc));
        const __m128 p = _mm_shuffle_ps(qrp, qrp, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 inverse = _mm_rcp_ps(p);
        const __m128 uv = _mm_add_ps(_mm_mul_ps(qrp, inverse), centre);
        const int32_t u = _mm_cvtss_si32(uv);
        const int32_t v = _mm_cvtss_si32(_mm_shuffle_ps(uv, uv, _MM_SHUFFLE(1, 1, 1, 1)));
        const uint16_t *texel = MapTexel(u, v);
        if (texel != nullptr && InShadow(*texel, _mm_cvtss_si32(_mm_mul_ss(depthNumerator, inverse))))
            target[x] = colour;
    }
    _mm_setcsr(saved);
}

// Paired floats with the 14-bit reciprocal estimate; a cell of 0 is skipped first.
void SpanShadowFlatK63D(int32_t xStart, int32_t xEnd, ScanEdge *, ScanEdge *) {
    const SpanGlobalsRecord &g = SpanGlobals;
    uint16_t *target = reinterpret_cast<uint16_t *>(g.targetRow);
    const int32_t *cells = reinterpret_cast<const int32_t *>(g.zRow);
    const uint16_t colour = static_cast<uint16_t>(g.colourPixel);
    const PackedFloat2 rowAB{g.shadowA, g.shadowB};
    const PackedFloat2 stepAB{g.shadowAStepX, g.shadowBStepX};
    const PackedFloat2 offsetQR{g.shadowQ0, g.shadowR0};
    const PackedFloat2 centre{g.shadowCentreU, g.shadowCentreV};
    for (int32_t x = xStart; x < xEnd; ++x) {
        const int32_t zq = cells[x];
        if (zq == 0)
            continue;
        const float xf = Pi2fd(PackedInt2{x, x}).lo;
        const PackedFloat2 ab = Pfadd(rowAB, Pfmul({xf, xf}, stepAB));
        const float c = g.shadowC + xf * g.shadowCStepX;
        const float w = kDepthScaleF * Pfrcp(Pi2fd(PackedInt2{zq, zq}).lo);
        const PackedFloat2 qr = Pfadd(offsetQR, Pfmul({w, w}, ab));
        const float inverse = Pfrcp(g.shadowP0 + w * c);
        const PackedInt2 uv = Pf2id(Pfadd(Pfmul(qr, {inverse, inverse}), centre));
        const uint16_t *texel = MapTexel(uv.lo, uv.hi);
        if (texel != nullptr && InShadow(*texel, Pf2id(32767.0f * inverse)))
            target[x] = colour;
    }
}
