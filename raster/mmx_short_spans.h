#pragma once
// The short shaded perspective spans of the MMX family: one to seven pixels, or one whole segment,
// of a 16-bit texture shaded by the intensity on a 5-6-5 target, keyed or not, with or without the
// 32-bit depth test. Small triangles draw almost nothing else, so the span routines take these
// paths for them, and the scan converters' row loop calls the shortest in line with the values
// every span of a triangle reads taken from the globals once. The arithmetic is the general
// span's, step for step. Internal to raster/.
#include "host/cpu.h"
#include "raster/merge_cells.h"
#include "raster/raster_context.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern const float lastSegmentOffset[33][2];
extern const float lastSegmentReciprocal[33][2];

// The split-form shade of a pixel whose intensity lane is negative (extrapolated below zero):
// texel times m / 32 per channel as the general span steps it. Rare, so out of line.
[[gnu::cold]] uint32_t MmxShadeNegativeLane(uint32_t texel, uint32_t m);

// What every short span of one triangle reads.
struct MmxShortSpanTriangle {
    __m128d uvGradient; // dUdx, dVdx
    __m128d wiGradient; // dWdx, dIdx
    // The intensity lanes of eight pixels from the first one's, by saturating steps: the second
    // pixel's step, then one, two and three pair steps for the second to fourth pairs.
    __m128i laneSteps[4];
    const uint8_t *texels;
    uint32_t uMask, vMask, shift, key, zStep;
    int16_t laneStep; // one pair step
};

// The longest span of one perspective segment.
constexpr int32_t kMmxShortSegment = 32;

static_assert(offsetof(ScanEdge, v) == offsetof(ScanEdge, u) + 4 &&
              offsetof(SpanGlobalsRecord, dVdx) == offsetof(SpanGlobalsRecord, dUdx) + 4 &&
              offsetof(SpanGlobalsRecord, dWdx) == offsetof(SpanGlobalsRecord, dUdx) + 8 &&
              offsetof(SpanGlobalsRecord, dIdx) == offsetof(SpanGlobalsRecord, dUdx) + 12);

inline MmxShortSpanTriangle MmxShortSpanTriangleOf(const SpanGlobalsRecord &g) {
    const __m128 gradients = _mm_loadu_ps(&g.dUdx); // dUdx, dVdx, dWdx, dIdx
    const __m128i step = _mm_set1_epi16(static_cast<int16_t>(g.intensityStep2 & 0xFFFF));
    return {_mm_cvtps_pd(gradients),
            _mm_cvtps_pd(_mm_movehl_ps(gradients, gradients)),
            {_mm_set1_epi32(
                 static_cast<int>(static_cast<uint32_t>(static_cast<uint16_t>(g.intensityStep)) << 16)),
             _mm_and_si128(step, _mm_set_epi16(-1, -1, -1, -1, -1, -1, 0, 0)),
             _mm_and_si128(step, _mm_set_epi16(-1, -1, -1, -1, 0, 0, 0, 0)),
             _mm_and_si128(step, _mm_set_epi16(-1, -1, 0, 0, 0, 0, 0, 0))},
            g.texturePixels,
            static_cast<uint32_t>(g.uMask),
            static_cast<uint32_t>(g.vMask),
            static_cast<uint32_t>(g.texelShift) & 31,
            g.colourKeyPixel,
            static_cast<uint32_t>(g.zStep),
            static_cast<int16_t>(g.intensityStep2 & 0xFFFF)};
}

// Where a short span starts: the first pixel's texel coordinates (published as the segment
// table's first entry too), the per-pixel steps of u and v times 64 over its one segment (zero
// for a single pixel), its intensity and, with depth, its depth. The start values go two to a
// register (u with v, w with the intensity), each lane with the general span's own product and
// sum in double.
struct MmxShortStart {
    __m128i first, steps;
    uint32_t z;
    int16_t intensity;
};

// The values a row starts from at column xs: u and v (two to a register), w, the intensity and,
// with depth, the depth, each with the general span's own product and sum in double.
struct MmxRowValues {
    __m128d uv;
    double w;
    uint32_t z;
    int16_t intensity;
};

template <bool kDepth>
[[gnu::always_inline]] inline MmxRowValues MmxRowValuesOf(const MmxShortSpanTriangle &tri, int32_t xs,
                                                          const ScanEdge &left) {
    // xs + 1 is exact in double whether it is added as an integer or as a double.
    const __m128d p = _mm_set1_pd(static_cast<double>(xs + 1) - left.x);
    const __m128d uv =
        _mm_add_pd(_mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(&left.u))),
                   _mm_mul_pd(tri.uvGradient, p));
    const __m128d wi = _mm_add_pd(_mm_cvtps_pd(_mm_setr_ps(left.w, left.intensity, 0.0f, 0.0f)),
                                  _mm_mul_pd(tri.wiGradient, p));
    const double w = _mm_cvtsd_f64(wi);
    // The depth of the first pixel: w rounded to a float, times 2^31 exactly.
    uint32_t z = 0;
    if constexpr (kDepth)
        z = static_cast<uint32_t>(TruncToInt32Fast(static_cast<double>(static_cast<float>(w)) * 2147483648.0));
    return {uv, w, z, static_cast<int16_t>(_mm_cvttsd_si32(_mm_unpackhi_pd(wi, wi)))};
}

template <bool kDepth, bool kAlwaysSteps = false>
[[gnu::always_inline]] inline MmxShortStart MmxShortStartOf(const MmxShortSpanTriangle &tri, int32_t xs,
                                                            int32_t n, const ScanEdge &left) {
    const MmxRowValues row = MmxRowValuesOf<kDepth>(tri, xs, left);
    const __m128d uv = row.uv;
    const double w = row.w;
    MmxShortStart start;
    start.intensity = row.intensity;
    start.z = row.z;
    const __m128d at = _mm_div_pd(uv, _mm_set1_pd(w));
    start.first = _mm_cvttpd_epi32(at);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(SpanGlobals.segmentTable[0]), start.first);
    // A single pixel has no steps. Worked out all the same (kAlwaysSteps), its offset and
    // reciprocal of zero give a difference times zero, zero or not a number, which both truncate
    // and shift to zero steps: the same result without a branch on the length.
    start.steps = _mm_setzero_si128();
    if (kAlwaysSteps || n > 1) {
        const __m128d offset = _mm_set1_pd(static_cast<double>(lastSegmentOffset[n][0]));
        const double we = w + _mm_cvtsd_f64(offset) * _mm_cvtsd_f64(tri.wiGradient);
        const __m128d end = _mm_div_pd(_mm_add_pd(uv, _mm_mul_pd(offset, tri.uvGradient)), _mm_set1_pd(we));
        start.steps = _mm_slli_epi32(
            _mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(end, at),
                                        _mm_set1_pd(static_cast<double>(lastSegmentReciprocal[n][0])))),
            6);
    }
    return start;
}

// The texel addressing of a short span: u and v of four pixels times 64 in lanes, stepping four
// pixels at a time, masked, shifted down to texel offsets, and the texels read at them. A column
// past the span still addresses a texel inside the texture; its results are not stored.
struct MmxShortTexels {
    __m128i uLanes, vLanes, steps2, uMask, vMask, shift;
    const uint8_t *texels;

    // The first four pixels' u and v: the first pixel's plus 0, 1, 2 and 3 steps.
    [[gnu::always_inline]] MmxShortTexels(const MmxShortSpanTriangle &tri, const MmxShortStart &start)
        : uMask(_mm_set1_epi32(static_cast<int>(tri.uMask))),
          vMask(_mm_set1_epi32(static_cast<int>(tri.vMask))),
          shift(_mm_cvtsi32_si128(static_cast<int>(tri.shift))), texels(tri.texels) {
        const __m128i uv64 = _mm_slli_epi32(start.first, 6);
        const __m128i steps = start.steps;
        steps2 = _mm_add_epi32(steps, steps);
        const __m128i low = _mm_unpacklo_epi32(_mm_setzero_si128(), steps);            // 0, du, 0, dv
        const __m128i high = _mm_unpacklo_epi32(steps2, _mm_add_epi32(steps2, steps)); // 2du, 3du, 2dv, 3dv
        uLanes =
            _mm_add_epi32(_mm_shuffle_epi32(uv64, _MM_SHUFFLE(0, 0, 0, 0)), _mm_unpacklo_epi64(low, high));
        vLanes =
            _mm_add_epi32(_mm_shuffle_epi32(uv64, _MM_SHUFFLE(1, 1, 1, 1)), _mm_unpackhi_epi64(low, high));
    }

