#include "host/device3d.h"

#include "host/cpu.h"

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TBO_DEVICE_WIDE 1
#endif
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>

namespace host {

namespace {

bool gRecordCalls = true;
bool gWideVectors = true;
bool gSixteenLanes = true;

// Eight lanes a step where the processor has them (and they are not turned off): the sums are the
// four-lane ones, lane for lane, so the pictures do not depend on it.
bool UseWideVectors() {
#if defined(TBO_DEVICE_WIDE)
    return HasAvx2() && gWideVectors;
#else
    return false;
#endif
}

// Sixteen lanes a step, likewise: the background's filtered rows, and the filtered objects' and
// blended rows eight pixels of doubles a step.
bool UseSixteenLanes() {
#if defined(TBO_DEVICE_WIDE)
    return HasAvx512Words() && gWideVectors && gSixteenLanes;
#else
    return false;
#endif
}

struct Rgb {
    uint32_t r = 255, g = 255, b = 255, a = 255;
};

// Where a non-zero mask's field starts and how many bits it holds.
void MaskField(uint32_t mask, uint32_t &shift, uint32_t &bits) {
    shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1))
        ++bits;
}

// Bits of a mask as an 8-bit channel (the top bits repeated into the low ones).
uint32_t Channel(uint32_t value, uint32_t mask) {
    if (!mask)
        return 255;
    uint32_t shift = 0, bits = 0;
    MaskField(mask, shift, bits);
    uint32_t v = (value & mask) >> shift;
    if (bits >= 8)
        return v >> (bits - 8);
    uint32_t out = v << (8 - bits);
    for (uint32_t filled = bits; filled < 8; filled += bits)
        out |= out >> bits;
    return out & 0xFF;
}

uint32_t Pack(uint32_t channel, uint32_t mask) {
    if (!mask)
        return 0;
    uint32_t shift = 0, bits = 0;
    MaskField(mask, shift, bits);
    uint32_t v = bits >= 8 ? channel << (bits - 8) : channel >> (8 - bits);
    return (v << shift) & mask;
}

uint32_t ReadPixel(const uint8_t *row, uint32_t x, uint32_t bytes) {
    uint32_t v = 0;
    std::memcpy(&v, row + size_t(x) * bytes, bytes);
    return v;
}

int Address(int index, int size, uint32_t mode) {
    switch (mode) {
    case D3DTADDRESS_CLAMP:
        return std::clamp(index, 0, size - 1);
    case D3DTADDRESS_MIRROR: {
        int period = 2 * size;
        int m = ((index % period) + period) % period;
        return m < size ? m : period - 1 - m;
    }
    default:
        return ((index % size) + size) % size;
    }
}

// One blend factor, 0 to 255, for one channel.
uint32_t BlendFactor(uint32_t factor, uint32_t sourceChannel, uint32_t sourceAlpha, uint32_t destChannel,
                     uint32_t destAlpha) {
    switch (factor) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 255;
    case D3DBLEND_SRCCOLOR:
        return sourceChannel;
    case D3DBLEND_INVSRCCOLOR:
        return 255 - sourceChannel;
    case D3DBLEND_SRCALPHA:
        return sourceAlpha;
    case D3DBLEND_INVSRCALPHA:
        return 255 - sourceAlpha;
    case D3DBLEND_DESTALPHA:
        return destAlpha;
    case D3DBLEND_INVDESTALPHA:
        return 255 - destAlpha;
    case D3DBLEND_DESTCOLOR:
        return destChannel;
    case D3DBLEND_INVDESTCOLOR:
        return 255 - destChannel;
    case D3DBLEND_SRCALPHASAT:
        return std::min(sourceAlpha, 255 - destAlpha);
    default:
        return 0;
    }
}

// The factors as drawn: a BOTH source factor sets the destination's too; a value the device does not
// know is the side's default (ONE for the source, ZERO for the destination).
void EffectiveBlend(uint32_t &source, uint32_t &dest) {
    if (source == D3DBLEND_BOTHSRCALPHA) {
        source = D3DBLEND_SRCALPHA;
        dest = D3DBLEND_INVSRCALPHA;
    } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
        source = D3DBLEND_INVSRCALPHA;
        dest = D3DBLEND_SRCALPHA;
    }
    if (source < D3DBLEND_ZERO || source > D3DBLEND_SRCALPHASAT)
        source = D3DBLEND_ONE;
    if (dest < D3DBLEND_ZERO || dest > D3DBLEND_SRCALPHASAT)
        dest = D3DBLEND_ZERO;
}

bool DepthPasses(uint32_t func, uint32_t incoming, uint32_t stored) {
    switch (func) {
    case 1:
        return false;
    case 2:
        return incoming < stored;
    case 3:
        return incoming == stored;
    case 5:
        return incoming > stored;
    case 6:
        return incoming != stored;
    case 7:
        return incoming >= stored;
    case 8:
        return true;
    default:
        return incoming <= stored;
    }
}

// An alpha function outside the known ones lets every pixel through.
bool AlphaPasses(uint32_t func, uint32_t alpha, uint32_t reference) {
    return func < D3DCMP_NEVER || func > D3DCMP_ALWAYS || DepthPasses(func, alpha, reference);
}

// Edge function of p against the edge from (ax, ay) to (bx, by).
double Edge(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// With the triangle's positive orientation, the top edge runs to the right along a row and the
// left edges run upward.
bool TopLeft(double dx, double dy) {
    return (dy == 0 && dx > 0) || dy < 0;
}

// The texel coordinate of pixel n of a run by its divisor's inverse, (s0 + ds n) inverseQ - offset
// floored (out of reach, 0), as every form below works it out for its lane.
inline int32_t TexelOfPixel(float s0, float ds, float n, float inverseQ, float offset) {
    float f = (s0 + ds * n) * inverseQ - offset;
    f = std::fabs(f) < 1e9f ? f : 0.0f;
    const int t = int(f);
    return t - (f < float(t) ? 1 : 0);
}

// Texel coordinates of count pixels from pixel first of a run: (s0 + ds n) / (q0 + dq n) - offset
// for pixel n, floored; out of any texture's reach (or not a number) taken as 0. One divide a
// pixel, four pixels side by side, the same arithmetic one at a time for the rest.
#if defined(TBO_DEVICE_WIDE)
// The four-lane sums below, eight lanes a step (no fused multiply-add, which would round once
// less); returns how many pixels it did.
__attribute__((target("avx2"))) int BlockCoordinatesEight(float first, int count, float q0, float dq, float su0,
                                                         float dsu, float sv0, float dsv, float offset,
                                                         int32_t *outU, int32_t *outV) {
    const __m256 lanes = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f),
                 limit = _mm256_set1_ps(1e9f);
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 q = _mm256_set1_ps(q0), stepQ = _mm256_set1_ps(dq), u = _mm256_set1_ps(su0),
                 stepU = _mm256_set1_ps(dsu), v = _mm256_set1_ps(sv0), stepV = _mm256_set1_ps(dsv),
                 by = _mm256_set1_ps(offset);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 n = _mm256_add_ps(_mm256_set1_ps(first + float(i)), lanes);
        const __m256 inverseQ = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(q, _mm256_mul_ps(stepQ, n)));
        __m256 fu = _mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(u, _mm256_mul_ps(stepU, n)), inverseQ), by);
        __m256 fv = _mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(v, _mm256_mul_ps(stepV, n)), inverseQ), by);
        fu = _mm256_and_ps(fu, _mm256_cmp_ps(_mm256_and_ps(fu, absMask), limit, _CMP_LT_OQ));
        fv = _mm256_and_ps(fv, _mm256_cmp_ps(_mm256_and_ps(fv, absMask), limit, _CMP_LT_OQ));
        // The floor, exact below 1e9, is what the truncation one down below zero gives.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(outU + i), _mm256_cvttps_epi32(_mm256_floor_ps(fu)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(outV + i), _mm256_cvttps_epi32(_mm256_floor_ps(fv)));
    }
    return i;
}

// Every lane of sixteen: the zero-masked forms, which this compiler's unmasked ones (filled from an
// undefined register) would warn about.
constexpr __mmask16 kAllSixteen = 0xFFFF;

// The same sums, sixteen lanes a step, from pixel i on; returns how far it got.
__attribute__((target("avx512f,avx512bw"))) int BlockCoordinatesSixteen(float first, int count, float q0, float dq,
                                                                        float su0, float dsu, float sv0, float dsv,
                                                                        float offset, int32_t *outU, int32_t *outV) {
    const __m512 lanes = _mm512_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f,
                                        12.0f, 13.0f, 14.0f, 15.0f),
                 limit = _mm512_set1_ps(1e9f);
    const __m512 q = _mm512_set1_ps(q0), stepQ = _mm512_set1_ps(dq), u = _mm512_set1_ps(su0),
                 stepU = _mm512_set1_ps(dsu), v = _mm512_set1_ps(sv0), stepV = _mm512_set1_ps(dsv),
                 by = _mm512_set1_ps(offset);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512 n = _mm512_add_ps(_mm512_set1_ps(first + float(i)), lanes);
        const __m512 inverseQ = _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_add_ps(q, _mm512_mul_ps(stepQ, n)));
        __m512 fu = _mm512_sub_ps(_mm512_mul_ps(_mm512_add_ps(u, _mm512_mul_ps(stepU, n)), inverseQ), by);
        __m512 fv = _mm512_sub_ps(_mm512_mul_ps(_mm512_add_ps(v, _mm512_mul_ps(stepV, n)), inverseQ), by);
        // Out of reach (or not a number): 0, as the masked and of the narrower sums.
        fu = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(_mm512_abs_ps(fu), limit, _CMP_LT_OQ), fu);
        fv = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(_mm512_abs_ps(fv), limit, _CMP_LT_OQ), fv);
        // Converted rounding down: the floor, exact below 1e9.
        constexpr int kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
        _mm512_storeu_si512(outU + i, _mm512_maskz_cvt_roundps_epi32(kAllSixteen, fu, kDown));
        _mm512_storeu_si512(outV + i, _mm512_maskz_cvt_roundps_epi32(kAllSixteen, fv, kDown));
    }
    return i;
}

// A run along which neither the divisor nor v moves (both steps zero, as along the background's
// rows): a step of zero times a pixel number, which is never below zero, is a zero of the step's own
// sign at every pixel, so every pixel's divisor and v sum are the first pixel's. One divide and one v
// then serve the whole block, and u takes the same multiplies as above, lane for lane; the last
// lanes past count are worked out and not stored. Each fills the whole block (the sixteen-lane form
// leaves v out where outV is null).
__attribute__((target("avx2"))) void LevelCoordinatesEight(float first, int count, float su0, float dsu,
                                                           float inverseQ, float offset, int32_t tv,
                                                           int32_t *outU, int32_t *outV) {
    const __m256 lanes = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f),
                 limit = _mm256_set1_ps(1e9f);
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 u = _mm256_set1_ps(su0), stepU = _mm256_set1_ps(dsu), inverse = _mm256_set1_ps(inverseQ),
                 by = _mm256_set1_ps(offset);
    const __m256i level = _mm256_set1_epi32(tv), index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int i = 0; i < count; i += 8) {
        const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), index);
        const __m256 n = _mm256_add_ps(_mm256_set1_ps(first + float(i)), lanes);
        __m256 fu = _mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(u, _mm256_mul_ps(stepU, n)), inverse), by);
        fu = _mm256_and_ps(fu, _mm256_cmp_ps(_mm256_and_ps(fu, absMask), limit, _CMP_LT_OQ));
        _mm256_maskstore_epi32(outU + i, keep, _mm256_cvttps_epi32(_mm256_floor_ps(fu)));
        _mm256_maskstore_epi32(outV + i, keep, level);
    }
}

__attribute__((target("avx512f,avx512bw"))) void LevelCoordinatesSixteen(float first, int count, float su0,
                                                                         float dsu, float inverseQ, float offset,
                                                                         int32_t tv, int32_t *outU,
                                                                         int32_t *outV) {
    const __m512 lanes = _mm512_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f,
                                        12.0f, 13.0f, 14.0f, 15.0f),
                 limit = _mm512_set1_ps(1e9f);
    const __m512 u = _mm512_set1_ps(su0), stepU = _mm512_set1_ps(dsu), inverse = _mm512_set1_ps(inverseQ),
                 by = _mm512_set1_ps(offset);
    const __m512i level = _mm512_set1_epi32(tv);
    constexpr int kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
    for (int i = 0; i < count; i += 16) {
        const __mmask16 keep = count - i >= 16 ? kAllSixteen : __mmask16((1u << (count - i)) - 1);
        const __m512 n = _mm512_add_ps(_mm512_set1_ps(first + float(i)), lanes);
        __m512 fu = _mm512_sub_ps(_mm512_mul_ps(_mm512_add_ps(u, _mm512_mul_ps(stepU, n)), inverse), by);
        fu = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(_mm512_abs_ps(fu), limit, _CMP_LT_OQ), fu);
        _mm512_mask_storeu_epi32(outU + i, keep, _mm512_maskz_cvt_roundps_epi32(kAllSixteen, fu, kDown));
        if (outV)
            _mm512_mask_storeu_epi32(outV + i, keep, level);
    }
}

// The left and right texel of eight 32-bit pairs spread as the one-pixel loop spreads a texel.
__attribute__((target("avx2"))) inline __m256i SpreadLeftEight(__m256i pair, __m256i lowMask, __m256i highMask) {
    return _mm256_or_si256(_mm256_and_si256(pair, lowMask), _mm256_and_si256(_mm256_slli_epi32(pair, 16), highMask));
}

__attribute__((target("avx2"))) inline __m256i SpreadRightEight(__m256i pair, __m256i lowMask, __m256i highMask) {
    return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(pair, 16), lowMask), _mm256_and_si256(pair, highMask));
}

// ((first (32 - weight) + second weight) >> 5) & both, the one-pixel loop's mix, eight at once.
__attribute__((target("avx2"))) inline __m256i SpreadMixEight(__m256i first, __m256i second, __m256i weight,
                                                              __m256i both) {
    const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(first, _mm256_sub_epi32(_mm256_set1_epi32(32), weight)),
                                         _mm256_mullo_epi32(second, weight));
    return _mm256_and_si256(_mm256_srli_epi32(sum, 5), both);
}

// The filtered background's four-pixel mix below, eight pixels a step from pixel i on, the two
// texels of a row gathered in one read; returns how far it got. Magnified, as the background mostly
// is, eight pixels of a row take their texels from one texture row and its next, within eight
// texels: those are read at once and each pixel's picked out of them in registers. The texture
// (tw x th texels) holds every texel the block needs.
__attribute__((target("avx2"))) int FilteredEight(const uint8_t *texels, size_t texelPitch, int tw, int th,
                                                 const int32_t *blockU, const int32_t *blockV, int i, int count,
                                                 uint32_t greenMask, int redShiftBits, uint16_t *out) {
    const __m256i fraction = _mm256_set1_epi32(31);
    const __m256i lowMask = _mm256_set1_epi32(int32_t((redShiftBits == 11 ? 0xF800u : 0x7C00u) | 0x1F)),
                  highMask = _mm256_set1_epi32(int32_t(greenMask << 16)), both = _mm256_or_si256(lowMask, highMask);
    const __m256i pitch = _mm256_set1_epi32(int32_t(texelPitch));
    const __m256i one = _mm256_set1_epi32(1), six = _mm256_set1_epi32(6), last = _mm256_set1_epi32(7);
    const bool placed = tw < 65536 && th < 65536;
    for (; i + 8 <= count; i += 8) {
        const __m256i iu = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(blockU + i));
        const __m256i iv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(blockV + i));
        // Texel column and row side by side in each lane (both below 65536); the smaller of the first
        // and last lane's is the base (along a block they run one way; a lane off the base's row or
        // past its seventh column takes the reads one by one).
        const __m256i place = _mm256_or_si256(_mm256_srai_epi32(iu, 5), _mm256_slli_epi32(_mm256_srai_epi32(iv, 5), 16));
        const uint32_t base = uint32_t(
            _mm256_cvtsi256_si32(_mm256_min_epu16(place, _mm256_permutevar8x32_epi32(place, last))));
        const __m256i column = _mm256_sub_epi16(place, _mm256_set1_epi32(int32_t(base)));
        const int x0 = int(base & 0xFFFF);
        __m256i upperLeft, upperRight, lowerLeft, lowerRight;
        if (placed && _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(column, six), six)) == -1 &&
            x0 + 8 <= tw) {
            // Each of the two rows' eight texels spread once, then each lane's picked.
            const uint8_t *at = texels + size_t(base >> 16) * texelPitch + size_t(x0) * 2;
            const __m256i upper = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)));
            const __m256i lower =
                _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at + texelPitch)));
            const __m256i upperSpread = _mm256_and_si256(_mm256_or_si256(upper, _mm256_slli_epi32(upper, 16)), both);
            const __m256i lowerSpread = _mm256_and_si256(_mm256_or_si256(lower, _mm256_slli_epi32(lower, 16)), both);
            const __m256i next = _mm256_add_epi32(column, one);
            upperLeft = _mm256_permutevar8x32_epi32(upperSpread, column);
            upperRight = _mm256_permutevar8x32_epi32(upperSpread, next);
            lowerLeft = _mm256_permutevar8x32_epi32(lowerSpread, column);
            lowerRight = _mm256_permutevar8x32_epi32(lowerSpread, next);
        } else {
            // The texels' offsets in lanes, then read one by one: the processor's gather is slower
            // than eight plain reads.
            alignas(32) int32_t offset[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(offset),
                               _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(iv, 5), pitch),
                                                _mm256_slli_epi32(_mm256_srai_epi32(iu, 5), 1)));
            int32_t top[8], low[8];
            for (int k = 0; k < 8; ++k) {
                const uint8_t *at = texels + offset[k];
                std::memcpy(&top[k], at, 4);
                std::memcpy(&low[k], at + texelPitch, 4);
            }
            const __m256i t = _mm256_setr_epi32(top[0], top[1], top[2], top[3], top[4], top[5], top[6], top[7]);
            const __m256i l = _mm256_setr_epi32(low[0], low[1], low[2], low[3], low[4], low[5], low[6], low[7]);
            // Each texel spread as the one-pixel loop spreads it, green moved to the upper half.
            upperLeft = SpreadLeftEight(t, lowMask, highMask);
            upperRight = SpreadRightEight(t, lowMask, highMask);
            lowerLeft = SpreadLeftEight(l, lowMask, highMask);
            lowerRight = SpreadRightEight(l, lowMask, highMask);
        }
        // Mixed there by the same multiplies.
        const __m256i wu = _mm256_and_si256(iu, fraction), wv = _mm256_and_si256(iv, fraction);
        const __m256i mixed = SpreadMixEight(SpreadMixEight(upperLeft, upperRight, wu, both),
                                             SpreadMixEight(lowerLeft, lowerRight, wu, both), wv, both);
        const __m256i pixel = _mm256_or_si256(_mm256_and_si256(mixed, lowMask), _mm256_srli_epi32(mixed, 16));
        // Each half narrowed in place, then the two halves' four pixels brought together.
        const __m256i narrow = _mm256_permute4x64_epi64(_mm256_packus_epi32(pixel, pixel), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm256_castsi256_si128(narrow));
    }
    return i;
}

// ((first rest + second weight) >> 5) & both, rest being 32 - weight: SpreadMixEight's sums.
__attribute__((target("avx2,avx512f,avx512bw"))) inline __m512i SpreadMixSixteen(__m512i first, __m512i second,
                                                                                __m512i weight, __m512i rest,
                                                                                __m512i both) {
    const __m512i sum = _mm512_add_epi32(_mm512_mullo_epi32(first, rest), _mm512_mullo_epi32(second, weight));
    return _mm512_and_si512(_mm512_maskz_srli_epi32(kAllSixteen, sum, 5), both);
}

// The same mix, sixteen pixels a step. Magnified, as the background mostly is, sixteen pixels'
// texels lie within 32 texels of a row and two neighbouring rows: those rows are read whole and
// each pixel's texels picked out of them in registers, already spread (a texel's word in both
// halves of a lane, masked), instead of 32 reads a step. Steps whose texels lie wider apart take
// the eight-pixel mix. The texture (tw x th texels) holds every texel the block needs, its sides
// below 65536.
__attribute__((target("avx2,avx512f,avx512bw"))) int FilteredSixteen(const uint8_t *texels, size_t texelPitch,
                                                                     int tw, int th, const int32_t *blockU,
                                                                     const int32_t *blockV, int count,
                                                                     uint32_t greenMask, int redShiftBits,
                                                                     uint16_t *out) {
    const __m512i fraction = _mm512_set1_epi32(31), thirtyTwo = _mm512_set1_epi32(32);
    const __m512i lowMask = _mm512_set1_epi32(int32_t((redShiftBits == 11 ? 0xF800u : 0x7C00u) | 0x1F)),
                  both = _mm512_set1_epi32(int32_t(((redShiftBits == 11 ? 0xF800u : 0x7C00u) | 0x1F) |
                                                   (greenMask << 16)));
    // A lane's column (low word) and row (high word) from its base may reach 30 and 1.
    const __m512i reach = _mm512_set1_epi32(30 | (1 << 16));
    // The index of a lane's left texel: column plus 32 for the second row.
    const __m512i rowStride = _mm512_set1_epi32(1 | (32 << 16));
    const __m512i bothWords = _mm512_set1_epi32(0x00010001);
    // Each lane's low word copied into its high word.
    const __m512i duplicate = _mm512_set4_epi32(0x0D0C0D0C, 0x09080908, 0x05040504, 0x01000100);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i iu = _mm512_loadu_si512(blockU + i), iv = _mm512_loadu_si512(blockV + i);
        // Texel column and row side by side in each lane; the smaller of the first and last lane's
        // is the base (along a block they run one way, and any lane out of the window takes the
        // eight-pixel step).
        const __m512i place = _mm512_or_si512(_mm512_maskz_srai_epi32(kAllSixteen, iu, 5), _mm512_maskz_slli_epi32(kAllSixteen, _mm512_maskz_srai_epi32(kAllSixteen, iv, 5), 16));
        const __m512i ends = _mm512_min_epu16(place, _mm512_maskz_alignr_epi32(kAllSixteen, place, place, 15));
        const uint32_t base = uint32_t(_mm512_cvtsi512_si32(ends));
        const __m512i offset = _mm512_sub_epi16(place, _mm512_set1_epi32(int32_t(base)));
        if (_mm512_cmpgt_epu16_mask(offset, reach)) {
            FilteredEight(texels, texelPitch, tw, th, blockU, blockV, i, i + 16, greenMask, redShiftBits, out);
            continue;
        }
        const int x0 = int(base & 0xFFFF), y0 = int(base >> 16);
        // The three rows' 32 texels from the base column; past the texture's right side not read.
        const uint8_t *at = texels + size_t(y0) * texelPitch + size_t(x0) * 2;
        __m512i row0, row1, row2;
        if (x0 + 32 <= tw) {
            row0 = _mm512_loadu_si512(at);
            row1 = _mm512_loadu_si512(at + texelPitch);
            row2 = y0 + 2 < th ? _mm512_loadu_si512(at + 2 * texelPitch) : row1;
        } else {
            const __mmask32 inside = (__mmask32(1) << (tw - x0)) - 1;
            row0 = _mm512_maskz_loadu_epi16(inside, at);
            row1 = _mm512_maskz_loadu_epi16(inside, at + texelPitch);
            row2 = y0 + 2 < th ? _mm512_maskz_loadu_epi16(inside, at + 2 * texelPitch) : row1;
        }
        const __m512i left = _mm512_shuffle_epi8(_mm512_madd_epi16(offset, rowStride), duplicate);
        const __m512i right = _mm512_add_epi16(left, bothWords);
        const __m512i upperLeft = _mm512_and_si512(_mm512_permutex2var_epi16(row0, left, row1), both);
        const __m512i upperRight = _mm512_and_si512(_mm512_permutex2var_epi16(row0, right, row1), both);
        const __m512i lowerLeft = _mm512_and_si512(_mm512_permutex2var_epi16(row1, left, row2), both);
        const __m512i lowerRight = _mm512_and_si512(_mm512_permutex2var_epi16(row1, right, row2), both);
        const __m512i wu = _mm512_and_si512(iu, fraction), wv = _mm512_and_si512(iv, fraction);
        const __m512i restU = _mm512_sub_epi32(thirtyTwo, wu), restV = _mm512_sub_epi32(thirtyTwo, wv);
        const __m512i mixed = SpreadMixSixteen(SpreadMixSixteen(upperLeft, upperRight, wu, restU, both),
                                               SpreadMixSixteen(lowerLeft, lowerRight, wu, restU, both), wv,
                                               restV, both);
        const __m512i pixel = _mm512_or_si512(_mm512_and_si512(mixed, lowMask), _mm512_maskz_srli_epi32(kAllSixteen, mixed, 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm512_maskz_cvtepi32_epi16(kAllSixteen, pixel));
    }
    return i;
}

