#pragma once
// The depth spans (32-bit and 16-bit entries) of the word members on processors with 256-bit integer lanes, as one
// function: the member's own sample points and steps (the very arithmetic of the shared runner),
// and every pixel of every run, its last partial group of eight included, from the 16-bit lanes,
// the partial group stored under a lane mask. Under the coverage clip the depth pass makes one
// short span call per touched run of blocks, so the shared runner's per-run hand-overs and its
// pixel-at-a-time tails cost as much as the pixels; here they are gone, the lane constants are
// made once a span, and a pixel's column and row words share one 32-bit lane (column in the low
// word), so that one shift, one clamp and one multiply-add give eight texel indices. Internal to
// warp/.
#include "warp/warp_pair_runs.h"
#include "warp/warp_spans_core.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace warp_detail {

// The 16-bit entry of SpanRunner::Depth16, o16 + (t * q) / 2^16 saturated to 0..0xFFFF, in 32-bit
// lanes before the saturation: t (0..0xFFFF) times the signed q is split at q's low word, t * (q >> 16)
// plus (t * (q & 0xFFFF)) >> 16, which is the floor of the quotient exactly and fits 32 bits. The
// product is held under 0x10000 before o16 is added, which decides the saturation as the whole
// product would, so that o16 (taken unsigned, as the runner takes it) below kDepth16Offsets
// cannot overflow the lane; the caller saturates the lanes to 16 bits.
constexpr uint32_t kDepth16Offsets = 0x80000000u - 0x10000u;

__attribute__((target("avx2"), always_inline)) inline __m256i Depth16Lanes(__m256i t, __m256i qv, __m256i o16) {
    const __m256i high = _mm256_mullo_epi32(t, _mm256_srai_epi32(qv, 16));
    const __m256i low = _mm256_mulhi_epu16(t, _mm256_and_si256(qv, _mm256_set1_epi32(0xFFFF)));
    return _mm256_add_epi32(_mm256_min_epi32(_mm256_add_epi32(high, low), _mm256_set1_epi32(0x10000)), o16);
}

__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i Depth16Lanes(__m512i t, __m512i qv,
                                                                                        __m512i o16) {
    const __m512i high = _mm512_mullo_epi32(t, _mm512_srai_epi32(qv, 16));
    const __m512i low = _mm512_mulhi_epu16(t, _mm512_and_si512(qv, _mm512_set1_epi32(0xFFFF)));
    return _mm512_add_epi32(_mm512_min_epi32(_mm512_add_epi32(high, low), _mm512_set1_epi32(0x10000)), o16);
}