    // The next four pixels' offsets, to `at` (16-byte aligned).
    [[gnu::always_inline]] void Offsets(uint32_t *at) const {
        _mm_store_si128(
            reinterpret_cast<__m128i *>(at),
            _mm_srl_epi32(_mm_or_si128(_mm_and_si128(uLanes, uMask), _mm_and_si128(vLanes, vMask)), shift));
    }
    [[gnu::always_inline]] void StepFour() {
        const __m128i steps4 = _mm_add_epi32(steps2, steps2);
        uLanes = _mm_add_epi32(uLanes, _mm_shuffle_epi32(steps4, _MM_SHUFFLE(0, 0, 0, 0)));
        vLanes = _mm_add_epi32(vLanes, _mm_shuffle_epi32(steps4, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    [[gnu::always_inline]] int Texel(uint32_t index) const {
        uint16_t t;
        std::memcpy(&t, texels + 2 * static_cast<size_t>(index), 2);
        return static_cast<int>(t);
    }
    // The texels of the first four pixels, or of all eight (`eight`), their offsets read back from
    // memory and the texels put together in general registers: the vector unit's queue, which the
    // row's long chain of dependent steps fills, then holds fewer of its instructions.
    [[gnu::always_inline]] __m128i Gathered(uint32_t *at, bool eight) {
        Offsets(at);
        if (eight) {
            StepFour();
            Offsets(at + 4);
        }
        asm("" : "+m"(*reinterpret_cast<uint32_t(*)[8]>(at)));
        auto four = [&](const uint32_t *o) __attribute__((always_inline)) {
            return static_cast<uint64_t>(Texel(o[0])) | static_cast<uint64_t>(Texel(o[1])) << 16 |
                   static_cast<uint64_t>(Texel(o[2])) << 32 | static_cast<uint64_t>(Texel(o[3])) << 48;
        };
        const __m128i low = _mm_cvtsi64_si128(static_cast<long long>(four(at)));
        return eight ? _mm_unpacklo_epi64(low, _mm_cvtsi64_si128(static_cast<long long>(four(at + 4)))) : low;
    }
    // The texels at four offsets, into the lanes from the first one's on.
    [[gnu::always_inline]] __m128i FirstFour(const uint32_t *at) const {
        __m128i t = _mm_cvtsi32_si128(Texel(at[0]));
        t = _mm_insert_epi16(t, Texel(at[1]), 1);
        t = _mm_insert_epi16(t, Texel(at[2]), 2);
        return _mm_insert_epi16(t, Texel(at[3]), 3);
    }
    [[gnu::always_inline]] __m128i NextFour(__m128i t, const uint32_t *at) const {
        t = _mm_insert_epi16(t, Texel(at[0]), 4);
        t = _mm_insert_epi16(t, Texel(at[1]), 5);
        t = _mm_insert_epi16(t, Texel(at[2]), 6);
        return _mm_insert_epi16(t, Texel(at[3]), 7);
    }
};

// The intensity lanes of the first eight pixels: pixel i takes lane i & 1, and each lane one
// saturating pair step every other pixel.
[[gnu::always_inline]] inline __m128i MmxShortLanes(const MmxShortSpanTriangle &tri, int16_t intensity) {
    __m128i lanes = _mm_adds_epi16(_mm_set1_epi16(intensity), tri.laneSteps[0]);
    lanes = _mm_adds_epi16(lanes, tri.laneSteps[1]);
    lanes = _mm_adds_epi16(lanes, tri.laneSteps[2]);
    return _mm_adds_epi16(lanes, tri.laneSteps[3]);
}

// The multiply-high shade of eight texels where a lane is not negative (the others take the
// split form, see below).
[[gnu::always_inline]] inline __m128i MmxShortShade(__m128i t, __m128i lanes) {
    const __m128i redBlue = _mm_set1_epi16(static_cast<int16_t>(0xF81F));
    const __m128i green = _mm_set1_epi16(0x07E0);
    const __m128i level = _mm_slli_epi16(_mm_srli_epi16(lanes, 10), 11);
    return _mm_or_si128(_mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, redBlue), level), redBlue),
                        _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, green), level), green));
}

// The pixels among the first count whose intensity lane is negative, one bit each.
[[gnu::always_inline]] inline uint32_t MmxNegativeLanes(__m128i lanes, int32_t count) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lanes, _mm_setzero_si128()))) &
           ((1u << count) - 1);
}

// The split-form shades of the pixels marked in `negative`, over their multiply-high ones. Rare,
// so out of line, where it takes no registers from the spans around it.
[[gnu::cold, gnu::noinline]] inline void MmxShadeNegatives(uint32_t negative, int32_t count, __m128i lanes,
                                                           const uint16_t *texels, uint16_t *results) {
    alignas(16) uint16_t laneValues[8];
    _mm_store_si128(reinterpret_cast<__m128i *>(laneValues), lanes);
    for (int32_t i = 0; i < count; ++i)
        if ((negative >> i) & 1)
            results[i] = static_cast<uint16_t>(
                MmxShadeNegativeLane(texels[i], static_cast<uint32_t>(laneValues[i]) >> 10));
}

// count pixels tested and stored one by one: the depth test, the key, then the pixel and its cell.
template <bool kDepth, bool kKeyed>
[[gnu::always_inline]] inline uint32_t MmxStoreShortPixels(const MmxShortSpanTriangle &tri, int32_t count,
                                                           const uint16_t *texels, const uint16_t *results,
                                                           uint16_t *target, [[maybe_unused]] uint32_t *depth,
                                                           [[maybe_unused]] uint32_t z) {
    for (int32_t i = 0; i < count; ++i) {
        bool pass = true;
        if constexpr (kDepth)
            pass = z >= depth[i];
        if constexpr (kKeyed)
            pass = pass && texels[i] != tri.key;
        if (pass) {
            target[i] = results[i];
            if constexpr (kDepth)
                depth[i] = z;
        }
        if constexpr (kDepth)
            z += tri.zStep;
    }
    return z;
}

// n pixels (1 to 7) from column xs of the rows given, the left edge at this row: its start, then
// its texels, intensity lanes and shades four or eight at a time as the eight-pixel blocks make
// them.
template <bool kDepth, bool kKeyed>
inline void MmxShortShadedSpan(const MmxShortSpanTriangle &tri, int32_t xs, int32_t n, const ScanEdge &left,
                               uint8_t *targetRow, uint8_t *zRow) {
    const MmxShortStart start = MmxShortStartOf<kDepth>(tri, xs, n, left);
    uint16_t *const target = reinterpret_cast<uint16_t *>(targetRow) + xs;
    [[maybe_unused]] uint32_t *const depth = kDepth ? reinterpret_cast<uint32_t *>(zRow) + xs : nullptr;

    MmxShortTexels texelLanes(tri, start);
    alignas(16) uint32_t at[8];
    texelLanes.Offsets(at);
    __m128i t = texelLanes.FirstFour(at);
    if (n > 4) {
        texelLanes.StepFour();
        texelLanes.Offsets(at + 4);
        t = texelLanes.NextFour(t, at + 4);
    }
    const __m128i lanes = MmxShortLanes(tri, start.intensity);
    const __m128i shaded = MmxShortShade(t, lanes);
    const uint32_t negative = MmxNegativeLanes(lanes, n);
    alignas(16) uint16_t texels[8], results[8];
    _mm_store_si128(reinterpret_cast<__m128i *>(texels), t);
    _mm_store_si128(reinterpret_cast<__m128i *>(results), shaded);
    if (negative != 0) [[unlikely]]
        MmxShadeNegatives(negative, n, lanes, texels, results);
    MmxStoreShortPixels<kDepth, kKeyed>(tri, n, texels, results, target, depth, start.z);
}