// One channel of sixteen pixels of a level run (FilteredLevelSixteen below): their four texels
// picked, weighed along the row, then down the column, each pixel's value in its lane.
__attribute__((target("avx2,avx512f,avx512bw,avx512vbmi"))) inline __m512i
LevelMix(const __m512i (&channel)[2], __m512i pick, __m512i alongRow, __m512i downColumn) {
    const __m512i pairs = _mm512_permutex2var_epi8(channel[0], pick, channel[1]);
    const __m512i rows = _mm512_maskz_srli_epi16(~__mmask32(0), _mm512_maddubs_epi16(pairs, alongRow), 5);
    return _mm512_maskz_srli_epi32(kAllSixteen, _mm512_madd_epi16(rows, downColumn), 5);
}

// The filtered background's mix along a level run (its pixels all on one texture row and the next,
// with one weight down the column), as bytes: the texels of a window of the two rows, at most 64
// from the leftmost texel a step of sixteen pixels reads (up to its rightmost where the texels run
// leftward), are taken apart once into a byte of each channel, and each pixel's four texels of a
// channel are then picked out of the two rows' bytes by one permute; a step reaching out of the
// window opens the next one. A channel's two texels of a row are weighed along it by one byte
// multiply-add and the two rows' results down the column by one word multiply-add: each channel's
// sums ((left (32 - wu) + right wu) >> 5, then (upper (32 - wv) + lower wv) >> 5) are those of the
// spread lanes above, which keep the channels apart. The texture is tw texels wide and holds the
// two rows; returns how far it got (a step with a texel outside the texture, or spread wider than a
// window, stops it there).
__attribute__((target("avx2,avx512f,avx512bw,avx512vbmi"))) int
FilteredLevelSixteen(const uint8_t *upperRow, size_t texelPitch, int tw, const int32_t *runU, int count, bool leftward,
                     uint32_t wv, uint32_t greenMask, int redShiftBits, uint16_t *out) {
    const __m512i lowBytes = _mm512_setr_epi32(0x06040200, 0x0E0C0A08, 0x16141210, 0x1E1C1A18, 0x26242220,
                                               0x2E2C2A28, 0x36343230, 0x3E3C3A38, 0x46444240, 0x4E4C4A48,
                                               0x56545250, 0x5E5C5A58, 0x66646260, 0x6E6C6A68, 0x76747270,
                                               0x7E7C7A78);
    const __m512i five = _mm512_set1_epi16(0x1F), green = _mm512_set1_epi16(int16_t(greenMask));
    const __m128i redShift = _mm_cvtsi32_si128(redShiftBits);
    // The window: its texels' channels, its first column and the farthest a left texel may lie in it.
    // None yet: every texel lies out of the first one's reach.
    __m512i blue[2] = {}, greens[2] = {}, red[2] = {};
    __m512i base = _mm512_set1_epi32(INT32_MIN), widest = _mm512_setzero_si512();
    // Each lane's byte 0 in its four bytes.
    const __m512i spreadByte = _mm512_set4_epi32(0x0C0C0C0C, 0x08080808, 0x04040404, 0x00000000);
    // A pixel's four texel bytes: left and right on the upper row, then on the lower.
    const __m512i corners = _mm512_set1_epi32(0x41400100);
    const __m512i fraction = _mm512_set1_epi32(31);
    const __m512i thirtyTwo = _mm512_set1_epi8(32);
    const __m512i downColumn = _mm512_set1_epi32(int32_t((32 - wv) | (wv << 16)));
    constexpr __mmask64 kLeftBytes = 0x5555555555555555ull;
    int i = 0;
    for (; i < count; i += 16) {
        const __mmask16 keep = count - i >= 16 ? kAllSixteen : __mmask16((1u << (count - i)) - 1);
        const __m512i iu = _mm512_maskz_loadu_epi32(keep, runU + i);
        const __m512i texel = _mm512_maskz_srai_epi32(kAllSixteen, iu, 5);
        __m512i column = _mm512_sub_epi32(texel, base);
        if (_mm512_mask_cmpgt_epu32_mask(keep, column, widest)) {
            // A new window for the step: the two rows' texels as words, then each channel's byte of
            // every texel (the low bytes of the two halves' words brought together); none read past
            // the texture's side.
            __m512i least = _mm512_mask_mov_epi32(_mm512_set1_epi32(INT32_MAX), keep, texel);
            __m512i most = _mm512_mask_mov_epi32(_mm512_set1_epi32(INT32_MIN), keep, texel);
            least = _mm512_maskz_min_epi32(kAllSixteen, least, _mm512_maskz_shuffle_i32x4(kAllSixteen, least, least, 0x4E));
            most = _mm512_maskz_max_epi32(kAllSixteen, most, _mm512_maskz_shuffle_i32x4(kAllSixteen, most, most, 0x4E));
            least = _mm512_maskz_min_epi32(kAllSixteen, least, _mm512_maskz_shuffle_i32x4(kAllSixteen, least, least, 0xB1));
            most = _mm512_maskz_max_epi32(kAllSixteen, most, _mm512_maskz_shuffle_i32x4(kAllSixteen, most, most, 0xB1));
            least = _mm512_maskz_min_epi32(kAllSixteen, least, _mm512_maskz_shuffle_epi32(kAllSixteen, least, _MM_PERM_BADC));
            most = _mm512_maskz_max_epi32(kAllSixteen, most, _mm512_maskz_shuffle_epi32(kAllSixteen, most, _MM_PERM_BADC));
            least = _mm512_maskz_min_epi32(kAllSixteen, least, _mm512_maskz_shuffle_epi32(kAllSixteen, least, _MM_PERM_CDAB));
            most = _mm512_maskz_max_epi32(kAllSixteen, most, _mm512_maskz_shuffle_epi32(kAllSixteen, most, _MM_PERM_CDAB));
            // The window reaches on the way the run goes: from the step's leftmost texel, or up to
            // its rightmost one's neighbour where the texels run leftward.
            const int lowest = _mm512_cvtsi512_si32(least), highest = _mm512_cvtsi512_si32(most);
            if (lowest < 0 || highest + 1 >= tw)
                break;
            const int x0 = leftward ? std::max(0, std::min(lowest, highest + 2 - 64)) : lowest;
            const int span = std::min(64, tw - x0);
            const __mmask32 lowHalf = span >= 32 ? ~__mmask32(0) : (__mmask32(1) << span) - 1;
            const __mmask32 highHalf =
                span <= 32 ? 0 : span >= 64 ? ~__mmask32(0) : (__mmask32(1) << (span - 32)) - 1;
            for (int r = 0; r < 2; ++r) {
                const uint8_t *at = upperRow + size_t(r) * texelPitch + size_t(x0) * 2;
                const __m512i first = _mm512_maskz_loadu_epi16(lowHalf, at),
                              second = _mm512_maskz_loadu_epi16(highHalf, at + 64);
                blue[r] = _mm512_permutex2var_epi8(_mm512_and_si512(first, five), lowBytes,
                                                   _mm512_and_si512(second, five));
                greens[r] = _mm512_permutex2var_epi8(_mm512_srli_epi16(_mm512_and_si512(first, green), 5), lowBytes,
                                                     _mm512_srli_epi16(_mm512_and_si512(second, green), 5));
                red[r] = _mm512_permutex2var_epi8(_mm512_and_si512(_mm512_srl_epi16(first, redShift), five),
                                                  lowBytes,
                                                  _mm512_and_si512(_mm512_srl_epi16(second, redShift), five));
            }
            base = _mm512_set1_epi32(x0);
            widest = _mm512_set1_epi32(span - 2);
            column = _mm512_sub_epi32(texel, base);
            if (_mm512_mask_cmpgt_epu32_mask(keep, column, widest))
                break;
        }
        const __m512i pick = _mm512_add_epi8(_mm512_shuffle_epi8(column, spreadByte), corners);
        const __m512i wu = _mm512_shuffle_epi8(_mm512_and_si512(iu, fraction), spreadByte);
        const __m512i alongRow = _mm512_mask_sub_epi8(wu, kLeftBytes, thirtyTwo, wu);
        const __m512i pixel = _mm512_or_si512(
            _mm512_or_si512(LevelMix(blue, pick, alongRow, downColumn),
                            _mm512_maskz_slli_epi32(kAllSixteen, LevelMix(greens, pick, alongRow, downColumn), 5)),
            _mm512_maskz_sll_epi32(kAllSixteen, LevelMix(red, pick, alongRow, downColumn), redShift));
        if (keep == kAllSixteen)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm512_maskz_cvtepi32_epi16(kAllSixteen, pixel));
        else
            _mm512_mask_cvtepi32_storeu_epi16(out + i, keep, pixel);
    }
    return std::min(i, count);
}
#endif

// What a filtered pixel of an object needs from its interpolated values: its 16-bit depth, the
// texel left of and above its sample point, the sample point's weights in 1/256ths of a texel
// and the diffuse channels (0 to 255).
struct PixelFront {
    uint32_t z16, wx, wy, red, green, blue, alpha;
    int ix, iy;
};

// Texel index of a coordinate, without a library floor and safe for any value.
inline int TexelIndex(double scaled) {
    if (!(std::fabs(scaled) < 1e9))
        return 0;
    int i = int(scaled);
    return scaled < i ? i - 1 : i;
}

inline uint32_t DiffuseChannel(double c8) {
    return c8 <= 0 ? 0u : c8 >= 255 ? 255u : uint32_t(c8 + 0.5);
}

// One pixel's front from its values (depth, q, u and v, then red, green, blue and alpha over q).
inline PixelFront FrontOf(double z, double q, double u, double v, double r, double g, double b, double a,
                          double tw, double th) {
    PixelFront f;
    f.z16 = uint32_t((z < 0 ? 0.0 : z > 1 ? 1.0 : z) * 65535.0);
    const double inverseQ = 1.0 / q;
    const double su = u * inverseQ * tw - 0.5, sv = v * inverseQ * th - 0.5;
    f.ix = TexelIndex(su);
    f.iy = TexelIndex(sv);
    f.wx = uint32_t((su - f.ix) * 256.0);
    f.wy = uint32_t((sv - f.iy) * 256.0);
    f.red = DiffuseChannel(r * inverseQ);
    f.green = DiffuseChannel(g * inverseQ);
    f.blue = DiffuseChannel(b * inverseQ);
    f.alpha = DiffuseChannel(a * inverseQ);
    return f;
}

#if defined(TBO_DEVICE_WIDE)
// Truncated, then one down where that went above the value: the floor, as whole numbers and back.
__attribute__((target("avx2"))) inline __m256d FloorFour(__m256d c, __m128i &whole) {
    const __m128i t = _mm256_cvttpd_epi32(c);
    const __m256d above = _mm256_cmp_pd(c, _mm256_cvtepi32_pd(t), _CMP_LT_OQ);
    const __m128i fix = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(_mm256_castpd_si256(above), _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
    whole = _mm_add_epi32(t, fix);
    return _mm256_cvtepi32_pd(whole);
}

// DiffuseChannel of four: clamped to 0..255 first, the rounding gives the same as its choices.
__attribute__((target("avx2"))) inline __m128i ChannelFour(__m256d c8) {
    const __m256d clamped = _mm256_min_pd(_mm256_max_pd(c8, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    return _mm256_cvttpd_epi32(_mm256_add_pd(clamped, _mm256_set1_pd(0.5)));
}

// The fronts of four pixels side by side, as vectors of four 32-bit lanes.
struct FrontLanes {
    __m128i z16, ix, iy, wx, wy, red, green, blue, alpha;
};

// FrontOf for four pixels side by side, each lane the same sums in the same order; false when the
// sample point of one of the first count lanes lies out of any texture's reach, which FrontOf then
// takes. The lanes past count are left to no use.
__attribute__((target("avx2"))) inline bool FrontLanesOfFour(double (&value)[8], const double (&step)[8], int count,
                                                             double tw, double th, double (&lane)[8][4],
                                                             FrontLanes &out) {
    // Each value is the one before plus a step, as one pixel at a time: the eight values of a
    // pixel step side by side, then turn into a lane per pixel (read back from memory they would
    // wait for the separate writes); written out only for FrontOf.
    __m256d at[8];
    for (int h = 0; h < 8; h += 4) {
        const __m256d by = _mm256_loadu_pd(&step[h]);
        const __m256d p0 = _mm256_loadu_pd(&value[h]), p1 = _mm256_add_pd(p0, by), p2 = _mm256_add_pd(p1, by),
                      p3 = _mm256_add_pd(p2, by);
        _mm256_storeu_pd(&value[h], _mm256_add_pd(p3, by));
        const __m256d low01 = _mm256_unpacklo_pd(p0, p1), high01 = _mm256_unpackhi_pd(p0, p1);
        const __m256d low23 = _mm256_unpacklo_pd(p2, p3), high23 = _mm256_unpackhi_pd(p2, p3);
        at[h] = _mm256_permute2f128_pd(low01, low23, 0x20);
        at[h + 1] = _mm256_permute2f128_pd(high01, high23, 0x20);
        at[h + 2] = _mm256_permute2f128_pd(low01, low23, 0x31);
        at[h + 3] = _mm256_permute2f128_pd(high01, high23, 0x31);
    }
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m256d reach = _mm256_set1_pd(1e9);
    const __m256d inverseQ = _mm256_div_pd(_mm256_set1_pd(1.0), at[1]);
    const __m256d su =
        _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(at[2], inverseQ), _mm256_set1_pd(tw)), half);
    const __m256d sv =
        _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(at[3], inverseQ), _mm256_set1_pd(th)), half);
    const __m256d near = _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(su, absMask), reach, _CMP_LT_OQ),
                                       _mm256_cmp_pd(_mm256_and_pd(sv, absMask), reach, _CMP_LT_OQ));
    const int wanted = (1 << count) - 1;
    if ((_mm256_movemask_pd(near) & wanted) != wanted) {
        for (int k = 0; k < 8; ++k)
            _mm256_storeu_pd(lane[k], at[k]);
        return false;
    }
    const __m256d fx = FloorFour(su, out.ix), fy = FloorFour(sv, out.iy);
    const __m256d scale = _mm256_set1_pd(256.0);
    const __m256d z01 = _mm256_min_pd(_mm256_max_pd(at[0], _mm256_setzero_pd()), _mm256_set1_pd(1.0));
    out.z16 = _mm256_cvttpd_epi32(_mm256_mul_pd(z01, _mm256_set1_pd(65535.0)));
    out.wx = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(su, fx), scale));
    out.wy = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(sv, fy), scale));
    out.red = ChannelFour(_mm256_mul_pd(at[4], inverseQ));
    out.green = ChannelFour(_mm256_mul_pd(at[5], inverseQ));
    out.blue = ChannelFour(_mm256_mul_pd(at[6], inverseQ));
    out.alpha = ChannelFour(_mm256_mul_pd(at[7], inverseQ));
    return true;
}

// The same as one PixelFront each.
__attribute__((target("avx2"))) bool FrontsOfFour(double (&value)[8], const double (&step)[8], int count, double tw,
                                                  double th, double (&lane)[8][4], PixelFront (&out)[4]) {
    FrontLanes f;
    if (!FrontLanesOfFour(value, step, count, tw, th, lane, f))
        return false;
    alignas(16) int32_t values[9][4];
    const __m128i *from[9] = {&f.z16, &f.ix, &f.iy, &f.wx, &f.wy, &f.red, &f.green, &f.blue, &f.alpha};
    for (int k = 0; k < 9; ++k)
        _mm_store_si128(reinterpret_cast<__m128i *>(values[k]), *from[k]);
    for (int j = 0; j < 4; ++j)
        out[j] = {uint32_t(values[0][j]), uint32_t(values[3][j]), uint32_t(values[4][j]), uint32_t(values[5][j]),
                  uint32_t(values[6][j]), uint32_t(values[7][j]), uint32_t(values[8][j]), values[1][j],
                  values[2][j]};
    return true;
}
#endif

void BlockCoordinates(float first, int count, float q0, float dq, float su0, float dsu, float sv0, float dsv,
                      float offset, int32_t *outU, int32_t *outV) {
    int i = 0;
#if defined(TBO_DEVICE_WIDE)
    if (dq == 0 && dsv == 0 && UseWideVectors()) {
        // The first pixel's divisor and v, by the sums below (its number as the lanes make it).
        const float n = first + float(0);
        const float inverseQ = 1.0f / (q0 + dq * n);
        const int32_t level = TexelOfPixel(sv0, dsv, n, inverseQ, offset);
        if (UseSixteenLanes())
            LevelCoordinatesSixteen(first, count, su0, dsu, inverseQ, offset, level, outU, outV);
        else
            LevelCoordinatesEight(first, count, su0, dsu, inverseQ, offset, level, outU, outV);
        return;
    }
    if (UseSixteenLanes())
        i = BlockCoordinatesSixteen(first, count, q0, dq, su0, dsu, sv0, dsv, offset, outU, outV);
    if (UseWideVectors())
        i += BlockCoordinatesEight(first + float(i), count - i, q0, dq, su0, dsu, sv0, dsv, offset, outU + i,
                                   outV + i);
#endif
#if defined(__SSE2__)
    const __m128 lanes = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f), limit = _mm_set1_ps(1e9f);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 q = _mm_set1_ps(q0), stepQ = _mm_set1_ps(dq), u = _mm_set1_ps(su0), stepU = _mm_set1_ps(dsu),
                 v = _mm_set1_ps(sv0), stepV = _mm_set1_ps(dsv), by = _mm_set1_ps(offset);
    for (; i + 4 <= count; i += 4) {
        const __m128 n = _mm_add_ps(_mm_set1_ps(first + float(i)), lanes);
        const __m128 inverseQ = _mm_div_ps(_mm_set1_ps(1.0f), _mm_add_ps(q, _mm_mul_ps(stepQ, n)));
        __m128 fu = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(u, _mm_mul_ps(stepU, n)), inverseQ), by);
        __m128 fv = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(v, _mm_mul_ps(stepV, n)), inverseQ), by);
        fu = _mm_and_ps(fu, _mm_cmplt_ps(_mm_and_ps(fu, absMask), limit));
        fv = _mm_and_ps(fv, _mm_cmplt_ps(_mm_and_ps(fv, absMask), limit));
        __m128i tu = _mm_cvttps_epi32(fu), tv = _mm_cvttps_epi32(fv);
        // A truncation above the value is one too high: the compare's all-ones adds -1.
        tu = _mm_add_epi32(tu, _mm_castps_si128(_mm_cmplt_ps(fu, _mm_cvtepi32_ps(tu))));
        tv = _mm_add_epi32(tv, _mm_castps_si128(_mm_cmplt_ps(fv, _mm_cvtepi32_ps(tv))));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(outU + i), tu);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(outV + i), tv);
    }
#endif
    for (; i < count; ++i) {
        const float n = first + float(i);
        const float inverseQ = 1.0f / (q0 + dq * n);
        outU[i] = TexelOfPixel(su0, dsu, n, inverseQ, offset);
        outV[i] = TexelOfPixel(sv0, dsv, n, inverseQ, offset);
    }
}

// Four texels (8-bit channels packed red to alpha from the low byte) mixed by weights in 1/256ths
// of a texel, each channel rounded as ((t00 (256 - wx) + t10 wx) (256 - wy) + (t01 (256 - wx) +
// t11 wx) wy + 32768) >> 16; the four channels side by side.
inline uint32_t Bilinear(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t wx, uint32_t wy) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i upperPair =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(t00)), _mm_cvtsi32_si128(int(t10))), zero);
    const __m128i lowerPair =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(t01)), _mm_cvtsi32_si128(int(t11))), zero);
    const __m128i alongRow =
        _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(256 - wx)), _mm_set1_epi16(int16_t(wx)));
    // A channel times its weight, and the sum of the two along the row, stay below 65281.
    __m128i upper = _mm_mullo_epi16(upperPair, alongRow), lower = _mm_mullo_epi16(lowerPair, alongRow);
    upper = _mm_add_epi16(upper, _mm_srli_si128(upper, 8));
    lower = _mm_add_epi16(lower, _mm_srli_si128(lower, 8));
    const __m128i upperWeight = _mm_set1_epi16(int16_t(256 - wy)), lowerWeight = _mm_set1_epi16(int16_t(wy));
    const __m128i upperProduct =
        _mm_unpacklo_epi16(_mm_mullo_epi16(upper, upperWeight), _mm_mulhi_epu16(upper, upperWeight));
    const __m128i lowerProduct =
        _mm_unpacklo_epi16(_mm_mullo_epi16(lower, lowerWeight), _mm_mulhi_epu16(lower, lowerWeight));
    const __m128i mixed = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(upperProduct, lowerProduct), _mm_set1_epi32(32768)), 16);
    const __m128i narrow = _mm_packs_epi32(mixed, zero);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(narrow, zero)));
