#pragma once
// The 32-bit depth span of the word members on processors with 256-bit integer lanes, as one
// function: the member's own sample points and steps (the very arithmetic of the shared runner),
// and every pixel of every run, its last partial group of eight included, from the 16-bit lanes,
// the partial group stored under a lane mask. Under the coverage clip the depth pass makes one
// short span call per touched run of blocks, so the shared runner's per-run hand-overs and its
// pixel-at-a-time tails cost as much as the pixels; here they are gone, the lane constants are
// made once a span, and a pixel's column and row words share one 32-bit lane (column in the low
// word), so that one shift, one clamp and one multiply-add give eight texel indices. Internal to
// warp/.
#include "warp/warp_spans_core.h"

#include <immintrin.h>

#include <cstdint>

namespace warp_detail {

// Columns and rows from the lanes are clamped to the face exactly as the one-pixel loops clamp
// them (the word coordinates are unsigned, so only the upper clamp matters); the lanes are
// signed, hence the conditions checked by the caller: at least one fraction bit, a positive pitch
// and a face of under 2^15 texels a side.
struct DepthLanes {
    __m256i limit, indexWord, lane32;
    __m128i shift;
    const uint32_t *texels;

    __attribute__((target("avx2"), always_inline))
    DepthLanes(const uint32_t *t, int32_t f, int32_t pitch, int32_t maxCol, int32_t maxRow)
        : limit(_mm256_set1_epi32(
              static_cast<int32_t>(static_cast<uint32_t>(maxCol) | (static_cast<uint32_t>(maxRow) << 16)))),
          indexWord(_mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(pitch) << 16) | 1u))),
          lane32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)), shift(_mm_cvtsi32_si128(f)), texels(t) {}

    // The depth entries of the eight pixels at pairs and qv, both then stepped by eight pixels.
    __attribute__((target("avx2"), always_inline)) __m256i Entries(__m256i &pairs, __m256i &qv, __m256i step8,
                                                                   __m256i stepQ8) const {
        alignas(32) int32_t at[8];
        _mm256_store_si256(
            reinterpret_cast<__m256i *>(at),
            _mm256_madd_epi16(_mm256_min_epi16(_mm256_srl_epi16(pairs, shift), limit), indexWord));
        pairs = _mm256_add_epi16(pairs, step8);
        const uint32_t *t = texels;
        const auto fetch = [t, &at](int32_t k) {
            return static_cast<int32_t>(t[static_cast<uint32_t>(at[k])]);
        };
        __m128i lo = _mm_cvtsi32_si128(fetch(0));
        __m128i hi = _mm_cvtsi32_si128(fetch(4));
        lo = _mm_insert_epi32(lo, fetch(1), 1);
        hi = _mm_insert_epi32(hi, fetch(5), 1);
        lo = _mm_insert_epi32(lo, fetch(2), 2);
        hi = _mm_insert_epi32(hi, fetch(6), 2);
        lo = _mm_insert_epi32(lo, fetch(3), 3);
        hi = _mm_insert_epi32(hi, fetch(7), 3);
        const __m256i entry = _mm256_mullo_epi32(_mm256_srli_epi32(_mm256_set_m128i(hi, lo), 16), qv);
        qv = _mm256_add_epi32(qv, stepQ8);
        return entry;
    }

    // count pixels (1 to 32) into out from the (column, row) words uv stepping by the pair step
    // (both in the low lane) and q by sq.
    __attribute__((target("avx2"), always_inline)) void Run(uint32_t *out, int32_t count, __m128i uv,
                                                            __m128i step, uint32_t q, uint32_t sq) const {
        const __m256i steps = _mm256_broadcastd_epi32(step);
        __m256i pairs = _mm256_add_epi16(
            _mm256_broadcastd_epi32(uv),
            _mm256_mullo_epi16(steps, _mm256_setr_epi16(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7)));
        const __m256i step8 = _mm256_slli_epi16(steps, 3);
        const __m256i sqv = _mm256_set1_epi32(static_cast<int32_t>(sq));
        __m256i qv =
            _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(q)), _mm256_mullo_epi32(lane32, sqv));
        const __m256i stepQ8 = _mm256_slli_epi32(sqv, 3);
        int32_t i = 0;
        for (; i + 8 <= count; i += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), Entries(pairs, qv, step8, stepQ8));
        // Lanes past the run's end still address texels inside the face (clamped); their
        // products are simply not stored.
        if (i < count)
            _mm256_maskstore_epi32(reinterpret_cast<int *>(out + i),
                                   _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lane32),
                                   Entries(pairs, qv, step8, stepQ8));
    }
};