// A span of one whole perspective segment, 8 to kMmxShortSegment pixels: the start as above, then
// the texels, intensity lanes and shades eight pixels at a time as the general span's blocks make
// them, whole groups tested and stored at once, the rest pixel by pixel.
template <bool kDepth, bool kKeyed>
[[gnu::noinline]] void MmxSegmentShadedSpan(const MmxShortSpanTriangle &tri, int32_t xs, int32_t n,
                                            const ScanEdge &left, uint8_t *targetRow, uint8_t *zRow) {
    const MmxShortStart start = MmxShortStartOf<kDepth>(tri, xs, n, left);
    [[maybe_unused]] uint32_t z = start.z;
    uint16_t *target = reinterpret_cast<uint16_t *>(targetRow) + xs;
    [[maybe_unused]] uint32_t *depth = kDepth ? reinterpret_cast<uint32_t *>(zRow) + xs : nullptr;

    MmxShortTexels texelLanes(tri, start);
    __m128i lanes = MmxShortLanes(tri, start.intensity);
    const __m128i laneStep = _mm_set1_epi16(tri.laneStep);
    int32_t remaining = n;
    for (;;) {
        const int32_t count = remaining < 8 ? remaining : 8;
        alignas(16) uint32_t at[8];
        texelLanes.Offsets(at);
        texelLanes.StepFour();
        texelLanes.Offsets(at + 4);
        texelLanes.StepFour();
        const __m128i t = texelLanes.NextFour(texelLanes.FirstFour(at), at + 4);
        __m128i shaded = MmxShortShade(t, lanes);
        const uint32_t negative = MmxNegativeLanes(lanes, count);
        alignas(16) uint16_t texels[8], results[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(texels), t);
        if (negative != 0) [[unlikely]] {
            _mm_store_si128(reinterpret_cast<__m128i *>(results), shaded);
            MmxShadeNegatives(negative, count, lanes, texels, results);
            shaded = _mm_load_si128(reinterpret_cast<const __m128i *>(results));
        }
        if (count == 8) {
            // A whole group: its tests meet in one mask of 16-bit lanes, and the pixels and cells
            // that fail keep their old values.
            __m128i drop = _mm_setzero_si128();
            if constexpr (kKeyed) {
                if (tri.key <= 0xFFFF)
                    drop = _mm_cmpeq_epi16(t, _mm_set1_epi16(static_cast<int16_t>(tri.key)));
            }
            if constexpr (kDepth) {
                // Unsigned comparison through the signed one: depths and cells with their top bit
                // flipped.
                const __m128i bias = _mm_set1_epi32(INT32_MIN);
                const __m128i zaRaw = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(z)),
                                                    _mm_set_epi32(static_cast<int>(3 * tri.zStep),
                                                                  static_cast<int>(2 * tri.zStep),
                                                                  static_cast<int>(tri.zStep), 0));
                const __m128i zbRaw = _mm_add_epi32(zaRaw, _mm_set1_epi32(static_cast<int>(4 * tri.zStep)));
                const __m128i za = _mm_xor_si128(zaRaw, bias), zb = _mm_xor_si128(zbRaw, bias);
                const __m128i c0 =
                    _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(depth)), bias);
                const __m128i c1 =
                    _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(depth + 4)), bias);
                drop = _mm_or_si128(drop, _mm_packs_epi32(_mm_cmpgt_epi32(c0, za), _mm_cmpgt_epi32(c1, zb)));
                z += 8 * tri.zStep;
                if (_mm_movemask_epi8(drop) == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(depth), zaRaw);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(depth + 4), zbRaw);
                } else {
                    StoreMergedCells(depth, c0, c1, za, zb, _mm_unpacklo_epi16(drop, drop),
                                     _mm_unpackhi_epi16(drop, drop), bias);
                    shaded = MergePixels(shaded, drop, target);
                }
            } else if constexpr (kKeyed) {
                shaded = MergePixels(shaded, drop, target);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(target), shaded);
        } else {
            _mm_store_si128(reinterpret_cast<__m128i *>(results), shaded);
            z = MmxStoreShortPixels<kDepth, kKeyed>(tri, count, texels, results, target, depth, z);
        }
        remaining -= count;
        if (remaining <= 0)
            return;
        // The next group: each pair four pair steps on, one saturating step at a time.
        lanes = _mm_adds_epi16(
            _mm_adds_epi16(_mm_adds_epi16(_mm_adds_epi16(lanes, laneStep), laneStep), laneStep), laneStep);
        target += 8;
        if constexpr (kDepth)
            depth += 8;
    }
}

// The wide extensions the short spans use where the processor has them: 512-bit integer forms of
// bytes, words and 128/256-bit vectors, for their masked loads, compares and stores.
#define TBO_MMX_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vl")))

// Off only in tests, to hold the other path to the same pictures on a processor that has them.
extern bool gMmxWideShortSpans;

inline bool MmxWideShortSpans() {
    return host::HasAvx512Words() && gMmxWideShortSpans;
}

// What the wide short spans of one triangle test with: the depths of eight pixels from the first
// one's (0 to 7 steps, wrapping as the step-by-step sum does) and the key in every word lane,
// or no key where it is no 16-bit texel.
template <bool kDepth, bool kKeyed> struct MmxWideStores {
    __m256i zRamp;
    __m128i key;
    bool keyed;

    TBO_MMX_WIDE_TARGET explicit MmxWideStores(const MmxShortSpanTriangle &tri) {
        zRamp = _mm256_setzero_si256();
        if constexpr (kDepth)
            zRamp = _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(tri.zStep)),
                                       _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        keyed = kKeyed && tri.key <= 0xFFFF;
        key = _mm_set1_epi16(static_cast<int16_t>(tri.key));
    }
};

// Eight texels shaded by their intensity lanes, then written under one mask of the pixels that
// pass (those of `span`, the depth test, the key) with their cells; `count` is the number of
// pixels in `span`. The masked lanes are neither read nor written.
template <bool kDepth, bool kKeyed>
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline void
MmxWideShadeAndStore(const MmxWideStores<kDepth, kKeyed> &stores, __m128i t, __m128i lanes, __mmask8 span,
                     int32_t count, uint16_t *target, [[maybe_unused]] uint32_t *depth,
                     [[maybe_unused]] __m256i z) {
    __m128i shaded = MmxShortShade(t, lanes);
    const uint32_t negative = _mm_movepi16_mask(lanes) & span;
    if (negative != 0) [[unlikely]] {
        alignas(16) uint16_t texels[8], results[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(texels), t);
        _mm_store_si128(reinterpret_cast<__m128i *>(results), shaded);
        MmxShadeNegatives(negative, count, lanes, texels, results);
        shaded = _mm_load_si128(reinterpret_cast<const __m128i *>(results));
    }
    __mmask8 keep = span;
    if constexpr (kKeyed) {
        if (stores.keyed)
            keep = _mm_mask_cmpneq_epi16_mask(keep, t, stores.key);
    }
    if constexpr (kDepth) {
        keep = _mm256_mask_cmpge_epu32_mask(keep, z, _mm256_maskz_loadu_epi32(keep, depth));
        _mm256_mask_storeu_epi32(depth, keep, z);
    }
    _mm_mask_storeu_epi16(target, keep, shaded);
}

// MmxShortShadedSpan with the wide extensions: the same start, texels and shades, then one mask
// of the pixels that pass (inside the span, the depth test, the key) under which the pixels and
// their cells are written at once. The masked lanes are neither read nor written.
template <bool kDepth, bool kKeyed>
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline void
MmxShortShadedSpanWide(const MmxShortSpanTriangle &tri, const MmxWideStores<kDepth, kKeyed> &stores,
                       int32_t xs, int32_t n, const ScanEdge &left, uint8_t *targetRow, uint8_t *zRow) {
    const MmxShortStart start = MmxShortStartOf<kDepth, true>(tri, xs, n, left);
    uint16_t *const target = reinterpret_cast<uint16_t *>(targetRow) + xs;

    MmxShortTexels texelLanes(tri, start);
    alignas(16) uint32_t at[8];
    const __m128i t = texelLanes.Gathered(at, n > 4);
    const __mmask8 span = static_cast<__mmask8>((1u << n) - 1);
    [[maybe_unused]] uint32_t *const depth = kDepth ? reinterpret_cast<uint32_t *>(zRow) + xs : nullptr;
    MmxWideShadeAndStore(stores, t, MmxShortLanes(tri, start.intensity), span, n, target, depth,
                         _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(start.z)), stores.zRamp));
}

// The running state of a wide shaded row from one group of eight to the next: where it writes,
// its depths and its intensity lanes.
template <bool kDepth> struct MmxWideRow {
    uint16_t *target;
    uint32_t *depth;
    __m256i z;
    __m128i lanes;
};