#else
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t p00 = (t00 >> shift) & 0xFF, p10 = (t10 >> shift) & 0xFF, p01 = (t01 >> shift) & 0xFF,
                       p11 = (t11 >> shift) & 0xFF;
        const uint32_t upper = p00 * (256 - wx) + p10 * wx, lower = p01 * (256 - wx) + p11 * wx;
        out |= ((upper * (256 - wy) + lower * wy + 32768) >> 16) << shift;
    }
    return out;
#endif
}

// One channel of a format: where it sits and its values widened to 8 bits.
struct ChannelDecoder {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t drop = 0; // bits beyond 8, dropped before the table
    uint8_t table[256] = {};

    explicit ChannelDecoder(uint32_t channelMask) : mask(channelMask) {
        if (!mask) {
            std::fill(std::begin(table), std::end(table), uint8_t{255});
            return;
        }
        while (!((mask >> shift) & 1))
            ++shift;
        uint32_t bits = 0;
        while (bits < 32 - shift && ((mask >> (shift + bits)) & 1))
            ++bits;
        drop = bits > 8 ? bits - 8 : 0;
        uint32_t top = (1u << (bits - drop)) - 1;
        for (uint32_t v = 0; v <= top; ++v)
            table[v] = static_cast<uint8_t>(Channel(v << shift << drop, mask));
    }
    uint32_t operator()(uint32_t value) const { return table[((value & mask) >> shift >> drop) & 0xFF]; }
};

// The decoder of a channel mask, made once: a draw's set-up only looks it up.
const ChannelDecoder &DecoderOf(uint32_t mask) {
    static std::map<uint32_t, std::unique_ptr<ChannelDecoder>> decoders;
    std::unique_ptr<ChannelDecoder> &made = decoders[mask];
    if (!made)
        made = std::make_unique<ChannelDecoder>(mask);
    return *made;
}

// Every texel of a 16-bit format decoded once, its four 8-bit channels packed red to alpha from
// the low byte up: a filtered texture reads four texels a pixel, each one lookup.
const std::vector<uint32_t> &WideTexelsOf(const DDPIXELFORMAT &f) {
    static std::map<std::array<uint32_t, 4>, std::vector<uint32_t>> tables;
    std::vector<uint32_t> &table = tables[{f.redMask, f.greenMask, f.blueMask, f.alphaMask}];
    if (table.empty()) {
        const ChannelDecoder &r = DecoderOf(f.redMask), &g = DecoderOf(f.greenMask), &b = DecoderOf(f.blueMask),
                             &a = DecoderOf(f.alphaMask);
        table.resize(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            table[v] = r(v) | g(v) << 8 | b(v) << 16 | a(v) << 24;
    }
    return table;
}

// Texels of a 16- or 32-bit texture, decoded to 8-bit channels.
struct Texture {
    const DDSurfaceObject *surface = nullptr;
    int width = 0, height = 0;
    uint32_t bytes = 0;
    const ChannelDecoder *red, *green, *blue, *alpha;
    const uint32_t *wide = nullptr; // 16-bit texels: WideTexelsOf their format
    explicit Texture(const DDSurfaceObject &s)
        : surface(&s), width(int(s.Width())), height(int(s.Height())), bytes(s.Format().bitCount / 8),
          red(&DecoderOf(s.Format().redMask)), green(&DecoderOf(s.Format().greenMask)),
          blue(&DecoderOf(s.Format().blueMask)), alpha(&DecoderOf(s.Format().alphaMask)) {
        if (bytes == 2)
            wide = WideTexelsOf(s.Format()).data();
    }
    // The alpha is decoded only when asked for; else it is left at 255.
    Rgb Texel(int x, int y, bool withAlpha) const {
        const uint8_t *row = surface->Pixels() + size_t(y) * size_t(surface->PitchBytes());
        if (wide) {
            uint16_t t;
            std::memcpy(&t, row + size_t(x) * 2, 2);
            const uint32_t c = wide[t];
            return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, withAlpha ? c >> 24 : 255u};
        }
        uint32_t v = ReadPixel(row, uint32_t(x), 4);
        return {(*red)(v), (*green)(v), (*blue)(v), withAlpha ? (*alpha)(v) : 255u};
    }
};

// The target's pixels widened to 8-bit channels, for blending.
struct Unpacker {
    const ChannelDecoder *red, *green, *blue, *alpha;
    explicit Unpacker(const DDPIXELFORMAT &f)
        : red(&DecoderOf(f.redMask)), green(&DecoderOf(f.greenMask)), blue(&DecoderOf(f.blueMask)),
          alpha(&DecoderOf(f.alphaMask)) {}
    Rgb operator()(uint32_t v) const { return {(*red)(v), (*green)(v), (*blue)(v), (*alpha)(v)}; }
};

// Packs 8-bit channels into the target's 16-bit layout.
struct Packer {
    uint32_t shift[3] = {}, bits[3] = {};
    uint32_t alpha = 0;
    Packer() = default;
    explicit Packer(const DDPIXELFORMAT &f) : alpha(f.alphaMask) {
        uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
        for (int i = 0; i < 3; ++i) {
            uint32_t m = masks[i];
            while (m && !((m >> shift[i]) & 1))
                ++shift[i];
            while (m && bits[i] < 8 && ((m >> (shift[i] + bits[i])) & 1))
                ++bits[i];
        }
    }
    uint16_t operator()(const Rgb &c) const {
        return uint16_t(((c.r >> (8 - bits[0])) << shift[0]) | ((c.g >> (8 - bits[1])) << shift[1]) |
                        ((c.b >> (8 - bits[2])) << shift[2]) | alpha);
    }
};

#if defined(TBO_DEVICE_WIDE)
// What drawing four filtered pixels of a 16-bit texture at once needs from a draw's state.
// The fields up to the packing's are set by every draw that takes these loops (the packing's by
// PackingOfFour), so they start unset: a triangle that takes other loops then pays nothing for them.
struct FourPixelDraw {
    const uint8_t *texels;
    size_t texelPitch;
    const uint32_t *wide; // the texture's texels widened, when 16-bit
    // Else 32-bit texels in the usual layout, whose red and blue bytes swap.
    int tw, th;
    uint32_t addressU, addressV;
    bool zEnable, zWrite;
    uint32_t zFunc;
    // The target's packing: each 8-bit channel masked, times a power of two, summed, shifted down.
    alignas(8) uint16_t packMask[4];
    alignas(8) uint16_t packMultiplier[4];
    int packShift;
    uint32_t packAlpha;
    // Blended: the target widened, and for each of a pixel's four channels (red, green, blue,
    // alpha; all ones where true) whether each argument is the texture and what the operation
    // makes of them.
    const uint32_t *targetWide = nullptr;
    alignas(8) uint16_t firstIsTexture[4] = {};
    alignas(8) uint16_t secondIsTexture[4] = {};
    alignas(8) uint16_t takesFirst[4] = {};
    alignas(8) uint16_t takesSecond[4] = {};
    alignas(8) uint16_t takesProduct[4] = {};
    bool textureAlpha = false;
};

// The packing as masks and multipliers, where the target's layout allows it (every multiplier a
// power of two a signed 16-bit lane holds); false otherwise.
bool PackingOfFour(const Packer &pack, FourPixelDraw &d) {
    int base = 0;
    for (int c = 0; c < 3; ++c)
        if (pack.bits[c])
            base = std::max(base, int(8 - pack.bits[c]) - int(pack.shift[c]));
    for (int c = 0; c < 4; ++c) {
        // A channel the target lacks (and the fourth lane) adds nothing.
        d.packMask[c] = d.packMultiplier[c] = 0;
        if (c == 3 || !pack.bits[c])
            continue;
        const int power = int(pack.shift[c]) - int(8 - pack.bits[c]) + base;
        if (power > 14)
            return false;
        d.packMask[c] = uint16_t((0xFFu << (8 - pack.bits[c])) & 0xFF);
        d.packMultiplier[c] = uint16_t(1u << power);
    }
    d.packShift = base;
    d.packAlpha = pack.alpha;
    return true;
}

// Four lanes of a 32-bit value (at most 256) spread to the four 16-bit channel lanes of each pixel.
__attribute__((target("avx2"))) inline __m256i SpreadFour(__m128i v) {
    const __m128i narrow = _mm_packus_epi32(v, v);
    const __m256i twice = _mm256_cvtepu16_epi32(_mm_unpacklo_epi16(narrow, narrow));
    return _mm256_or_si256(twice, _mm256_slli_epi32(twice, 16));
}

// x / 255 of 16-bit lanes, exact for every 16-bit x.
__attribute__((target("avx2"))) inline __m256i DivideBy255(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(int16_t(0x8081))), 7);
}

// Four texels' 8-bit channels, each a 16-bit lane; 32-bit texels swap red and blue first.
__attribute__((target("avx2"))) inline __m256i ChannelsOfFour(__m128i texels, bool widened) {
    if (!widened)
        texels = _mm_shuffle_epi8(texels, _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15));
    return _mm256_cvtepu8_epi16(texels);
}

// A pixel's four texels (left and right above, left and right below), kept in registers: put in
// memory one by one and read back as a vector, they would wait for the writes.
struct TexelQuad {
    uint32_t t00, t10, t01, t11;
};

// The texels round (ix, iy), the addressing mode taking those outside the texture; a pixel not in
// use reads them at (0, 0).
__attribute__((always_inline)) inline TexelQuad TexelsAddressed(const FourPixelDraw &d, bool inUse, int ix, int iy) {
    int xa = 0, xb = 0, ya = 0, yb = 0;
    if (inUse) {
        xa = ix;
        xb = xa + 1;
        ya = iy;
        yb = ya + 1;
        if (xa < 0 || xb >= d.tw) {
            xb = Address(xa + 1, d.tw, d.addressU);
            xa = Address(xa, d.tw, d.addressU);
        }
        if (ya < 0 || yb >= d.th) {
            yb = Address(ya + 1, d.th, d.addressV);
            ya = Address(ya, d.th, d.addressV);
        }
    }
    const uint8_t *upper = d.texels + size_t(ya) * d.texelPitch, *lower = d.texels + size_t(yb) * d.texelPitch;
    TexelQuad t;
    if (d.wide) {
        uint16_t v;
        std::memcpy(&v, upper + size_t(xa) * 2, 2);
        t.t00 = d.wide[v];
        std::memcpy(&v, upper + size_t(xb) * 2, 2);
        t.t10 = d.wide[v];
        std::memcpy(&v, lower + size_t(xa) * 2, 2);
        t.t01 = d.wide[v];
        std::memcpy(&v, lower + size_t(xb) * 2, 2);
        t.t11 = d.wide[v];
    } else {
        std::memcpy(&t.t00, upper + size_t(xa) * 4, 4);
        std::memcpy(&t.t10, upper + size_t(xb) * 4, 4);
        std::memcpy(&t.t01, lower + size_t(xa) * 4, 4);
        std::memcpy(&t.t11, lower + size_t(xb) * 4, 4);
    }
    return t;
}

// The 16-bit value at a byte address of any alignment.
inline uint32_t WordAt(const uint8_t *at) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

// The four texels from the upper left one's byte offset, all four inside the texture.
__attribute__((always_inline)) inline TexelQuad TexelsInside(const FourPixelDraw &d, int32_t offset) {
    const uint8_t *upper = d.texels + offset, *lower = upper + d.texelPitch;
    TexelQuad t;
    if (d.wide) {
        uint32_t pair;
        std::memcpy(&pair, upper, 4);
        t.t00 = d.wide[pair & 0xFFFF];
        t.t10 = d.wide[pair >> 16];
        std::memcpy(&pair, lower, 4);
        t.t01 = d.wide[pair & 0xFFFF];
        t.t11 = d.wide[pair >> 16];
    } else {
        std::memcpy(&t.t00, upper, 4);
        std::memcpy(&t.t10, upper + 4, 4);
        std::memcpy(&t.t01, lower, 4);
        std::memcpy(&t.t11, lower + 4, 4);
    }
    return t;
}

// Four pixels' texels mixed as Bilinear does, each channel a 16-bit lane (pixel j's red, green,
// blue and alpha in lanes 4j to 4j + 3); the texels of a pixel not in use are read at (0, 0).
__attribute__((target("avx2"), always_inline)) inline __m256i BilinearFour(const FourPixelDraw &d, const FrontLanes &f,
                                                            unsigned use) {
    alignas(16) int32_t ix[4], iy[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(ix), f.ix);
    _mm_store_si128(reinterpret_cast<__m128i *>(iy), f.iy);
    TexelQuad p0, p1, p2, p3;
    // Where every pixel in use has its four texels inside the texture (the usual case), no
    // addressing mode applies: the offsets side by side, the pixels not in use at (0, 0) as below
    // (their neighbours inside too, the texture being at least two texels each way).
    const __m128i inUse = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int(use)), _mm_setr_epi32(1, 2, 4, 8)),
                                          _mm_setr_epi32(1, 2, 4, 8));
    const __m128i before = _mm_set1_epi32(-1);
    const __m128i inside = _mm_and_si128(
        _mm_and_si128(_mm_cmpgt_epi32(f.ix, before), _mm_cmpgt_epi32(_mm_set1_epi32(d.tw - 1), f.ix)),
        _mm_and_si128(_mm_cmpgt_epi32(f.iy, before), _mm_cmpgt_epi32(_mm_set1_epi32(d.th - 1), f.iy)));
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(inside, inUse))) == 0) {
        alignas(16) int32_t offset[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(offset),
                        _mm_and_si128(_mm_add_epi32(_mm_mullo_epi32(f.iy, _mm_set1_epi32(int32_t(d.texelPitch))),
                                                    _mm_slli_epi32(f.ix, d.wide ? 1 : 2)),
                                      inUse));
        p0 = TexelsInside(d, offset[0]);
        p1 = TexelsInside(d, offset[1]);
        p2 = TexelsInside(d, offset[2]);
        p3 = TexelsInside(d, offset[3]);
    } else {
        p0 = TexelsAddressed(d, use & 1, ix[0], iy[0]);
        p1 = TexelsAddressed(d, use >> 1 & 1, ix[1], iy[1]);
        p2 = TexelsAddressed(d, use >> 2 & 1, ix[2], iy[2]);
        p3 = TexelsAddressed(d, use >> 3 & 1, ix[3], iy[3]);
    }
    const __m128i t00 = _mm_setr_epi32(int(p0.t00), int(p1.t00), int(p2.t00), int(p3.t00));
    const __m128i t10 = _mm_setr_epi32(int(p0.t10), int(p1.t10), int(p2.t10), int(p3.t10));
    const __m128i t01 = _mm_setr_epi32(int(p0.t01), int(p1.t01), int(p2.t01), int(p3.t01));
    const __m128i t11 = _mm_setr_epi32(int(p0.t11), int(p1.t11), int(p2.t11), int(p3.t11));
    const __m256i wx = SpreadFour(f.wx), wy = SpreadFour(f.wy), full = _mm256_set1_epi16(256);
    const __m256i restX = _mm256_sub_epi16(full, wx), restY = _mm256_sub_epi16(full, wy);
    // A channel times its weight, and the sum of the two along the row, stay below 65281.
    const __m256i upper =
        _mm256_add_epi16(_mm256_mullo_epi16(ChannelsOfFour(t00, d.wide), restX), _mm256_mullo_epi16(ChannelsOfFour(t10, d.wide), wx));
    const __m256i lower =
        _mm256_add_epi16(_mm256_mullo_epi16(ChannelsOfFour(t01, d.wide), restX), _mm256_mullo_epi16(ChannelsOfFour(t11, d.wide), wx));
    const __m256i upperLow = _mm256_mullo_epi16(upper, restY), upperHigh = _mm256_mulhi_epu16(upper, restY);
    const __m256i lowerLow = _mm256_mullo_epi16(lower, wy), lowerHigh = _mm256_mulhi_epu16(lower, wy);
    const __m256i round = _mm256_set1_epi32(32768);
    const __m256i first = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(upperLow, upperHigh),
                                          _mm256_unpacklo_epi16(lowerLow, lowerHigh)),
                         round),
        16);
    const __m256i second = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_unpackhi_epi16(upperLow, upperHigh),
                                          _mm256_unpackhi_epi16(lowerLow, lowerHigh)),
                         round),
        16);
    return _mm256_packus_epi32(first, second);
}

__attribute__((target("avx2"))) inline __m256i EachPixel(const uint16_t (&channels)[4]) {
    return _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(channels)));
}

// Four pixels' 8-bit channels in 16-bit lanes packed to the target's layout: four 16-bit pixels
// in the low half.
__attribute__((target("avx2"))) inline __m128i PackFour(const FourPixelDraw &d, __m256i channels) {
    const __m256i sums =
        _mm256_madd_epi16(_mm256_and_si256(channels, EachPixel(d.packMask)), EachPixel(d.packMultiplier));
    const __m256i pixels = _mm256_srl_epi32(_mm256_hadd_epi32(sums, sums), _mm_cvtsi32_si128(d.packShift));
    // Lanes 0 and 1 of each half hold its two pixels.
    const __m128i four = _mm_or_si128(_mm256_castsi256_si128(_mm256_permute4x64_epi64(pixels, 0x08)),
                                      _mm_set1_epi32(int32_t(d.packAlpha)));
    return _mm_packus_epi32(four, four);
}

// The diffuse channels of four pixels in the channel lanes.
__attribute__((target("avx2"))) inline __m256i DiffuseFour(const FrontLanes &f, __m128i alpha) {
    const __m128i redGreen = _mm_or_si128(f.red, _mm_slli_epi32(f.green, 16));
    const __m128i blueAlpha = _mm_or_si128(f.blue, _mm_slli_epi32(alpha, 16));
    return _mm256_set_m128i(_mm_unpackhi_epi32(redGreen, blueAlpha), _mm_unpacklo_epi32(redGreen, blueAlpha));
}

// Which of the first count pixels of a group pass the depth test, one at a time: the comparisons
// the lanes do not make.
inline unsigned DepthPassEach(uint32_t zFunc, const int32_t *z, const uint16_t *zRow, int x, int count) {
    unsigned pass = 0;
    for (int j = 0; j < count; ++j)
        if (DepthPasses(zFunc, uint32_t(z[j]), zRow[x + j]))
            pass |= 1u << j;
    return pass;
}

// Which of the first count pixels pass the depth test: the usual comparisons four at a time.
__attribute__((target("avx2"))) inline unsigned DepthPassFour(const FourPixelDraw &d, const uint16_t *zRow, int x,
                                                              int count, __m128i z16) {
    if (!d.zEnable)
        return (1u << count) - 1;
    if (count == 4 && (d.zFunc == D3DCMP_LESSEQUAL || d.zFunc == D3DCMP_LESS)) {
        const __m128i stored = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(zRow + x)));
        if (d.zFunc == D3DCMP_LESS)
            return unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(stored, z16))));
        return ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(z16, stored)))) & 0xF;
    }
    alignas(16) int32_t z[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(z), z16);
    return DepthPassEach(d.zFunc, z, zRow, x, count);
}

// The passing pixels and, when written, their depths; a whole group by one masked write.
__attribute__((target("avx2"))) inline void WriteFour(const FourPixelDraw &d, uint16_t *row, uint16_t *zRow, int x,
                                                      int count, unsigned pass, __m128i pixels, __m128i z16) {
    const bool depth = d.zEnable && d.zWrite;
    const __m128i narrowDepth = _mm_packus_epi32(z16, z16);
    if (count == 4) {
        const __m128i bits = _mm_setr_epi16(1, 2, 4, 8, 0, 0, 0, 0);
        const __m128i chosen = _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16(int16_t(pass)), bits), bits);
        auto *at = reinterpret_cast<__m128i *>(row + x);
        _mm_storel_epi64(at, _mm_blendv_epi8(_mm_loadl_epi64(at), pixels, chosen));
        if (depth) {
            auto *zAt = reinterpret_cast<__m128i *>(zRow + x);
            _mm_storel_epi64(zAt, _mm_blendv_epi8(_mm_loadl_epi64(zAt), narrowDepth, chosen));
        }
        return;
    }
    alignas(16) uint16_t p[8], z[8];
    _mm_store_si128(reinterpret_cast<__m128i *>(p), pixels);
    _mm_store_si128(reinterpret_cast<__m128i *>(z), narrowDepth);
    for (int j = 0; j < count; ++j)
        if (pass >> j & 1) {
            row[x + j] = p[j];
            if (depth)
                zRow[x + j] = z[j];
        }
}

// Four pixels of the objects' state (a filtered texture times the diffuse, nothing reading
// alpha), the one-pixel loop's sums; false, nothing drawn, where FrontOf must take them.
__attribute__((target("avx2"))) bool ModulatedFour(const FourPixelDraw &d, uint16_t *row, uint16_t *zRow, int x,
                                                   int count, double (&value)[8], const double (&step)[8],
                                                   double (&lane)[8][4]) {
    FrontLanes f;
    if (!FrontLanesOfFour(value, step, count, d.tw, d.th, lane, f))
        return false;
    const unsigned pass = DepthPassFour(d, zRow, x, count, f.z16);
    if (!pass)
        return true;
    const __m256i mixed = BilinearFour(d, f, pass);
    const __m256i product = DivideBy255(_mm256_mullo_epi16(mixed, DiffuseFour(f, _mm_setzero_si128())));
    WriteFour(d, row, zRow, x, count, pass, PackFour(d, product), f.z16);
    return true;
}