// Columns and rows from the lanes are clamped to the face exactly as the one-pixel loops clamp
// them (the word coordinates are unsigned, so only the upper clamp matters); the lanes are
// signed, hence the conditions checked by the caller: at least one fraction bit, a positive pitch
// and a face of under 2^15 texels a side. K is the member's entry: 32-bit products, or the
// 16-bit plane's saturated entries.
template <WarpTexelKind K> struct DepthLanes {
    static constexpr bool k16 = K == WarpTexelKind::Z16;
    using Entry = std::conditional_t<k16, uint16_t, uint32_t>;
    __m256i limit, indexWord, lane32, o16;
    __m128i shift;
    const uint32_t *texels;

    __attribute__((target("avx2"), always_inline))
    DepthLanes(const uint32_t *t, int32_t f, int32_t pitch, int32_t maxCol, int32_t maxRow, uint32_t offset)
        : limit(_mm256_set1_epi32(
              static_cast<int32_t>(static_cast<uint32_t>(maxCol) | (static_cast<uint32_t>(maxRow) << 16)))),
          indexWord(_mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(pitch) << 16) | 1u))),
          lane32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)), o16(_mm256_set1_epi32(static_cast<int32_t>(offset))),
          shift(_mm_cvtsi32_si128(f)), texels(t) {}

    // The depth entries of the eight pixels at pairs and qv, both then stepped by eight pixels
    // (for the 16-bit plane, in 32-bit lanes before the saturation).
    __attribute__((target("avx2"), always_inline)) __m256i Entries(__m256i &pairs, __m256i &qv, __m256i step8,
                                                                   __m256i stepQ8) const {
        alignas(32) int32_t at[8];
        _mm256_store_si256(
            reinterpret_cast<__m256i *>(at),
            _mm256_madd_epi16(_mm256_min_epi16(_mm256_srl_epi16(pairs, shift), limit), indexWord));
        pairs = _mm256_add_epi16(pairs, step8);
        __m256i entry;
        if constexpr (k16)
            entry = Depth16Lanes(DepthTexels(texels, at), qv, o16);
        else
            entry = DepthEntries(texels, at, qv);
        qv = _mm256_add_epi32(qv, stepQ8);
        return entry;
    }

    // The eight 16-bit entries of Entries' lanes, saturated as Depth16 saturates them.
    __attribute__((target("avx2"), always_inline)) static __m128i Pack16(__m256i lanes) {
        return _mm_packus_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    }

    // count pixels (1 to 32) into out from the (column, row) words uv stepping by the pair step
    // (both in the low lane) and q by sq.
    __attribute__((target("avx2"), always_inline)) void Run(Entry *out, int32_t count, __m128i uv, __m128i step,
                                                            uint32_t q, uint32_t sq) const {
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
        for (; i + 8 <= count; i += 8) {
            if constexpr (k16)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), Pack16(Entries(pairs, qv, step8, stepQ8)));
            else
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), Entries(pairs, qv, step8, stepQ8));
        }
        // Lanes past the run's end still address texels inside the face (clamped); their
        // products are simply not stored.
        if (i < count) {
            if constexpr (k16) {
                // No 16-bit masked store in these lanes: the run's last one to seven entries go out
                // as four, two and one of them.
                __m128i last = Pack16(Entries(pairs, qv, step8, stepQ8));
                Entry *to = out + i;
                const int32_t left = count - i;
                if (left & 4) {
                    _mm_storel_epi64(reinterpret_cast<__m128i *>(to), last);
                    last = _mm_srli_si128(last, 8);
                    to += 4;
                }
                if (left & 2) {
                    _mm_storeu_si32(to, last);
                    last = _mm_srli_si128(last, 4);
                    to += 2;
                }
                if (left & 1)
                    *to = static_cast<Entry>(_mm_cvtsi128_si32(last));
            } else {
                _mm256_maskstore_epi32(reinterpret_cast<int *>(out + i),
                                       _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lane32),
                                       Entries(pairs, qv, step8, stepQ8));
            }
        }
    }
};

// A run of the 256-bit body out of line, compiled for its own lanes: what the 512-bit body hands
// over for the runs it does not take.
template <WarpTexelKind K>
__attribute__((target("avx2"), noinline)) inline void
DepthRunOutOfLine(const DepthLanes<K> &lanes, typename DepthLanes<K>::Entry *out, int32_t count, __m128i uv,
                  __m128i step, uint32_t q, uint32_t sq) {
    lanes.Run(out, count, uv, step, q, sq);
}

// The depth span's 512-bit body: as the colour span's, a run's texels taken from the face by
// permutes instead of one by one (the same clamped column and row, the same address), for a run
// whose texels lie on one row of the face within 32 columns, which is most runs of a level view.
// The row's 32 columns are loaded in two registers and sixteen pixels at a time are picked from
// them. Once a run of a span does not fit, the rest of the span takes the 256-bit body: a view
// that runs across the face's rows gives few runs that fit.
// The compiler's 512-bit shifts start from an undefined register, which it then warns of.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
constexpr int32_t kDepthWindowRows = 2;