// `count` pixels of a row (at least one), from texelLanes' first four on, eight at a time as the
// general span's blocks make them: each group's pixels and cells written under one mask of those
// that pass, the last group's columns past the count masked off with them rather than stored
// pixel by pixel. The row is left at the next group.
template <bool kDepth, bool kKeyed>
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline void
MmxWideShadedGroups(const MmxShortSpanTriangle &tri, const MmxWideStores<kDepth, kKeyed> &stores,
                    MmxShortTexels &texelLanes, MmxWideRow<kDepth> &row, int32_t count) {
    const __m128i laneStep = _mm_set1_epi16(tri.laneStep);
    // Eight depth steps at once wrap as eight single ones do.
    [[maybe_unused]] const __m256i zStep8 = _mm256_set1_epi32(static_cast<int>(8 * tri.zStep));
    int32_t remaining = count;
    for (;;) {
        const __mmask8 span =
            remaining >= 8 ? static_cast<__mmask8>(0xFF) : static_cast<__mmask8>((1u << remaining) - 1);
        alignas(16) uint32_t at[8];
        const __m128i t = texelLanes.Gathered(at, true);
        texelLanes.StepFour();
        MmxWideShadeAndStore(stores, t, row.lanes, span, remaining < 8 ? remaining : 8, row.target, row.depth,
                             row.z);
        // The next group: each pair four pair steps on, one saturating step at a time.
        row.lanes = _mm_adds_epi16(
            _mm_adds_epi16(_mm_adds_epi16(_mm_adds_epi16(row.lanes, laneStep), laneStep), laneStep),
            laneStep);
        row.target += 8;
        if constexpr (kDepth) {
            row.depth += 8;
            row.z = _mm256_add_epi32(row.z, zStep8);
        }
        remaining -= 8;
        if (remaining <= 0)
            return;
    }
}

template <bool kDepth>
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline MmxWideRow<kDepth>
MmxWideRowOf(const MmxShortSpanTriangle &tri, const __m256i &zRamp, const MmxShortStart &start, int32_t xs,
             uint8_t *targetRow, uint8_t *zRow) {
    return {reinterpret_cast<uint16_t *>(targetRow) + xs,
            kDepth ? reinterpret_cast<uint32_t *>(zRow) + xs : nullptr,
            _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(start.z)), zRamp),
            MmxShortLanes(tri, start.intensity)};
}

// MmxSegmentShadedSpan with the wide extensions, for a span of one whole perspective segment (8
// to kMmxShortSegment pixels).
template <bool kDepth, bool kKeyed>
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline void
MmxSegmentShadedSpanWide(const MmxShortSpanTriangle &tri, const MmxWideStores<kDepth, kKeyed> &stores,
                         int32_t xs, int32_t n, const ScanEdge &left, uint8_t *targetRow, uint8_t *zRow) {
    const MmxShortStart start = MmxShortStartOf<kDepth, true>(tri, xs, n, left);
    MmxShortTexels texelLanes(tri, start);
    MmxWideRow<kDepth> row = MmxWideRowOf<kDepth>(tri, stores.zRamp, start, xs, targetRow, zRow);
    MmxWideShadedGroups(tri, stores, texelLanes, row, n);
}

// The general span's longer rows (more than one segment, up to the segment table's length) with
// the wide extensions: its segment starts, each a division of u and v by w stepped 32 pixels on in
// double, published in the segment table as it does; its last segment's steps from the row's last
// pixel; then each segment's groups as above, the row's state carried from one to the next.
template <bool kDepth, bool kKeyed>
[[gnu::noinline]] TBO_MMX_WIDE_TARGET void
MmxLongShadedSpanWide(const MmxShortSpanTriangle &tri, const MmxWideStores<kDepth, kKeyed> &stores,
                      int32_t xs, int32_t n, const ScanEdge &left, uint8_t *targetRow, uint8_t *zRow) {
    SpanGlobalsRecord &g = SpanGlobals;
    const MmxRowValues values = MmxRowValuesOf<kDepth>(tri, xs, left);
    __m128d uv = values.uv;
    double w = values.w;
    MmxShortStart start;
    start.intensity = values.intensity;
    start.z = values.z;
    int32_t full = n >> 5, last = n & 31;
    if (last == 0) {
        --full;
        last = 32;
    }
    int32_t(*table)[2] = g.segmentTable;
    __m128d at = _mm_div_pd(uv, _mm_set1_pd(w));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(table[0]), _mm_cvttpd_epi32(at));
    const __m128d uv32 = _mm_cvtps_pd(_mm_setr_ps(g.dUdx32, g.dVdx32, 0.0f, 0.0f));
    const double w32 = g.dWdx32;
    for (int32_t k = 1; k <= full; ++k) {
        w += w32;
        uv = _mm_add_pd(uv, uv32);
        at = _mm_div_pd(uv, _mm_set1_pd(w));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(table[k]), _mm_cvttpd_epi32(at));
    }
    const __m128d offset = _mm_set1_pd(static_cast<double>(lastSegmentOffset[last][0]));
    const double we = w + _mm_cvtsd_f64(offset) * _mm_cvtsd_f64(tri.wiGradient);
    const __m128d end = _mm_div_pd(_mm_add_pd(uv, _mm_mul_pd(offset, tri.uvGradient)), _mm_set1_pd(we));
    // A last segment of one pixel has no steps (its reciprocal is zero: the product would be zero
    // or, from an infinite difference, not a number, which both truncate and shift to zero).
    const __m128i lastSteps = _mm_slli_epi32(
        _mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(end, at),
                                    _mm_set1_pd(static_cast<double>(lastSegmentReciprocal[last][0])))),
        6);

    MmxWideRow<kDepth> row = MmxWideRowOf<kDepth>(tri, stores.zRamp, start, xs, targetRow, zRow);
    for (int32_t k = 0; k <= full; ++k) {
        const __m128i s0 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(table[k]));
        start.first = s0;
        if (k < full) {
            const __m128i s1 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(table[k + 1]));
            start.steps = _mm_slli_epi32(_mm_sub_epi32(_mm_srai_epi32(s1, 5), _mm_srai_epi32(s0, 5)), 6);
        } else {
            start.steps = lastSteps;
        }
        MmxShortTexels texelLanes(tri, start);
        MmxWideShadedGroups(tri, stores, texelLanes, row, k < full ? 32 : last);
    }
}

// base plus step times the column (0 to 7) in each group of eight lanes, from masked sums of the
// step times one, two and four: the products wrap as the multiplication's, a shorter chain.
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m512i MmxWideRamp(__m512i base, __m512i step) {
    __m512i sum = _mm512_mask_add_epi32(base, 0xAAAA, base, step);
    sum = _mm512_mask_add_epi32(sum, 0xCCCC, sum, _mm512_slli_epi32(step, 1));
    return _mm512_mask_add_epi32(sum, 0xF0F0, sum, _mm512_slli_epi32(step, 2));
}

// Four texels of a 16-bit texture at the offsets o[0] to o[3], in the four words of the low half:
// one scalar read each (the offsets are random enough that gathers are slower).
[[gnu::always_inline]] inline __m128i MmxFourTexels(const uint8_t *texels, const uint32_t *o) {
    auto texel = [&](uint32_t index) __attribute__((always_inline)) {
        uint16_t t;
        std::memcpy(&t, texels + 2 * static_cast<size_t>(index), 2);
        return static_cast<uint64_t>(t);
    };
    return _mm_cvtsi64_si128(
        static_cast<long long>(texel(o[0]) | texel(o[1]) << 16 | texel(o[2]) << 32 | texel(o[3]) << 48));
}

// Two consecutive rows of one triangle section, each of 1 to 8 pixels, in one pass of the vector
// code: MmxShortShadedSpanWide's every step (an eight-pixel row's is the one group that
// MmxSegmentShadedSpanWide would draw) with the first row in the low half of each register
// and the second in the high half, lane for lane the single row's products, sums, quotients,
// truncations and saturating steps. The rows' texels are read and their pixels and cells written
// row by row (the rows are a pitch apart and never overlap). The segment table's first entry is
// left as the second row would leave it. Each row is given by its first column and length, the
// left edge's x, (u, v) and (w, intensity) at that row as two float pairs, and its target and depth
// rows.
struct MmxRowPair {
    int32_t xs[2], n[2];
    __m128 x;  // x of each row
    __m128 uv; // u, v of the first row, then of the second
    __m128 wi; // w, intensity of the first row, then of the second
    uint8_t *targetRow[2], *zRow[2];
};