// Four pixels blended over the target by the source's alpha, the one-pixel loop's sums; false,
// nothing drawn, where FrontOf must take them.
__attribute__((target("avx2"))) bool BlendedFour(const FourPixelDraw &d, uint16_t *row, uint16_t *zRow, int x,
                                                 int count, double (&value)[8], const double (&step)[8],
                                                 double (&lane)[8][4]) {
    FrontLanes f;
    if (!FrontLanesOfFour(value, step, count, d.tw, d.th, lane, f))
        return false;
    const unsigned pass = DepthPassFour(d, zRow, x, count, f.z16);
    if (!pass)
        return true;
    __m256i texture = BilinearFour(d, f, pass);
    if (!d.textureAlpha)
        texture = _mm256_or_si256(texture, _mm256_set1_epi64x(int64_t(0xFF) << 48));
    const __m256i diffuse = DiffuseFour(f, f.alpha);
    const __m256i first = _mm256_blendv_epi8(diffuse, texture, EachPixel(d.firstIsTexture));
    const __m256i second = _mm256_blendv_epi8(diffuse, texture, EachPixel(d.secondIsTexture));
    __m256i source = diffuse;
    source = _mm256_blendv_epi8(source, first, EachPixel(d.takesFirst));
    source = _mm256_blendv_epi8(source, second, EachPixel(d.takesSecond));
    source = _mm256_blendv_epi8(source, DivideBy255(_mm256_mullo_epi16(first, second)), EachPixel(d.takesProduct));
    // Each pixel's alpha in its four lanes.
    const __m256i alpha = _mm256_shuffle_epi8(
        source, _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7, 6, 7, 14,
                                 15, 14, 15, 14, 15, 14, 15));
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
    // A whole group's target pixels lie in the run: read without a choice (a lane that does not
    // pass is not written).
    auto dest = [&](int j) { return count == 4 || pass >> j & 1 ? int(d.targetWide[row[x + j]]) : 0; };
    const __m256i target = _mm256_cvtepu8_epi16(_mm_setr_epi32(dest(0), dest(1), dest(2), dest(3)));
    // A source channel times alpha plus the target's times the rest stays at most 255 x 255.
    const __m256i sum = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(source, alpha), _mm256_mullo_epi16(target, keep)),
        _mm256_set1_epi16(127));
    WriteFour(d, row, zRow, x, count, pass, PackFour(d, DivideBy255(sum)), f.z16);
    return true;
}

// The same groups eight pixels at a time where the processor has sixteen-lane vectors: each lane
// the four-lane forms' sums in the same order, so the pictures do not depend on the width.
#define TBO_EIGHT_TARGET "avx2,avx512f,avx512bw,avx512vl"

// Every lane of eight doubles, for the zero-masked forms as kAllSixteen.
constexpr __mmask8 kAllEight = 0xFF;

// The fronts of eight pixels side by side.
struct FrontEight {
    __m256i z16, ix, iy, wx, wy, red, green, blue, alpha;
};

// ChannelFour of eight.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __m256i ChannelEight(__m512d c8) {
    const __m512d clamped = _mm512_maskz_min_pd(kAllEight, _mm512_maskz_max_pd(kAllEight, c8, _mm512_setzero_pd()), _mm512_set1_pd(255.0));
    return _mm512_maskz_cvttpd_epi32(kAllEight, _mm512_add_pd(clamped, _mm512_set1_pd(0.5)));
}

// Which of the first count pixels pass the depth test.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline unsigned
DepthPassEight(const FourPixelDraw &d, const uint16_t *zRow, int x, int count, __m256i z16) {
    const unsigned wanted = (1u << count) - 1;
    if (!d.zEnable)
        return wanted;
    if (d.zFunc == D3DCMP_LESSEQUAL || d.zFunc == D3DCMP_LESS) {
        const __m256i stored = _mm256_cvtepu16_epi32(_mm_maskz_loadu_epi16(__mmask8(wanted), zRow + x));
        const __mmask8 pass = d.zFunc == D3DCMP_LESS ? _mm256_cmplt_epu32_mask(z16, stored)
                                                     : _mm256_cmple_epu32_mask(z16, stored);
        return unsigned(pass) & wanted;
    }
    alignas(32) int32_t z[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(z), z16);
    return DepthPassEach(d.zFunc, z, zRow, x, count);
}

// What FrontLanesOfEight leaves: fronts to draw, no pixel passing the depth test, or lanes for
// FrontOf.
enum class EightFronts { Ready, Hidden, ForFrontOf };

// Eight pixels' values, one vector a pixel, turned into a vector per value: pairs of pixels, then
// pairs of pairs, then the halves.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline void TurnEight(const __m512d (&p)[8],
                                                                              __m512d (&at)[8]) {
    __m512d t[8], u[8];
    for (int j = 0; j < 8; j += 2) {
        t[j] = _mm512_maskz_unpacklo_pd(kAllEight, p[j], p[j + 1]);
        t[j + 1] = _mm512_maskz_unpackhi_pd(kAllEight, p[j], p[j + 1]);
    }
    for (int h = 0; h < 8; h += 4) {
        u[h] = _mm512_maskz_shuffle_f64x2(kAllEight, t[h], t[h + 2], 0x88);
        u[h + 1] = _mm512_maskz_shuffle_f64x2(kAllEight, t[h], t[h + 2], 0xDD);
        u[h + 2] = _mm512_maskz_shuffle_f64x2(kAllEight, t[h + 1], t[h + 3], 0x88);
        u[h + 3] = _mm512_maskz_shuffle_f64x2(kAllEight, t[h + 1], t[h + 3], 0xDD);
    }
    at[0] = _mm512_maskz_shuffle_f64x2(kAllEight, u[0], u[4], 0x88);
    at[4] = _mm512_maskz_shuffle_f64x2(kAllEight, u[0], u[4], 0xDD);
    at[2] = _mm512_maskz_shuffle_f64x2(kAllEight, u[1], u[5], 0x88);
    at[6] = _mm512_maskz_shuffle_f64x2(kAllEight, u[1], u[5], 0xDD);
    at[1] = _mm512_maskz_shuffle_f64x2(kAllEight, u[2], u[6], 0x88);
    at[5] = _mm512_maskz_shuffle_f64x2(kAllEight, u[2], u[6], 0xDD);
    at[3] = _mm512_maskz_shuffle_f64x2(kAllEight, u[3], u[7], 0x88);
    at[7] = _mm512_maskz_shuffle_f64x2(kAllEight, u[3], u[7], 0xDD);
}

// The 16-bit depths of eight pixels, as FrontOf's.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __m256i DepthOfEight(__m512d z) {
    const __m512d z01 =
        _mm512_maskz_min_pd(kAllEight, _mm512_maskz_max_pd(kAllEight, z, _mm512_setzero_pd()), _mm512_set1_pd(1.0));
    return _mm512_maskz_cvttpd_epi32(kAllEight, _mm512_mul_pd(z01, _mm512_set1_pd(65535.0)));
}

// The rest of eight fronts from their values (the depth aside); false, the values written to lane
// for FrontOf, where the sample point of one of the first count lies out of any texture's reach.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline bool
SamplesOfEight(const __m512d (&at)[8], double tw, double th, int count, double (&lane)[8][8], FrontEight &out) {
    const __m512d half = _mm512_set1_pd(0.5), reach = _mm512_set1_pd(1e9);
    const __m512d inverseQ = _mm512_div_pd(_mm512_set1_pd(1.0), at[1]);
    const __m512d su = _mm512_sub_pd(_mm512_mul_pd(_mm512_mul_pd(at[2], inverseQ), _mm512_set1_pd(tw)), half);
    const __m512d sv = _mm512_sub_pd(_mm512_mul_pd(_mm512_mul_pd(at[3], inverseQ), _mm512_set1_pd(th)), half);
    const __mmask8 near = _mm512_cmp_pd_mask(_mm512_abs_pd(su), reach, _CMP_LT_OQ) &
                          _mm512_cmp_pd_mask(_mm512_abs_pd(sv), reach, _CMP_LT_OQ);
    const unsigned wanted = (1u << count) - 1;
    if ((near & wanted) != wanted) {
        for (int k = 0; k < 8; ++k)
            _mm512_storeu_pd(lane[k], at[k]);
        return false;
    }
    // Converted rounding down: the floor, exact below 1e9, as FloorFour's.
    constexpr int kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
    out.ix = _mm512_maskz_cvt_roundpd_epi32(kAllEight, su, kDown);
    out.iy = _mm512_maskz_cvt_roundpd_epi32(kAllEight, sv, kDown);
    const __m512d fx = _mm512_maskz_cvtepi32_pd(kAllEight, out.ix), fy = _mm512_maskz_cvtepi32_pd(kAllEight, out.iy);
    const __m512d scale = _mm512_set1_pd(256.0);
    out.wx = _mm512_maskz_cvttpd_epi32(kAllEight, _mm512_mul_pd(_mm512_sub_pd(su, fx), scale));
    out.wy = _mm512_maskz_cvttpd_epi32(kAllEight, _mm512_mul_pd(_mm512_sub_pd(sv, fy), scale));
    out.red = ChannelEight(_mm512_mul_pd(at[4], inverseQ));
    out.green = ChannelEight(_mm512_mul_pd(at[5], inverseQ));
    out.blue = ChannelEight(_mm512_mul_pd(at[6], inverseQ));
    out.alpha = ChannelEight(_mm512_mul_pd(at[7], inverseQ));
    return true;
}

// FrontLanesOfFour for eight pixels: a pixel's eight values one vector, each the one before plus
// a step, then turned into a vector per value. The depth test comes first: where no pixel passes,
// nothing else is worked out (FrontOf's pixels would not be drawn either).
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline EightFronts
FrontLanesOfEight(const FourPixelDraw &d, const uint16_t *zRow, int x, double (&value)[8], const double (&step)[8],
                  int count, double (&lane)[8][8], FrontEight &out, unsigned &pass) {
    const __m512d by = _mm512_loadu_pd(step);
    __m512d p[8], at[8];
    p[0] = _mm512_loadu_pd(value);
    for (int j = 1; j < 8; ++j)
        p[j] = _mm512_add_pd(p[j - 1], by);
    _mm512_storeu_pd(value, _mm512_add_pd(p[7], by));
    TurnEight(p, at);
    out.z16 = DepthOfEight(at[0]);
    pass = DepthPassEight(d, zRow, x, count, out.z16);
    if (!pass)
        return EightFronts::Hidden;
    return SamplesOfEight(at, d.tw, d.th, count, lane, out) ? EightFronts::Ready : EightFronts::ForFrontOf;
}

// Eight 32-bit values (at most 256) spread to the four 16-bit channel lanes of each pixel.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __m512i SpreadEight(__m256i v) {
    __m512i q = _mm512_maskz_cvtepu32_epi64(kAllEight, v);
    q = _mm512_or_si512(q, _mm512_maskz_slli_epi64(kAllEight, q, 16));
    return _mm512_or_si512(q, _mm512_maskz_slli_epi64(kAllEight, q, 32));
}

__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __m512i DivideBy255Eight(__m512i x) {
    return _mm512_srli_epi16(_mm512_mulhi_epu16(x, _mm512_set1_epi16(int16_t(0x8081))), 7);
}

// Eight texels' 8-bit channels, each a 16-bit lane; 32-bit texels swap red and blue first.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __m512i ChannelsOfEight(__m256i texels,
                                                                                       bool widened) {
    if (!widened)
        texels = _mm256_shuffle_epi8(texels, _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2,
                                                              1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15));
    return _mm512_cvtepu8_epi16(texels);
}

// Two rows' 32-bit products summed, rounded and shifted back to their 16-bit mix.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __m512i RoundedSum(__m512i upper, __m512i lower) {
    return _mm512_maskz_srli_epi32(kAllSixteen,
                                   _mm512_add_epi32(_mm512_add_epi32(upper, lower), _mm512_set1_epi32(32768)), 16);
}

// The mix of eight pixels' four texels each (a texel a 32-bit lane, widened or as read).
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __m512i
BilinearOfEight(const FourPixelDraw &d, const FrontEight &f, __m256i t00, __m256i t10, __m256i t01,
                __m256i t11) {
    const __m512i wx = SpreadEight(f.wx), wy = SpreadEight(f.wy), full = _mm512_set1_epi16(256);
    const __m512i restX = _mm512_sub_epi16(full, wx), restY = _mm512_sub_epi16(full, wy);
    const __m512i upper = _mm512_add_epi16(_mm512_mullo_epi16(ChannelsOfEight(t00, d.wide), restX),
                                           _mm512_mullo_epi16(ChannelsOfEight(t10, d.wide), wx));
    const __m512i lower = _mm512_add_epi16(_mm512_mullo_epi16(ChannelsOfEight(t01, d.wide), restX),
                                           _mm512_mullo_epi16(ChannelsOfEight(t11, d.wide), wx));
    const __m512i upperLow = _mm512_mullo_epi16(upper, restY), upperHigh = _mm512_mulhi_epu16(upper, restY);
    const __m512i lowerLow = _mm512_mullo_epi16(lower, wy), lowerHigh = _mm512_mulhi_epu16(lower, wy);
    return _mm512_packus_epi32(
        RoundedSum(_mm512_unpacklo_epi16(upperLow, upperHigh), _mm512_unpacklo_epi16(lowerLow, lowerHigh)),
        RoundedSum(_mm512_unpackhi_epi16(upperLow, upperHigh), _mm512_unpackhi_epi16(lowerLow, lowerHigh)));
}

// BilinearFour for eight pixels. kWordReads: a 16-bit texture's texels read one by one, each
// texel's index straight into a general register for its widening, not a pair a read split in a
// vector and taken out again lane by lane (shuffle-port work the objects' lanes are bound by).
template <bool kWordReads = false>
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __m512i BilinearEight(const FourPixelDraw &d,
                                                                                     const FrontEight &f,
                                                                                     unsigned use) {
    TexelQuad p[8];
    const __m256i before = _mm256_set1_epi32(-1);
    const __mmask8 inside = _mm256_cmpgt_epi32_mask(f.ix, before) &
                            _mm256_cmpgt_epi32_mask(_mm256_set1_epi32(d.tw - 1), f.ix) &
                            _mm256_cmpgt_epi32_mask(f.iy, before) &
                            _mm256_cmpgt_epi32_mask(_mm256_set1_epi32(d.th - 1), f.iy);
    if ((use & ~unsigned(inside) & 0xFF) == 0) {
        // Magnified, a group's pixels mostly share their texels: read once for all.
        const __m256i firstX = _mm256_broadcastd_epi32(_mm256_castsi256_si128(f.ix)),
                      firstY = _mm256_broadcastd_epi32(_mm256_castsi256_si128(f.iy));
        const unsigned shared = _mm256_cmpeq_epi32_mask(f.ix, firstX) & _mm256_cmpeq_epi32_mask(f.iy, firstY);
        if ((use & 1) && (use & ~shared & 0xFF) == 0) {
            const int ix = _mm256_cvtsi256_si32(f.ix), iy = _mm256_cvtsi256_si32(f.iy);
            const TexelQuad t = TexelsInside(d, iy * int32_t(d.texelPitch) + ix * (d.wide ? 2 : 4));
            return BilinearOfEight(d, f, _mm256_set1_epi32(int(t.t00)), _mm256_set1_epi32(int(t.t10)),
                                   _mm256_set1_epi32(int(t.t01)), _mm256_set1_epi32(int(t.t11)));
        }
        alignas(32) int32_t offset[8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(offset),
                           _mm256_maskz_add_epi32(__mmask8(use),
                                                  _mm256_mullo_epi32(f.iy, _mm256_set1_epi32(int32_t(d.texelPitch))),
                                                  _mm256_slli_epi32(f.ix, d.wide ? 1 : 2)));
        if (kWordReads && d.wide) {
            // A corner's eight texels at a time: few addresses live at once, none spilled.
            const uint8_t *at[8];
            for (int j = 0; j < 8; ++j)
                at[j] = d.texels + offset[j];
            const size_t corner[4] = {0, 2, d.texelPitch, d.texelPitch + 2};
            __m256i t[4];
            for (int c = 0; c < 4; ++c)
                t[c] = _mm256_setr_epi32(
                    int(d.wide[WordAt(at[0] + corner[c])]), int(d.wide[WordAt(at[1] + corner[c])]),
                    int(d.wide[WordAt(at[2] + corner[c])]), int(d.wide[WordAt(at[3] + corner[c])]),
                    int(d.wide[WordAt(at[4] + corner[c])]), int(d.wide[WordAt(at[5] + corner[c])]),
                    int(d.wide[WordAt(at[6] + corner[c])]), int(d.wide[WordAt(at[7] + corner[c])]));
            return BilinearOfEight(d, f, t[0], t[1], t[2], t[3]);
        } else {
            for (int j = 0; j < 8; ++j)
                p[j] = TexelsInside(d, offset[j]);
        }
    } else {
        alignas(32) int32_t ix[8], iy[8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(ix), f.ix);
        _mm256_store_si256(reinterpret_cast<__m256i *>(iy), f.iy);
        for (int j = 0; j < 8; ++j)
            p[j] = TexelsAddressed(d, use >> j & 1, ix[j], iy[j]);
    }
    const __m256i t00 = _mm256_setr_epi32(int(p[0].t00), int(p[1].t00), int(p[2].t00), int(p[3].t00), int(p[4].t00),
                                          int(p[5].t00), int(p[6].t00), int(p[7].t00));
    const __m256i t10 = _mm256_setr_epi32(int(p[0].t10), int(p[1].t10), int(p[2].t10), int(p[3].t10), int(p[4].t10),
                                          int(p[5].t10), int(p[6].t10), int(p[7].t10));
    const __m256i t01 = _mm256_setr_epi32(int(p[0].t01), int(p[1].t01), int(p[2].t01), int(p[3].t01), int(p[4].t01),
                                          int(p[5].t01), int(p[6].t01), int(p[7].t01));
    const __m256i t11 = _mm256_setr_epi32(int(p[0].t11), int(p[1].t11), int(p[2].t11), int(p[3].t11), int(p[4].t11),
                                          int(p[5].t11), int(p[6].t11), int(p[7].t11));
    return BilinearOfEight(d, f, t00, t10, t01, t11);
}

__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __m512i EachOfEight(const uint16_t (&channels)[4]) {
    uint64_t four;
    std::memcpy(&four, channels, 8);
    return _mm512_set1_epi64(int64_t(four));
}

// Each pixel's lanes chosen where a channel's flag (all ones) is set.
__attribute__((always_inline)) inline uint32_t ChannelChoice(const uint16_t (&flags)[4]) {
    uint32_t pattern = 0;
    for (int c = 0; c < 4; ++c)
        if (flags[c])
            pattern |= 1u << c;
    return pattern * 0x11111111u;
}

// PackFour for eight pixels: eight 16-bit pixels.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __m128i PackEight(const FourPixelDraw &d,
                                                                                 __m512i channels) {
    const __m512i sums = _mm512_madd_epi16(_mm512_and_si512(channels, EachOfEight(d.packMask)),
                                           EachOfEight(d.packMultiplier));
    // A pixel's two sums added in its low half.
    const __m512i added = _mm512_add_epi32(sums, _mm512_maskz_srli_epi64(kAllEight, sums, 32));
    const __m512i pixels = _mm512_or_si512(
        _mm512_and_si512(_mm512_maskz_srl_epi32(kAllSixteen, added, _mm_cvtsi32_si128(d.packShift)), _mm512_set1_epi64(0xFFFFFFFF)),
        _mm512_set1_epi64(int64_t(d.packAlpha)));
    return _mm512_maskz_cvtusepi64_epi16(kAllEight, pixels);
}

// The diffuse channels of eight pixels in the channel lanes.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __m512i DiffuseEight(const FrontEight &f,
                                                                                    __m256i alpha) {
    const __m256i redGreen = _mm256_or_si256(f.red, _mm256_slli_epi32(f.green, 16));
    const __m256i blueAlpha = _mm256_or_si256(f.blue, _mm256_slli_epi32(alpha, 16));
    // Pixels 0, 1, 4, 5 and 2, 3, 6, 7; put in order.
    const __m512i both = _mm512_maskz_inserti64x4(kAllEight, _mm512_castsi256_si512(_mm256_unpacklo_epi32(redGreen, blueAlpha)),
                                            _mm256_unpackhi_epi32(redGreen, blueAlpha), 1);
    return _mm512_maskz_shuffle_i64x2(kAllEight, both, both, 0xD8);
}

// The passing pixels and, when written, their depths.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline void WriteEight(const FourPixelDraw &d, uint16_t *row,
                                                                               uint16_t *zRow, int x, unsigned pass,
                                                                               __m128i pixels, __m256i z16) {
    _mm_mask_storeu_epi16(row + x, __mmask8(pass), pixels);
    if (d.zEnable && d.zWrite)
        _mm_mask_storeu_epi16(zRow + x, __mmask8(pass), _mm256_cvtepi32_epi16(z16));
}

// The lanes each of the blend's choices takes (ChannelChoice of each flag).
struct BlendChoices {
    uint32_t firstIsTexture, secondIsTexture, takesFirst, takesSecond, takesProduct;
};

__attribute__((always_inline)) inline BlendChoices ChoicesOf(const FourPixelDraw &d) {
    return {ChannelChoice(d.firstIsTexture), ChannelChoice(d.secondIsTexture), ChannelChoice(d.takesFirst),
            ChannelChoice(d.takesSecond), ChannelChoice(d.takesProduct)};
}

// The source of eight pixels made of their filtered texels and diffuse, mixed over the target's
// passing pixels by its alpha, and written.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline void
BlendOverEight(const FourPixelDraw &d, const BlendChoices &c, __m512i texture, __m512i diffuse, uint16_t *row,
               uint16_t *zRow, int x, unsigned pass, __m256i z16) {
    if (!d.textureAlpha)
        texture = _mm512_or_si512(texture, _mm512_set1_epi64(int64_t(0xFF) << 48));
    const __m512i first = _mm512_mask_blend_epi16(c.firstIsTexture, diffuse, texture);
    const __m512i second = _mm512_mask_blend_epi16(c.secondIsTexture, diffuse, texture);
    __m512i source = diffuse;
    source = _mm512_mask_blend_epi16(c.takesFirst, source, first);
    source = _mm512_mask_blend_epi16(c.takesSecond, source, second);
    source = _mm512_mask_blend_epi16(c.takesProduct, source, DivideBy255Eight(_mm512_mullo_epi16(first, second)));
    // Each pixel's alpha in its four lanes.
    const __m512i alpha = _mm512_shuffle_epi8(
        source, _mm512_maskz_broadcast_i32x4(kAllSixteen, _mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15)));
    const __m512i keep = _mm512_sub_epi16(_mm512_set1_epi16(255), alpha);
    // The passing pixels' targets (the others are not written).
    alignas(16) uint16_t under[8];
    _mm_store_si128(reinterpret_cast<__m128i *>(under), _mm_maskz_loadu_epi16(__mmask8(pass), row + x));
    const __m256i target = _mm256_setr_epi32(
        int(d.targetWide[under[0]]), int(d.targetWide[under[1]]), int(d.targetWide[under[2]]),
        int(d.targetWide[under[3]]), int(d.targetWide[under[4]]), int(d.targetWide[under[5]]),
        int(d.targetWide[under[6]]), int(d.targetWide[under[7]]));
    // A source channel times alpha plus the target's times the rest stays at most 255 x 255.
    const __m512i sum = _mm512_add_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(source, alpha), _mm512_mullo_epi16(_mm512_cvtepu8_epi16(target), keep)),
        _mm512_set1_epi16(127));
    WriteEight(d, row, zRow, x, pass, PackEight(d, DivideBy255Eight(sum)), z16);
}