template <WarpTexelKind K> struct DepthWindowLanes {
    using Entry = typename DepthLanes<K>::Entry;
    DepthLanes<K> wide;
    __m512i limit, lanes, lane32, o16;
    __m128i shift;
    int32_t f, pitch, maxCol, maxRow;
    mutable bool windows = true;

    __attribute__((target("avx512f,avx512bw,avx512vl,avx2"), always_inline))
    DepthWindowLanes(const uint32_t *t, int32_t f, int32_t pitch, int32_t maxCol, int32_t maxRow, uint32_t offset)
        : wide(t, f, pitch, maxCol, maxRow, offset),
          limit(_mm512_set1_epi32(
              static_cast<int32_t>(static_cast<uint32_t>(maxCol) | (static_cast<uint32_t>(maxRow) << 16)))),
          lanes(_mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                   _mm512_set1_epi32(0x10001))),
          lane32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)),
          o16(_mm512_set1_epi32(static_cast<int32_t>(offset))), shift(_mm_cvtsi32_si128(f)), f(f), pitch(pitch),
          maxCol(maxCol), maxRow(maxRow) {}

    // count pixels (1 to 32) into out, as DepthLanes::Run draws them.
    __attribute__((target("avx512f,avx512bw,avx512vl,avx2"), always_inline)) void Run(Entry *out, int32_t count,
                                                                                      __m128i uv, __m128i step,
                                                                                      uint32_t q, uint32_t sq) const {
        if (windows && OneRow(out, count, uv, step, q, sq))
            return;
        windows = false;
        DepthRunOutOfLine<K>(wide, out, count, uv, step, q, sq);
    }

    __attribute__((target("avx512f,avx512bw,avx512vl,avx2"), always_inline)) bool
    OneRow(Entry *out, int32_t count, __m128i uv, __m128i step, uint32_t q, uint32_t sq) const {
        RunEnds ends;
        if (!RunEndTexels(uv, step, count, f, maxCol, maxRow, ends))
            return false;
        const uint32_t start = ends.start, steps = ends.steps;
        const int32_t colA = ends.colA, colB = ends.colB;
        const int32_t colLow = std::min(colA, colB), rowLow = std::min(ends.rowA, ends.rowB);
        const int32_t rows = std::max(ends.rowA, ends.rowB) - rowLow + 1;
        if (std::max(colA, colB) - colLow > 31 || rows > kDepthWindowRows)
            return false;
        // The window's 32 columns stay inside the face's own texels.
        const int32_t col0 = std::min(colLow, maxCol - 31);
        const uint32_t *from = wide.texels + static_cast<int64_t>(rowLow) * pitch + col0;
        const __m512i left = _mm512_loadu_si512(from), right = _mm512_loadu_si512(from + 16);
        const __m512i stepPairs = _mm512_set1_epi32(static_cast<int32_t>(steps));
        // The column words less the window's first column: the index within the two registers
        // (the row word is dropped). Pixels past the run's end may come to any index.
        const __m512i origin = _mm512_set1_epi32(col0);
        __m512i pairs = _mm512_add_epi16(_mm512_set1_epi32(static_cast<int32_t>(start)),
                                         _mm512_mullo_epi16(stepPairs, lanes));
        const __m512i sqv = _mm512_set1_epi32(static_cast<int32_t>(sq));
        __m512i qv = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(q)), _mm512_mullo_epi32(lane32, sqv));
        const __m512i columnWord = _mm512_set1_epi32(0xFFFF);
        for (int32_t first = 0; first < count; first += 16) {
            const __m512i at = _mm512_min_epi16(_mm512_srl_epi16(pairs, shift), limit);
            const __m512i index = _mm512_sub_epi32(_mm512_and_si512(at, columnWord), origin);
            __m512i texels = _mm512_permutex2var_epi32(left, index, right);
            if (rows > 1) {
                // The pixels on the window's further rows take theirs from those rows' columns.
                const __m512i row = _mm512_srli_epi32(at, 16);
                for (int32_t r = 1; r < rows; ++r) {
                    const uint32_t *next = from + static_cast<int64_t>(r) * pitch;
                    texels = _mm512_mask_mov_epi32(
                        texels, _mm512_cmpeq_epi32_mask(row, _mm512_set1_epi32(rowLow + r)),
                        _mm512_permutex2var_epi32(_mm512_loadu_si512(next), index, _mm512_loadu_si512(next + 16)));
                }
            }
            const int32_t n = count - first;
            if constexpr (DepthLanes<K>::k16) {
                // Negative lanes to 0, then the unsigned narrowing saturates the rest at 0xFFFF.
                const __m256i entries = _mm512_cvtusepi32_epi16(
                    _mm512_max_epi32(Depth16Lanes(_mm512_srli_epi32(texels, 16), qv, o16), _mm512_setzero_si512()));
                if (n >= 16)
                    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + first), entries);
                else
                    _mm256_mask_storeu_epi16(out + first, static_cast<__mmask16>((1u << n) - 1), entries);
            } else {
                const __m512i entries = _mm512_mullo_epi32(_mm512_srli_epi32(texels, 16), qv);
                if (n >= 16)
                    _mm512_storeu_si512(out + first, entries);
                else
                    _mm512_mask_storeu_epi32(out + first, static_cast<__mmask16>((1u << n) - 1), entries);
            }
            pairs = _mm512_add_epi16(pairs, _mm512_slli_epi16(stepPairs, 4));
            qv = _mm512_add_epi32(qv, _mm512_slli_epi32(sqv, 4));
        }
        return true;
    }
};
#pragma GCC diagnostic pop

// A sample point with its depth factor: the runner's q from the same products and sums.
struct DepthSample : PairSample {
    double qf;
    int32_t q;
};