// The compiler's 512-bit forms start from an undefined register, which it then warns of.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The two rows' starts: each row's depth and intensity (zA, zB, iA, iB), first texel coordinates
// (uA, vA, uB, vB; the second row's published as the segment table's first entry) and per-pixel
// steps times 64, from both rows' start quotients in one division and their end quotients in another.
struct MmxRowPairStarts {
    __m128i zi, first, steps;
};

template <bool kDepth>
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline MmxRowPairStarts
MmxRowPairStartsOf(const MmxShortSpanTriangle &tri, const MmxRowPair &rows) {
    const int32_t nA = rows.n[0], nB = rows.n[1];
    // Each row's distance from the edge, in both lanes of its half.
    const __m128d p2 = _mm_sub_pd(_mm_cvtepi32_pd(_mm_setr_epi32(rows.xs[0] + 1, rows.xs[1] + 1, 0, 0)),
                                  _mm_cvtps_pd(rows.x));
    const __m256d p = _mm256_permute4x64_pd(_mm256_castpd128_pd256(p2), _MM_SHUFFLE(1, 1, 0, 0));
    const __m256d uvGradient = _mm256_broadcast_pd(&tri.uvGradient);
    const __m256d wiGradient = _mm256_broadcast_pd(&tri.wiGradient);
    const __m256d uv = _mm256_add_pd(_mm256_cvtps_pd(rows.uv), _mm256_mul_pd(uvGradient, p));
    const __m256d wi = _mm256_add_pd(_mm256_cvtps_pd(rows.wi), _mm256_mul_pd(wiGradient, p));
    const __m256d w = _mm256_movedup_pd(wi); // each row's w in both lanes of its half
    // Each row's depth (w rounded to a float, times 2^31 exactly) and intensity, truncated at once:
    // zA, zB, iA, iB.
    const __m256d wiSorted = _mm256_permute4x64_pd(wi, _MM_SHUFFLE(3, 1, 2, 0));
    __m128d ws = _mm256_castpd256_pd128(wiSorted);
    if constexpr (kDepth)
        ws = _mm_mul_pd(_mm_cvtps_pd(_mm_cvtpd_ps(ws)), _mm_set1_pd(2147483648.0));
    const __m128i zi = _mm256_cvttpd_epi32(_mm256_insertf128_pd(wiSorted, ws, 0));

    // Both rows' start and end quotients: two 256-bit divisions, not one 512-bit one, which on some
    // cores takes as long as both and delays the start quotients the rows wait on.
    const __m256d offset = _mm256_cvtps_pd(_mm_setr_ps(lastSegmentOffset[nA][0], lastSegmentOffset[nA][0],
                                                       lastSegmentOffset[nB][0], lastSegmentOffset[nB][0]));
    const __m256d we = _mm256_add_pd(w, _mm256_mul_pd(offset, _mm256_permute4x64_pd(wiGradient, 0)));
    const __m256d endUv = _mm256_add_pd(uv, _mm256_mul_pd(offset, uvGradient));
    const __m256d at = _mm256_div_pd(uv, w);
    const __m256d end = _mm256_div_pd(endUv, we);
    const __m128i first = _mm256_cvttpd_epi32(at); // uA, vA, uB, vB
    _mm_storeh_pd(reinterpret_cast<double *>(SpanGlobals.segmentTable[0]), _mm_castsi128_pd(first));
    const __m256d reciprocal =
        _mm256_cvtps_pd(_mm_setr_ps(lastSegmentReciprocal[nA][0], lastSegmentReciprocal[nA][0],
                                    lastSegmentReciprocal[nB][0], lastSegmentReciprocal[nB][0]));
    const __m128i steps =
        _mm_slli_epi32(_mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(end, at), reciprocal)), 6);
    return {zi, first, steps};
}

template <bool kDepth, bool kKeyed>
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline void
MmxShortShadedPairWide(const MmxShortSpanTriangle &tri, const MmxWideStores<kDepth, kKeyed> &stores,
                       const MmxRowPair &rows) {
    const int32_t nA = rows.n[0], nB = rows.n[1];
    const auto [zi, first, steps] = MmxRowPairStartsOf<kDepth>(tri, rows);

    // u and v times 64 of eight pixels of each row, masked and shifted to texel offsets.
    const __m256i startSteps =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_slli_epi32(first, 6)), steps, 1);
    const __m512i uIndex = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2);
    const __m512i vIndex = _mm512_setr_epi32(1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m512i four = _mm512_set1_epi32(4);
    const __m512i wide = _mm512_zextsi256_si512(startSteps);
    const __m512i u = MmxWideRamp(_mm512_permutexvar_epi32(uIndex, wide),
                                  _mm512_permutexvar_epi32(_mm512_add_epi32(uIndex, four), wide));
    const __m512i v = MmxWideRamp(_mm512_permutexvar_epi32(vIndex, wide),
                                  _mm512_permutexvar_epi32(_mm512_add_epi32(vIndex, four), wide));
    alignas(64) uint32_t at16[16];
    _mm512_store_si512(
        at16,
        _mm512_srl_epi32(_mm512_or_si512(_mm512_and_si512(u, _mm512_set1_epi32(static_cast<int>(tri.uMask))),
                                         _mm512_and_si512(v, _mm512_set1_epi32(static_cast<int>(tri.vMask)))),
                         _mm_cvtsi32_si128(static_cast<int>(tri.shift))));
    asm("" : "+m"(at16));
    auto fourTexels = [&](const uint32_t *o) __attribute__((always_inline)) {
        return MmxFourTexels(tri.texels, o);
    };
    __m128i tA = fourTexels(at16);
    if (nA > 4)
        tA = _mm_unpacklo_epi64(tA, fourTexels(at16 + 4));
    __m128i tB = fourTexels(at16 + 8);
    if (nB > 4)
        tB = _mm_unpacklo_epi64(tB, fourTexels(at16 + 12));
    const __m256i t = _mm256_inserti128_si256(_mm256_castsi128_si256(tA), tB, 1);

    // The intensity lanes: each row's intensity in every word of its half, then the four saturating
    // steps.
    __m256i lanes = _mm256_permutexvar_epi16(
        _mm256_setr_epi16(4, 4, 4, 4, 4, 4, 4, 4, 6, 6, 6, 6, 6, 6, 6, 6), _mm256_castsi128_si256(zi));
    for (int k = 0; k < 4; ++k)
        lanes = _mm256_adds_epi16(lanes, _mm256_broadcastsi128_si256(tri.laneSteps[k]));
    const __m256i redBlue = _mm256_set1_epi16(static_cast<int16_t>(0xF81F));
    const __m256i green = _mm256_set1_epi16(0x07E0);
    const __m256i level = _mm256_slli_epi16(_mm256_srli_epi16(lanes, 10), 11);
    __m256i shaded =
        _mm256_or_si256(_mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(t, redBlue), level), redBlue),
                        _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(t, green), level), green));
    const __mmask16 span = static_cast<__mmask16>(((1u << nA) - 1) | ((1u << nB) - 1) << 8);
    const uint32_t negative = _mm256_movepi16_mask(lanes) & span;
    if (negative != 0) [[unlikely]] {
        alignas(32) uint16_t texels[16], results[16], laneValues[16];
        _mm256_store_si256(reinterpret_cast<__m256i *>(texels), t);
        _mm256_store_si256(reinterpret_cast<__m256i *>(results), shaded);
        _mm256_store_si256(reinterpret_cast<__m256i *>(laneValues), lanes);
        MmxShadeNegatives(negative & 0xFF, nA, _mm_load_si128(reinterpret_cast<const __m128i *>(laneValues)),
                          texels, results);
        MmxShadeNegatives(negative >> 8, nB,
                          _mm_load_si128(reinterpret_cast<const __m128i *>(laneValues + 8)), texels + 8,
                          results + 8);
        shaded = _mm256_load_si256(reinterpret_cast<const __m256i *>(results));
    }
    __mmask16 keep = span;
    if constexpr (kKeyed) {
        if (stores.keyed)
            keep = _mm256_mask_cmpneq_epi16_mask(keep, t, _mm256_broadcastsi128_si256(stores.key));
    }
    uint16_t *const targetA = reinterpret_cast<uint16_t *>(rows.targetRow[0]) + rows.xs[0];
    uint16_t *const targetB = reinterpret_cast<uint16_t *>(rows.targetRow[1]) + rows.xs[1];
    __mmask8 keepA = static_cast<__mmask8>(keep), keepB = static_cast<__mmask8>(keep >> 8);
    if constexpr (kDepth) {
        const __m512i z = _mm512_add_epi32(
            _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1),
                                     _mm512_zextsi128_si512(zi)),
            _mm512_inserti64x4(_mm512_zextsi256_si512(stores.zRamp), stores.zRamp, 1));
        const __m256i zA = _mm512_castsi512_si256(z), zB = _mm512_extracti64x4_epi64(z, 1);
        uint32_t *const depthA = reinterpret_cast<uint32_t *>(rows.zRow[0]) + rows.xs[0];
        uint32_t *const depthB = reinterpret_cast<uint32_t *>(rows.zRow[1]) + rows.xs[1];
        keepA = _mm256_mask_cmpge_epu32_mask(keepA, zA, _mm256_maskz_loadu_epi32(keepA, depthA));
        keepB = _mm256_mask_cmpge_epu32_mask(keepB, zB, _mm256_maskz_loadu_epi32(keepB, depthB));
        _mm256_mask_storeu_epi32(depthA, keepA, zA);
        _mm256_mask_storeu_epi32(depthB, keepB, zB);
    }
    _mm_mask_storeu_epi16(targetA, keepA, _mm256_castsi256_si128(shaded));
    _mm_mask_storeu_epi16(targetB, keepB, _mm256_extracti128_si256(shaded, 1));
}

