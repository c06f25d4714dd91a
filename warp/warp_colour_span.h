#pragma once
// The point-sampled colour span of the word-addressed members with its constants set up once a
// span instead of once a run: the same samples, run steps and texels as SpanRunner's Run, with
// the coordinate words of a pixel kept as one (column, row) pair of 16-bit lanes, so that one
// shift, one clamp and one multiply-add give the texel indices of four pixels (eight in the
// 256-bit body). Serves a span only where every lane fits its signed 16-bit word (at least one
// fraction bit, a face and pitch under 2^15, a pitch that is not negative); any other span goes
// through SpanRunner unchanged. Internal to warp/.
#include "warp/warp_pair_runs.h"
#include "warp/warp_spans_core.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cstdint>

namespace warp_detail {

// The per-span constants of the point body, as (column, row) pairs in each 32-bit lane.
struct PointPairs {
    const uint16_t *colour;
    uint16_t *out;
    int32_t f;
    uint32_t limit;     // maxCol | maxRow << 16
    uint32_t indexWord; // 1 | pitch << 16
};

// Eight texels by their indices stored at out[0..7]: one register filled by word inserts and
// stored at once. The indices are not negative, so taken unsigned they need no widening.
__attribute__((always_inline)) inline void StoreEightTexels(uint16_t *out, const uint16_t *colour,
                                                            const int32_t *index) {
    const auto texel = [&](int32_t k) { return static_cast<int>(colour[static_cast<uint32_t>(index[k])]); };
    __m128i t = _mm_cvtsi32_si128(texel(0));
    t = _mm_insert_epi16(t, texel(1), 1);
    t = _mm_insert_epi16(t, texel(2), 2);
    t = _mm_insert_epi16(t, texel(3), 3);
    t = _mm_insert_epi16(t, texel(4), 4);
    t = _mm_insert_epi16(t, texel(5), 5);
    t = _mm_insert_epi16(t, texel(6), 6);
    t = _mm_insert_epi16(t, texel(7), 7);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), t);
}

// The 128-bit body: two registers of four pairs each.
struct NarrowPointRun {
    __m128i shift, limit, indexWord;

    explicit NarrowPointRun(const PointPairs &p)
        : shift(_mm_cvtsi32_si128(p.f)), limit(_mm_set1_epi32(static_cast<int32_t>(p.limit))),
          indexWord(_mm_set1_epi32(static_cast<int32_t>(p.indexWord))) {}

    __attribute__((always_inline)) __m128i Indices(__m128i pairs) const {
        return _mm_madd_epi16(_mm_min_epi16(_mm_srl_epi16(pairs, shift), limit), indexWord);
    }

    // count pixels from out on, the words (u, v) stepping by (su, sv), all under 2^16.
    __attribute__((always_inline)) void Emit(const PointPairs &p, uint16_t *out, int32_t count, __m128i uv,
                                             __m128i step) const {
        const uint16_t *colour = p.colour;
        const __m128i steps = _mm_shuffle_epi32(step, 0);
        __m128i a = _mm_add_epi16(_mm_shuffle_epi32(uv, 0),
                                  _mm_mullo_epi16(steps, _mm_setr_epi16(0, 0, 1, 1, 2, 2, 3, 3)));
        __m128i b = _mm_add_epi16(a, _mm_slli_epi16(steps, 2));
        const __m128i step8 = _mm_slli_epi16(steps, 3);
        alignas(16) int32_t index[8];
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) {
            _mm_store_si128(reinterpret_cast<__m128i *>(index), Indices(a));
            _mm_store_si128(reinterpret_cast<__m128i *>(index + 4), Indices(b));
            a = _mm_add_epi16(a, step8);
            b = _mm_add_epi16(b, step8);
            // Read back from memory, one load each: cheaper than taking the lanes out one by one.
            asm("" : "+m"(index));
            StoreEightTexels(out + i, colour, index);
        }
        if (i < count) {
            // The last pixels (under eight): their lanes are made whole, the pixels stored one by one.
            _mm_store_si128(reinterpret_cast<__m128i *>(index), Indices(a));
            _mm_store_si128(reinterpret_cast<__m128i *>(index + 4), Indices(b));
            asm("" : "+m"(index));
            for (int32_t k = 0; i + k < count; ++k)
                out[i + k] = colour[static_cast<uint32_t>(index[k])];
        }
    }
};

// The 256-bit body: one register of eight pairs.
struct WidePointRun {
    __m256i limit, indexWord;
    __m128i shift;