// The word pair (Word(a) | Word(b) << 16) of the 32-bit lanes a and b, in the low lane.
__attribute__((target("avx2"), always_inline)) inline __m128i DepthWordPair(__m128i ab) {
    const __m128i words = _mm_srli_epi32(_mm_slli_epi32(ab, 1), 16);
    return _mm_shufflelo_epi16(words, _MM_SHUFFLE(3, 3, 2, 0));
}

// A sample point with its column and row coordinates side by side: the same double operations
// as the runner's At lane by lane, the same truncations.
struct DepthSample {
    __m128d uvf;
    __m128i uv;
    double qf;
    int32_t q;
};

// The span [x0, x1) of the 32-bit depth member F (word addressing, last run ending on its last
// pixel), or false when this body cannot serve it and the shared runner must.
template <WarpSpanForm F>
__attribute__((target("avx2"))) bool DepthSpan32Wide(int32_t x0, int32_t x1, const ScanEdge &edge) {
    static_assert(F.kind == WarpTexelKind::Z32 && F.addressing == WarpAddressing::Word &&
                  F.rule == WarpRunRule::EndPixel && F.doubles && !F.estimate);
    if (!WideSpans())
        return false;
    const SpanGlobalsRecord &g = SpanGlobals;
    SpanRunner<F> runner;
    runner.row = g.zRow;
    if (x1 <= x0 || runner.row == nullptr || !Prepare(runner))
        return true;
    if (runner.f < 1 || runner.pitch <= 0 || runner.pitch >= 0x8000 || runner.maxCol >= 0x8000 ||
        runner.maxRow >= 0x8000)
        return false;
    const DepthLanes lanes(runner.depth, runner.f, runner.pitch, runner.maxCol, runner.maxRow);
    const __m128d ab = _mm_setr_pd(runner.a, runner.b);
    const double c = runner.c;
    // a * u + b * v + c as the runner sums it: the two products, their sum, then c.
    const auto at = [&](__m128d uv, double w) {
        DepthSample s;
        s.uvf = _mm_mul_pd(uv, _mm_set1_pd(1.0 / w));
        s.uv = _mm_cvttpd_epi32(s.uvf);
        const __m128d p = _mm_mul_pd(s.uvf, ab);
        s.qf = 1.0 / ((_mm_cvtsd_f64(p) + _mm_cvtsd_f64(_mm_unpackhi_pd(p, p))) + c);
        s.q = TruncToInt32Fast(s.qf);
        return s;
    };
    uint32_t *out = reinterpret_cast<uint32_t *>(runner.row) + x0;
    const __m128d dUV = _mm_setr_pd(g.dUdx, g.dVdx);
    const double dW = g.dWdx;
    const __m128d dUV32 = _mm_setr_pd(g.dUdx32, g.dVdx32);
    const double dW32 = g.dWdx32;
    const double d = static_cast<double>(x0 + 1) - static_cast<double>(edge.x);
    __m128d UV = _mm_add_pd(_mm_setr_pd(edge.u, edge.v), _mm_mul_pd(_mm_set1_pd(d), dUV));
    double W = static_cast<double>(edge.w) + d * dW;
    const int32_t n = x1 - x0;
    const int32_t full = (n - 1) >> 5;
    DepthSample s = at(UV, W);
    if (full > 0) {
        UV = _mm_add_pd(UV, dUV32);
        W += dW32;
        DepthSample next = at(UV, W);
        for (int32_t k = 0; k < full; ++k) {
            // The sample after next is taken before this run is drawn, so that its divisions
            // overlap the drawing instead of waiting for it.
            DepthSample after{};
            __m128d UV2 = UV;
            double W2 = W;
            if (k + 1 < full) {
                UV2 = _mm_add_pd(UV2, dUV32);
                W2 += dW32;
                after = at(UV2, W2);
            }
            lanes.Run(out, 32, DepthWordPair(s.uv),
                      DepthWordPair(_mm_srai_epi32(_mm_sub_epi32(next.uv, s.uv), 5)),
                      static_cast<uint32_t>(s.q), SpanRunner<F>::FullStep(s.q, next.q));
            out += 32;
            s = next;
            next = after;
            UV = UV2;
            W = W2;
        }
    }
    const int32_t r = n - 32 * full;
    const double off = lastSegmentOffset[r][0];
    const double inv = lastSegmentReciprocal[r][0];
    const DepthSample end = at(_mm_add_pd(UV, _mm_mul_pd(_mm_set1_pd(off), dUV)), W + off * dW);
    const __m128i steps = _mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(end.uvf, s.uvf), _mm_set1_pd(inv)));
    const auto sq = static_cast<uint32_t>(TruncToInt32Fast((end.qf - s.qf) * inv));
    lanes.Run(out, r, DepthWordPair(s.uv), DepthWordPair(steps), static_cast<uint32_t>(s.q), sq);
    return true;
}

} // namespace warp_detail
