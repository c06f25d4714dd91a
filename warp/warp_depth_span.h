#pragma once
// The 32-bit depth span of the word members on processors with 256-bit integer lanes, as one
// function: the member's own sample points and steps (the very arithmetic of the shared runner),
// and every pixel of every run, its last partial group of eight included, from the 16-bit lanes,
// the partial group stored under a lane mask. Under the coverage clip the depth pass makes one
// short span call per touched run of blocks, so the shared runner's per-run hand-overs and its
// pixel-at-a-time tails cost as much as the pixels; here they are gone. Internal to warp/.
#include "warp/warp_spans_core.h"

namespace warp_detail {

// Columns and rows from the lanes are clamped to the face exactly as the one-pixel loops clamp
// them (the word coordinates are unsigned, so only the upper clamp matters); the lanes are
// signed, hence the conditions checked by the caller: at least one fraction bit, a positive pitch
// and a face of under 2^15 texels a side.
struct DepthLanes {
    __m128i shift, indexWord, lastCol, lastRow, lane16;
    __m256i lane32;
    const uint32_t *texels;

    __attribute__((target("avx2"), always_inline)) DepthLanes(const uint32_t *t, int32_t f, int32_t pitch,
                                                               int32_t maxCol, int32_t maxRow)
        : shift(_mm_cvtsi32_si128(f)),
          indexWord(_mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(pitch) << 16) | 1u))),
          lastCol(_mm_set1_epi16(static_cast<int16_t>(maxCol))), lastRow(_mm_set1_epi16(static_cast<int16_t>(maxRow))),
          lane16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7)), lane32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)),
          texels(t) {}

    // The same from a sample point's coordinates and steps, turned into words as the member does.
    __attribute__((target("avx2"), always_inline)) void Words(uint32_t *out, int32_t count, int32_t u, int32_t v,
                                                              int32_t q, uint32_t su, uint32_t sv,
                                                              uint32_t sq) const {
        Run(out, count, Word(u), Word(v), static_cast<uint32_t>(q), Word(static_cast<int32_t>(su)),
            Word(static_cast<int32_t>(sv)), sq);
    }

    // count pixels (1 to 32) into out from the words u, v stepping by su, sv and q by sq.
    __attribute__((target("avx2"), always_inline)) void Run(uint32_t *out, int32_t count, uint32_t u, uint32_t v,
                                                            uint32_t q, uint32_t su, uint32_t sv,
                                                            uint32_t sq) const {
        const __m128i stepU = _mm_set1_epi16(static_cast<int16_t>(su));
        const __m128i stepV = _mm_set1_epi16(static_cast<int16_t>(sv));
        __m128i uw = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(u)), _mm_mullo_epi16(lane16, stepU));
        __m128i vw = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(v)), _mm_mullo_epi16(lane16, stepV));
        const __m128i stepU8 = _mm_slli_epi16(stepU, 3);
        const __m128i stepV8 = _mm_slli_epi16(stepV, 3);
        const __m256i sqv = _mm256_set1_epi32(static_cast<int32_t>(sq));
        __m256i qv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(q)), _mm256_mullo_epi32(lane32, sqv));
        const __m256i stepQ8 = _mm256_slli_epi32(sqv, 3);
        alignas(16) int32_t at[8];
        for (int32_t i = 0; i < count; i += 8) {
            WordIndices(at, uw, vw, shift, lastCol, lastRow, indexWord);
            uw = _mm_add_epi16(uw, stepU8);
            vw = _mm_add_epi16(vw, stepV8);
            // Lanes past the run's end still address texels inside the face (clamped); their
            // products are simply not stored.
            const __m256i entry = DepthEntries(texels, at, qv);
            if (count - i >= 8)
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), entry);
            else
                _mm256_maskstore_epi32(reinterpret_cast<int *>(out + i),
                                       _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lane32), entry);
            qv = _mm256_add_epi32(qv, stepQ8);
        }
    }
};

// The span [x0, x1) of the 32-bit depth member F (word addressing, last run ending on its last
// pixel), or false when this body cannot serve it and the shared runner must.
template <WarpSpanForm F>
__attribute__((target("avx2"))) bool DepthSpan32Wide(int32_t x0, int32_t x1, const ScanEdge &edge) {
    static_assert(F.kind == WarpTexelKind::Z32 && F.addressing == WarpAddressing::Word &&
                  F.rule == WarpRunRule::EndPixel);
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
    uint32_t *out = reinterpret_cast<uint32_t *>(runner.row);
    runner.Runs(
        x0, x1, edge,
        [&](int32_t x, int32_t count, uint32_t u, uint32_t v, uint32_t q, uint32_t su, uint32_t sv,
            uint32_t sq) __attribute__((target("avx2"))) {
            lanes.Words(out + x, count, static_cast<int32_t>(u), static_cast<int32_t>(v),
                        static_cast<int32_t>(q), su, sv, sq);
        });
    return true;
}

} // namespace warp_detail
