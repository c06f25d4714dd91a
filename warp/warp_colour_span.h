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

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace warp_detail {

// The per-span constants of the point body, as (column, row) pairs in each 32-bit lane.
struct PointPairs {
    const uint16_t *colour;
    uint16_t *out;
    int32_t f;
    uint32_t limit;     // maxCol | maxRow << 16
    uint32_t indexWord; // 1 | pitch << 16
};

// Eight texels by their indices, in one register filled by word inserts (stored at out[0..7] at
// once by StoreEightTexels). The indices are not negative, so taken unsigned they need no widening.
__attribute__((always_inline)) inline __m128i EightTexels(const uint16_t *colour, const int32_t *index) {
    // The indices are read two to a 64-bit load (the first in the low half) and split by a move and
    // a shift: half the loads of reading them one by one, and loads are what a pixel here waits on.
    uint64_t pair[4];
    std::memcpy(pair, index, sizeof(pair));
    const auto low = [&](int32_t k) { return static_cast<int>(colour[static_cast<uint32_t>(pair[k])]); };
    const auto high = [&](int32_t k) { return static_cast<int>(colour[pair[k] >> 32]); };
    __m128i t = _mm_cvtsi32_si128(low(0));
    t = _mm_insert_epi16(t, high(0), 1);
    t = _mm_insert_epi16(t, low(1), 2);
    t = _mm_insert_epi16(t, high(1), 3);
    t = _mm_insert_epi16(t, low(2), 4);
    t = _mm_insert_epi16(t, high(2), 5);
    t = _mm_insert_epi16(t, low(3), 6);
    t = _mm_insert_epi16(t, high(3), 7);
    return t;
}

__attribute__((always_inline)) inline void StoreEightTexels(uint16_t *out, const uint16_t *colour,
                                                            const int32_t *index) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), EightTexels(colour, index));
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

// The last pixels of a run (1 to 7) from a whole group of eight texels, stored under a lane mask.
struct MaskedTail {
    __attribute__((target("avx512bw,avx512vl,avx2"))) void
    operator()(uint16_t *out, const uint16_t *colour, const int32_t *index, int32_t count) const {
        _mm_mask_storeu_epi16(out, static_cast<__mmask8>((1u << count) - 1), EightTexels(colour, index));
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
        Pixels<false>(p, out, count, uv, step, MaskedTail{});
    }

    // The run's pixels; with kMaskedTail (processors with 512-bit word lanes only) the last pixels
    // under eight are fetched as a whole group (lanes past the run's end address texels inside the
    // face: they are clamped) and stored under a lane mask, with no loop whose length changes from
    // span to span.
    template <bool kMaskedTail>
    __attribute__((target("avx2"), always_inline)) void Pixels(const PointPairs &p, uint16_t *out,
                                                               int32_t count, __m128i uv, __m128i step,
                                                               MaskedTail tail) const {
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
            if constexpr (kMaskedTail) {
                tail(out + i, colour, index, count - i);
            } else {
                for (int32_t k = 0; i + k < count; ++k)
                    out[i + k] = colour[static_cast<uint32_t>(index[k])];
            }
        }
    }
};

// The 256-bit body with the masked last group, for processors with 512-bit word lanes.
struct WideMaskedPointRun {
    WidePointRun wide;

    __attribute__((target("avx2"))) explicit WideMaskedPointRun(const PointPairs &p) : wide(p) {}

    __attribute__((target("avx512bw,avx512vl,avx2"))) void
    Emit(const PointPairs &p, uint16_t *out, int32_t count, __m128i uv, __m128i step) const {
        wide.Pixels<true>(p, out, count, uv, step, MaskedTail{});
    }
};

// A run of the 256-bit body out of line, its last group under a lane mask: what the 512-bit body
// hands over for the runs it does not take.
__attribute__((target("avx512bw,avx512vl,avx2"), noinline)) inline void
WideRunOutOfLine(const WidePointRun &wide, const PointPairs &p, uint16_t *out, int32_t count, __m128i uv,
                 __m128i step) {
    wide.Pixels<true>(p, out, count, uv, step, MaskedTail{});
}

// The 512-bit body: a run's pixels fetched from the face's rows rather than texel by texel. A run
// holds at most 32 pixels and its coordinates are linear, so where they do not wrap its texels lie
// between the columns and rows of its two ends; where those fit 32 columns and at most
// kWindowRows rows (most runs of a level view, and the runs of a level span that perspective
// tilts further along), the rows are loaded whole, two at a time, and one word permute per pair
// of rows picks the texels of the pixels on those rows (the very texel the one-by-one fetch reads:
// the same clamped column and row, the same address). Once a run of a span does not fit, the rest
// of the span takes the 256-bit body: a view that runs across the face's rows gives few runs that
// fit.
constexpr int32_t kWindowRows = 16;

struct WindowPointRun {
    WidePointRun wide;
    __m512i limit, indexWord, lanesA, lanesB;
    __m128i shift;
    int32_t f, pitch, maxCol, maxRow;
    mutable bool windows = true;

    __attribute__((target("avx512bw,avx512vl,avx2"))) explicit WindowPointRun(const PointPairs &p)
        : wide(p), limit(_mm512_set1_epi32(static_cast<int32_t>(p.limit))),
          // The window index of a (column, row) pair: column + 32 * row.
          indexWord(_mm512_set1_epi32(static_cast<int32_t>(1u | (32u << 16)))),
          // The pixels of the two registers, ordered so that packing them lane by lane puts the
          // 32 window indices in pixel order: pixels 8k..8k+3 in lane k of the first, 8k+4..8k+7
          // of the second.
          lanesA(_mm512_setr_epi32(0x00000, 0x10001, 0x20002, 0x30003, 0x80008, 0x90009, 0xA000A, 0xB000B,
                                   0x100010, 0x110011, 0x120012, 0x130013, 0x180018, 0x190019, 0x1A001A,
                                   0x1B001B)),
          lanesB(_mm512_add_epi16(lanesA, _mm512_set1_epi16(4))), shift(_mm_cvtsi32_si128(p.f)), f(p.f),
          pitch(static_cast<int32_t>(p.indexWord >> 16)), maxCol(static_cast<int32_t>(p.limit & 0xFFFF)),
          maxRow(static_cast<int32_t>(p.limit >> 16)) {}