    __attribute__((target("avx2"))) explicit WidePointRun(const PointPairs &p)
        : limit(_mm256_set1_epi32(static_cast<int32_t>(p.limit))),
          indexWord(_mm256_set1_epi32(static_cast<int32_t>(p.indexWord))), shift(_mm_cvtsi32_si128(p.f)) {}

    __attribute__((target("avx2"), always_inline)) __m256i Indices(__m256i pairs) const {
        return _mm256_madd_epi16(_mm256_min_epi16(_mm256_srl_epi16(pairs, shift), limit), indexWord);
    }

    __attribute__((target("avx2"))) void Emit(const PointPairs &p, uint16_t *out, int32_t count, __m128i uv,
                                              __m128i step) const {
        const uint16_t *colour = p.colour;
        const __m256i steps = _mm256_broadcastd_epi32(step);
        __m256i pairs = _mm256_add_epi16(
            _mm256_broadcastd_epi32(uv),
            _mm256_mullo_epi16(steps, _mm256_setr_epi16(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7)));
        const __m256i step8 = _mm256_slli_epi16(steps, 3);
        alignas(32) int32_t index[8];
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) {
            _mm256_store_si256(reinterpret_cast<__m256i *>(index), Indices(pairs));
            pairs = _mm256_add_epi16(pairs, step8);
            asm("" : "+m"(index));
            StoreEightTexels(out + i, colour, index);
        }
        if (i < count) {
            _mm256_store_si256(reinterpret_cast<__m256i *>(index), Indices(pairs));
            asm("" : "+m"(index));
            for (int32_t k = 0; i + k < count; ++k)
                out[i + k] = colour[static_cast<uint32_t>(index[k])];
        }
    }
};

// The runs of one span as SpanRunner::Run makes them for this member, each handed to the body.
template <WarpSpanForm F, class Body>
__attribute__((always_inline)) inline void PointRuns(const Body &body, const PointPairs &p, int32_t x0,
                                                     int32_t x1, const ScanEdge &edge) {
    static_assert(F.rule == WarpRunRule::EndPixel && F.addressing == WarpAddressing::Word &&
                  F.kind == WarpTexelKind::Point && F.doubles && !F.estimate);
    uint16_t *out = p.out + x0;
    PairRuns(
        x0, x1, edge, [](__m128d uv, double w) __attribute__((always_inline)) { return PairAt(uv, w); },
        [&](int32_t offset, int32_t count, const PairSample &from, const PairSample &, __m128i steps, auto)
            __attribute__((always_inline)) { body.Emit(p, out + offset, count, WordPair(from.uv), steps); });
}

// The constants of the point body for this runner; false where its lanes cannot hold the face.
template <WarpSpanForm F> bool PointPairsOf(const SpanRunner<F> &runner, PointPairs &p) {
    if (runner.f < 1 || runner.pitch < 0 || runner.pitch >= 0x8000 || runner.maxCol >= 0x8000 ||
        runner.maxRow >= 0x8000)
        return false;
    p.colour = runner.colour;
    p.out = reinterpret_cast<uint16_t *>(runner.row);
    p.f = runner.f;
    p.limit = static_cast<uint32_t>(runner.maxCol) | (static_cast<uint32_t>(runner.maxRow) << 16);
    p.indexWord = 1u | (static_cast<uint32_t>(runner.pitch) << 16);
    return true;
}

template <WarpSpanForm F>
__attribute__((target("avx2"), flatten)) void WidePointSpan(const PointPairs &p, int32_t x0, int32_t x1,
                                                            const ScanEdge &edge) {
    PointRuns<F>(WidePointRun(p), p, x0, x1, edge);
}

} // namespace warp_detail

// One point-sampled colour span of the word member F over [x0, x1) of the current row.
template <WarpSpanForm F> void WarpPointSpanOf(int32_t x0, int32_t x1, const ScanEdge &edge) {
    if (x1 <= x0)
        return;
    warp_detail::SpanRunner<F> runner;
    runner.row = SpanGlobals.targetRow;
    if (runner.row == nullptr || !warp_detail::Prepare(runner))
        return;
    warp_detail::PointPairs p;
    if (!warp_detail::PointPairsOf(runner, p)) {
        runner.Run(x0, x1, edge);
        return;
    }
    if (warp_detail::WideSpans())
        warp_detail::WidePointSpan<F>(p, x0, x1, edge);
    else
        warp_detail::PointRuns<F>(warp_detail::NarrowPointRun(p), p, x0, x1, edge);
}