// Two consecutive rows of one triangle section, each of 1 to 16 pixels (one of them more than
// eight), in one pass: the pair's starts, then MmxSegmentShadedSpanWide's two groups of each row
// with the first row in the low half of each 512-bit register and the second in the high half,
// sixteen lanes a row. A row's second group is its first stepped as the group loop steps it: u and
// v eight steps on, the depths eight depth steps on (both wrapping as the sums do) and the
// intensity lanes four saturating pair steps on, one at a time. The record is left as by the pair.
template <bool kDepth, bool kKeyed>
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline void
MmxSegmentShadedPairWide(const MmxShortSpanTriangle &tri, const MmxWideStores<kDepth, kKeyed> &stores,
                         const MmxRowPair &rows) {
    const int32_t nA = rows.n[0], nB = rows.n[1];
    const auto [zi, first, steps] = MmxRowPairStartsOf<kDepth>(tri, rows);

    // u and v times 64 of sixteen pixels of each row, masked and shifted to texel offsets.
    const __m512i wide = _mm512_castsi256_si512(
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_slli_epi32(first, 6)), steps, 1));
    const __m512i uMask = _mm512_set1_epi32(static_cast<int>(tri.uMask));
    const __m512i vMask = _mm512_set1_epi32(static_cast<int>(tri.vMask));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(tri.shift));
    auto offsets = [&](int uAt) TBO_MMX_WIDE_TARGET __attribute__((always_inline)) {
        const __m512i uIndex = _mm512_set1_epi32(uAt), vIndex = _mm512_set1_epi32(uAt + 1);
        const __m512i uStep = _mm512_permutexvar_epi32(_mm512_add_epi32(uIndex, _mm512_set1_epi32(4)), wide);
        const __m512i vStep = _mm512_permutexvar_epi32(_mm512_add_epi32(vIndex, _mm512_set1_epi32(4)), wide);
        __m512i u = MmxWideRamp(_mm512_permutexvar_epi32(uIndex, wide), uStep);
        __m512i v = MmxWideRamp(_mm512_permutexvar_epi32(vIndex, wide), vStep);
        u = _mm512_mask_add_epi32(u, 0xFF00, u, _mm512_slli_epi32(uStep, 3));
        v = _mm512_mask_add_epi32(v, 0xFF00, v, _mm512_slli_epi32(vStep, 3));
        return _mm512_srl_epi32(_mm512_or_si512(_mm512_and_si512(u, uMask), _mm512_and_si512(v, vMask)),
                                shift);
    };
    alignas(64) uint32_t at32[32];
    _mm512_store_si512(at32, offsets(0));
    _mm512_store_si512(at32 + 16, offsets(2));
    asm("" : "+m"(at32));
    auto fourTexels = [&](const uint32_t *o) __attribute__((always_inline)) {
        return MmxFourTexels(tri.texels, o);
    };
    // Each row's texels four at a time, as far as its pixels go.
    auto rowTexels = [&](const uint32_t *o, int32_t n) TBO_MMX_WIDE_TARGET __attribute__((always_inline)) {
        __m128i low = fourTexels(o);
        if (n > 4)
            low = _mm_unpacklo_epi64(low, fourTexels(o + 4));
        __m128i high = _mm_setzero_si128();
        if (n > 8) {
            high = fourTexels(o + 8);
            if (n > 12)
                high = _mm_unpacklo_epi64(high, fourTexels(o + 12));
        }
        return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    };
    const __m512i t = _mm512_inserti64x4(_mm512_castsi256_si512(rowTexels(at32, nA)), rowTexels(at32 + 16, nB), 1);

    // The intensity lanes: each row's intensity in every word of its half, the first group's four
    // saturating steps, then the second group's four pair steps.
    __m512i lanes = _mm512_permutexvar_epi16(
        _mm512_setr_epi32(4 * 0x10001, 4 * 0x10001, 4 * 0x10001, 4 * 0x10001, 4 * 0x10001, 4 * 0x10001,
                          4 * 0x10001, 4 * 0x10001, 6 * 0x10001, 6 * 0x10001, 6 * 0x10001, 6 * 0x10001,
                          6 * 0x10001, 6 * 0x10001, 6 * 0x10001, 6 * 0x10001),
        _mm512_castsi128_si512(zi));
    for (int k = 0; k < 4; ++k)
        lanes = _mm512_adds_epi16(lanes, _mm512_broadcast_i32x4(tri.laneSteps[k]));
    const __m512i laneStep = _mm512_set1_epi16(tri.laneStep);
    for (int k = 0; k < 4; ++k)
        lanes = _mm512_mask_adds_epi16(lanes, 0xFF00FF00u, lanes, laneStep);
    const __m512i redBlue = _mm512_set1_epi16(static_cast<int16_t>(0xF81F));
    const __m512i green = _mm512_set1_epi16(0x07E0);
    const __m512i level = _mm512_slli_epi16(_mm512_srli_epi16(lanes, 10), 11);
    __m512i shaded =
        _mm512_or_si512(_mm512_and_si512(_mm512_mulhi_epu16(_mm512_and_si512(t, redBlue), level), redBlue),
                        _mm512_and_si512(_mm512_mulhi_epu16(_mm512_and_si512(t, green), level), green));
    const __mmask32 span = static_cast<__mmask32>(((1u << nA) - 1) | ((1u << nB) - 1) << 16);
    const uint32_t negative = _mm512_movepi16_mask(lanes) & span;
    if (negative != 0) [[unlikely]] {
        alignas(64) uint16_t texels[32], results[32], laneValues[32];
        _mm512_store_si512(texels, t);
        _mm512_store_si512(results, shaded);
        _mm512_store_si512(laneValues, lanes);
        for (int g = 0; g < 4; ++g)
            MmxShadeNegatives((negative >> (8 * g)) & 0xFF, 8,
                              _mm_load_si128(reinterpret_cast<const __m128i *>(laneValues + 8 * g)),
                              texels + 8 * g, results + 8 * g);
        shaded = _mm512_load_si512(results);
    }
    __mmask32 keep = span;
    if constexpr (kKeyed) {
        if (stores.keyed)
            keep = _mm512_mask_cmpneq_epi16_mask(keep, t, _mm512_broadcast_i32x4(stores.key));
    }
    uint16_t *const targetA = reinterpret_cast<uint16_t *>(rows.targetRow[0]) + rows.xs[0];
    uint16_t *const targetB = reinterpret_cast<uint16_t *>(rows.targetRow[1]) + rows.xs[1];
    __mmask16 keepA = static_cast<__mmask16>(keep), keepB = static_cast<__mmask16>(keep >> 16);
    if constexpr (kDepth) {
        const __m512i zStep8 = _mm512_set1_epi32(static_cast<int>(8 * tri.zStep));
        const __m512i zRamp = _mm512_mask_add_epi32(
            _mm512_inserti64x4(_mm512_castsi256_si512(stores.zRamp), stores.zRamp, 1), 0xFF00,
            _mm512_inserti64x4(_mm512_castsi256_si512(stores.zRamp), stores.zRamp, 1), zStep8);
        const __m512i zWide = _mm512_castsi128_si512(zi);
        const __m512i zA = _mm512_add_epi32(_mm512_permutexvar_epi32(_mm512_setzero_si512(), zWide), zRamp);
        const __m512i zB = _mm512_add_epi32(_mm512_permutexvar_epi32(_mm512_set1_epi32(1), zWide), zRamp);
        uint32_t *const depthA = reinterpret_cast<uint32_t *>(rows.zRow[0]) + rows.xs[0];
        uint32_t *const depthB = reinterpret_cast<uint32_t *>(rows.zRow[1]) + rows.xs[1];
        keepA = _mm512_mask_cmpge_epu32_mask(keepA, zA, _mm512_maskz_loadu_epi32(keepA, depthA));
        keepB = _mm512_mask_cmpge_epu32_mask(keepB, zB, _mm512_maskz_loadu_epi32(keepB, depthB));
        _mm512_mask_storeu_epi32(depthA, keepA, zA);
        _mm512_mask_storeu_epi32(depthB, keepB, zB);
    }
    _mm256_mask_storeu_epi16(targetA, keepA, _mm512_castsi512_si256(shaded));
    _mm256_mask_storeu_epi16(targetB, keepB, _mm512_extracti64x4_epi64(shaded, 1));
}