// BlendedFour, eight pixels.
__attribute__((target(TBO_EIGHT_TARGET))) bool BlendedEight(const FourPixelDraw &d, uint16_t *row, uint16_t *zRow,
                                                            int x, int count, double (&value)[8],
                                                            const double (&step)[8], double (&lane)[8][8]) {
    FrontEight f;
    unsigned pass = 0;
    const EightFronts fronts = FrontLanesOfEight(d, zRow, x, value, step, count, lane, f, pass);
    if (fronts != EightFronts::Ready)
        return fronts == EightFronts::Hidden;
    BlendOverEight(d, ChoicesOf(d), BilinearEight(d, f, pass), DiffuseEight(f, f.alpha), row, zRow, x, pass, f.z16);
    return true;
}

// A row's texel quad mixed down its columns by the row's constant v weight (each channel's t00
// and t01, t10 and t11), the sums split into high and low bytes and paired for a multiply-add with
// a pixel's (256 - wx, wx): the same whole sum as BilinearOfEight's, added in another order.
struct ColumnMix {
    __m512i high, low;
};

__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline ColumnMix ColumnMixOf(const FourPixelDraw &d,
                                                                                      const TexelQuad &t,
                                                                                      uint32_t wy) {
    const uint32_t restY = 256 - wy;
    // ChannelsOfEight's lanes: 32-bit texels swap red and blue.
    static constexpr int kByte[2][4] = {{2, 1, 0, 3}, {0, 1, 2, 3}};
    alignas(16) uint32_t high[4], low[4];
    for (int c = 0; c < 4; ++c) {
        const int shift = 8 * kByte[d.wide ? 1 : 0][c];
        auto channel = [&](uint32_t texel) { return (texel >> shift) & 0xFF; };
        const uint32_t left = channel(t.t00) * restY + channel(t.t01) * wy,
                       right = channel(t.t10) * restY + channel(t.t11) * wy;
        high[c] = (left >> 8) | (right >> 8) << 16;
        low[c] = (left & 0xFF) | (right & 0xFF) << 16;
    }
    return {_mm512_maskz_broadcast_i32x4(kAllSixteen, _mm_load_si128(reinterpret_cast<const __m128i *>(high))),
            _mm512_maskz_broadcast_i32x4(kAllSixteen, _mm_load_si128(reinterpret_cast<const __m128i *>(low)))};
}

// One pixel's channels a 32-bit lane each from its (256 - wx, wx) pairs.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __m512i PairMix(const ColumnMix &m, __m512i w) {
    const __m512i sum = _mm512_add_epi32(_mm512_maskz_slli_epi32(kAllSixteen, _mm512_madd_epi16(w, m.high), 8),
                                         _mm512_madd_epi16(w, m.low));
    return _mm512_maskz_srli_epi32(kAllSixteen, _mm512_add_epi32(sum, _mm512_set1_epi32(32768)), 16);
}

// BilinearOfEight for eight pixels that share one texel quad, from its column mix: per channel
// (left x (256 - wx) + right x wx + 32768) >> 16, each product at most 255 x 256 in a signed pair.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __m512i SharedMixEight(const ColumnMix &m,
                                                                                      __m256i wx) {
    const __m256i pairs = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), wx), _mm256_slli_epi32(wx, 16));
    const __m512i both = _mm512_maskz_broadcast_i64x4(kAllEight, pairs);
    // Each pixel's pair in its four channels' lanes: pixels 0, 2, 4, 6 and 1, 3, 5, 7, a 128-bit
    // lane each, as the pack below puts them back in order.
    const __m512i even = _mm512_maskz_permutexvar_epi32(
        kAllSixteen, _mm512_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6), both);
    const __m512i odd = _mm512_maskz_permutexvar_epi32(
        kAllSixteen, _mm512_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5, 7, 7, 7, 7), both);
    return _mm512_packus_epi32(PairMix(m, even), PairMix(m, odd));
}

// BlendedEight's groups along a row whose values other than u (index 2) each stay the same when
// stepped (a flat quad's rows: a step adds nothing to them). The divide, v's texel row, the diffuse
// and the depth are worked out once for the row, each lane the same sums as the groups'; u steps a
// pixel at a time as theirs does. Stops before a lone last pixel or at a group whose sample point
// lies out of any texture's reach, value's u then that of the pixel at the returned x, for the
// general groups to go on from.
__attribute__((target(TBO_EIGHT_TARGET))) int BlendedLevelRow(const FourPixelDraw &d, uint16_t *row, uint16_t *zRow,
                                                              int x, int xe, double (&value)[8], double uStep) {
    const __m512d half = _mm512_set1_pd(0.5), reach = _mm512_set1_pd(1e9), scale = _mm512_set1_pd(256.0);
    const __m512d width = _mm512_set1_pd(double(d.tw));
    const __m512d inverseQ = _mm512_div_pd(_mm512_set1_pd(1.0), _mm512_set1_pd(value[1]));
    const __m512d sv =
        _mm512_sub_pd(_mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(value[3]), inverseQ), _mm512_set1_pd(double(d.th))),
                      half);
    if (!(_mm512_cmp_pd_mask(_mm512_abs_pd(sv), reach, _CMP_LT_OQ) & 1))
        return x;
    constexpr int kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
    FrontEight f;
    f.iy = _mm512_maskz_cvt_roundpd_epi32(kAllEight, sv, kDown);
    f.wy = _mm512_maskz_cvttpd_epi32(
        kAllEight, _mm512_mul_pd(_mm512_sub_pd(sv, _mm512_maskz_cvtepi32_pd(kAllEight, f.iy)), scale));
    f.z16 = DepthOfEight(_mm512_set1_pd(value[0]));
    f.red = ChannelEight(_mm512_mul_pd(_mm512_set1_pd(value[4]), inverseQ));
    f.green = ChannelEight(_mm512_mul_pd(_mm512_set1_pd(value[5]), inverseQ));
    f.blue = ChannelEight(_mm512_mul_pd(_mm512_set1_pd(value[6]), inverseQ));
    f.alpha = ChannelEight(_mm512_mul_pd(_mm512_set1_pd(value[7]), inverseQ));
    const __m512i diffuse = DiffuseEight(f, f.alpha);
    const BlendChoices choices = ChoicesOf(d);
    // The row's texel row and its weight; the column mix of the last quad the groups shared.
    const int iy = _mm256_cvtsi256_si32(f.iy);
    const uint32_t wy = uint32_t(_mm256_cvtsi256_si32(f.wy));
    ColumnMix column{};
    int columnX = 0;
    bool columnMixed = false;
    double u = value[2];
    for (; x < xe; x += 8) {
        const int count = std::min(8, xe - x + 1);
        alignas(64) double us[8];
        us[0] = u;
        for (int j = 1; j < 8; ++j)
            us[j] = us[j - 1] + uStep;
        const __m512d su = _mm512_sub_pd(_mm512_mul_pd(_mm512_mul_pd(_mm512_load_pd(us), inverseQ), width), half);
        const unsigned wanted = (1u << count) - 1;
        if ((_mm512_cmp_pd_mask(_mm512_abs_pd(su), reach, _CMP_LT_OQ) & wanted) != wanted)
            break;
        const unsigned pass = DepthPassEight(d, zRow, x, count, f.z16);
        if (pass) {
            f.ix = _mm512_maskz_cvt_roundpd_epi32(kAllEight, su, kDown);
            f.wx = _mm512_maskz_cvttpd_epi32(
                kAllEight, _mm512_mul_pd(_mm512_sub_pd(su, _mm512_maskz_cvtepi32_pd(kAllEight, f.ix)), scale));
            // Magnified, a group's pixels mostly share their texels: then mixed from the column mix.
            const int ix = _mm256_cvtsi256_si32(
                _mm256_permutexvar_epi32(_mm256_set1_epi32(std::countr_zero(pass)), f.ix));
            __m512i texture;
            if ((_mm256_cmpeq_epi32_mask(f.ix, _mm256_set1_epi32(ix)) & pass) == pass) {
                if (!columnMixed || ix != columnX) {
                    column = ColumnMixOf(d, TexelsAddressed(d, true, ix, iy), wy);
                    columnX = ix;
                    columnMixed = true;
                }
                texture = SharedMixEight(column, f.wx);
            } else
                texture = BilinearEight(d, f, pass);
            BlendOverEight(d, choices, texture, diffuse, row, zRow, x, pass, f.z16);
        }
        u = us[7] + uStep;
    }
    value[2] = u;
    return x;
}

// One pixel of the objects' state at the given target and depth pixels, as the filtered loop
// draws it.
inline void ModulatedOne(const FourPixelDraw &d, const Packer &pack, uint16_t *pixel, uint16_t *depth,
                         const PixelFront &f) {
    if (d.zEnable && !DepthPasses(d.zFunc, f.z16, *depth))
        return;
    const TexelQuad t = TexelsAddressed(d, true, f.ix, f.iy);
    const uint32_t mixed = Bilinear(t.t00, t.t10, t.t01, t.t11, f.wx, f.wy);
    *pixel = pack(Rgb{(mixed & 0xFF) * f.red / 255, ((mixed >> 8) & 0xFF) * f.green / 255,
                      ((mixed >> 16) & 0xFF) * f.blue / 255, 255u});
    if (d.zEnable && d.zWrite)
        *depth = uint16_t(f.z16);
}

// Up to eight pixels of the objects' state from any rows of a triangle, a lane each: a triangle's
// short rows fill one group between them. A lane that starts a stretch of a row takes its values
// from start, the others the lane before's plus a step, as along a row.
// Only starts and count need a value at first: a lane's start, pixel and depth are written before
// any group reads them (the blend of an unset start keeps the lane before's sum), and a depth
// under a lane past count is compared but never passes; clearing the rest would cost every
// triangle more than its short rows.
struct ObjectLanes {
    alignas(64) double start[8][8];
    uint16_t *pixel[8];
    uint16_t *depth[8];
    // The depths under the lanes' pixels, read as the lanes are filled: a triangle's pixels are
    // distinct, so no group of its own writes them before theirs is drawn.
    __m128i under = _mm_setzero_si128();
    unsigned starts = 0;
    int count = 0;
};

// Draws the lanes' pixels (the eight-pixel groups' sums, lane for lane) and empties them, the
// values after the last lane's left as the first lane's start (for the rest of its row). The lanes
// past count repeat the last one's pixel (read, not drawn).
__attribute__((target(TBO_EIGHT_TARGET))) void ModulatedLanes(const FourPixelDraw &d, const Packer &pack,
                                                              ObjectLanes &lanes, const double (&step)[8]) {
    const int count = lanes.count;
    const __m512d by = _mm512_loadu_pd(step);
    __m512d p[8], at[8];
    p[0] = _mm512_load_pd(lanes.start[0]);
    // Chosen without a branch: which lanes start a row's stretch follows the triangle's shape.
    for (int j = 1; j < 8; ++j)
        p[j] = _mm512_mask_blend_pd(__mmask8(lanes.starts >> j & 1 ? 0xFF : 0), _mm512_add_pd(p[j - 1], by),
                                    _mm512_load_pd(lanes.start[j]));
    _mm512_store_pd(lanes.start[0], _mm512_add_pd(p[7], by));
    const unsigned starts = lanes.starts;
    lanes.count = 0;
    lanes.starts = 0;
    TurnEight(p, at);
    const __m256i z16 = DepthOfEight(at[0]);
    const unsigned wanted = (1u << count) - 1;
    unsigned pass = wanted;
    if (d.zEnable) {
        const __m256i under = _mm256_cvtepu16_epi32(lanes.under);
        if (d.zFunc == D3DCMP_LESSEQUAL || d.zFunc == D3DCMP_LESS) {
            pass = unsigned(d.zFunc == D3DCMP_LESS ? _mm256_cmplt_epu32_mask(z16, under)
                                                   : _mm256_cmple_epu32_mask(z16, under)) &
                   wanted;
        } else {
            alignas(32) int32_t z[8], stored[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(z), z16);
            _mm256_store_si256(reinterpret_cast<__m256i *>(stored), under);
            pass = 0;
            for (int j = 0; j < count; ++j)
                if (DepthPasses(d.zFunc, uint32_t(z[j]), uint32_t(stored[j])))
                    pass |= 1u << j;
        }
        if (!pass)
            return;
    }
    FrontEight f;
    double lane[8][8];
    if (!SamplesOfEight(at, d.tw, d.th, count, lane, f)) {
        for (int j = 0; j < count; ++j)
            ModulatedOne(d, pack, lanes.pixel[j], lanes.depth[j],
                         FrontOf(lane[0][j], lane[1][j], lane[2][j], lane[3][j], lane[4][j], lane[5][j], lane[6][j],
                                 0.0, double(d.tw), double(d.th)));
        return;
    }
    f.z16 = z16;
    const __m512i mixed = BilinearEight<true>(d, f, pass);
    const __m512i product = DivideBy255Eight(_mm512_mullo_epi16(mixed, DiffuseEight(f, _mm256_setzero_si256())));
    const __m128i pixels = PackEight(d, product), depths = _mm256_cvtepi32_epi16(z16);
    const bool writeDepth = d.zEnable && d.zWrite;
    // A stretch of a row at a time (lanes from one start to the next), its passing pixels by one
    // masked write.
    for (unsigned left = starts; left;) {
        const int first = std::countr_zero(left);
        left &= left - 1;
        const unsigned end = left ? std::countr_zero(left) : 8u;
        const auto written = __mmask8(pass & ((1u << end) - 1) & ~((1u << first) - 1));
        const auto shift = uintptr_t(2 * first);
        _mm_mask_storeu_epi16(
            reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(lanes.pixel[first]) - shift), written,
            pixels);
        if (writeDepth)
            _mm_mask_storeu_epi16(
                reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(lanes.depth[first]) - shift), written,
                depths);
    }
}
#endif

#if defined(TBO_DEVICE_WIDE)
// A triangle's three edges side by side (a fourth lane that every pixel passes), for finding a
// row's run: each edge's value at a pixel is the one-edge sum dx (y - ay) - dy (x - ax), lane for
// lane.
struct EdgeLanes {
    // Every lane is set by whoever fills them (the fourth to zeros): not cleared beforehand, which
    // a triangle's set-up would pay for each time.
    double ax[4], ay[4], dx[4], dy[4], strict[4];
};

__attribute__((target("avx2"))) inline __m256d EdgesAt(__m256d along, __m256d dy, __m256d ax, int x) {
    return _mm256_sub_pd(along, _mm256_mul_pd(dy, _mm256_sub_pd(_mm256_set1_pd(double(x)), ax)));
}

// The lanes (a bit each) whose edge leaves the pixel out.
__attribute__((target("avx2"))) inline int OutsideLanes(__m256d e, __m256d strict, __m256d zero) {
    return _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(e, zero, _CMP_LT_OQ),
                                           _mm256_and_pd(_mm256_cmp_pd(e, zero, _CMP_EQ_OQ), strict)));
}

__attribute__((target("avx2"))) inline bool AllInside(__m256d e, __m256d strict, __m256d zero) {
    return OutsideLanes(e, strict, zero) == 0;
}

// The row's run as the one-edge loop finds it (the bounds by the crossings, then the exact test
// at each end); false when the row has none. w gets the edges' values at the run's first pixel.
__attribute__((target("avx2"))) bool RowRunOfEdges(const EdgeLanes &edges, const double (&crossing)[4], int x0,
                                                   int x1, int y, double hair, int &xsOut, int &xeOut,
                                                   double (&w)[3]) {
    const __m256d ax = _mm256_loadu_pd(edges.ax), dy = _mm256_loadu_pd(edges.dy);
    const __m256d strict = _mm256_loadu_pd(edges.strict), zero = _mm256_setzero_pd();
    const __m256d along = _mm256_mul_pd(_mm256_loadu_pd(edges.dx),
                                        _mm256_sub_pd(_mm256_set1_pd(double(y)), _mm256_loadu_pd(edges.ay)));
    // The one-edge bounds side by side: an edge rising along the row bounds the run's start, a
    // falling one its end, a level one outside the row empties it. A bound that is not a number
    // leaves the run's as it was, as std::max and std::min do.
    const __m256d first = EdgesAt(along, dy, ax, x0);
    if (_mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(dy, zero, _CMP_EQ_OQ), _mm256_cmp_pd(first, zero, _CMP_LT_OQ))))
        return false;
    const __m256d left = _mm256_set1_pd(double(x0)), right = _mm256_set1_pd(double(x1)),
                  cross = _mm256_sub_pd(left, _mm256_mul_pd(first, _mm256_loadu_pd(crossing)));
    const __m256d rising = _mm256_cmp_pd(dy, zero, _CMP_LT_OQ), falling = _mm256_cmp_pd(dy, zero, _CMP_GT_OQ);
    const __m256d ceiled =
        _mm256_round_pd(_mm256_sub_pd(cross, _mm256_set1_pd(hair)), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    const __m256d floored =
        _mm256_round_pd(_mm256_add_pd(cross, _mm256_set1_pd(hair)), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    __m256d los = _mm256_max_pd(_mm256_blendv_pd(left, ceiled, rising), left);
    __m256d his = _mm256_min_pd(_mm256_blendv_pd(right, floored, falling), right);
    los = _mm256_max_pd(los, _mm256_permute2f128_pd(los, los, 0x01));
    his = _mm256_min_pd(his, _mm256_permute2f128_pd(his, his, 0x01));
    los = _mm256_max_pd(los, _mm256_shuffle_pd(los, los, 0x5));
    his = _mm256_min_pd(his, _mm256_shuffle_pd(his, his, 0x5));
    const double lo = _mm256_cvtsd_f64(los), hi = _mm256_cvtsd_f64(his);
    if (!(lo <= hi))
        return false;
    int xs = int(lo), xe = int(hi);
    // Mostly the bounds are the run's: its ends inside and the pixels past them outside (or past
    // the box), all four tested at once with one branch; otherwise the steps below find it.
    __m256d atStart = EdgesAt(along, dy, ax, xs);
    const int outside = OutsideLanes(atStart, strict, zero) | OutsideLanes(EdgesAt(along, dy, ax, xe), strict, zero);
    const int before = OutsideLanes(EdgesAt(along, dy, ax, xs - 1), strict, zero) | int(xs == x0);
    const int after = OutsideLanes(EdgesAt(along, dy, ax, xe + 1), strict, zero) | int(xe == x1);
    if (!((outside == 0) & (before != 0) & (after != 0))) {
        while (xs <= xe && !AllInside(EdgesAt(along, dy, ax, xs), strict, zero))
            ++xs;
        while (xs > x0 && AllInside(EdgesAt(along, dy, ax, xs - 1), strict, zero))
            --xs;
        while (xe >= xs && !AllInside(EdgesAt(along, dy, ax, xe), strict, zero))
            --xe;
        while (xe < x1 && AllInside(EdgesAt(along, dy, ax, xe + 1), strict, zero))
            ++xe;
        if (xs > xe)
            return false;
        atStart = EdgesAt(along, dy, ax, xs);
    }
    alignas(32) double start[4];
    _mm256_store_pd(start, atStart);
    w[0] = start[0];
    w[1] = start[1];
    w[2] = start[2];
    xsOut = xs;
    xeOut = xe;
    return true;
}

// The values at a run's first pixel, (w0 a0 + w1 a1 + w2 a2) / area, four at a time; those from
// count on are 0.
__attribute__((target("avx2"))) void ValuesOfCorners(const double (&w)[3], const double (&attr)[3][8],
                                                     double inverseArea, int count, double (&value)[8]) {
    const __m256d w0 = _mm256_set1_pd(w[0]), w1 = _mm256_set1_pd(w[1]), w2 = _mm256_set1_pd(w[2]);
    const __m256d scale = _mm256_set1_pd(inverseArea);
    for (int h = 0; h < 8; h += 4) {
        const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w0, _mm256_loadu_pd(&attr[0][h])),
                                                        _mm256_mul_pd(w1, _mm256_loadu_pd(&attr[1][h]))),
                                          _mm256_mul_pd(w2, _mm256_loadu_pd(&attr[2][h])));
        const __m256d index = _mm256_setr_pd(h, h + 1, h + 2, h + 3);
        const __m256d used = _mm256_cmp_pd(index, _mm256_set1_pd(count), _CMP_LT_OQ);
        _mm256_storeu_pd(&value[h], _mm256_and_pd(_mm256_mul_pd(sum, scale), used));
    }
}

// The same sums, the eight values written by one store: read back whole, as the objects' lanes
// read them, they need not wait for two halves.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline void
ValuesOfCornersEight(const double (&w)[3], const double (&attr)[3][8], double inverseArea, int count,
                     double *value) {
    const __m512d sum =
        _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(w[0]), _mm512_loadu_pd(attr[0])),
                                    _mm512_mul_pd(_mm512_set1_pd(w[1]), _mm512_loadu_pd(attr[1]))),
                      _mm512_mul_pd(_mm512_set1_pd(w[2]), _mm512_loadu_pd(attr[2])));
    _mm512_store_pd(value, _mm512_maskz_mul_pd(__mmask8((1u << count) - 1), sum, _mm512_set1_pd(inverseArea)));
}

// A run of an object's row, from x to xe, joined to the triangle's lanes (w: the edges' values at
// x), the lanes drawn eight at a time whatever rows they come from: the objects' rows are mostly a
// few pixels long. The run's first values are the next lane's start; after a group the rest of the
// run starts from the first lane's. The lanes' pixels are placed by masked writes, a run's length
// choosing no branch.
__attribute__((target(TBO_EIGHT_TARGET))) void ObjectRow(const FourPixelDraw &d, const Packer &pack,
                                                         ObjectLanes &lanes, const double (&w)[3],
                                                         const double (&attr)[3][8], double inverseArea,
                                                         int attrCount, const double (&step)[8],
                                                         uint16_t *row, uint16_t *zRow, int x, int xe) {
    ValuesOfCornersEight(w, attr, inverseArea, attrCount, lanes.start[lanes.count]);
    const __m512i bytes = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
    const auto rowAt = int64_t(reinterpret_cast<uintptr_t>(row)),
               depthAt = int64_t(reinterpret_cast<uintptr_t>(zRow));
    while (x <= xe) {
        const int j = lanes.count;
        lanes.starts |= 1u << j;
        const int take = std::min(8 - j, xe - x + 1);
        const auto used = __mmask8(((1u << take) - 1) << j);
        // Lane k's pixel is x + k - j.
        const int64_t from = 2 * int64_t(x - j);
        _mm512_mask_storeu_epi64(lanes.pixel, used, _mm512_add_epi64(_mm512_set1_epi64(rowAt + from), bytes));
        _mm512_mask_storeu_epi64(lanes.depth, used,
                                 zRow ? _mm512_add_epi64(_mm512_set1_epi64(depthAt + from), bytes)
                                      : _mm512_setzero_si512());
        // The masked lanes are not read (nor can they fault).
        if (zRow)
            lanes.under =
                _mm_mask_loadu_epi16(lanes.under, used, reinterpret_cast<const void *>(depthAt + from));
        x += take;
        lanes.count = j + take;
        if (lanes.count == 8)
            ModulatedLanes(d, pack, lanes, step);
    }
}