    // The window indices (column + 32 * row from the window's corner) of sixteen pixels.
    __attribute__((target("avx512bw,avx512vl,avx2"), always_inline)) __m512i
    Indices(__m512i uvs, __m512i stepPairs, __m512i origin, __m512i lanes) const {
        const __m512i pairs = _mm512_add_epi16(uvs, _mm512_mullo_epi16(stepPairs, lanes));
        const __m512i at = _mm512_min_epi16(_mm512_srl_epi16(pairs, shift), limit);
        return _mm512_madd_epi16(_mm512_sub_epi16(at, origin), indexWord);
    }

    __attribute__((target("avx512bw,avx512vl,avx2"))) void
    Emit(const PointPairs &p, uint16_t *out, int32_t count, __m128i uv, __m128i step) const {
        if (windows && Window(p, out, count, uv, step))
            return;
        windows = false;
        WideRunOutOfLine(wide, p, out, count, uv, step);
    }

    __attribute__((target("avx512bw,avx512vl,avx2"), always_inline)) bool
    Window(const PointPairs &p, uint16_t *out, int32_t count, __m128i uv, __m128i step) const {
        RunEnds ends;
        if (!RunEndTexels(uv, step, count, f, maxCol, maxRow, ends))
            return false;
        const uint32_t start = ends.start, steps = ends.steps;
        const int32_t colA = ends.colA, colB = ends.colB, rowA = ends.rowA, rowB = ends.rowB;
        const int32_t colLow = std::min(colA, colB), rowLow = std::min(rowA, rowB);
        const int32_t rows = std::max(rowA, rowB) - rowLow + 1;
        if (std::max(colA, colB) - colLow > 31 || rows > kWindowRows)
            return false;
        // The window's 32 columns stay inside the face's own texels.
        const int32_t col0 = std::min(colLow, maxCol - 31);
        const uint16_t *from = p.colour + static_cast<int64_t>(rowLow) * pitch + col0;
        const __m512i uvs = _mm512_set1_epi32(static_cast<int32_t>(start));
        const __m512i stepPairs = _mm512_set1_epi32(static_cast<int32_t>(steps));
        const __m512i origin = _mm512_set1_epi32(
            static_cast<int32_t>(static_cast<uint32_t>(col0) | (static_cast<uint32_t>(rowLow) << 16)));
        // Pixels past the run's end (not stored) may pack to any index.
        const __m512i index = _mm512_packus_epi32(Indices(uvs, stepPairs, origin, lanesA),
                                                  Indices(uvs, stepPairs, origin, lanesB));
        const __m512i top = _mm512_loadu_si512(from);
        __m512i pixels = rows == 1 ? _mm512_permutexvar_epi16(index, top)
                                   : _mm512_permutex2var_epi16(top, index, _mm512_loadu_si512(from + pitch));
        if (rows > 2) {
            // The permute reads the index's low six bits (column and row within a pair of rows);
            // the bits above tell the pair a pixel's texel lies on. A last pair of one row reads
            // that row twice rather than the row past the window.
            const __m512i pair = _mm512_srli_epi16(index, 6);
            const __m512i one = _mm512_set1_epi16(1);
            __m512i pairNumber = one;
            for (int32_t r = 2; r < rows; r += 2) {
                const uint16_t *upper = from + static_cast<int64_t>(r) * pitch;
                const uint16_t *lower = r + 1 < rows ? upper + pitch : upper;
                pixels = _mm512_mask_mov_epi16(
                    pixels, _mm512_cmpeq_epi16_mask(pair, pairNumber),
                    _mm512_permutex2var_epi16(_mm512_loadu_si512(upper), index, _mm512_loadu_si512(lower)));
                pairNumber = _mm512_add_epi16(pairNumber, one);
            }
        }
        if (count == 32)
            _mm512_storeu_si512(out, pixels);
        else
            _mm512_mask_storeu_epi16(out, static_cast<__mmask32>((uint64_t{1} << count) - 1), pixels);
        return true;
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
__attribute__((target("avx512bw,avx512vl,avx2"), flatten)) void
WindowPointSpan(const PointPairs &p, int32_t x0, int32_t x1, const ScanEdge &edge) {
    PointRuns<F>(WindowPointRun(p), p, x0, x1, edge);
}

template <WarpSpanForm F>
__attribute__((target("avx512bw,avx512vl,avx2"), flatten)) void
WideMaskedPointSpan(const PointPairs &p, int32_t x0, int32_t x1, const ScanEdge &edge) {
    PointRuns<F>(WideMaskedPointRun(p), p, x0, x1, edge);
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
    if (warp_detail::WindowSpans() && (gWarpWindowEverySpan || warp_detail::LevelSpan(edge, p.f)))
        warp_detail::WindowPointSpan<F>(p, x0, x1, edge);
    else if (warp_detail::WindowSpans())
        warp_detail::WideMaskedPointSpan<F>(p, x0, x1, edge);
    else if (warp_detail::WideSpans())
        warp_detail::WidePointSpan<F>(p, x0, x1, edge);
    else
        warp_detail::PointRuns<F>(warp_detail::NarrowPointRun(p), p, x0, x1, edge);
}