// value plus step, added once in the lanes of `first`, again in those of `second` and again in
// those of `third`: the lanes of a row of a section stepped as often, one float sum at a time, as
// the walk would step its edges to that row.
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m256
MmxStepRows(__m256 value, __m256 step, __mmask8 first, __mmask8 second, __mmask8 third) {
    value = _mm256_mask_add_ps(value, first, value, step);
    value = _mm256_mask_add_ps(value, second, value, step);
    return _mm256_mask_add_ps(value, third, value, step);
}

// Four consecutive rows of one triangle section, each of 1 to 8 pixels, in one pass: the pair's
// every step with a row in each quarter of the registers (eight pixels a row, 32 in all), all
// rows' start and end quotients in two divisions. The section's edges are stepped here, in float
// as the row walk steps them, and left at the fourth row; the rows' columns come from them as the
// walk clamps and truncates them. Where a row has no pixel, more than eight or an edge that is
// not a number, nothing is drawn or stepped and it answers false. Otherwise the record is left as
// the fourth row would leave it (the segment table's first entry), and that row's columns are
// given back.
struct MmxRowFour {
    float leftLimit, rightLimit;
    uint8_t *targetRow, *zRow;
    ptrdiff_t targetPitch, zPitch;
};

template <bool kDepth, bool kKeyed>
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline bool
MmxShortShadedFourWide(const MmxShortSpanTriangle &tri, const MmxWideStores<kDepth, kKeyed> &stores,
                       const MmxRowFour &rows, ScanEdge &left, ScanEdge &right, int32_t &xsLast,
                       int32_t &xeLast) {
    // Each row's x of the left edge and of the right one, u and v, w and the intensity, by the
    // walk's float steps: each value in the lanes of the rows it serves, the lanes of row k stepped
    // k times (the others kept as they are) in the walk's order.
    // Left x of the four rows, then right x.
    const __m256 x =
        MmxStepRows(_mm256_setr_m128(_mm_set1_ps(left.x), _mm_set1_ps(right.x)),
                    _mm256_setr_m128(_mm_set1_ps(left.xStep), _mm_set1_ps(right.xStep)), 0xEE, 0xCC, 0x88);
    if (_mm256_cmp_ps_mask(x, x, _CMP_UNORD_Q) != 0)
        return false;
    const __m128 lx = _mm256_castps256_ps128(x), rx = _mm256_extractf128_ps(x, 1);
    const __m128 leftLimit = _mm_set1_ps(rows.leftLimit), rightLimit = _mm_set1_ps(rows.rightLimit);
    const __m128i xs = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(lx, leftLimit), rightLimit));
    const __m128i xe = _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(rx, rightLimit), leftLimit));
    const __m128i n = _mm_sub_epi32(xe, xs);
    if (_mm_cmplt_epu32_mask(_mm_sub_epi32(n, _mm_set1_epi32(1)), _mm_set1_epi32(8)) != 0xF)
        return false;
    // u, v of the four rows; w of each row in both lanes of its quarter; the rows' intensities.
    const __m256 uvRows = MmxStepRows(
        _mm256_unpacklo_ps(_mm256_set1_ps(left.u), _mm256_set1_ps(left.v)),
        _mm256_unpacklo_ps(_mm256_set1_ps(left.uStep), _mm256_set1_ps(left.vStep)), 0xFC, 0xF0, 0xC0);
    const __m256 wRows = MmxStepRows(_mm256_set1_ps(left.w), _mm256_set1_ps(left.wStep), 0xFC, 0xF0, 0xC0);
    const __m128 iRows = _mm256_castps256_ps128(
        MmxStepRows(_mm256_set1_ps(left.intensity), _mm256_set1_ps(left.intensityStep), 0xE, 0xC, 0x8));

    // Each row's distance from the edge, in both lanes of its quarter.
    const __m256d p4 =
        _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_add_epi32(xs, _mm_set1_epi32(1))), _mm256_cvtps_pd(lx));
    const __m512d p =
        _mm512_permutexvar_pd(_mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3), _mm512_castpd256_pd512(p4));
    const __m512d uvGradient = _mm512_castps_pd(_mm512_broadcast_f32x4(_mm_castpd_ps(tri.uvGradient)));
    const __m512d dWdx = _mm512_set1_pd(_mm_cvtsd_f64(tri.wiGradient));
    const __m512d uv = _mm512_add_pd(_mm512_cvtps_pd(uvRows), _mm512_mul_pd(uvGradient, p));
    const __m512d w = _mm512_add_pd(_mm512_cvtps_pd(wRows), _mm512_mul_pd(dWdx, p));
    // Each row's depth (w rounded to a float, times 2^31 exactly) and intensity, truncated at once.
    __m256d ws = _mm512_castpd512_pd256(_mm512_permutexvar_pd(_mm512_setr_epi64(0, 2, 4, 6, 0, 2, 4, 6), w));
    if constexpr (kDepth)
        ws = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_cvtpd_ps(ws)), _mm256_set1_pd(2147483648.0));
    const __m256d is = _mm256_add_pd(
        _mm256_cvtps_pd(iRows),
        _mm256_mul_pd(_mm256_permute4x64_pd(_mm256_castpd128_pd256(tri.wiGradient), _MM_SHUFFLE(1, 1, 1, 1)),
                      p4));
    const __m256i zi =
        _mm512_cvttpd_epi32(_mm512_insertf64x4(_mm512_castpd256_pd512(ws), is, 1)); // z, i of A-D

    // The rows' start and end quotients.
    const __m512i nIndex = _mm512_castsi256_si512(_mm256_slli_epi32(
        _mm256_permutexvar_epi32(_mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3), _mm256_castsi128_si256(n)), 1));
    auto lookup = [&](const float(*table)[2]) TBO_MMX_WIDE_TARGET __attribute__((always_inline)) {
        return _mm512_cvtps_pd(_mm512_castps512_ps256(
            _mm512_permutex2var_ps(_mm512_loadu_ps(table[0]), nIndex, _mm512_loadu_ps(table[8]))));
    };
    const __m512d offset = lookup(lastSegmentOffset);
    const __m512d we = _mm512_add_pd(w, _mm512_mul_pd(offset, dWdx));
    const __m512d endUv = _mm512_add_pd(uv, _mm512_mul_pd(offset, uvGradient));
    const __m512d at = _mm512_div_pd(uv, w);
    const __m512d end = _mm512_div_pd(endUv, we);
    const __m256i first = _mm512_cvttpd_epi32(at); // uA, vA, uB, vB, uC, vC, uD, vD
    _mm_storeh_pd(reinterpret_cast<double *>(SpanGlobals.segmentTable[0]),
                  _mm_castsi128_pd(_mm256_extracti128_si256(first, 1)));
    const __m256i steps = _mm256_slli_epi32(
        _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_sub_pd(end, at), lookup(lastSegmentReciprocal))), 6);

    // u and v times 64 of eight pixels of each row, masked and shifted to texel offsets.
    const __m512i starts = _mm512_castsi256_si512(_mm256_slli_epi32(first, 6));
    const __m512i stepsWide = _mm512_castsi256_si512(steps);
    const __m512i uMask = _mm512_set1_epi32(static_cast<int>(tri.uMask));
    const __m512i vMask = _mm512_set1_epi32(static_cast<int>(tri.vMask));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(tri.shift));
    auto offsets = [&](int a, int b) TBO_MMX_WIDE_TARGET __attribute__((always_inline)) {
        const __m512i uIndex = _mm512_setr_epi32(a, a, a, a, a, a, a, a, b, b, b, b, b, b, b, b);
        const __m512i vIndex = _mm512_add_epi32(uIndex, _mm512_set1_epi32(1));
        const __m512i u = MmxWideRamp(_mm512_permutexvar_epi32(uIndex, starts),
                                      _mm512_permutexvar_epi32(uIndex, stepsWide));
        const __m512i v = MmxWideRamp(_mm512_permutexvar_epi32(vIndex, starts),
                                      _mm512_permutexvar_epi32(vIndex, stepsWide));
        return _mm512_srl_epi32(_mm512_or_si512(_mm512_and_si512(u, uMask), _mm512_and_si512(v, vMask)),
                                shift);
    };
    alignas(64) uint32_t at32[32];
    _mm512_store_si512(at32, offsets(0, 2));
    _mm512_store_si512(at32 + 16, offsets(4, 6));
    asm("" : "+m"(at32));
    auto fourTexels = [&](const uint32_t *o) __attribute__((always_inline)) {
        return MmxFourTexels(tri.texels, o);
    };
    // The second four texels of each row only where some row has more than four pixels.
    __m128i tRow[4];
    if (_mm_cmpgt_epi32_mask(n, _mm_set1_epi32(4)) != 0) {
        for (int r = 0; r < 4; ++r)
            tRow[r] = _mm_unpacklo_epi64(fourTexels(at32 + 8 * r), fourTexels(at32 + 8 * r + 4));
    } else {
        for (int r = 0; r < 4; ++r)
            tRow[r] = fourTexels(at32 + 8 * r);
    }
    const __m512i t = _mm512_inserti64x4(
        _mm512_castsi256_si512(_mm256_inserti128_si256(_mm256_castsi128_si256(tRow[0]), tRow[1], 1)),
        _mm256_inserti128_si256(_mm256_castsi128_si256(tRow[2]), tRow[3], 1), 1);

    // The intensity lanes: each row's intensity in every word of its quarter, then the four
    // saturating steps.
    __m512i lanes = _mm512_permutexvar_epi16(
        _mm512_setr_epi32(8 * 0x10001, 8 * 0x10001, 8 * 0x10001, 8 * 0x10001, 10 * 0x10001, 10 * 0x10001,
                          10 * 0x10001, 10 * 0x10001, 12 * 0x10001, 12 * 0x10001, 12 * 0x10001, 12 * 0x10001,
                          14 * 0x10001, 14 * 0x10001, 14 * 0x10001, 14 * 0x10001),
        _mm512_castsi256_si512(zi));
    for (int k = 0; k < 4; ++k)
        lanes = _mm512_adds_epi16(lanes, _mm512_broadcast_i32x4(tri.laneSteps[k]));
    const __m512i redBlue = _mm512_set1_epi16(static_cast<int16_t>(0xF81F));
    const __m512i green = _mm512_set1_epi16(0x07E0);
    const __m512i level = _mm512_slli_epi16(_mm512_srli_epi16(lanes, 10), 11);
    __m512i shaded =
        _mm512_or_si512(_mm512_and_si512(_mm512_mulhi_epu16(_mm512_and_si512(t, redBlue), level), redBlue),
                        _mm512_and_si512(_mm512_mulhi_epu16(_mm512_and_si512(t, green), level), green));
    // The pixels of each row: the columns before its length.
    const __m512i nWords = _mm512_permutexvar_epi16(
        _mm512_setr_epi32(0, 0, 0, 0, 2 * 0x10001, 2 * 0x10001, 2 * 0x10001, 2 * 0x10001, 4 * 0x10001,
                          4 * 0x10001, 4 * 0x10001, 4 * 0x10001, 6 * 0x10001, 6 * 0x10001, 6 * 0x10001,
                          6 * 0x10001),
        _mm512_castsi128_si512(n));
    const __mmask32 span =
        _mm512_cmplt_epi16_mask(_mm512_broadcast_i32x4(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7)), nWords);
    alignas(16) int32_t xsOf[4], nOf[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(xsOf), xs);
    const uint32_t negative = _mm512_movepi16_mask(lanes) & span;
    if (negative != 0) [[unlikely]] {
        alignas(64) uint16_t texels[32], results[32], laneValues[32];
        _mm512_store_si512(texels, t);
        _mm512_store_si512(results, shaded);
        _mm512_store_si512(laneValues, lanes);
        _mm_store_si128(reinterpret_cast<__m128i *>(nOf), n);
        for (int r = 0; r < 4; ++r)
            MmxShadeNegatives((negative >> (8 * r)) & 0xFF, nOf[r],
                              _mm_load_si128(reinterpret_cast<const __m128i *>(laneValues + 8 * r)),
                              texels + 8 * r, results + 8 * r);
        shaded = _mm512_load_si512(results);
    }
    __mmask32 keep = span;
    if constexpr (kKeyed) {
        if (stores.keyed)
            keep = _mm512_mask_cmpneq_epi16_mask(keep, t, _mm512_broadcast_i32x4(stores.key));
    }
    __m512i zAB = _mm512_setzero_si512(), zCD = zAB;
    if constexpr (kDepth) {
        const __m512i zRamp = _mm512_inserti64x4(_mm512_castsi256_si512(stores.zRamp), stores.zRamp, 1);
        const __m512i zWide = _mm512_castsi256_si512(zi);
        zAB = _mm512_add_epi32(_mm512_permutexvar_epi32(
                                   _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1), zWide),
                               zRamp);
        zCD = _mm512_add_epi32(_mm512_permutexvar_epi32(
                                   _mm512_setr_epi32(2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3), zWide),
                               zRamp);
    }
    auto store = [&](int r, __m128i pixels, [[maybe_unused]] __m256i z) TBO_MMX_WIDE_TARGET
        __attribute__((always_inline)) {
        __mmask8 keepRow = static_cast<__mmask8>(keep >> (8 * r));
        uint16_t *const target =
            reinterpret_cast<uint16_t *>(rows.targetRow + r * rows.targetPitch) + xsOf[r];
        if constexpr (kDepth) {
            uint32_t *const depth = reinterpret_cast<uint32_t *>(rows.zRow + r * rows.zPitch) + xsOf[r];
            keepRow = _mm256_mask_cmpge_epu32_mask(keepRow, z, _mm256_maskz_loadu_epi32(keepRow, depth));
            _mm256_mask_storeu_epi32(depth, keepRow, z);
        }
        _mm_mask_storeu_epi16(target, keepRow, pixels);
    };
    store(0, _mm512_castsi512_si128(shaded), _mm512_castsi512_si256(zAB));
    store(1, _mm512_extracti32x4_epi32(shaded, 1), _mm512_extracti64x4_epi64(zAB, 1));
    store(2, _mm512_extracti32x4_epi32(shaded, 2), _mm512_castsi512_si256(zCD));
    store(3, _mm512_extracti32x4_epi32(shaded, 3), _mm512_extracti64x4_epi64(zCD, 1));

    // The edges at the fourth row, as three steps of the walk leave them.
    // (x with w, and u with v, written as the walk's steps write them: its next step reads each
    // pair at once.)
    _mm_storeh_pi(reinterpret_cast<__m64 *>(&left.x), _mm_unpackhi_ps(lx, _mm256_extractf128_ps(wRows, 1)));
    right.x = _mm_cvtss_f32(_mm_permute_ps(rx, _MM_SHUFFLE(3, 3, 3, 3)));
    _mm_storeh_pi(reinterpret_cast<__m64 *>(&left.u), _mm256_extractf128_ps(uvRows, 1));
    left.intensity = _mm_cvtss_f32(_mm_permute_ps(iRows, _MM_SHUFFLE(3, 3, 3, 3)));
    xsLast = _mm_extract_epi32(xs, 3);
    xeLast = _mm_extract_epi32(xe, 3);
    return true;
}
#pragma GCC diagnostic pop