// A stretch of a triangle's rows with their runs found side by side: one row's run is a chain of
// dependent sums, and the rows' chains are independent.
struct RowRuns {
    static constexpr int kRows = 16;
    enum : uint8_t { kNone, kReady, kAlone };
    int first = 0; // the stretch's first row
    alignas(64) int32_t xs[kRows], xe[kRows];
    alignas(64) double w[3][kRows];
    uint8_t state[kRows]; // kAlone: the bounds were not the run, RowRunOfEdges finds it
};

// The rows (a bit each) where an edge leaves the row's pixel at x out, eight rows side by side
// (along: each edge's dx (y - ay)); at gets the edges' values there.
__attribute__((target(TBO_EIGHT_TARGET), always_inline)) inline __mmask8
OutsideEight(const EdgeLanes &edges, const __m512d (&along)[3], __m256i x, __m512d (&at)[3]) {
    const __m512d px = _mm512_maskz_cvtepi32_pd(kAllEight, x), zero = _mm512_setzero_pd();
    __mmask8 out = 0;
    for (int e = 0; e < 3; ++e) {
        at[e] = _mm512_sub_pd(along[e], _mm512_mul_pd(_mm512_set1_pd(edges.dy[e]),
                                                      _mm512_sub_pd(px, _mm512_set1_pd(edges.ax[e]))));
        // Left out below zero, and at zero by a strict edge.
        out |= std::bit_cast<uint64_t>(edges.strict[e]) != 0 ? _mm512_cmp_pd_mask(at[e], zero, _CMP_LE_OQ)
                                                             : _mm512_cmp_pd_mask(at[e], zero, _CMP_LT_OQ);
    }
    return out;
}

// RowRunOfEdges for the rows from y (at most kRows, rounded up to eight), eight rows a vector:
// each row's sums are that function's, in its order, so each run found here is the one it finds.
// A row whose bounds are not its run (an end outside or a pixel past one inside) is left to it.
__attribute__((target(TBO_EIGHT_TARGET))) void RowRunsOfEdges(const EdgeLanes &edges,
                                                              const double (&crossing)[4], int x0, int x1,
                                                              int y, int rows, double hair, RowRuns &out) {
    const __m512d zero = _mm512_setzero_pd(), left = _mm512_set1_pd(double(x0)),
                  right = _mm512_set1_pd(double(x1));
    const __m512d lowHair = _mm512_set1_pd(hair);
    out.first = y;
    for (int r = 0; r < rows; r += 8) {
        const __m512d rowsAt = _mm512_maskz_cvtepi32_pd(
            kAllEight, _mm256_add_epi32(_mm256_set1_epi32(y + r), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        __m512d along[3];
        __m512d lo = left, hi = right;
        __mmask8 empty = 0;
        for (int e = 0; e < 3; ++e) {
            const __m512d dy = _mm512_set1_pd(edges.dy[e]);
            along[e] = _mm512_mul_pd(_mm512_set1_pd(edges.dx[e]),
                                     _mm512_sub_pd(rowsAt, _mm512_set1_pd(edges.ay[e])));
            const __m512d first =
                _mm512_sub_pd(along[e], _mm512_mul_pd(dy, _mm512_sub_pd(left, _mm512_set1_pd(edges.ax[e]))));
            const __m512d cross = _mm512_sub_pd(left, _mm512_mul_pd(first, _mm512_set1_pd(crossing[e])));
            // Each bound taken as the run's (a bound that is not a number leaves it), in any order:
            // the bounds are whole numbers.
            if (edges.dy[e] < 0)
                lo = _mm512_maskz_max_pd(
                    kAllEight,
                    _mm512_maskz_max_pd(kAllEight,
                                        _mm512_maskz_roundscale_pd(kAllEight, _mm512_sub_pd(cross, lowHair),
                                                                   _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC),
                                        left),
                    lo);
            else if (edges.dy[e] > 0)
                hi = _mm512_maskz_min_pd(
                    kAllEight,
                    _mm512_maskz_min_pd(kAllEight,
                                        _mm512_maskz_roundscale_pd(kAllEight, _mm512_add_pd(cross, lowHair),
                                                                   _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC),
                                        right),
                    hi);
            else
                empty |= _mm512_cmp_pd_mask(first, zero, _CMP_LT_OQ);
        }
        const __mmask8 some = _mm512_cmp_pd_mask(lo, hi, _CMP_LE_OQ) & ~empty;
        const __m256i xs = _mm512_maskz_cvttpd_epi32(kAllEight, lo),
                      xe = _mm512_maskz_cvttpd_epi32(kAllEight, hi);
        __m512d atStart[3], unused[3];
        const __m256i one = _mm256_set1_epi32(1);
        const __mmask8 ends =
            OutsideEight(edges, along, xs, atStart) | OutsideEight(edges, along, xe, unused);
        const __mmask8 before = OutsideEight(edges, along, _mm256_sub_epi32(xs, one), unused) |
                                _mm256_cmpeq_epi32_mask(xs, _mm256_set1_epi32(x0));
        const __mmask8 after = OutsideEight(edges, along, _mm256_add_epi32(xe, one), unused) |
                               _mm256_cmpeq_epi32_mask(xe, _mm256_set1_epi32(x1));
        const __mmask8 ready = some & ~ends & before & after;
        _mm256_store_si256(reinterpret_cast<__m256i *>(out.xs + r), xs);
        _mm256_store_si256(reinterpret_cast<__m256i *>(out.xe + r), xe);
        for (int e = 0; e < 3; ++e)
            _mm512_store_pd(out.w[e] + r, atStart[e]);
        const __m128i state = _mm_mask_mov_epi8(_mm_maskz_mov_epi8(some, _mm_set1_epi8(RowRuns::kAlone)),
                                                ready, _mm_set1_epi8(RowRuns::kReady));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out.state + r), state);
    }
}

// Row k of a stretch: its run as found side by side, or by RowRunOfEdges where the stretch left
// the row to it (w: the edges' values at its first pixel); false when the row has none.
__attribute__((always_inline)) inline bool RunOfRow(const RowRuns &runs, int k, const EdgeLanes &edges,
                                                    const double (&crossing)[4], int x0, int x1, double hair,
                                                    int &xs, int &xe, double (&w)[3]) {
    if (runs.state[k] == RowRuns::kNone)
        return false;
    if (runs.state[k] != RowRuns::kReady)
        return RowRunOfEdges(edges, crossing, x0, x1, runs.first + k, hair, xs, xe, w);
    xs = runs.xs[k];
    xe = runs.xe[k];
    for (int e = 0; e < 3; ++e)
        w[e] = runs.w[e][k];
    return true;
}

// A modulated triangle's rows, all gathered into eight-pixel groups by ObjectRow and the last
// group drawn: a loop of its own, whose few values stay in registers where the draw's long loop
// would keep them in memory; its triangles' rows are mostly of one to three pixels.
__attribute__((target(TBO_EIGHT_TARGET))) void ObjectRows(const FourPixelDraw &d, const Packer &pack,
                                                          const EdgeLanes &edges, const double (&crossing)[4],
                                                          int x0, int x1, int y0, int y1, double hair,
                                                          const double (&attr)[3][8], double inverseArea,
                                                          int attrCount, const double (&step)[8],
                                                          uint8_t *targetPixels, size_t targetPitch,
                                                          uint8_t *depthPixels, size_t depthPitch) {
    ObjectLanes lanes;
    RowRuns runs;
    for (int y = y0; y <= y1; y += RowRuns::kRows) {
        const int rows = std::min(y1 - y + 1, int(RowRuns::kRows));
        RowRunsOfEdges(edges, crossing, x0, x1, y, rows, hair, runs);
        for (int k = 0; k < rows; ++k) {
            int xs, xe;
            double w[3];
            if (!RunOfRow(runs, k, edges, crossing, x0, x1, hair, xs, xe, w))
                continue;
            const size_t at = size_t(y + k);
            ObjectRow(d, pack, lanes, w, attr, inverseArea, attrCount, step,
                      reinterpret_cast<uint16_t *>(targetPixels + at * targetPitch),
                      depthPixels ? reinterpret_cast<uint16_t *>(depthPixels + at * depthPitch) : nullptr, xs, xe);
        }
    }
    if (lanes.count) {
        for (int j = lanes.count; j < 8; ++j) {
            lanes.pixel[j] = lanes.pixel[lanes.count - 1];
            lanes.depth[j] = lanes.depth[lanes.count - 1];
        }
        ModulatedLanes(d, pack, lanes, step);
    }
}
#endif

} // namespace

struct D3DDeviceObject::Setup {
    uint32_t op = 0, arg1 = 0, arg2 = 0, alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    uint32_t sourceBlend = 0, destBlend = 0;
    bool blend = false, alphaTest = false;
    uint32_t alphaFunc = 0, alphaRef = 0;
    bool needAlpha = false, alphaNeedsTexture = false, linear = false;
    uint32_t addressU = 0, addressV = 0;
    std::optional<Texture> texture;
    DDSurfaceObject *depth = nullptr;
    bool zEnable = false, zWrite = false;
    uint32_t zFunc = 0;
    Packer pack;
    std::optional<Unpacker> unpack;
    bool needTexture = false, needDiffuse = false;
    bool rawTexels = false, linearTexels = false;
    uint32_t targetRed = 0, targetGreen = 0;
    // SPECULARENABLE and FOGENABLE: either takes the general loop, which then also interpolates
    // the vertices' highlight colour and fog factor.
    bool highlight = false, fog = false;
    uint32_t fogColour = 0;
};

void SetDeviceCallRecording(bool on) {
    gRecordCalls = on;
}

void SetDeviceWideVectors(bool on) {
    gWideVectors = on;
}

void SetDeviceSixteenLanes(bool on) {
    gSixteenLanes = on;
}

