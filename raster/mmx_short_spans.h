#pragma once
// The short shaded perspective spans of the MMX family: one to seven pixels, or one whole segment,
// of a 16-bit texture shaded by the intensity on a 5-6-5 target, keyed or not, with or without the
// 32-bit depth test. Small triangles draw almost nothing else, so the span routines take these
// paths for them, and the scan converters' row loop calls the shortest in line with the values
// every span of a triangle reads taken from the globals once. The arithmetic is the general
// span's, step for step. Internal to raster/.
#include "raster/merge_cells.h"
#include "raster/raster_context.h"

#include <emmintrin.h>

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

// n pixels (1 to 7) from column xs of the rows given, the left edge at this row. The start values
// go two to a register (u with v, w with the intensity), each lane with the general span's own
// product and sum in double; its one perspective segment, its lanes and its shades follow.
template <bool kDepth, bool kKeyed>
inline void MmxShortShadedSpan(const MmxShortSpanTriangle &tri, int32_t xs, int32_t n, const ScanEdge &left,
                               uint8_t *targetRow, uint8_t *zRow) {
    const __m128d p = _mm_set1_pd((static_cast<double>(xs) + 1.0) - left.x);
    const __m128d uv =
        _mm_add_pd(_mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(&left.u))),
                   _mm_mul_pd(tri.uvGradient, p));
    const __m128d wi = _mm_add_pd(_mm_cvtps_pd(_mm_setr_ps(left.w, left.intensity, 0.0f, 0.0f)),
                                  _mm_mul_pd(tri.wiGradient, p));
    const double w = _mm_cvtsd_f64(wi);
    const int16_t i0 = static_cast<int16_t>(_mm_cvttsd_si32(_mm_unpackhi_pd(wi, wi)));
    // The depth of the first pixel: w rounded to a float, times 2^31 exactly.
    [[maybe_unused]] uint32_t z = 0;
    if constexpr (kDepth)
        z = static_cast<uint32_t>(
            TruncToInt32Fast(static_cast<double>(static_cast<float>(w)) * 2147483648.0));
    const __m128d start = _mm_div_pd(uv, _mm_set1_pd(w));
    const __m128i first = _mm_cvttpd_epi32(start);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(SpanGlobals.segmentTable[0]), first);
    // The per-pixel steps of u and v, zero for a single pixel.
    __m128i steps = _mm_setzero_si128();
    if (n > 1) {
        const __m128d offset = _mm_set1_pd(static_cast<double>(lastSegmentOffset[n][0]));
        const double we = w + _mm_cvtsd_f64(offset) * _mm_cvtsd_f64(tri.wiGradient);
        const __m128d end = _mm_div_pd(_mm_add_pd(uv, _mm_mul_pd(offset, tri.uvGradient)), _mm_set1_pd(we));
        steps = _mm_slli_epi32(
            _mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(end, start),
                                        _mm_set1_pd(static_cast<double>(lastSegmentReciprocal[n][0])))),
            6);
    }
    uint16_t *const target = reinterpret_cast<uint16_t *>(targetRow) + xs;
    [[maybe_unused]] uint32_t *const depth = kDepth ? reinterpret_cast<uint32_t *>(zRow) + xs : nullptr;

    // The pixels' texels, intensity lanes and shades, four or eight at a time as the eight-pixel
    // blocks make them: a column past the span still addresses a texel inside the texture, and
    // its results are not stored. Pixel i takes lane i & 1, and each lane one saturating pair step
    // every other pixel.
    auto texel = [&](uint32_t index) {
        uint16_t t;
        std::memcpy(&t, tri.texels + 2 * static_cast<size_t>(index), 2);
        return static_cast<int>(t);
    };
    const __m128i uMaskLanes = _mm_set1_epi32(static_cast<int>(tri.uMask));
    const __m128i vMaskLanes = _mm_set1_epi32(static_cast<int>(tri.vMask));
    const __m128i shiftCount = _mm_cvtsi32_si128(static_cast<int>(tri.shift));
    // u and v of the first four pixels, times 64: the first pixel's plus 0, 1, 2 and 3 steps.
    const __m128i uv64 = _mm_slli_epi32(first, 6);
    const __m128i steps2 = _mm_add_epi32(steps, steps);
    const __m128i low = _mm_unpacklo_epi32(_mm_setzero_si128(), steps);            // 0, du, 0, dv
    const __m128i high = _mm_unpacklo_epi32(steps2, _mm_add_epi32(steps2, steps)); // 2du, 3du, 2dv, 3dv
    __m128i uLanes =
        _mm_add_epi32(_mm_shuffle_epi32(uv64, _MM_SHUFFLE(0, 0, 0, 0)), _mm_unpacklo_epi64(low, high));
    __m128i vLanes =
        _mm_add_epi32(_mm_shuffle_epi32(uv64, _MM_SHUFFLE(1, 1, 1, 1)), _mm_unpackhi_epi64(low, high));
    alignas(16) uint32_t at[8];
    _mm_store_si128(
        reinterpret_cast<__m128i *>(at),
        _mm_srl_epi32(_mm_or_si128(_mm_and_si128(uLanes, uMaskLanes), _mm_and_si128(vLanes, vMaskLanes)),
                      shiftCount));
    __m128i t = _mm_cvtsi32_si128(texel(at[0]));
    t = _mm_insert_epi16(t, texel(at[1]), 1);
    t = _mm_insert_epi16(t, texel(at[2]), 2);
    t = _mm_insert_epi16(t, texel(at[3]), 3);
    if (n > 4) {
        const __m128i steps4 = _mm_add_epi32(steps2, steps2);
        uLanes = _mm_add_epi32(uLanes, _mm_shuffle_epi32(steps4, _MM_SHUFFLE(0, 0, 0, 0)));
        vLanes = _mm_add_epi32(vLanes, _mm_shuffle_epi32(steps4, _MM_SHUFFLE(1, 1, 1, 1)));
        _mm_store_si128(
            reinterpret_cast<__m128i *>(at + 4),
            _mm_srl_epi32(_mm_or_si128(_mm_and_si128(uLanes, uMaskLanes), _mm_and_si128(vLanes, vMaskLanes)),
                          shiftCount));
        t = _mm_insert_epi16(t, texel(at[4]), 4);
        t = _mm_insert_epi16(t, texel(at[5]), 5);
        t = _mm_insert_epi16(t, texel(at[6]), 6);
        t = _mm_insert_epi16(t, texel(at[7]), 7);
    }
    __m128i lanes = _mm_adds_epi16(_mm_set1_epi16(i0), tri.laneSteps[0]);
    lanes = _mm_adds_epi16(lanes, tri.laneSteps[1]);
    lanes = _mm_adds_epi16(lanes, tri.laneSteps[2]);
    lanes = _mm_adds_epi16(lanes, tri.laneSteps[3]);
    // The multiply-high shade where a lane is not negative; the others take the split form.
    const __m128i redBlue = _mm_set1_epi16(static_cast<int16_t>(0xF81F));
    const __m128i green = _mm_set1_epi16(0x07E0);
    const __m128i level = _mm_slli_epi16(_mm_srli_epi16(lanes, 10), 11);
    const __m128i shaded =
        _mm_or_si128(_mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, redBlue), level), redBlue),
                     _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, green), level), green));
    const uint32_t negative =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lanes, _mm_setzero_si128()))) &
        ((1u << n) - 1);
    alignas(16) uint16_t texels[8], results[8];
    _mm_store_si128(reinterpret_cast<__m128i *>(texels), t);
    _mm_store_si128(reinterpret_cast<__m128i *>(results), shaded);
    if (negative != 0) [[unlikely]] {
        alignas(16) uint16_t laneValues[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(laneValues), lanes);
        for (int32_t i = 0; i < n; ++i)
            if ((negative >> i) & 1)
                results[i] = static_cast<uint16_t>(
                    MmxShadeNegativeLane(texels[i], static_cast<uint32_t>(laneValues[i]) >> 10));
    }
    for (int32_t i = 0; i < n; ++i) {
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
}