// The sample maker of the depth runs: a * u + b * v + c as the runner sums it (the two products,
// their sum, then c).
template <WarpSpanForm F> __attribute__((always_inline)) inline auto DepthAt(const SpanRunner<F> &runner) {
    const __m128d ab = _mm_setr_pd(runner.a, runner.b);
    const double c = runner.c;
    return [ab, c](__m128d uv, double w) __attribute__((always_inline)) {
        DepthSample s;
        static_cast<PairSample &>(s) = PairAt(uv, w);
        const __m128d p = _mm_mul_pd(s.uvf, ab);
        s.qf = 1.0 / ((_mm_cvtsd_f64(p) + _mm_cvtsd_f64(_mm_unpackhi_pd(p, p))) + c);
        s.q = TruncToInt32Fast(s.qf);
        return s;
    };
}

// A run's depth step: from the next sample for a full run, from its end sample for the last.
template <WarpSpanForm F, class Last>
__attribute__((always_inline)) inline uint32_t DepthStep(const DepthSample &from, const DepthSample &to, Last last) {
    if constexpr (std::is_same_v<Last, FullRun>)
        return SpanRunner<F>::FullStep(from.q, to.q);
    else
        return static_cast<uint32_t>(TruncToInt32Fast((to.qf - from.qf) * last));
}

// The runs of the span [x0, x1) for a runner DepthSpanWide has checked. Flattened: the run
// drawer, made for 256-bit lanes, cannot be forced inline into the shared walk (which also serves
// 128-bit bodies), so the walk and the drawer are inlined together here.
template <WarpSpanForm F>
__attribute__((target("avx2"), flatten)) void DepthRunsWide(const SpanRunner<F> &runner, int32_t x0,
                                                            int32_t x1, const ScanEdge &edge) {
    using Lanes = DepthLanes<F.kind>;
    const Lanes lanes(runner.depth, runner.f, runner.pitch, runner.maxCol, runner.maxRow, runner.o16);
    typename Lanes::Entry *out = reinterpret_cast<typename Lanes::Entry *>(runner.row) + x0;
    const auto draw = [&lanes, out](int32_t offset, int32_t count, const DepthSample &from,
                                    const DepthSample &to, __m128i steps, auto last)
        __attribute__((target("avx2"))) {
        lanes.Run(out + offset, count, WordPair(from.uv), steps, static_cast<uint32_t>(from.q),
                  DepthStep<F>(from, to, last));
    };
    PairRuns(x0, x1, edge, DepthAt(runner), draw);
}

// The same walk with the 512-bit run drawer.
template <WarpSpanForm F>
__attribute__((target("avx512f,avx512bw,avx512vl,avx2"), flatten)) void
DepthRunsWindow(const SpanRunner<F> &runner, int32_t x0, int32_t x1, const ScanEdge &edge) {
    using Lanes = DepthWindowLanes<F.kind>;
    const Lanes lanes(runner.depth, runner.f, runner.pitch, runner.maxCol, runner.maxRow, runner.o16);
    typename Lanes::Entry *out = reinterpret_cast<typename Lanes::Entry *>(runner.row) + x0;
    const auto draw = [&lanes, out](int32_t offset, int32_t count, const DepthSample &from,
                                    const DepthSample &to, __m128i steps, auto last)
        __attribute__((target("avx512f,avx512bw,avx512vl,avx2"))) {
        lanes.Run(out + offset, count, WordPair(from.uv), steps, static_cast<uint32_t>(from.q),
                  DepthStep<F>(from, to, last));
    };
    PairRuns(x0, x1, edge, DepthAt(runner), draw);
}

// The span [x0, x1) of the depth member F (32-bit or 16-bit entries, word addressing, last run
// ending on its last pixel) on processors with 256-bit integer lanes, by the 512-bit body for a
// level span where the processor has it, else by the 256-bit one; false when these bodies cannot
// serve it and the shared runner must. The runner is prepared once for whichever body takes the
// span.
template <WarpSpanForm F>
__attribute__((target("avx2"))) bool DepthSpanWide(int32_t x0, int32_t x1, const ScanEdge &edge) {
    static_assert((F.kind == WarpTexelKind::Z32 || F.kind == WarpTexelKind::Z16) &&
                  F.addressing == WarpAddressing::Word && F.rule == WarpRunRule::EndPixel && F.doubles &&
                  !F.estimate);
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
    if (F.kind == WarpTexelKind::Z16 && runner.o16 >= kDepth16Offsets)
        return false;
    if (WindowSpans() && (gWarpWindowEverySpan || LevelSpan(edge, runner.f)))
        DepthRunsWindow(runner, x0, x1, edge);
    else
        DepthRunsWide(runner, x0, x1, edge);
    return true;
}

} // namespace warp_detail
