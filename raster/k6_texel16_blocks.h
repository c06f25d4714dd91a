#pragma once
// Eight pixels at a time for the K6-3D z-buffered spans over 16-bit texels with an opaque
// operation (plain, keyed, shaded, keyed and shaded): the same pixels and cells as the pair-by-pair
// run of raster/spans_p2_colour.h. Depth tests, texel offsets, key tests, the arithmetic shading
// and the merges go eight lanes at once; only the texel fetches go one by one. Internal to raster/.
#include "raster/spans_p2_colour.h"

#include <emmintrin.h>

#include <climits>
#include <cstdint>

template <PackedOp op, bool f555> struct K6Texel16Blocks {
    // Four saturating pair steps taken as one are exact only while they fit in a lane, and the
    // texel offsets take the texture's two masks as complements (as every texture sets them).
    static bool Usable(const PixelSource &src, int16_t pairStep) {
        return OpWritesDepth(op) && src.vMask == ~src.uMask && (!OpShaded(op) || (pairStep >= -8192 && pairStep <= 8191));
    }

    // The running state of a span's blocks: depth and intensity lanes stay in registers from one
    // perspective segment to the next; only the texture coordinates restart at each segment.
    __attribute__((always_inline)) K6Texel16Blocks(const PixelSource &src, uint16_t *out, uint32_t *zc, uint32_t z,
                                                   uint32_t zStep, int16_t lane0, int16_t lane1, int16_t pairStep)
        : tx(reinterpret_cast<const uint16_t *>(src.texels)), out(out), zc(zc), z0(z), zStep(zStep),
          um(_mm_set1_epi32(static_cast<int>(src.uMask))), sh(_mm_cvtsi32_si128(static_cast<int>(src.shift))),
          keyLive(src.key <= 0xFFFFu), key(_mm_set1_epi16(static_cast<int16_t>(src.key))),
          zl(_mm_xor_si128(_mm_set_epi32(static_cast<int>(z + 3 * zStep), static_cast<int>(z + 2 * zStep),
                                         static_cast<int>(z + zStep), static_cast<int>(z)),
                           _mm_set1_epi32(INT32_MIN))),
          zs4(_mm_set1_epi32(static_cast<int>(4 * zStep))), lv(_mm_setzero_si128()),
          s4(_mm_set1_epi16(static_cast<int16_t>(4 * pairStep))) {
        if constexpr (OpShaded(op)) {
            // Pixel 2p reads lane 0 and pixel 2p + 1 lane 1 after p saturating pair steps.
            const __m128i step = _mm_set1_epi16(pairStep);
            __m128i l = _mm_set1_epi32(static_cast<int>(static_cast<uint16_t>(lane0) |
                                                        (static_cast<uint32_t>(static_cast<uint16_t>(lane1)) << 16)));
            l = _mm_adds_epi16(l, _mm_and_si128(step, _mm_set_epi16(-1, -1, -1, -1, -1, -1, 0, 0)));
            l = _mm_adds_epi16(l, _mm_and_si128(step, _mm_set_epi16(-1, -1, -1, -1, 0, 0, 0, 0)));
            lv = _mm_adds_epi16(l, _mm_and_si128(step, _mm_set_epi16(-1, -1, 0, 0, 0, 0, 0, 0)));
        }
    }

    // Whole groups of eight of one run starting at out/zc: the pixels drawn; u, v, z and the lanes
    // advanced past them.
    __attribute__((always_inline)) static int32_t Draw(const PixelSource &src, uint16_t *out, uint32_t *zc,
                                                       int32_t count, uint32_t &u, uint32_t &v, uint32_t du,
                                                       uint32_t dv, uint32_t &z, uint32_t zStep,
                                                       int16_t &lane0, int16_t &lane1, int16_t pairStep) {
        const int32_t groups = count >> 3;
        if (groups == 0)
            return 0;
        K6Texel16Blocks blocks(src, out, zc, z, zStep, lane0, lane1, pairStep);
        blocks.Groups(groups, u, v, du, dv);
        const uint32_t pixels = static_cast<uint32_t>(groups) * 8;
        u += pixels * du;
        v += pixels * dv;
        blocks.Finish(z, lane0, lane1);
        return static_cast<int32_t>(pixels);
    }

    // The depth and the two lanes after the pixels drawn.
    __attribute__((always_inline)) void Finish(uint32_t &z, int16_t &lane0, int16_t &lane1) const {
        z = z0 + static_cast<uint32_t>(pixels) * zStep;
        if constexpr (OpShaded(op)) {
            lane0 = static_cast<int16_t>(_mm_extract_epi16(lv, 0));
            lane1 = static_cast<int16_t>(_mm_extract_epi16(lv, 1));
        }
    }

    // The next groups of pixels from texture words u, v with constant steps.
    __attribute__((always_inline)) void Groups(int32_t groups, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
        const __m128i bias = _mm_set1_epi32(INT32_MIN);
        __m128i ul = _mm_set_epi32(static_cast<int>(u + 3 * du), static_cast<int>(u + 2 * du),
                                   static_cast<int>(u + du), static_cast<int>(u));
        __m128i vl = _mm_set_epi32(static_cast<int>(v + 3 * dv), static_cast<int>(v + 2 * dv),
                                   static_cast<int>(v + dv), static_cast<int>(v));
        const __m128i us4 = _mm_set1_epi32(static_cast<int>(4 * du));
        const __m128i vs4 = _mm_set1_epi32(static_cast<int>(4 * dv));
        // Everything the loop reads in locals: the stores could otherwise alias this record.
        const uint16_t *__restrict const tx = this->tx;
        const __m128i um = this->um, sh = this->sh, zs4 = this->zs4;
        [[maybe_unused]] const bool keyLive = this->keyLive;
        [[maybe_unused]] const __m128i key = this->key, s4 = this->s4;
        __m128i zl = this->zl;
        [[maybe_unused]] __m128i lv = this->lv;
        constexpr uint16_t kGreenMask = f555 ? 0x3E0u : 0x7E0u;
        constexpr uint16_t kRedBlueMask = f555 ? 0x7C1Fu : 0xF81Fu;
        uint16_t *o = out;
        uint32_t *c = zc;
        for (int32_t group = 0; group < groups; ++group) {
            alignas(16) uint32_t at[8];
            // The masks are complements: (u & m) | (v & ~m) is ((u ^ v) & m) ^ v.
            _mm_store_si128(reinterpret_cast<__m128i *>(at),
                            _mm_srl_epi32(_mm_xor_si128(_mm_and_si128(_mm_xor_si128(ul, vl), um), vl), sh));
            ul = _mm_add_epi32(ul, us4);
            vl = _mm_add_epi32(vl, vs4);
            _mm_store_si128(reinterpret_cast<__m128i *>(at + 4),
                            _mm_srl_epi32(_mm_xor_si128(_mm_and_si128(_mm_xor_si128(ul, vl), um), vl), sh));
            ul = _mm_add_epi32(ul, us4);
            vl = _mm_add_epi32(vl, vs4);
            const __m128i za = zl;
            const __m128i zb = _mm_add_epi32(za, zs4);
            zl = _mm_add_epi32(zb, zs4);
            [[maybe_unused]] const __m128i level = _mm_srli_epi16(lv, 10);
            if constexpr (OpShaded(op))
                lv = _mm_adds_epi16(lv, s4);
            const __m128i c0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(c)), bias);
            const __m128i c1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(c + 4)), bias);
            const __m128i hide0 = _mm_cmpgt_epi32(c0, za);
            const __m128i hide1 = _mm_cmpgt_epi32(c1, zb);
            __m128i drop = _mm_packs_epi32(hide0, hide1);
            if (_mm_movemask_epi8(drop) == 0xFFFF) {
                o += 8;
                c += 8;
                continue;
            }
            // Read back from memory: the compiler would otherwise take the lanes out one by one.
            asm("" : "+m"(at));
            __m128i texels = _mm_setzero_si128();
            for (int j = 0; j < 8; ++j)
                texels = InsertWord(texels, tx[at[j]], j);
            __m128i keyed = _mm_setzero_si128();
            if constexpr (OpKeyed(op)) {
                if (keyLive)
                    keyed = _mm_cmpeq_epi16(texels, key);
            }
            __m128i colours = texels;
            if constexpr (OpShaded(op)) {
                // The split form's products, 16 bits each, as in ShadeTexel16.
                const __m128i green =
                    _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(texels, _mm_set1_epi16(kGreenMask)), level), 5);
                const __m128i rb = _mm_and_si128(texels, _mm_set1_epi16(static_cast<int16_t>(kRedBlueMask)));
                const __m128i low = _mm_mullo_epi16(_mm_slli_epi16(rb, 5), level);
                const __m128i high = _mm_mullo_epi16(_mm_srli_epi16(rb, 11), level);
                const __m128i redBlue = _mm_or_si128(_mm_srli_epi16(low, 10), _mm_slli_epi16(high, 6));
                colours = _mm_or_si128(_mm_and_si128(green, _mm_set1_epi16(kGreenMask)),
                                       _mm_and_si128(redBlue, _mm_set1_epi16(static_cast<int16_t>(kRedBlueMask))));
            }
            if (_mm_movemask_epi8(_mm_or_si128(drop, keyed)) == 0) {
                // Every pixel passes (the usual case): depths and pixels go in as they are.
                _mm_storeu_si128(reinterpret_cast<__m128i *>(c), _mm_xor_si128(za, bias));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(c + 4), _mm_xor_si128(zb, bias));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), colours);
            } else {
                const __m128i drop0 = _mm_or_si128(hide0, _mm_unpacklo_epi16(keyed, keyed));
                const __m128i drop1 = _mm_or_si128(hide1, _mm_unpackhi_epi16(keyed, keyed));
                drop = _mm_or_si128(drop, keyed);
                StoreMergedCells(c, c0, c1, za, zb, drop0, drop1, bias);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), MergePixels(colours, drop, o));
            }
            o += 8;
            c += 8;
        }
        out = o;
        zc = c;
        this->zl = zl;
        this->lv = lv;
        pixels += groups * 8;
    }

    const uint16_t *const tx;
    uint16_t *out;
    uint32_t *zc;
    const uint32_t z0;
    const uint32_t zStep;
    int32_t pixels = 0;
    const __m128i um, sh;
    const bool keyLive; // texels are 16-bit: a key above 0xFFFF matches none of them
    const __m128i key;
    __m128i zl; // the depths of the next four pixels, biased for signed compares
    const __m128i zs4;
    __m128i lv; // the eight pixels' intensity lanes of the next group
    const __m128i s4;
};

// A run of a K6 span: whole groups of eight in blocks where they apply, the rest through the
// pixel-by-pair run, whose state (depth, lanes) carries on from the blocks.
template <bool depth, PackedOp op, bool f555>
inline void DrawK6Texel16Run(PixelRun<false, depth, op, f555> &run, int32_t from, int32_t count, uint32_t u,
                             uint32_t v, uint32_t du, uint32_t dv) {
    if constexpr (depth && OpWritesDepth(op)) {
        if (count >= 8 && K6Texel16Blocks<op, f555>::Usable(run.src, run.lanes.pairStep)) {
            const int32_t drawn = K6Texel16Blocks<op, f555>::Draw(
                run.src, run.target + from, run.cells + from, count, u, v, du, dv, run.z, run.zStep,
                run.lanes.lane0, run.lanes.lane1, run.lanes.pairStep);
            from += drawn;
            count -= drawn;
            if (count == 0)
                return;
        }
    }
    run.Draw(from, count, u, v, du, dv);
}