// A span of one whole perspective segment, 8 to kMmxShortSegment pixels: the start as above, then
// the texels, intensity lanes and shades eight pixels at a time as the general span's blocks make
// them (a column past the span still addresses a texel inside the texture, and its results are
// not stored), whole groups tested and stored at once, the rest pixel by pixel.
template <bool kDepth, bool kKeyed>
[[gnu::noinline]] void MmxSegmentShadedSpan(const MmxShortSpanTriangle &tri, int32_t xs, int32_t n,
                                            const ScanEdge &left, uint8_t *targetRow, uint8_t *zRow) {
    const __m128d p = _mm_set1_pd((static_cast<double>(xs) + 1.0) - left.x);
    const __m128d uv =
        _mm_add_pd(_mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(&left.u))),
                   _mm_mul_pd(tri.uvGradient, p));
    const __m128d wi = _mm_add_pd(_mm_cvtps_pd(_mm_setr_ps(left.w, left.intensity, 0.0f, 0.0f)),
                                  _mm_mul_pd(tri.wiGradient, p));
    const double w = _mm_cvtsd_f64(wi);
    const int16_t i0 = static_cast<int16_t>(_mm_cvttsd_si32(_mm_unpackhi_pd(wi, wi)));
    // The depth of the first pixel: w rounded to a float, times 2^31 exactly.
    [[maybe_unused]] uint32_t z = 0;
    if constexpr (kDepth)
        z = static_cast<uint32_t>(
            TruncToInt32Fast(static_cast<double>(static_cast<float>(w)) * 2147483648.0));
    const __m128d start = _mm_div_pd(uv, _mm_set1_pd(w));
    const __m128i first = _mm_cvttpd_epi32(start);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(SpanGlobals.segmentTable[0]), first);
    // The per-pixel steps of u and v, zero for a single pixel.
    __m128i steps = _mm_setzero_si128();
    if (n > 1) {
        const __m128d offset = _mm_set1_pd(static_cast<double>(lastSegmentOffset[n][0]));
        const double we = w + _mm_cvtsd_f64(offset) * _mm_cvtsd_f64(tri.wiGradient);
        const __m128d end = _mm_div_pd(_mm_add_pd(uv, _mm_mul_pd(offset, tri.uvGradient)), _mm_set1_pd(we));
        steps = _mm_slli_epi32(
            _mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(end, start),
                                        _mm_set1_pd(static_cast<double>(lastSegmentReciprocal[n][0])))),
            6);
    }
    uint16_t *target = reinterpret_cast<uint16_t *>(targetRow) + xs;
    [[maybe_unused]] uint32_t *depth = kDepth ? reinterpret_cast<uint32_t *>(zRow) + xs : nullptr;

    // Pixel i takes lane i & 1, and each lane one saturating pair step every other pixel.
    auto texel = [&](uint32_t index) {
        uint16_t t;
        std::memcpy(&t, tri.texels + 2 * static_cast<size_t>(index), 2);
        return static_cast<int>(t);
    };
    const __m128i uMaskLanes = _mm_set1_epi32(static_cast<int>(tri.uMask));
    const __m128i vMaskLanes = _mm_set1_epi32(static_cast<int>(tri.vMask));
    const __m128i shiftCount = _mm_cvtsi32_si128(static_cast<int>(tri.shift));
    const __m128i uv64 = _mm_slli_epi32(first, 6);
    const __m128i steps2 = _mm_add_epi32(steps, steps);
    const __m128i low = _mm_unpacklo_epi32(_mm_setzero_si128(), steps);            // 0, du, 0, dv
    const __m128i high = _mm_unpacklo_epi32(steps2, _mm_add_epi32(steps2, steps)); // 2du, 3du, 2dv, 3dv
    __m128i uLanes =
        _mm_add_epi32(_mm_shuffle_epi32(uv64, _MM_SHUFFLE(0, 0, 0, 0)), _mm_unpacklo_epi64(low, high));
    __m128i vLanes =
        _mm_add_epi32(_mm_shuffle_epi32(uv64, _MM_SHUFFLE(1, 1, 1, 1)), _mm_unpackhi_epi64(low, high));
    const __m128i steps4 = _mm_add_epi32(steps2, steps2);
    const __m128i uStep4 = _mm_shuffle_epi32(steps4, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128i vStep4 = _mm_shuffle_epi32(steps4, _MM_SHUFFLE(1, 1, 1, 1));
    auto offsets = [&](uint32_t *at) {
        _mm_store_si128(
            reinterpret_cast<__m128i *>(at),
            _mm_srl_epi32(_mm_or_si128(_mm_and_si128(uLanes, uMaskLanes), _mm_and_si128(vLanes, vMaskLanes)),
                          shiftCount));
        uLanes = _mm_add_epi32(uLanes, uStep4);
        vLanes = _mm_add_epi32(vLanes, vStep4);
    };
    __m128i lanes = _mm_adds_epi16(_mm_set1_epi16(i0), tri.laneSteps[0]);
    lanes = _mm_adds_epi16(lanes, tri.laneSteps[1]);
    lanes = _mm_adds_epi16(lanes, tri.laneSteps[2]);
    lanes = _mm_adds_epi16(lanes, tri.laneSteps[3]);
    const __m128i laneStep = _mm_set1_epi16(tri.laneStep);
    const __m128i redBlue = _mm_set1_epi16(static_cast<int16_t>(0xF81F));
    const __m128i green = _mm_set1_epi16(0x07E0);
    int32_t remaining = n;
    for (;;) {
        const int32_t count = remaining < 8 ? remaining : 8;
        alignas(16) uint32_t at[8];
        offsets(at);
        offsets(at + 4);
        __m128i t = _mm_cvtsi32_si128(texel(at[0]));
        t = _mm_insert_epi16(t, texel(at[1]), 1);
        t = _mm_insert_epi16(t, texel(at[2]), 2);
        t = _mm_insert_epi16(t, texel(at[3]), 3);
        t = _mm_insert_epi16(t, texel(at[4]), 4);
        t = _mm_insert_epi16(t, texel(at[5]), 5);
        t = _mm_insert_epi16(t, texel(at[6]), 6);
        t = _mm_insert_epi16(t, texel(at[7]), 7);
        // The multiply-high shade where a lane is not negative; the others take the split form.
        const __m128i level = _mm_slli_epi16(_mm_srli_epi16(lanes, 10), 11);
        __m128i shaded =
            _mm_or_si128(_mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, redBlue), level), redBlue),
                         _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, green), level), green));
        const uint32_t negative =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lanes, _mm_setzero_si128()))) &
            ((1u << count) - 1);
        alignas(16) uint16_t texels[8], results[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(texels), t);
        if (negative != 0) [[unlikely]] {
            alignas(16) uint16_t laneValues[8];
            _mm_store_si128(reinterpret_cast<__m128i *>(results), shaded);
            _mm_store_si128(reinterpret_cast<__m128i *>(laneValues), lanes);
            for (int32_t i = 0; i < count; ++i)
                if ((negative >> i) & 1)
                    results[i] = static_cast<uint16_t>(
                        MmxShadeNegativeLane(texels[i], static_cast<uint32_t>(laneValues[i]) >> 10));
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
