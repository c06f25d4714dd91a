#pragma once
// The run walk shared by the word members' one-function spans (colour and depth): the sample
// points and run steps of SpanRunner::Run for a member whose last run ends on its last pixel,
// with a sample's column and row coordinates side by side in one register (the same double
// operations lane by lane, the same truncations). Internal to warp/.
#include "warp/warp_spans_core.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace warp_detail {

// A sample point: the exact coordinates and their truncations.
struct PairSample {
    __m128d uvf;
    __m128i uv;
};

// The sample at (U, V, W).
__attribute__((always_inline)) inline PairSample PairAt(__m128d uv, double w) {
    PairSample s;
    s.uvf = _mm_mul_pd(uv, _mm_set1_pd(1.0 / w));
    s.uv = _mm_cvttpd_epi32(s.uvf);
    return s;
}

// The word pair (Word(a) | Word(b) << 16) of the 32-bit lanes a and b, in the low lane.
__attribute__((always_inline)) inline __m128i WordPair(__m128i ab) {
    const __m128i words = _mm_srli_epi32(_mm_slli_epi32(ab, 1), 16);
    return _mm_shufflelo_epi16(words, _MM_SHUFFLE(3, 3, 2, 0));
}

// Whether the face's rows change by under half a row over 32 pixels at the left end of the span: a
// level view, whose runs mostly lie on one or two rows of the face, where the 512-bit bodies serve.
// Only chooses between bodies that give the same values. A texel row is 2^(15 + f) in the
// coordinates' fixed point (the word is the coordinate over 2^15, the row the word over 2^f).
inline bool LevelSpan(const ScanEdge &edge, int32_t f) {
    const SpanGlobalsRecord &g = SpanGlobals;
    const double w = edge.w;
    const double slope = static_cast<double>(g.dVdx) * w - static_cast<double>(edge.v) * static_cast<double>(g.dWdx);
    // 2^(15 + f) exactly, f being under 16, without a call to the library's ldexp per span.
    const double row = static_cast<double>(uint32_t{1} << (15 + (f & 15)));
    return std::fabs(slope) * 64.0 < row * w * w;
}

// The words of a run (its first pixel's and its steps) and the texel columns and rows its first
// and last pixels fall on, clamped to the face. False where the words wrap within the run (they
// are not monotonic then: its ends tell nothing) or the face is narrower than the 512-bit bodies'
// 32-column window.
struct RunEnds {
    uint32_t start, steps;
    int32_t colA, colB, rowA, rowB;
};

__attribute__((always_inline)) inline bool RunEndTexels(__m128i uv, __m128i step, int32_t count, int32_t f,
                                                        int32_t maxCol, int32_t maxRow, RunEnds &ends) {
    ends.start = static_cast<uint32_t>(_mm_cvtsi128_si32(uv));
    ends.steps = static_cast<uint32_t>(_mm_cvtsi128_si32(step));
    const int32_t u0 = static_cast<int32_t>(ends.start & 0xFFFF), v0 = static_cast<int32_t>(ends.start >> 16);
    const int32_t last = count - 1;
    const int32_t u1 = u0 + last * static_cast<int16_t>(ends.steps & 0xFFFF);
    const int32_t v1 = v0 + last * static_cast<int16_t>(ends.steps >> 16);
    if (maxCol < 31 || ((u1 | v1) & ~0xFFFF) != 0)
        return false;
    ends.colA = std::min(u0 >> f, maxCol);
    ends.colB = std::min(u1 >> f, maxCol);
    ends.rowA = std::min(v0 >> f, maxRow);
    ends.rowB = std::min(v1 >> f, maxRow);
    return true;
}

// Tells the drawer that a run is a full one: its steps come from the next sample.
struct FullRun {};

// The runs of the span [x0, x1). at(UV, W) makes a sample (a PairSample or a type derived from
// it); draw(offset, count, from, to, steps, last) draws count pixels from offset pixels after x0
// on, starting at the sample `from` with the word step pair `steps`. For a full run `to` is the
// next sample and last is FullRun{}; for the last run `to` is the sample at its end and last the
// reciprocal of its length.
template <class At, class Draw>
__attribute__((always_inline)) inline void PairRuns(int32_t x0, int32_t x1, const ScanEdge &edge,
                                                    const At &at, const Draw &draw) {
    const SpanGlobalsRecord &g = SpanGlobals;
    const __m128d dUV = _mm_setr_pd(g.dUdx, g.dVdx);
    const double dW = g.dWdx;
    const __m128d dUV32 = _mm_setr_pd(g.dUdx32, g.dVdx32);
    const double dW32 = g.dWdx32;
    const double d = static_cast<double>(x0 + 1) - static_cast<double>(edge.x);
    __m128d UV = _mm_add_pd(_mm_setr_pd(edge.u, edge.v), _mm_mul_pd(_mm_set1_pd(d), dUV));
    double W = static_cast<double>(edge.w) + d * dW;
    const int32_t n = x1 - x0;
    const int32_t full = (n - 1) >> 5;
    auto s = at(UV, W);
    using Sample = decltype(s);
    int32_t offset = 0;
    if (full > 0) {
        UV = _mm_add_pd(UV, dUV32);
        W += dW32;
        Sample next = at(UV, W);
        for (int32_t k = 0; k < full; ++k) {
            // The sample after next is taken before this run is drawn, so that its divisions
            // overlap the drawing instead of waiting for it.
            Sample after{};
            __m128d UV2 = UV;
            double W2 = W;
            if (k + 1 < full) {
                UV2 = _mm_add_pd(UV2, dUV32);
                W2 += dW32;
                after = at(UV2, W2);
            }
            draw(offset, 32, s, next, WordPair(_mm_srai_epi32(_mm_sub_epi32(next.uv, s.uv), 5)), FullRun{});
            offset += 32;
            s = next;
            next = after;
            UV = UV2;
            W = W2;
        }
    }
    const int32_t r = n - 32 * full;
    const double off = lastSegmentOffset[r][0];
    const double inv = lastSegmentReciprocal[r][0];
    const Sample end = at(_mm_add_pd(UV, _mm_mul_pd(_mm_set1_pd(off), dUV)), W + off * dW);
    draw(offset, r, s, end,
         WordPair(_mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(end.uvf, s.uvf), _mm_set1_pd(inv)))), inv);
}

} // namespace warp_detail