D3DDeviceObject::D3DDeviceObject(DDSurfaceObject *target, std::vector<DDPIXELFORMAT> textureFormats)
    : DDObjectBase("3D device"), target_(target), textureFormats_(std::move(textureFormats)),
      recording_(gRecordCalls) {
    // Tests that compare the device's picture with the software renderer's, which samples the
    // nearest texel, ask for the same here whatever the filter states say.
    if (const char *point = std::getenv("TBO_TEST_DEVICE_POINT_SAMPLING"); point && *point)
        pointSampling_ = true;
    if (target_)
        target_->AddRef();
    renderStates_[D3DRENDERSTATE_ZENABLE] = target_ && target_->AttachedZBuffer() ? 1 : 0;
    renderStates_[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    renderStates_[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates_[D3DRENDERSTATE_ALPHATESTENABLE] = 0;
    renderStates_[D3DRENDERSTATE_ALPHAREF] = 0;
    renderStates_[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    renderStates_[D3DRENDERSTATE_ALPHABLENDENABLE] = 0;
    renderStates_[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    renderStates_[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    stageStates_[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    stageStates_[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    for (auto &stage : stageStates_) {
        stage.emplace(D3DTSS_COLOROP, D3DTOP_DISABLE);
        stage[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        stage[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
        stage.emplace(D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        stage[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        stage[D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
        stage[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        stage[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        stage[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        stage[D3DTSS_MINFILTER] = D3DTFN_POINT;
    }
}

D3DDeviceObject::~D3DDeviceObject() {
    for (D3DTextureObject *texture : textures_)
        if (texture)
            texture->Release();
    if (viewport_) {
        viewport_->device_ = nullptr;
        viewport_->Release();
    }
    if (target_)
        target_->Release();
}

int32_t D3DDeviceObject::EnumTextureFormats(PixelFormatEnumCallback callback, void *context) {
    if (!callback)
        return DDERR_INVALIDPARAMS;
    Record("EnumTextureFormats");
    for (const DDPIXELFORMAT &format : textureFormats_)
        if (!callback(&format, context))
            break;
    return DD_OK;
}

int32_t D3DDeviceObject::SetRenderState(uint32_t state, uint32_t value) {
    renderStates_[state] = value;
    Record("SetRenderState", state, value);
    return DD_OK;
}

int32_t D3DDeviceObject::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    if (stage >= stageStates_.size())
        return DDERR_INVALIDPARAMS;
    if (state == D3DTSS_ADDRESS) {
        stageStates_[stage][D3DTSS_ADDRESSU] = value;
        stageStates_[stage][D3DTSS_ADDRESSV] = value;
    }
    stageStates_[stage][state] = value;
    Record("SetTextureStageState", stage, state, value);
    return DD_OK;
}

int32_t D3DDeviceObject::SetTexture(uint32_t stage, D3DTextureObject *texture) {
    if (stage >= textures_.size())
        return DDERR_INVALIDPARAMS;
    if (texture)
        texture->AddRef();
    if (textures_[stage])
        textures_[stage]->Release();
    textures_[stage] = texture;
    Record("SetTexture", stage, reinterpret_cast<uintptr_t>(texture));
    return DD_OK;
}

int32_t D3DDeviceObject::AddViewport(D3DViewportObject *viewport) {
    if (!viewport)
        return DDERR_INVALIDPARAMS;
    if (viewport_ == viewport)
        return DD_OK;
    viewport->AddRef();
    if (viewport_) {
        viewport_->device_ = nullptr;
        viewport_->Release();
    }
    viewport_ = viewport;
    viewport->device_ = this;
    Record("AddViewport");
    return DD_OK;
}

int32_t D3DDeviceObject::SetCurrentViewport(D3DViewportObject *viewport) {
    if (!viewport || viewport != viewport_)
        return DDERR_INVALIDPARAMS;
    Record("SetCurrentViewport");
    return DD_OK;
}

int32_t D3DDeviceObject::BeginScene() {
    Record("BeginScene");
    return DD_OK;
}

int32_t D3DDeviceObject::EndScene() {
    Record("EndScene");
    return DD_OK;
}

uint32_t D3DDeviceObject::RenderState(uint32_t state) const {
    auto it = renderStates_.find(state);
    return it == renderStates_.end() ? 0 : it->second;
}

uint32_t D3DDeviceObject::StageState(uint32_t stage, uint32_t state) const {
    if (stage >= stageStates_.size())
        return 0;
    auto it = stageStates_[stage].find(state);
    return it == stageStates_[stage].end() ? 0 : it->second;
}

int32_t D3DDeviceObject::DrawPrimitive(uint32_t type, uint32_t vertexFormat, const void *vertices,
                                       uint32_t count, uint32_t flags) {
    if (!vertices && count)
        return DDERR_INVALIDPARAMS;
    if (recording_) {
        Device3DCall call{"DrawPrimitive", type, vertexFormat, count, {}, flags};
        if (vertexFormat == D3DFVF_TLVERTEX2) {
            call.vertices.resize(count);
            if (count)
                std::memcpy(call.vertices.data(), vertices, size_t(count) * sizeof(TLVertex));
        }
        calls_.push_back(std::move(call));
    }
    if (vertexFormat != D3DFVF_TLVERTEX2)
        return DDERR_INVALIDPARAMS;
    if (type != D3DPT_TRIANGLELIST)
        return DD_OK; // recorded only
    if (!target_ || target_->Format().bitCount != 16 || count < 3)
        return DD_OK;
    const auto *v = static_cast<const TLVertex *>(vertices);
    Setup setup;
    Prepare(setup);
    for (uint32_t i = 0; i + 2 < count; i += 3)
        DrawTriangle(setup, v[i], v[i + 1], v[i + 2]);
    return DD_OK;
}

void D3DDeviceObject::ClearRect(const D3DRECT &rect, uint32_t flags, uint32_t colour, float z) {
    if (!target_)
        return;
    auto clip = [](DDSurfaceObject *s, const D3DRECT &r, int32_t &x1, int32_t &y1, int32_t &x2, int32_t &y2) {
        x1 = std::clamp(r.x1, 0, int32_t(s->Width()));
        y1 = std::clamp(r.y1, 0, int32_t(s->Height()));
        x2 = std::clamp(r.x2, 0, int32_t(s->Width()));
        y2 = std::clamp(r.y2, 0, int32_t(s->Height()));
    };
    auto fill = [&](DDSurfaceObject *s, uint32_t value) {
        int32_t x1, y1, x2, y2;
        clip(s, rect, x1, y1, x2, y2);
        uint32_t bytes = s->Format().bitCount / 8;
        if (bytes == 0 || bytes > 4)
            return;
        for (int32_t y = y1; y < y2; ++y) {
            uint8_t *row = s->MutablePixels() + size_t(y) * size_t(s->PitchBytes());
            for (int32_t x = x1; x < x2; ++x)
                std::memcpy(row + size_t(x) * bytes, &value, bytes);
        }
    };
    if (flags & D3DCLEAR_TARGET) {
        const DDPIXELFORMAT &f = target_->Format();
        fill(target_, Pack((colour >> 16) & 0xFF, f.redMask) | Pack((colour >> 8) & 0xFF, f.greenMask) |
                          Pack(colour & 0xFF, f.blueMask) | Pack(colour >> 24, f.alphaMask));
    }
    if ((flags & D3DCLEAR_ZBUFFER) && target_->AttachedZBuffer()) {
        DDSurfaceObject *depth = target_->AttachedZBuffer();
        double scale = depth->Format().bitCount == 32 ? 4294967295.0 : 65535.0;
        fill(depth, uint32_t(std::clamp(double(z), 0.0, 1.0) * scale));
    }
}

void D3DDeviceObject::Prepare(Setup &setup) const {
    const std::map<uint32_t, uint32_t> &stage = stageStates_[0];
    auto state = [&](uint32_t s) { return stage.at(s); };
    const uint32_t op = state(D3DTSS_COLOROP), arg1 = state(D3DTSS_COLORARG1), arg2 = state(D3DTSS_COLORARG2);
    const uint32_t alphaOp = state(D3DTSS_ALPHAOP), alphaArg1 = state(D3DTSS_ALPHAARG1),
                   alphaArg2 = state(D3DTSS_ALPHAARG2);
    uint32_t sourceBlend = RenderState(D3DRENDERSTATE_SRCBLEND), destBlend = RenderState(D3DRENDERSTATE_DESTBLEND);
    EffectiveBlend(sourceBlend, destBlend);
    // ONE with ZERO is the source as it is: drawn as without blending.
    const bool blend = RenderState(D3DRENDERSTATE_ALPHABLENDENABLE) != 0 &&
                       !(sourceBlend == D3DBLEND_ONE && destBlend == D3DBLEND_ZERO);
    const bool alphaTest = RenderState(D3DRENDERSTATE_ALPHATESTENABLE) != 0;
    const uint32_t alphaFunc = RenderState(D3DRENDERSTATE_ALPHAFUNC), alphaRef = RenderState(D3DRENDERSTATE_ALPHAREF);
    auto readsSourceAlpha = [](uint32_t factor) {
        return factor == D3DBLEND_SRCALPHA || factor == D3DBLEND_INVSRCALPHA || factor == D3DBLEND_SRCALPHASAT;
    };
    // The pixel's alpha is worked out only where something reads it.
    const bool needAlpha = alphaTest || (blend && (readsSourceAlpha(sourceBlend) || readsSourceAlpha(destBlend)));
    const bool alphaNeedsTexture =
        needAlpha && ((alphaOp == D3DTOP_SELECTARG1 && (alphaArg1 & 0xF) == D3DTA_TEXTURE) ||
                      (alphaOp == D3DTOP_SELECTARG2 && (alphaArg2 & 0xF) == D3DTA_TEXTURE) ||
                      (alphaOp == D3DTOP_MODULATE &&
                       ((alphaArg1 & 0xF) == D3DTA_TEXTURE || (alphaArg2 & 0xF) == D3DTA_TEXTURE)));
    const bool linear = state(D3DTSS_MAGFILTER) == D3DTFG_LINEAR && !pointSampling_;
    const uint32_t addressU = state(D3DTSS_ADDRESSU), addressV = state(D3DTSS_ADDRESSV);
    std::optional<Texture> &texture = setup.texture;
    texture.reset();
    if (textures_[0] && textures_[0]->Surface()) {
        const DDSurfaceObject *s = textures_[0]->Surface();
        uint32_t bits = s->Format().bitCount;
        if ((bits == 16 || bits == 32) && !IsBlockCompressed(s->Format()) && s->Width() && s->Height())
            texture.emplace(*s);
    }
    DDSurfaceObject *depth = target_->AttachedZBuffer();
    const bool zEnable = RenderState(D3DRENDERSTATE_ZENABLE) && depth && depth->Format().bitCount == 16 &&
                         depth->Width() >= target_->Width() && depth->Height() >= target_->Height();
    const bool zWrite = RenderState(D3DRENDERSTATE_ZWRITEENABLE) != 0;
    const uint32_t zFunc = RenderState(D3DRENDERSTATE_ZFUNC);
    setup.pack = Packer(target_->Format());
    setup.unpack.reset();
    if (blend)
        setup.unpack.emplace(target_->Format());
    const bool needTexture =
        alphaNeedsTexture ||
        (op != D3DTOP_DISABLE && ((arg1 & 0xF) == D3DTA_TEXTURE || (arg2 & 0xF) == D3DTA_TEXTURE));
    const bool needDiffuse =
        op == D3DTOP_DISABLE || op == D3DTOP_MODULATE || op == D3DTOP_MODULATE2X ||
        (op == D3DTOP_SELECTARG1 ? (arg1 & 0xF) != D3DTA_TEXTURE : (arg2 & 0xF) != D3DTA_TEXTURE);

    // A texture in the target's own layout, point sampled and selected as it is: its texels are
    // the pixels.
    const bool selectsTexture = (op == D3DTOP_SELECTARG1 && (arg1 & 0xF) == D3DTA_TEXTURE) ||
                                (op == D3DTOP_SELECTARG2 && (arg2 & 0xF) == D3DTA_TEXTURE);
    const bool rawTexels = texture && !linear && selectsTexture && texture->bytes == 2 &&
                           texture->surface->Format().redMask == target_->Format().redMask &&
                           texture->surface->Format().greenMask == target_->Format().greenMask &&
                           texture->surface->Format().blueMask == target_->Format().blueMask &&
                           !target_->Format().alphaMask && !blend && !alphaTest;
    // The same texture filtered: four texels mixed by 5-bit weights, the three channels of a
    // 5-6-5 or 5-5-5 pixel at once (green moved to the upper half leaves each channel five spare
    // bits above it).
    const uint32_t targetRed = target_->Format().redMask, targetGreen = target_->Format().greenMask;
    const bool linearTexels = texture && linear && selectsTexture && texture->bytes == 2 &&
                              texture->surface->Format().redMask == targetRed &&
                              texture->surface->Format().greenMask == targetGreen &&
                              texture->surface->Format().blueMask == 0x1F &&
                              target_->Format().blueMask == 0x1F &&
                              ((targetRed == 0xF800 && targetGreen == 0x07E0) ||
                               (targetRed == 0x7C00 && targetGreen == 0x03E0)) &&
                              !target_->Format().alphaMask && !blend && !alphaTest;
    setup.op = op;
    setup.arg1 = arg1;
    setup.arg2 = arg2;
    setup.alphaOp = alphaOp;
    setup.alphaArg1 = alphaArg1;
    setup.alphaArg2 = alphaArg2;
    setup.sourceBlend = sourceBlend;
    setup.destBlend = destBlend;
    setup.blend = blend;
    setup.alphaTest = alphaTest;
    setup.alphaFunc = alphaFunc;
    setup.alphaRef = alphaRef;
    setup.needAlpha = needAlpha;
    setup.alphaNeedsTexture = alphaNeedsTexture;
    setup.linear = linear;
    setup.addressU = addressU;
    setup.addressV = addressV;
    setup.depth = depth;
    setup.zEnable = zEnable;
    setup.zWrite = zWrite;
    setup.zFunc = zFunc;
    setup.needTexture = needTexture;
    setup.needDiffuse = needDiffuse;
    setup.rawTexels = rawTexels;
    setup.linearTexels = linearTexels;
    setup.targetRed = targetRed;
    setup.targetGreen = targetGreen;
    setup.highlight = RenderState(D3DRENDERSTATE_SPECULARENABLE) != 0;
    setup.fog = RenderState(D3DRENDERSTATE_FOGENABLE) != 0;
    setup.fogColour = RenderState(D3DRENDERSTATE_FOGCOLOR);
    if (setup.highlight || setup.fog)
        setup.rawTexels = setup.linearTexels = false;
}

void D3DDeviceObject::DrawTriangle(const Setup &setup, const TLVertex &a0, const TLVertex &b0,
                                   const TLVertex &c0) {
    // A pixel is sampled at its centre, half a pixel right of and below its corner, where the
    // engine's own rasteriser samples it too: moving the triangle by half a pixel the other way
    // lets the rest test the pixel at its corner.
    TLVertex a = a0, bs = b0, cs = c0;
    for (TLVertex *p : {&a, &bs, &cs}) {
        p->x -= 0.5f;
        p->y -= 0.5f;
    }
    const TLVertex *b = &bs, *c = &cs;
    for (const TLVertex *p : {static_cast<const TLVertex *>(&a), b, c})
        if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->rhw) || !std::isfinite(p->z))
            return;
    double area = Edge(a.x, a.y, b->x, b->y, c->x, c->y);
    if (!(std::fabs(area) > 0))
        return;
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }
    const int width = int(target_->Width()), height = int(target_->Height());
    double minX = std::min({a.x, b->x, c->x}), maxX = std::max({a.x, b->x, c->x});
    double minY = std::min({a.y, b->y, c->y}), maxY = std::max({a.y, b->y, c->y});
    int x0 = int(std::ceil(std::max(minX, 0.0))), x1 = int(std::floor(std::min(maxX, double(width - 1))));
    int y0 = int(std::ceil(std::max(minY, 0.0))), y1 = int(std::floor(std::min(maxY, double(height - 1))));
    if (x0 > x1 || y0 > y1)
        return;

    const uint32_t op = setup.op, arg1 = setup.arg1, arg2 = setup.arg2;
    const uint32_t alphaOp = setup.alphaOp, alphaArg1 = setup.alphaArg1, alphaArg2 = setup.alphaArg2;
    const uint32_t sourceBlend = setup.sourceBlend, destBlend = setup.destBlend;
    const bool blend = setup.blend, alphaTest = setup.alphaTest;
    const uint32_t alphaFunc = setup.alphaFunc, alphaRef = setup.alphaRef;
    const bool needAlpha = setup.needAlpha, alphaNeedsTexture = setup.alphaNeedsTexture, linear = setup.linear;
    const uint32_t addressU = setup.addressU, addressV = setup.addressV;
    const Texture *const texture = setup.texture ? &*setup.texture : nullptr;
    DDSurfaceObject *const depth = setup.depth;
    const bool zEnable = setup.zEnable, zWrite = setup.zWrite;
    const uint32_t zFunc = setup.zFunc;
    const Packer &pack = setup.pack;
    const Unpacker *const unpack = setup.unpack ? &*setup.unpack : nullptr;
    const bool needTexture = setup.needTexture, needDiffuse = setup.needDiffuse;
    const bool rawTexels = setup.rawTexels, linearTexels = setup.linearTexels;
    const uint32_t targetRed = setup.targetRed, targetGreen = setup.targetGreen;
    const int tw = texture ? texture->width : 1, th = texture ? texture->height : 1;
    // Repeating a power-of-two size is a mask.
    const bool wrapMaskU = addressU == D3DTADDRESS_WRAP && (tw & (tw - 1)) == 0;
    const bool wrapMaskV = addressV == D3DTADDRESS_WRAP && (th & (th - 1)) == 0;
    auto wrap = [](int i, int size, uint32_t mode) {
        return i >= 0 && i < size ? i : Address(i, size, mode);
    };
    auto sample = [&](double u, double v) -> Rgb {
        if (!texture)
            return {};
        double su = u * tw, sv = v * th;
        if (!linear)
            return texture->Texel(wrap(TexelIndex(su), tw, addressU), wrap(TexelIndex(sv), th, addressV), alphaNeedsTexture);
        su -= 0.5;
        sv -= 0.5;
        int ix = TexelIndex(su), iy = TexelIndex(sv);
        // Weights in 1/256ths of a texel.
        const uint32_t wx = uint32_t((su - ix) * 256.0), wy = uint32_t((sv - iy) * 256.0);
        int xa = wrap(ix, tw, addressU), xb = wrap(ix + 1, tw, addressU);
        int ya = wrap(iy, th, addressV), yb = wrap(iy + 1, th, addressV);
        Rgb t00 = texture->Texel(xa, ya, alphaNeedsTexture), t10 = texture->Texel(xb, ya, alphaNeedsTexture);
        Rgb t01 = texture->Texel(xa, yb, alphaNeedsTexture), t11 = texture->Texel(xb, yb, alphaNeedsTexture);
        auto mix = [&](uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11) {
            const uint32_t top = p00 * (256 - wx) + p10 * wx, bottom = p01 * (256 - wx) + p11 * wx;
            return (top * (256 - wy) + bottom * wy + 32768) >> 16;
        };
        return {mix(t00.r, t10.r, t01.r, t11.r), mix(t00.g, t10.g, t01.g, t11.g),
                mix(t00.b, t10.b, t01.b, t11.b), alphaNeedsTexture ? mix(t00.a, t10.a, t01.a, t11.a) : 255u};
    };
    // Attributes over rhw (and z as it is) are planes in screen space: each moves by a fixed step per
    // pixel; the perspective divide is made per pixel.
    enum { kZ, kQ, kU, kV, kR, kG, kB, kA, kCount };
    const TLVertex *v[3] = {&a, b, c};
    // Without a usable rhw at every corner the attributes are interpolated as they are.
    const bool noRhw = !(a.rhw > 0 && b->rhw > 0 && c->rhw > 0) && !(a.rhw < 0 && b->rhw < 0 && c->rhw < 0);
    double attr[3][kCount];
    for (int i = 0; i < 3; ++i) {
        double w = noRhw ? 1.0 : v[i]->rhw;
        attr[i][kZ] = v[i]->z;
        attr[i][kQ] = w;
        attr[i][kU] = w * v[i]->tu0;
        attr[i][kV] = w * v[i]->tv0;
        attr[i][kR] = w * ((v[i]->diffuse >> 16) & 0xFF);
        attr[i][kG] = w * ((v[i]->diffuse >> 8) & 0xFF);
        attr[i][kB] = w * (v[i]->diffuse & 0xFF);
        attr[i][kA] = w * (v[i]->diffuse >> 24);
    }
    struct EdgeStep {
        double ax, ay, dx, dy;
        bool inclusive;
        double At(double px, double py) const { return dx * (py - ay) - dy * (px - ax); }
    } edges[3] = {{b->x, b->y, c->x - b->x, c->y - b->y, TopLeft(c->x - b->x, c->y - b->y)},
                  {c->x, c->y, a.x - c->x, a.y - c->y, TopLeft(a.x - c->x, a.y - c->y)},
                  {a.x, a.y, b->x - a.x, b->y - a.y, TopLeft(b->x - a.x, b->y - a.y)}};
    const double inverseArea = 1.0 / area;
    const double step[3] = {-edges[0].dy, -edges[1].dy, -edges[2].dy};
    double attrStep[kCount];
    for (int k = 0; k < kCount; ++k)
        attrStep[k] = (step[0] * attr[0][k] + step[1] * attr[1][k] + step[2] * attr[2][k]) * inverseArea;
    const int attrCount = needAlpha ? kCount : needDiffuse ? int(kA) : int(kR);
    // The highlight colour and fog factor, interpolated like the diffuse, only when asked for.
    const bool highlightOrFog = setup.highlight || setup.fog;
    // Read only under highlightOrFog, which fills them first: left unset otherwise.
    double extra[3][4], extraStep[4] = {}, extraValue[4] = {};
    if (highlightOrFog) {
        for (int i = 0; i < 3; ++i) {
            const double w = noRhw ? 1.0 : v[i]->rhw;
            const uint32_t c = v[i]->specular;
            extra[i][0] = w * ((c >> 16) & 0xFF);
            extra[i][1] = w * ((c >> 8) & 0xFF);
            extra[i][2] = w * (c & 0xFF);
            extra[i][3] = w * (c >> 24);
        }
        for (int k = 0; k < 4; ++k)
            extraStep[k] = (step[0] * extra[0][k] + step[1] * extra[1][k] + step[2] * extra[2][k]) * inverseArea;
    }
    // Texture times diffuse, filtered, nothing reading alpha: a loop of its own.
    const bool modulateLinear = texture && texture->wide && linear && op == D3DTOP_MODULATE && !needAlpha &&
                                !highlightOrFog &&
                                !blend && ((arg1 & 0xF) == D3DTA_TEXTURE) != ((arg2 & 0xF) == D3DTA_TEXTURE);
    // Blended by the source's alpha, no alpha test: another.
    const bool alphaBlendLinear = texture && linear && needTexture && blend && !alphaTest && !highlightOrFog &&
                                  sourceBlend == D3DBLEND_SRCALPHA && destBlend == D3DBLEND_INVSRCALPHA &&
                                  (op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2 || op == D3DTOP_MODULATE);
    const bool colour1Texture = (arg1 & 0xF) == D3DTA_TEXTURE, colour2Texture = (arg2 & 0xF) == D3DTA_TEXTURE;
    // The target's pixels widened by one look-up each, for the blended loop: the unpacker's channels.
    const uint32_t *const targetWide = alphaBlendLinear ? WideTexelsOf(target_->Format()).data() : nullptr;
    const bool alpha1Texture = (alphaArg1 & 0xF) == D3DTA_TEXTURE, alpha2Texture = (alphaArg2 & 0xF) == D3DTA_TEXTURE;

    // The usual 32-bit layout: its channels are bytes already, only red and blue swap.
    const DDPIXELFORMAT &textureFormat = texture ? texture->surface->Format() : target_->Format();
    const bool usualLayout = textureFormat.redMask == 0xFF0000 && textureFormat.greenMask == 0xFF00 &&
                             textureFormat.blueMask == 0xFF && textureFormat.alphaMask == 0xFF000000u;
#if defined(TBO_DEVICE_WIDE)
    // The filtered loops' back half four pixels at a time, where the texture and target allow.
    FourPixelDraw four;
    bool modulateFour = false, blendFour = false;
    if ((modulateLinear || alphaBlendLinear) && (texture->wide || usualLayout) && UseWideVectors() &&
        PackingOfFour(pack, four)) {
        four.texels = texture->surface->Pixels();
        four.texelPitch = size_t(texture->surface->PitchBytes());
        four.wide = texture->wide;
        four.tw = tw;
        four.th = th;
        four.addressU = addressU;
        four.addressV = addressV;
        four.zEnable = zEnable;
        four.zWrite = zWrite;
        four.zFunc = zFunc;
        modulateFour = modulateLinear;
        if (alphaBlendLinear) {
            blendFour = true;
            four.targetWide = targetWide;
            four.textureAlpha = alphaNeedsTexture;
            auto all = [](bool on) { return uint16_t(on ? 0xFFFF : 0); };
            for (int c = 0; c < 4; ++c) {
                const bool alphaLane = c == 3;
                const uint32_t laneOp = alphaLane ? alphaOp : op;
                four.firstIsTexture[c] = all(alphaLane ? alpha1Texture : colour1Texture);
                four.secondIsTexture[c] = all(alphaLane ? alpha2Texture : colour2Texture);
                four.takesFirst[c] = all(laneOp == D3DTOP_SELECTARG1);
                four.takesSecond[c] = all(laneOp == D3DTOP_SELECTARG2);
                four.takesProduct[c] = all(laneOp == D3DTOP_MODULATE);
            }
        }
    }
#endif
    double crossing[4] = {}; // the fourth for the edges side by side
    for (int e = 0; e < 3; ++e)
        crossing[e] = edges[e].dy != 0 ? 1.0 / -edges[e].dy : 0.0;
    constexpr double kHair = 1.0 / 1024;
    // A row's covered pixels form one run: found from the edges, then settled by the exact test.
    auto RowRun = [&](int y, int &xsOut, int &xeOut) {
        auto inside = [&](int x) {
            for (const EdgeStep &edge : edges) {
                double e = edge.At(x, y);
                if (e < 0 || (e == 0 && !edge.inclusive))
                    return false;
            }
            return true;
        };
        // Where each edge crosses the row, by a multiply: the bounds are widened by a hair so that
        // its rounding only ever makes the run a pixel too long, which the exact test then trims.
        double lo = x0, hi = x1;
        for (int e = 0; e < 3; ++e) {
            const double at0 = edges[e].At(x0, y), slope = -edges[e].dy;
            if (slope > 0)
                lo = std::max(lo, std::ceil(x0 - at0 * crossing[e] - kHair));
            else if (slope < 0)
                hi = std::min(hi, std::floor(x0 - at0 * crossing[e] + kHair));
            else if (at0 < 0)
                hi = lo - 1;
        }
        if (!(lo <= hi))
            return false;
        int xs = int(lo), xe = int(hi);
        while (xs <= xe && !inside(xs))
            ++xs;
        while (xs > x0 && inside(xs - 1))
            --xs;
        while (xe >= xs && !inside(xe))
            --xe;
        while (xe < x1 && inside(xe + 1))
            ++xe;
        xsOut = xs;
        xeOut = xe;
        return xs <= xe;
    };
#if defined(TBO_DEVICE_WIDE)
    // The same, the three edges side by side.
    const bool wideRows = UseWideVectors();
    // The background's rows sixteen pixels a step, for a texture whose texels a 16-bit word places.
    const bool sixteenRows = linearTexels && UseSixteenLanes() && tw < 65536 && th < 65536;
    EdgeLanes edgeLanes;
    for (int e = 0; e < 3; ++e) {
        edgeLanes.ax[e] = edges[e].ax;
        edgeLanes.ay[e] = edges[e].ay;
        edgeLanes.dx[e] = edges[e].dx;
        edgeLanes.dy[e] = edges[e].dy;
        edgeLanes.strict[e] = edges[e].inclusive ? 0.0 : std::bit_cast<double>(~uint64_t{0});
    }
    edgeLanes.ax[3] = edgeLanes.ay[3] = edgeLanes.dx[3] = edgeLanes.dy[3] = edgeLanes.strict[3] = 0.0;
    // A filtered loop's run from x on `width` pixels at a time by `drawGroup` (ModulatedFour or
    // BlendedFour, or their eight-pixel forms), the groups it leaves to FrontOf drawn a pixel at a
    // time by `draw`; the diffuse alpha is taken only `withAlpha`. A short run's last group too:
    // lanes past the run are worked out, not drawn.
    const bool eightRows = wideRows && UseSixteenLanes();
    // The objects' pixels gathered from the triangle's rows (by ObjectRows).
    const bool objectRows = modulateFour && eightRows;
    auto groupsOf = [&](auto width, auto drawGroup, auto &draw, uint16_t *row, uint16_t *zRow, int &x, int xe,
                        double (&value)[kCount], bool withAlpha) __attribute__((always_inline)) {
        constexpr int kWidth = decltype(width)::value;
        for (; x <= xe; x += kWidth) {
            const int n = std::min(kWidth, xe - x + 1);
            if (n == 1) {
                // A lone last pixel costs less alone than in a group's lanes.
                draw(x, FrontOf(value[kZ], value[kQ], value[kU], value[kV], value[kR], value[kG], value[kB],
                                withAlpha ? value[kA] : 0.0, double(tw), double(th)));
                x = xe + 1;
                break;
            }
            double lane[8][kWidth];
            if (!drawGroup(four, row, zRow, x, n, value, attrStep, lane))
                for (int j = 0; j < n; ++j)
                    draw(x + j, FrontOf(lane[kZ][j], lane[kQ][j], lane[kU][j], lane[kV][j], lane[kR][j], lane[kG][j],
                                        lane[kB][j], withAlpha ? lane[kA][j] : 0.0, double(tw), double(th)));
        }
    };
#endif
#if defined(TBO_DEVICE_WIDE)
    // The rows' runs a stretch at a time, where the lanes allow.
    RowRuns runs;
    int runsEnd = y0;
#endif
    // The pixels are settled once for all the rows: nothing else presents them while they are drawn.
    uint8_t *const targetPixels = target_->MutablePixels();
    uint8_t *const depthPixels = zEnable ? depth->MutablePixels() : nullptr;
    // Read once: the calls in the loop would otherwise have them read again every row.
    const size_t targetPitch = size_t(target_->PitchBytes()), depthPitch = zEnable ? size_t(depth->PitchBytes()) : 0;
#if defined(TBO_DEVICE_WIDE)
    if (objectRows) {
        ObjectRows(four, pack, edgeLanes, crossing, x0, x1, y0, y1, kHair, attr, inverseArea, attrCount, attrStep,
                   targetPixels, targetPitch, depthPixels, depthPitch);
        return;
    }
#endif
    for (int y = y0; y <= y1; ++y) {
        auto *row = reinterpret_cast<uint16_t *>(targetPixels + size_t(y) * targetPitch);
        auto *zRow = zEnable ? reinterpret_cast<uint16_t *>(depthPixels + size_t(y) * depthPitch) : nullptr;
        int xs = 0, xe = -1;
        double w[3];
        double value[kCount] = {};
#if defined(TBO_DEVICE_WIDE)
        if (eightRows) {
            if (y >= runsEnd) {
                RowRunsOfEdges(edgeLanes, crossing, x0, x1, y, std::min(y1 - y + 1, int(RowRuns::kRows)),
                               kHair, runs);
                runsEnd = y + RowRuns::kRows;
            }
            if (!RunOfRow(runs, y - runs.first, edgeLanes, crossing, x0, x1, kHair, xs, xe, w))
                continue;
            ValuesOfCorners(w, attr, inverseArea, attrCount, value);
        } else if (wideRows) {
            // Without the eight-lane forms the objects' rows take the four-pixel groups.
            if (!RowRunOfEdges(edgeLanes, crossing, x0, x1, y, kHair, xs, xe, w))
                continue;
            ValuesOfCorners(w, attr, inverseArea, attrCount, value);
        } else
#endif
            if (!RowRun(y, xs, xe))
            continue;
        else {
            for (int e = 0; e < 3; ++e)
                w[e] = edges[e].At(xs, y);
            for (int k = 0; k < attrCount; ++k)
                value[k] = (w[0] * attr[0][k] + w[1] * attr[1][k] + w[2] * attr[2][k]) * inverseArea;
        }
        if (highlightOrFog)
            for (int k = 0; k < 4; ++k)
                extraValue[k] = (w[0] * extra[0][k] + w[1] * extra[1][k] + w[2] * extra[2][k]) * inverseArea;
        if (linearTexels && !zEnable) {
            const uint8_t *texels = texture->surface->Pixels();
            const size_t texelPitch = size_t(texture->surface->PitchBytes());
            const uint32_t lowMask = targetRed | 0x1F, highMask = targetGreen << 16, both = lowMask | highMask;
            auto texel = [&](int tx, int ty) {
                uint16_t t;
                std::memcpy(&t, texels + size_t(ty) * texelPitch + size_t(tx) * 2, 2);
                return ((uint32_t(t) << 16) | t) & both;
            };
            // Texel steps of 1/32: the integer part indexes, the rest weighs; the texel's centre is
            // half a texel (16) from its corner.
            const float q0 = float(value[kQ]), su0 = float(value[kU] * tw * 32.0),
                        sv0 = float(value[kV] * th * 32.0);
            const float dq = float(attrStep[kQ]), dsu = float(attrStep[kU] * tw * 32.0),
                        dsv = float(attrStep[kV] * th * 32.0);
#if defined(__SSE2__)
            const uint32_t greenMask = targetGreen;
            const __m128i redShift = _mm_cvtsi32_si128(targetRed == 0xF800 ? 11 : 10);
#endif
#if defined(TBO_DEVICE_WIDE)
            // Along a run whose divisor and v stay put (as BlockCoordinates finds them) every pixel
            // takes its texels from one texture row and the next, by one weight down the column: the
            // divide and v once for the run, its u at once, then its pixels in one go; the blocks
            // below take what that leaves (a texel outside the texture, or a pixel's texels spread
            // wide). Each way gives the same pixels.
            constexpr int kLevelRun = 2048;
            const bool levelRows = sixteenRows && dq == 0 && dsv == 0 && (q0 > 0 || q0 < 0) &&
                                   xe - xs < kLevelRun && HasAvx512BytePermutes();
            // The pixels up to which the level run is drawn.
            int levelDone = 0;
            if (levelRows) {
                const float levelInverse = 1.0f / (q0 + dq * 0.0f);
                const int32_t levelV = TexelOfPixel(sv0, dsv, 0.0f, levelInverse, 16.0f);
                if (levelV >= 0 && (levelV >> 5) + 1 < th) {
                    alignas(64) int32_t levelU[kLevelRun];
                    LevelCoordinatesSixteen(0.0f, xe - xs + 1, su0, dsu, levelInverse, 16.0f, levelV, levelU,
                                            nullptr);
                    levelDone = FilteredLevelSixteen(texels + size_t(levelV >> 5) * texelPitch, texelPitch, tw, levelU,
                                                     xe - xs + 1, dsu < 0, uint32_t(levelV & 31), targetGreen,
                                                     targetRed == 0xF800 ? 11 : 10, row + xs);
                }
            }
#else
            const int levelDone = 0;
#endif
            constexpr int kBlock = 64;
            int32_t blockU[kBlock], blockV[kBlock];
            for (int start = xs + levelDone; start <= xe; start += kBlock) {
                const int count = std::min(kBlock, xe - start + 1);
                BlockCoordinates(float(start - xs), count, q0, dq, su0, dsu, sv0, dsv, 16.0f, blockU, blockV);
                int lowU = blockU[0], highU = blockU[0], lowV = blockV[0], highV = blockV[0];
                // Along a run the coordinates are a ratio of two straight lines: where the
                // divisor keeps its sign, each runs one way, so its ends bound it. The ends are
                // widened by a unit against the divide's rounding.
                const float qFirst = q0 + dq * float(start - xs), qLast = q0 + dq * float(start - xs + count - 1);
                if ((qFirst > 0 && qLast > 0) || (qFirst < 0 && qLast < 0)) {
                    lowU = std::min(lowU, blockU[count - 1]) - 1;
                    highU = std::max(highU, blockU[count - 1]) + 1;
                    lowV = std::min(lowV, blockV[count - 1]) - 1;
                    highV = std::max(highV, blockV[count - 1]) + 1;
                } else {
                    for (int i = 1; i < count; ++i) {
                        lowU = std::min(lowU, blockU[i]);
                        highU = std::max(highU, blockU[i]);
                        lowV = std::min(lowV, blockV[i]);
                        highV = std::max(highV, blockV[i]);
                    }
                }
                uint16_t *out = row + start;
                if (lowU >= 0 && lowV >= 0 && (highU >> 5) + 1 < tw && (highV >> 5) + 1 < th) {
                    // The whole block's four texels inside the texture: no addressing mode applies.
                    int i = 0;
#if defined(TBO_DEVICE_WIDE)
                    if (sixteenRows)
                        i = FilteredSixteen(texels, texelPitch, tw, th, blockU, blockV, count, targetGreen,
                                            targetRed == 0xF800 ? 11 : 10, out);
                    if (wideRows)
                        i = FilteredEight(texels, texelPitch, tw, th, blockU, blockV, i, count, targetGreen,
                                          targetRed == 0xF800 ? 11 : 10, out);
#endif
#if defined(__SSE2__)
                    // Four pixels a step, each channel in 16-bit lanes: a pixel's two texels of a
                    // row are one 32-bit lane, weighed along the row by one multiply-add, and the two
                    // rows' results likewise down the column; the same sums as below.
                    const __m128i thirtyTwo = _mm_set1_epi32(32), fraction = _mm_set1_epi32(31);
                    const __m128i fiveBits = _mm_set1_epi16(0x1F), greenBits = _mm_set1_epi16(int16_t(greenMask));
                    const auto pairs = [](__m128i low, __m128i high) {
                        return _mm_or_si128(low, _mm_slli_epi32(high, 16));
                    };
                    for (; i + 4 <= count; i += 4) {
                        uint32_t top[4], low[4];
                        for (int k = 0; k < 4; ++k) {
                            const uint8_t *at = texels + size_t(blockV[i + k] >> 5) * texelPitch +
                                                size_t(blockU[i + k] >> 5) * 2;
                            std::memcpy(&top[k], at, 4);
                            std::memcpy(&low[k], at + texelPitch, 4);
                        }
                        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(top));
                        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i *>(low));
                        const __m128i iu = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blockU + i));
                        const __m128i iv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blockV + i));
                        const __m128i wu = _mm_and_si128(iu, fraction), wv = _mm_and_si128(iv, fraction);
                        const __m128i alongRow = pairs(_mm_sub_epi32(thirtyTwo, wu), wu);
                        const __m128i downColumn = pairs(_mm_sub_epi32(thirtyTwo, wv), wv);
                        const auto mix = [&](__m128i top2, __m128i low2) {
                            const __m128i upper = _mm_srli_epi32(_mm_madd_epi16(top2, alongRow), 5);
                            const __m128i lower = _mm_srli_epi32(_mm_madd_epi16(low2, alongRow), 5);
                            return _mm_srli_epi32(_mm_madd_epi16(pairs(upper, lower), downColumn), 5);
                        };
                        const __m128i blue = mix(_mm_and_si128(t, fiveBits), _mm_and_si128(l, fiveBits));
                        const __m128i green = mix(_mm_srli_epi16(_mm_and_si128(t, greenBits), 5),
                                                  _mm_srli_epi16(_mm_and_si128(l, greenBits), 5));
                        const __m128i red = mix(_mm_and_si128(_mm_srl_epi16(t, redShift), fiveBits),
                                                _mm_and_si128(_mm_srl_epi16(l, redShift), fiveBits));
                        const __m128i pixel = _mm_or_si128(
                            _mm_or_si128(blue, _mm_slli_epi32(green, 5)), _mm_sll_epi32(red, redShift));
                        // Four 16-bit pixels narrowed by the signed pack, moved into its range and back.
                        const __m128i half = _mm_set1_epi32(0x8000);
                        const __m128i narrow = _mm_packs_epi32(_mm_sub_epi32(pixel, half), _mm_sub_epi32(pixel, half));
                        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i),
                                         _mm_add_epi16(narrow, _mm_set1_epi16(int16_t(0x8000))));
                    }
#endif
                    for (; i < count; ++i) {
                        const int iu = blockU[i], iv = blockV[i];
                        const uint32_t wu = uint32_t(iu & 31), wv = uint32_t(iv & 31);
                        const uint8_t *at = texels + size_t(iv >> 5) * texelPitch + size_t(iu >> 5) * 2;
                        uint16_t t[4];
                        std::memcpy(&t[0], at, 4);
                        std::memcpy(&t[2], at + texelPitch, 4);
                        auto spread = [&](uint32_t p) { return ((p << 16) | p) & both; };
                        const uint32_t top = ((spread(t[0]) * (32 - wu) + spread(t[1]) * wu) >> 5) & both;
                        const uint32_t bottom = ((spread(t[2]) * (32 - wu) + spread(t[3]) * wu) >> 5) & both;
                        const uint32_t mixed = ((top * (32 - wv) + bottom * wv) >> 5) & both;
                        out[i] = uint16_t((mixed & lowMask) | ((mixed & highMask) >> 16));
                    }
                    continue;
                }
                for (int i = 0; i < count; ++i) {
                    const int iu = blockU[i], iv = blockV[i];
                    const int x0t = iu >> 5, y0t = iv >> 5;
                    const uint32_t wu = uint32_t(iu & 31), wv = uint32_t(iv & 31);
                    const int xa = wrap(x0t, tw, addressU), xb = wrap(x0t + 1, tw, addressU);
                    const int ya = wrap(y0t, th, addressV), yb = wrap(y0t + 1, th, addressV);
                    const uint32_t top = ((texel(xa, ya) * (32 - wu) + texel(xb, ya) * wu) >> 5) & both;
                    const uint32_t bottom = ((texel(xa, yb) * (32 - wu) + texel(xb, yb) * wu) >> 5) & both;
                    const uint32_t mixed = ((top * (32 - wv) + bottom * wv) >> 5) & both;
                    out[i] = uint16_t((mixed & lowMask) | ((mixed & highMask) >> 16));
                }
            }
            continue;
        }
        if (rawTexels && !zEnable) {
            // The common textured span: one divide, two scaled coordinates and a copied texel a pixel.
            const uint8_t *texels = texture->surface->Pixels();
            const size_t texelPitch = size_t(texture->surface->PitchBytes());
            const float q0 = float(value[kQ]), su0 = float(value[kU] * tw), sv0 = float(value[kV] * th);
            const float dq = float(attrStep[kQ]), dsu = float(attrStep[kU] * tw),
                        dsv = float(attrStep[kV] * th);
            const int maskU = wrapMaskU ? tw - 1 : -1, maskV = wrapMaskV ? th - 1 : -1;
            // Coordinates first, a block of pixels at a time and each from the run's start, so that
            // the divides run side by side; then the texels.
            constexpr int kBlock = 64;
            int32_t blockU[kBlock], blockV[kBlock];
            for (int start = xs; start <= xe; start += kBlock) {
                const int count = std::min(kBlock, xe - start + 1);
                BlockCoordinates(float(start - xs), count, q0, dq, su0, dsu, sv0, dsv, 0.0f, blockU, blockV);
                for (int i = 0; i < count; ++i) {
                    int tx = blockU[i], ty = blockV[i];
                    if (tx < 0 || tx >= tw)
                        tx = maskU >= 0 ? tx & maskU : Address(tx, tw, addressU);
                    if (ty < 0 || ty >= th)
                        ty = maskV >= 0 ? ty & maskV : Address(ty, th, addressV);
                    std::memcpy(&row[start + i], texels + size_t(ty) * texelPitch + size_t(tx) * 2, 2);
                }
            }
            continue;
        }
        if (modulateLinear) {
            // The objects' state: a filtered texture times the diffuse colour, no alpha read. The
            // same sums as the general loop below, without its choices made per pixel.
            const uint32_t *wide = texture->wide;
            const uint8_t *texels = texture->surface->Pixels();
            const size_t texelPitch = size_t(texture->surface->PitchBytes());
            auto texel = [&](int tx, int ty) {
                uint16_t t;
                std::memcpy(&t, texels + size_t(ty) * texelPitch + size_t(tx) * 2, 2);
                return wide[t];
            };
            const double textureWidth = tw, textureHeight = th;
            auto draw = [&](int x, const PixelFront &f) __attribute__((always_inline)) {
                if (zEnable && !DepthPasses(zFunc, f.z16, zRow[x]))
                    return;
                const int ix = f.ix, iy = f.iy;
                int xa = ix, xb = ix + 1, ya = iy, yb = iy + 1;
                if (ix < 0 || xb >= tw) {
                    xa = wrap(ix, tw, addressU);
                    xb = wrap(ix + 1, tw, addressU);
                }
                if (iy < 0 || yb >= th) {
                    ya = wrap(iy, th, addressV);
                    yb = wrap(iy + 1, th, addressV);
                }
                const uint32_t mixed =
                    Bilinear(texel(xa, ya), texel(xb, ya), texel(xa, yb), texel(xb, yb), f.wx, f.wy);
                const Rgb result{(mixed & 0xFF) * f.red / 255, ((mixed >> 8) & 0xFF) * f.green / 255,
                                 ((mixed >> 16) & 0xFF) * f.blue / 255, 255u};
                row[x] = pack(result);
                if (zEnable && zWrite)
                    zRow[x] = uint16_t(f.z16);
            };
            int x = xs;
#if defined(TBO_DEVICE_WIDE)
            // Four pixels' values, each the one before plus a step as one at a time, then their
            // fronts side by side.
            if (wideRows && modulateFour)
                groupsOf(std::integral_constant<int, 4>{}, ModulatedFour, draw, row, zRow, x, xe, value, false);
#endif
            for (; x <= xe; ++x, value[kZ] += attrStep[kZ], value[kQ] += attrStep[kQ],
                     value[kU] += attrStep[kU], value[kV] += attrStep[kV], value[kR] += attrStep[kR],
                     value[kG] += attrStep[kG], value[kB] += attrStep[kB])
                draw(x, FrontOf(value[kZ], value[kQ], value[kU], value[kV], value[kR], value[kG], value[kB], 0.0,
                                textureWidth, textureHeight));
            continue;
        }
        if (alphaBlendLinear) {
            // Filtered texture and diffuse combined, then mixed over the target by the source's
            // alpha: the general loop's sums, its choices made once.
            const uint32_t *wide = texture->wide;
            const uint8_t *texels = texture->surface->Pixels();
            const size_t texelPitch = size_t(texture->surface->PitchBytes());
            auto texel = [&](int tx, int ty) {
                const uint8_t *row = texels + size_t(ty) * texelPitch;
                if (wide) {
                    uint16_t t;
                    std::memcpy(&t, row + size_t(tx) * 2, 2);
                    return wide[t];
                }
                const uint32_t v = ReadPixel(row, uint32_t(tx), 4);
                if (usualLayout)
                    return ((v >> 16) & 0xFF) | (v & 0xFF00FF00u) | ((v & 0xFF) << 16);
                return (*texture->red)(v) | (*texture->green)(v) << 8 | (*texture->blue)(v) << 16 |
                       (*texture->alpha)(v) << 24;
            };
            const double textureWidth = tw, textureHeight = th;
            auto draw = [&](int x, const PixelFront &f) __attribute__((always_inline)) {
                if (zEnable && !DepthPasses(zFunc, f.z16, zRow[x]))
                    return;
                const int ix = f.ix, iy = f.iy;
                int xa = ix, xb = ix + 1, ya = iy, yb = iy + 1;
                if (ix < 0 || xb >= tw) {
                    xa = wrap(ix, tw, addressU);
                    xb = wrap(ix + 1, tw, addressU);
                }
                if (iy < 0 || yb >= th) {
                    ya = wrap(iy, th, addressV);
                    yb = wrap(iy + 1, th, addressV);
                }
                const uint32_t mixed = Bilinear(texel(xa, ya), texel(xb, ya), texel(xa, yb), texel(xb, yb), f.wx, f.wy);
                const uint32_t texRed = mixed & 0xFF, texGreen = (mixed >> 8) & 0xFF, texBlue = (mixed >> 16) & 0xFF,
                               texAlpha = alphaNeedsTexture ? mixed >> 24 : 255u;
                const uint32_t r1 = colour1Texture ? texRed : f.red, g1 = colour1Texture ? texGreen : f.green,
                               b1 = colour1Texture ? texBlue : f.blue;
                const uint32_t r2 = colour2Texture ? texRed : f.red, g2 = colour2Texture ? texGreen : f.green,
                               b2 = colour2Texture ? texBlue : f.blue;
                Rgb result = op == D3DTOP_SELECTARG1   ? Rgb{r1, g1, b1, 0}
                             : op == D3DTOP_SELECTARG2 ? Rgb{r2, g2, b2, 0}
                             : op == D3DTOP_MODULATE   ? Rgb{r1 * r2 / 255, g1 * g2 / 255, b1 * b2 / 255, 0}
                                                       : Rgb{f.red, f.green, f.blue, 0};
                const uint32_t a1 = alpha1Texture ? texAlpha : f.alpha, a2 = alpha2Texture ? texAlpha : f.alpha;
                result.a = alphaOp == D3DTOP_SELECTARG1   ? a1
                           : alphaOp == D3DTOP_SELECTARG2 ? a2
                           : alphaOp == D3DTOP_MODULATE   ? a1 * a2 / 255
                                                          : f.alpha;
                const uint32_t dest = targetWide[row[x]];
                const uint32_t keep = 255 - result.a;
                result = {std::min(255u, (result.r * result.a + (dest & 0xFF) * keep + 127) / 255),
                          std::min(255u, (result.g * result.a + ((dest >> 8) & 0xFF) * keep + 127) / 255),
                          std::min(255u, (result.b * result.a + ((dest >> 16) & 0xFF) * keep + 127) / 255),
                          result.a};
                row[x] = pack(result);
                if (zEnable && zWrite)
                    zRow[x] = uint16_t(f.z16);
            };
            int x = xs;
#if defined(TBO_DEVICE_WIDE)
            if (wideRows && blendFour) {
                if (eightRows) {
                    // A step that leaves every value but u as it is leaves it so along the row.
                    auto stays = [&](int k) {
                        return std::bit_cast<uint64_t>(value[k] + attrStep[k]) == std::bit_cast<uint64_t>(value[k]);
                    };
                    if (stays(kZ) && stays(kQ) && stays(kV) && stays(kR) && stays(kG) && stays(kB) && stays(kA))
                        x = BlendedLevelRow(four, row, zRow, x, xe, value, attrStep[kU]);
                    groupsOf(std::integral_constant<int, 8>{}, BlendedEight, draw, row, zRow, x, xe, value, true);
                }
                else
                    groupsOf(std::integral_constant<int, 4>{}, BlendedFour, draw, row, zRow, x, xe, value, true);
            } else if (wideRows) {
                for (; x <= xe; x += 4) {
                    // A short run's last group too: lanes past the run are worked out, not drawn.
                    const int n = std::min(4, xe - x + 1);
                    double lane[8][4];
                    PixelFront fronts[4];
                    if (!FrontsOfFour(value, attrStep, n, textureWidth, textureHeight, lane, fronts))
                        for (int j = 0; j < n; ++j)
                            fronts[j] = FrontOf(lane[kZ][j], lane[kQ][j], lane[kU][j], lane[kV][j], lane[kR][j],
                                                lane[kG][j], lane[kB][j], lane[kA][j], textureWidth, textureHeight);
                    for (int j = 0; j < n; ++j)
                        draw(x + j, fronts[j]);
                }
            }
#endif
            for (; x <= xe; ++x) {
                draw(x, FrontOf(value[kZ], value[kQ], value[kU], value[kV], value[kR], value[kG], value[kB],
                                value[kA], textureWidth, textureHeight));
                for (int k = 0; k < kCount; ++k)
                    value[k] += attrStep[k];
            }
            continue;
        }
        for (int x = xs; x <= xe; ++x) {
            {
                const double z = value[kZ];
                const auto z16 = uint32_t((z < 0 ? 0.0 : z > 1 ? 1.0 : z) * 65535.0);
                if (!zEnable || DepthPasses(zFunc, z16, zRow[x])) {
                    bool written = true;
                    const double inverseQ = 1.0 / value[kQ];
                    const double u = value[kU] * inverseQ, vv = value[kV] * inverseQ;
                    if (rawTexels) {
                        const int tx = wrap(TexelIndex(u * tw), tw, addressU),
                                  ty = wrap(TexelIndex(vv * th), th, addressV);
                        std::memcpy(&row[x],
                                    texture->surface->Pixels() +
                                        size_t(ty) * size_t(texture->surface->PitchBytes()) + size_t(tx) * 2,
                                    2);
                    } else {
                        auto channel = [&](int k) { return DiffuseChannel(value[k] * inverseQ); };
                        Rgb diffuse;
                        if (needDiffuse)
                            diffuse = {channel(kR), channel(kG), channel(kB)};
                        Rgb texel = needTexture ? sample(u, vv) : Rgb{};
                        auto arg = [&](uint32_t which) {
                            return (which & 0xF) == D3DTA_TEXTURE ? texel : diffuse;
                        };
                        Rgb result;
                        switch (op) {
                        case D3DTOP_SELECTARG1:
                            result = arg(arg1);
                            break;
                        case D3DTOP_SELECTARG2:
                            result = arg(arg2);
                            break;
                        case D3DTOP_MODULATE: {
                            Rgb s1 = arg(arg1), s2 = arg(arg2);
                            result = {s1.r * s2.r / 255, s1.g * s2.g / 255, s1.b * s2.b / 255};
                            break;
                        }
                        case D3DTOP_MODULATE2X: {
                            Rgb s1 = arg(arg1), s2 = arg(arg2);
                            result = {std::min(255u, s1.r * s2.r * 2 / 255),
                                      std::min(255u, s1.g * s2.g * 2 / 255),
                                      std::min(255u, s1.b * s2.b * 2 / 255)};
                            break;
                        }
                        default:
                            result = diffuse;
                            break;
                        }
                        if (needAlpha) {
                            const uint32_t diffuseAlpha = channel(kA);
                            auto alphaArg = [&](uint32_t which) {
                                return (which & 0xF) == D3DTA_TEXTURE ? texel.a : diffuseAlpha;
                            };
                            switch (alphaOp) {
                            case D3DTOP_SELECTARG1:
                                result.a = alphaArg(alphaArg1);
                                break;
                            case D3DTOP_SELECTARG2:
                                result.a = alphaArg(alphaArg2);
                                break;
                            case D3DTOP_MODULATE:
                                result.a = alphaArg(alphaArg1) * alphaArg(alphaArg2) / 255;
                                break;
                            default:
                                result.a = diffuseAlpha;
                                break;
                            }
                        }
                        if (highlightOrFog) {
                            // The highlight adds to the stage's colour; fog then mixes toward the
                            // fog colour by the interpolated factor (255: none, 0: all fog).
                            auto interpolated = [&](int k) {
                                const double c8 = extraValue[k] * inverseQ;
                                return c8 <= 0 ? 0u : c8 >= 255 ? 255u : uint32_t(c8 + 0.5);
                            };
                            if (setup.highlight) {
                                result.r = std::min(255u, result.r + interpolated(0));
                                result.g = std::min(255u, result.g + interpolated(1));
                                result.b = std::min(255u, result.b + interpolated(2));
                            }
                            if (setup.fog) {
                                const uint32_t f = interpolated(3), g = 255 - f;
                                result.r = (result.r * f + ((setup.fogColour >> 16) & 0xFF) * g + 127) / 255;
                                result.g = (result.g * f + ((setup.fogColour >> 8) & 0xFF) * g + 127) / 255;
                                result.b = (result.b * f + (setup.fogColour & 0xFF) * g + 127) / 255;
                            }
                        }
                        if (alphaTest && !AlphaPasses(alphaFunc, result.a, alphaRef)) {
                            written = false;
                        } else {
                            if (blend) {
                                const Rgb dest = (*unpack)(row[x]);
                                auto mixChannel = [&](uint32_t s, uint32_t d) {
                                    const uint32_t fs = BlendFactor(sourceBlend, s, result.a, d, dest.a);
                                    const uint32_t fd = BlendFactor(destBlend, s, result.a, d, dest.a);
                                    return std::min(255u, (s * fs + d * fd + 127) / 255);
                                };
                                result = {mixChannel(result.r, dest.r), mixChannel(result.g, dest.g),
                                          mixChannel(result.b, dest.b), result.a};
                            }
                            row[x] = pack(result);
                        }
                    }
                    if (written && zEnable && zWrite)
                        zRow[x] = uint16_t(z16);
                }
            }
            for (int k = 0; k < attrCount; ++k)
                value[k] += attrStep[k];
            if (highlightOrFog)
                for (int k = 0; k < 4; ++k)
                    extraValue[k] += extraStep[k];
        }
    }
}

int32_t D3DViewportObject::SetViewport2(const D3DVIEWPORT2 *parameters) {
    if (!parameters || parameters->size != 44)
        return DDERR_INVALIDPARAMS;
    parameters_ = *parameters;
    if (device_)
        device_->Record("SetViewport2", parameters->width, parameters->height);
    return DD_OK;
}

int32_t D3DViewportObject::Clear2(uint32_t count, const D3DRECT *rects, uint32_t flags, uint32_t colour,
                                  float z, uint32_t) {
    if (!device_)
        return DDERR_NOTINITIALIZED;
    if (count && !rects)
        return DDERR_INVALIDPARAMS;
    device_->Record("Clear2", flags, colour, count);
    for (uint32_t i = 0; i < count; ++i)
        device_->ClearRect(rects[i], flags, colour, z);
    return DD_OK;
}

} // namespace host
