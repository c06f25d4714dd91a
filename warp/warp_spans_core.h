#pragma once
// The arithmetic every warp span member shares, written once and instantiated per member with
// the rules that tell the members apart: how the last run of a span is stepped, whether texels
// are addressed in 24.8 or in 16-bit words, which reciprocal is used, how the texel is turned
// into a pixel or a depth entry, and the precision of the intermediates. Internal to warp/.
#include "host/cpu.h"
#include "raster/3dnow_emulation.h"
#include "raster/mmx_family.h"
#include "raster/raster_context.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

enum class WarpRunRule : uint8_t {
    Portable, // full runs, then a remainder whose end sample lies one past its last pixel
    EndPixel, // the last run holds 1 to 32 pixels and ends on its last pixel
};
enum class WarpAddressing : uint8_t { Fixed24_8, Word };
enum class WarpTexelKind : uint8_t { Point, Bilinear8, Bilinear6, Z32, Z16, Copy };

struct WarpSpanForm {
    WarpRunRule rule = WarpRunRule::Portable;
    WarpAddressing addressing = WarpAddressing::Fixed24_8;
    bool estimate = false; // reciprocals from the 14-bit estimate
    int32_t fixedF = -1;   // word fraction bits fixed by the member, or -1 for the context's
    WarpTexelKind kind = WarpTexelKind::Point;
    bool doubles = false; // intermediates in double (x87-style) rather than float
};

// Whether the spans may take their 256-bit bodies on a processor that has them. The bodies compute
// the very values of the family's own arithmetic; tests clear this to compare the two.
extern bool gWarpWideSpans;
// Whether the 512-bit bodies take every span rather than level spans only (tests set it, to draw
// every slant through them).
extern bool gWarpWindowEverySpan;

namespace warp_detail {

inline bool WideSpans() {
    return host::HasAvx2() && gWarpWideSpans;
}

// Whether the spans may take their 512-bit bodies (word permutes): the same values again.
inline bool WindowSpans() {
    return host::HasAvx512Words() && gWarpWideSpans;
}

// The word members' addressing in 16-bit lanes, eight pixels a step: the coordinate words step by
// their word steps, are shifted down by the fraction bits and clamped to the face, and one
// multiply-add of the (column, row) pairs with the packed index word (1, pitch) gives the texel
// indices.
// The eight texel indices of the coordinate words uw, vw, stored to `index` (16-byte aligned).
__attribute__((always_inline)) inline void WordIndices(int32_t *index, __m128i uw, __m128i vw, __m128i shift,
                                                       __m128i lastCol, __m128i lastRow, __m128i indexWord) {
    const __m128i col = _mm_min_epi16(_mm_srl_epi16(uw, shift), lastCol);
    const __m128i rw = _mm_min_epi16(_mm_srl_epi16(vw, shift), lastRow);
    _mm_store_si128(reinterpret_cast<__m128i *>(index),
                    _mm_madd_epi16(_mm_unpacklo_epi16(col, rw), indexWord));
    _mm_store_si128(reinterpret_cast<__m128i *>(index + 4),
                    _mm_madd_epi16(_mm_unpackhi_epi16(col, rw), indexWord));
}

struct WordLanes {
    __m128i uw, vw, stepU8, stepV8, shift, indexWord, lastCol, lastRow;

    __attribute__((always_inline)) WordLanes(uint32_t u, uint32_t v, uint32_t su, uint32_t sv, int32_t f,
                                             int32_t pitch, int32_t maxCol, int32_t maxRow) {
        const __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        const __m128i stepU = _mm_set1_epi16(static_cast<int16_t>(su));
        const __m128i stepV = _mm_set1_epi16(static_cast<int16_t>(sv));
        uw = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(u)), _mm_mullo_epi16(lane, stepU));
        vw = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(v)), _mm_mullo_epi16(lane, stepV));
        stepU8 = _mm_slli_epi16(stepU, 3);
        stepV8 = _mm_slli_epi16(stepV, 3);
        shift = _mm_cvtsi32_si128(f);
        indexWord = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(pitch) << 16) | 1u));
        lastCol = _mm_set1_epi16(static_cast<int16_t>(maxCol));
        lastRow = _mm_set1_epi16(static_cast<int16_t>(maxRow));
    }

    // The next eight indices, stored to `index` (16-byte aligned); the lanes step on.
    __attribute__((always_inline)) void Next(int32_t *index) {
        WordIndices(index, uw, vw, shift, lastCol, lastRow, indexWord);
        uw = _mm_add_epi16(uw, stepU8);
        vw = _mm_add_epi16(vw, stepV8);
    }
};

// The eight depth words (texel >> 16) of the texels at the indices `at`, one a 32-bit lane.
// Loads and inserts rather than a gather: the gather is slower on the processors at hand. The
// indices are not negative (a positive pitch, clamped columns and rows): taken unsigned, they need
// no widening before the load.
__attribute__((target("avx2"), always_inline)) inline __m256i DepthTexels(const uint32_t *texels,
                                                                          const int32_t *at) {
    // Two indices to a 64-bit word (the first in the low half), as the colour span reads them:
    // a move and a shift each instead of taking the lanes out one by one.
    uint64_t pair[4];
    std::memcpy(pair, at, sizeof(pair));
    const auto low = [&](int32_t k) { return static_cast<int32_t>(texels[static_cast<uint32_t>(pair[k])]); };
    const auto high = [&](int32_t k) { return static_cast<int32_t>(texels[pair[k] >> 32]); };
    __m128i lo = _mm_cvtsi32_si128(low(0));
    __m128i hi = _mm_cvtsi32_si128(low(2));
    lo = _mm_insert_epi32(lo, high(0), 1);
    hi = _mm_insert_epi32(hi, high(2), 1);
    lo = _mm_insert_epi32(lo, low(1), 2);
    hi = _mm_insert_epi32(hi, low(3), 2);
    lo = _mm_insert_epi32(lo, high(1), 3);
    hi = _mm_insert_epi32(hi, high(3), 3);
    return _mm256_srli_epi32(_mm256_set_m128i(hi, lo), 16);
}

// The eight 32-bit depth entries (texel >> 16) * q of the texels at the indices `at`, q in lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i DepthEntries(const uint32_t *texels,
                                                                           const int32_t *at, __m256i qv) {
    return _mm256_mullo_epi32(DepthTexels(texels, at), qv);
}

// A depth run of word-addressed texels for the 256-bit body: eight pixels a step, the indices
// made as the 16-bit lanes make them, the eight products (texel >> 16) * q in one multiply.
struct WideRun {
    uint8_t *row;
    const uint32_t *texels;
    int32_t x, count, pitch, f;
    uint32_t u, v, q, su, sv, sq;
    int32_t maxCol, maxRow;
};

__attribute__((target("avx2"))) inline int32_t WideDepthRun(const WideRun &r) {
    WordLanes lanes(r.u, r.v, r.su, r.sv, r.f, r.pitch, r.maxCol, r.maxRow);
    __m256i qv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(r.q)),
                                  _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                     _mm256_set1_epi32(static_cast<int32_t>(r.sq))));
    const __m256i stepQ8 = _mm256_set1_epi32(static_cast<int32_t>(r.sq * 8u));
    const uint32_t *t = r.texels;
    uint32_t *out = reinterpret_cast<uint32_t *>(r.row) + r.x;
    alignas(16) int32_t at[8];
    int32_t i = 0;
    for (; i + 8 <= r.count; i += 8) {
        lanes.Next(at);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), DepthEntries(t, at, qv));
        qv = _mm256_add_epi32(qv, stepQ8);
    }
    return i;
}

template <class Real> Real Reciprocal(Real x, bool estimate) {
    if (estimate)
        return static_cast<Real>(Pfrcp(static_cast<float>(x)));
    return Real(1) / x;
}

inline uint32_t Word(int32_t fixed) {
    return (static_cast<uint32_t>(fixed) << 1) >> 16;
}

// A sample point: the exact coordinates (and depth factor) at one pixel centre.
template <class Real> struct Sample {
    Real uf, vf, qf;
    int32_t u, v, q;
};

// The three channels of a texel spread over one 64-bit word, far enough apart that four weighted
// texels sum without one channel reaching the next: one multiply per texel instead of three.
// Green (6 bits) at bit 0, blue at bit 22, red at bit 43; weights up to 2^16.
inline uint64_t Spread565(uint32_t t) {
    return ((t >> 5) & 63) | (static_cast<uint64_t>(t & 31) << 22) | (static_cast<uint64_t>(t >> 11) << 43);
}

inline uint16_t Bilinear565(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fu,
                            uint32_t fv) {
    const uint64_t w00 = (256 - fu) * (256 - fv), w10 = fu * (256 - fv), w01 = (256 - fu) * fv, w11 = fu * fv;
    const uint64_t sum =
        Spread565(t00) * w00 + Spread565(t10) * w10 + Spread565(t01) * w01 + Spread565(t11) * w11;
    const uint32_t green = static_cast<uint32_t>(sum >> 16) & 63;
    const uint32_t blue = static_cast<uint32_t>(sum >> 38) & 31;
    const uint32_t red = static_cast<uint32_t>(sum >> 59) & 31;
    return static_cast<uint16_t>((red << 11) | (green << 5) | blue);
}

// Blue and green in place under the target's masks, red shifted down by its position, each in
// its own 21-bit field of a 64-bit word; weights sum to 4096.
inline uint16_t BilinearMasked(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fu,
                               uint32_t fv, uint32_t blueMask, uint32_t greenMask, int32_t redPosition) {
    const uint64_t w00 = (64 - fu) * (64 - fv), w10 = fu * (64 - fv), w01 = (64 - fu) * fv, w11 = fu * fv;
    const uint32_t r = static_cast<uint32_t>(redPosition);
    if (blueMask > 31 || (greenMask & ~0x7E0u) != 0 || r < 10) {
        // Masks of another shape: each channel on its own.
        auto inPlace = [&](uint32_t mask) {
            const uint64_t sum =
                (t00 & mask) * w00 + (t10 & mask) * w10 + (t01 & mask) * w01 + (t11 & mask) * w11;
            return static_cast<uint32_t>(sum >> 12) & mask;
        };
        const uint64_t redSum = (t00 >> r) * w00 + (t10 >> r) * w10 + (t01 >> r) * w01 + (t11 >> r) * w11;
        return static_cast<uint16_t>(inPlace(blueMask) | inPlace(greenMask) |
                                     (static_cast<uint32_t>(redSum >> 12) << r));
    }
    auto spread = [&](uint32_t t) {
        return static_cast<uint64_t>(t & blueMask) | (static_cast<uint64_t>((t & greenMask) >> 5) << 21) |
               (static_cast<uint64_t>((t >> r) & 63) << 42);
    };
    const uint64_t sum = spread(t00) * w00 + spread(t10) * w10 + spread(t01) * w01 + spread(t11) * w11;
    const uint32_t blue = static_cast<uint32_t>(sum >> 12) & blueMask;
    const uint32_t green = ((static_cast<uint32_t>(sum >> 33) & 0x1FF) << 5) & greenMask;
    const uint32_t red = static_cast<uint32_t>(sum >> 54) & 1023;
    return static_cast<uint16_t>(blue | green | (red << r));
}

template <WarpSpanForm F> struct SpanRunner {
    using Real = std::conditional_t<F.doubles, double, float>;
    static constexpr bool kDepth = F.kind == WarpTexelKind::Z32 || F.kind == WarpTexelKind::Z16;
    static constexpr bool kBilinear =
        F.kind == WarpTexelKind::Bilinear8 || F.kind == WarpTexelKind::Bilinear6;

    Real a = 0, b = 0, c = 0;
    const uint16_t *colour = nullptr;
    const uint32_t *depth = nullptr;
    int32_t pitch = 0, maxCol = 0, maxRow = 0, f = 0;
    uint32_t blueMask = 0, greenMask = 0, o16 = 0;
    int32_t redPosition = 0;
    uint8_t *row = nullptr;

    // The 16-bit entry o16 + (t * q) / 2^16, with q signed (the 16-bit plane is negative): a
    // background point beyond the far plane (an open sky, t near 0) stays the farthest entry
    // instead of wrapping round to the nearest, and nothing comes out nearer than 0.
    uint16_t Depth16(uint32_t texel, uint32_t q) const {
        const int64_t entry =
            int64_t{o16} + ((int64_t{texel >> 16} * int64_t{static_cast<int32_t>(q)}) >> 16);
        return static_cast<uint16_t>(entry < 0 ? 0 : entry > 0xFFFF ? 0xFFFF : entry);
    }

    Sample<Real> At(Real U, Real V, Real W) const {
        Sample<Real> s{};
        const Real inv = Reciprocal(W, F.estimate);
        s.uf = U * inv;
        s.vf = V * inv;
        s.u = TruncToInt32Fast(s.uf);
        s.v = TruncToInt32Fast(s.vf);
        if constexpr (kDepth) {
            s.qf = Reciprocal(a * s.uf + b * s.vf + c, F.estimate);
            s.q = TruncToInt32Fast(s.qf);
        } else {
            s.qf = 0;
            s.q = 0;
        }
        return s;
    }

    // Texel column and row, kept inside the face.
    void Locate(uint32_t u, uint32_t v, int32_t &col, int32_t &rowIndex) const {
        int32_t cu, rv;
        if constexpr (F.addressing == WarpAddressing::Word) {
            cu = static_cast<int32_t>(u >> f);
            rv = static_cast<int32_t>(v >> f);
        } else {
            cu = static_cast<int32_t>(u) >> 8;
            rv = static_cast<int32_t>(v) >> 8;
        }
        col = cu < 0 ? 0 : (cu > maxCol ? maxCol : cu);
        rowIndex = rv < 0 ? 0 : (rv > maxRow ? maxRow : rv);
    }

    // Whether count pixels from (u, v) stepping by (su, sv) all fall inside the face without a
    // wrap: the coordinates are linear, so the two ends tell.
    bool Inside(int32_t count, uint32_t u, uint32_t v, uint32_t su, uint32_t sv) const {
        int64_t u0, v0, u1, v1, limitU, limitV;
        const int64_t last = count - 1;
        if constexpr (F.addressing == WarpAddressing::Word) {
            u0 = u;
            v0 = v;
            u1 = u0 + last * static_cast<int16_t>(su);
            v1 = v0 + last * static_cast<int16_t>(sv);
            if (u1 < 0 || u1 > 0xFFFF || v1 < 0 || v1 > 0xFFFF)
                return false;
            limitU = (static_cast<int64_t>(maxCol) + 1) << f;
            limitV = (static_cast<int64_t>(maxRow) + 1) << f;
        } else {
            u0 = static_cast<int32_t>(u);
            v0 = static_cast<int32_t>(v);
            u1 = u0 + last * static_cast<int32_t>(su);
            v1 = v0 + last * static_cast<int32_t>(sv);
            limitU = (static_cast<int64_t>(maxCol) + 1) << 8;
            limitV = (static_cast<int64_t>(maxRow) + 1) << 8;
        }
        return u0 >= 0 && v0 >= 0 && u1 >= 0 && v1 >= 0 && u0 < limitU && u1 < limitU && v0 < limitV &&
               v1 < limitV;
    }

    // One pixel from texel (col, rw) with fractions taken from u and v.
    void Pixel(int32_t px, int32_t col, int32_t rw, uint32_t u, uint32_t v, uint32_t q) const {
        const int32_t index = rw * pitch + col;
        if constexpr (F.kind == WarpTexelKind::Point) {
            reinterpret_cast<uint16_t *>(row)[px] = colour[index];
        } else if constexpr (F.kind == WarpTexelKind::Bilinear8 || F.kind == WarpTexelKind::Bilinear6) {
            // The right and lower neighbours are clamped to the face.
            const int32_t right = col < maxCol ? 1 : 0;
            const int32_t down = rw < maxRow ? pitch : 0;
            const uint32_t t00 = colour[index], t10 = colour[index + right], t01 = colour[index + down],
                           t11 = colour[index + down + right];
            uint16_t pixel;
            if constexpr (F.kind == WarpTexelKind::Bilinear8)
                pixel = Bilinear565(t00, t10, t01, t11, u & 255, v & 255);
            else
                pixel = BilinearMasked(t00, t10, t01, t11, u & 63, v & 63, blueMask, greenMask, redPosition);
            reinterpret_cast<uint16_t *>(row)[px] = pixel;
        } else if constexpr (F.kind == WarpTexelKind::Z32) {
            reinterpret_cast<uint32_t *>(row)[px] = (depth[index] >> 16) * q;
        } else if constexpr (F.kind == WarpTexelKind::Z16) {
            reinterpret_cast<uint16_t *>(row)[px] = Depth16(depth[index], q);
        } else {
            reinterpret_cast<uint32_t *>(row)[px] = depth[index];
        }
    }

    // count pixels from column x, coordinates u, v (fixed point, or words) and q stepping by su,
    // sv, sq per pixel.
    void Emit(int32_t x, int32_t count, uint32_t u, uint32_t v, uint32_t q, uint32_t su, uint32_t sv,
              uint32_t sq) const {
        if constexpr (F.addressing == WarpAddressing::Word) {
            u = Word(static_cast<int32_t>(u));
            v = Word(static_cast<int32_t>(v));
            // A filtered step is rounded to the nearest word, not cut: a step a hair under a whole
            // texel would otherwise lose a 64th of a texel a pixel, half a texel by a run's end,
            // and a sharp edge seen one texel a pixel would come out half-bright there.
            const uint32_t half = kBilinear ? 1u << 14 : 0u;
            su = Word(static_cast<int32_t>(su + half));
            sv = Word(static_cast<int32_t>(sv + half));
        }
        if constexpr (F.addressing == WarpAddressing::Word && !kBilinear) {
            // The eight-pixel body clamps each lane to the face as the pixel loop below does, so
            // it serves the runs that touch the face's border too (each span's first and last).
            // Whole columns and rows fit its signed lanes only with at least one fraction bit.
            if (f >= 1) {
                const int32_t done = WordIndices(x, count, u, v, q, su, sv, sq);
                if (done > 0) {
                    x += done;
                    count -= done;
                    u = (u + static_cast<uint32_t>(done) * su) & 0xFFFF;
                    v = (v + static_cast<uint32_t>(done) * sv) & 0xFFFF;
                    q += static_cast<uint32_t>(done) * sq;
                    if (count == 0)
                        return;
                }
            }
        }
        int32_t i = 0;
        if (Inside(count, u, v, su, sv)) {
            if constexpr (kBilinear)
                i = BilinearQuads(x, count, u, v, su, sv);
            if constexpr (F.addressing == WarpAddressing::Word) {
                if constexpr (!kBilinear)
                    i = WordIndices(x, count, u, v, q, su, sv, sq);
                for (; i < count; ++i) {
                    const uint32_t ui = (u + static_cast<uint32_t>(i) * su) & 0xFFFF;
                    const uint32_t vi = (v + static_cast<uint32_t>(i) * sv) & 0xFFFF;
                    Pixel(x + i, static_cast<int32_t>(ui >> f), static_cast<int32_t>(vi >> f), ui, vi,
                          q + static_cast<uint32_t>(i) * sq);
                }
            } else {
                if constexpr (!kBilinear)
                    i = FixedIndices(x, count, u, v, q, su, sv, sq);
                u += static_cast<uint32_t>(i) * su;
                v += static_cast<uint32_t>(i) * sv;
                q += static_cast<uint32_t>(i) * sq;
                for (; i < count; ++i) {
                    Pixel(x + i, static_cast<int32_t>(u) >> 8, static_cast<int32_t>(v) >> 8, u, v, q);
                    u += su;
                    v += sv;
                    q += sq;
                }
            }
            return;
        }
        for (; i < count; ++i) {
            int32_t col, rw;
            Locate(u, v, col, rw);
            Pixel(x + i, col, rw, u, v, q);
            if constexpr (F.addressing == WarpAddressing::Word) {
                u = (u + su) & 0xFFFF;
                v = (v + sv) & 0xFFFF;
            } else {
                u += su;
                v += sv;
            }
            q += sq;
        }
    }

    // Eight pixels from x on, from the texels at index[0..7], with q stepping by sq from q0.
    void Write8(int32_t x, const int32_t *index, uint32_t q0, uint32_t sq) const {
        if constexpr (F.kind == WarpTexelKind::Point) {
            // Eight texels gathered into one register by word inserts and stored at once: two
            // instructions a pixel instead of a narrow store each. With a positive pitch no index
            // is negative, and taken unsigned it needs no widening before the load.
            const auto eight = [&](auto unit) {
                using Index = decltype(unit);
                const auto texel = [&](int32_t k) {
                    return static_cast<int>(colour[static_cast<Index>(index[k])]);
                };
                __m128i lo = _mm_cvtsi32_si128(texel(0));
                __m128i hi = _mm_cvtsi32_si128(texel(4));
                lo = _mm_insert_epi16(lo, texel(1), 1);
                hi = _mm_insert_epi16(hi, texel(5), 1);
                lo = _mm_insert_epi16(lo, texel(2), 2);
                hi = _mm_insert_epi16(hi, texel(6), 2);
                lo = _mm_insert_epi16(lo, texel(3), 3);
                hi = _mm_insert_epi16(hi, texel(7), 3);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(reinterpret_cast<uint16_t *>(row) + x),
                                 _mm_unpacklo_epi64(lo, hi));
            };
            if (pitch > 0)
                eight(uint32_t{});
            else
                eight(int32_t{});
            return;
        }
        for (int32_t k = 0; k < 8; ++k) {
            const int32_t px = x + k;
            const uint32_t qk = q0 + static_cast<uint32_t>(k) * sq;
            if constexpr (F.kind == WarpTexelKind::Z32) {
                reinterpret_cast<uint32_t *>(row)[px] = (depth[index[k]] >> 16) * qk;
            } else if constexpr (F.kind == WarpTexelKind::Z16) {
                reinterpret_cast<uint16_t *>(row)[px] = Depth16(depth[index[k]], qk);
            } else {
                reinterpret_cast<uint32_t *>(row)[px] = depth[index[k]];
            }
        }
    }

    // The 24.8 members' addressing eight pixels at a time in 32-bit lanes: the column and row are
    // the coordinates' whole parts, and one multiply-add of the (column, row) pairs with (1, pitch)
    // gives the texel indices. Only for spans that Inside accepted, so no lane leaves the face.
    // Returns the pixels done (a multiple of eight); the caller finishes the rest.
    int32_t FixedIndices(int32_t x, int32_t count, uint32_t u, uint32_t v, uint32_t q, uint32_t su,
                         uint32_t sv, uint32_t sq) const {
        if (count < 8 || pitch >= 0x8000 || maxCol >= 0x8000 || maxRow >= 0x8000)
            return 0;
        const auto lanes = [](uint32_t c, uint32_t s) {
            return _mm_setr_epi32(static_cast<int32_t>(c), static_cast<int32_t>(c + s),
                                  static_cast<int32_t>(c + 2 * s), static_cast<int32_t>(c + 3 * s));
        };
        __m128i uu = lanes(u, su), vv = lanes(v, sv);
        const __m128i stepU4 = _mm_set1_epi32(static_cast<int32_t>(4 * su));
        const __m128i stepV4 = _mm_set1_epi32(static_cast<int32_t>(4 * sv));
        const __m128i indexWord =
            _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(pitch) << 16) | 1u));
        const auto indices = [&]() {
            const __m128i pairs =
                _mm_or_si128(_mm_srai_epi32(uu, 8), _mm_slli_epi32(_mm_srai_epi32(vv, 8), 16));
            uu = _mm_add_epi32(uu, stepU4);
            vv = _mm_add_epi32(vv, stepV4);
            return _mm_madd_epi16(pairs, indexWord);
        };
        alignas(16) int32_t index[8];
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) {
            _mm_store_si128(reinterpret_cast<__m128i *>(index), indices());
            _mm_store_si128(reinterpret_cast<__m128i *>(index + 4), indices());
            Write8(x + i, index, q + static_cast<uint32_t>(i) * sq, sq);
        }
        return i;
    }

    // The word members' addressing eight pixels at a time, in 16-bit lanes as the MMX code did it:
    // the coordinate words step by their word steps, are shifted down by the fraction bits, and
    // one multiply-add of the (column, row) pairs with the packed index word (1, pitch) gives the
    // texel indices; the column and row are clamped to the face first, as Locate clamps them (the
    // lanes are signed: callers give at least one fraction bit or a span inside the face).
    // Returns the pixels done (a multiple of eight); the caller finishes the rest.
    int32_t WordIndices(int32_t x, int32_t count, uint32_t u, uint32_t v, uint32_t q, uint32_t su,
                        uint32_t sv, uint32_t sq) const {
        if (count < 8 || pitch >= 0x8000 || maxCol >= 0x8000 || maxRow >= 0x8000)
            return 0;
        if constexpr (F.kind == WarpTexelKind::Z32) {
            if (pitch > 0 && WideSpans())
                return WideDepthRun(
                    WideRun{row, depth, x, count, pitch, f, u, v, q, su, sv, sq, maxCol, maxRow});
        }
        WordLanes lanes(u, v, su, sv, f, pitch, maxCol, maxRow);
        alignas(16) int32_t index[8];
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) {
            lanes.Next(index);
            // The indices are read back from memory, one load each: cheaper than taking the
            // lanes out of the register one by one, which the compiler would otherwise do.
            asm("" : "+m"(index));
            Write8(x + i, index, q + static_cast<uint32_t>(i) * sq, sq);
        }
        return i;
    }

    // The bilinear members four pixels at a time, where every pixel of the span has its right and
    // lower neighbours inside the face: each pair of neighbours is one 32-bit fetch, and the
    // channels are weighted in 16-bit lanes to the same integer sums as one pixel at a time (the
    // 8-bit weights, up to 2^16, as a row pass then a column pass, which sums to the same value).
    // Returns the pixels done (a multiple of four); the caller finishes the rest. Called only for
    // spans that Inside accepted, so the coordinates neither wrap nor leave the face.
    int32_t BilinearQuads(int32_t x, int32_t count, uint32_t u, uint32_t v, uint32_t su, uint32_t sv) const {
        constexpr bool kWord = F.addressing == WarpAddressing::Word;
        constexpr bool kSix = F.kind == WarpTexelKind::Bilinear6;
        const uint32_t r = static_cast<uint32_t>(redPosition);
        if (count < 4 || pitch >= 0x8000 || maxCol >= 0x8000 || maxRow >= 0x8000)
            return 0;
        if (kSix && (blueMask > 31 || (greenMask & ~0x7E0u) != 0 || r < 10))
            return 0; // masks of another shape: one pixel at a time
        const int32_t shift = kWord ? f : 8;
        const int64_t stepU = kWord ? static_cast<int16_t>(su) : static_cast<int32_t>(su);
        const int64_t stepV = kWord ? static_cast<int16_t>(sv) : static_cast<int32_t>(sv);
        const int64_t u0 = kWord ? int64_t{u} : int64_t{static_cast<int32_t>(u)};
        const int64_t v0 = kWord ? int64_t{v} : int64_t{static_cast<int32_t>(v)};
        const int64_t u1 = u0 + (count - 1) * stepU, v1 = v0 + (count - 1) * stepV;
        if ((std::max(u0, u1) >> shift) >= maxCol || (std::max(v0, v1) >> shift) >= maxRow)
            return 0; // a pixel on the last column or row: its neighbours are clamped
        const auto start = [&](int64_t c0, int64_t step) {
            const uint32_t c = static_cast<uint32_t>(c0), s = static_cast<uint32_t>(step);
            return _mm_setr_epi32(static_cast<int32_t>(c), static_cast<int32_t>(c + s),
                                  static_cast<int32_t>(c + 2 * s), static_cast<int32_t>(c + 3 * s));
        };
        __m128i uu = start(u0, stepU), vv = start(v0, stepV);
        const __m128i stepU4 = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(stepU) * 4u));
        const __m128i stepV4 = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(stepV) * 4u));
        const __m128i shiftBy = _mm_cvtsi32_si128(shift);
        const __m128i indexWord =
            _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(pitch) << 16) | 1u));
        const __m128i fraction = _mm_set1_epi32(kSix ? 63 : 255);
        const __m128i whole = _mm_set1_epi32(kSix ? 64 : 256);
        const __m128i redBy = _mm_cvtsi32_si128(static_cast<int>(r));
        const __m128i blue16 = _mm_set1_epi16(static_cast<int16_t>(kSix ? blueMask : 31));
        const __m128i green16 = _mm_set1_epi16(static_cast<int16_t>(kSix ? greenMask : 0x7E0));
        const __m128i six = _mm_set1_epi16(63);
        const auto pairs = [](__m128i low, __m128i high) {
            return _mm_or_si128(low, _mm_slli_epi32(high, 16));
        };
        const auto fetch = [&](int32_t index) {
            uint32_t two;
            std::memcpy(&two, colour + index, 4);
            return static_cast<int32_t>(two);
        };
        alignas(16) int32_t index[4];
        uint16_t *out = reinterpret_cast<uint16_t *>(row) + x;
        int32_t i = 0;
        for (; i + 4 <= count; i += 4) {
            const __m128i col = _mm_srl_epi32(uu, shiftBy), rw = _mm_srl_epi32(vv, shiftBy);
            _mm_store_si128(reinterpret_cast<__m128i *>(index), _mm_madd_epi16(pairs(col, rw), indexWord));
            // Texel pairs (T00, T10) on top and (T01, T11) below, one 32-bit lane a pixel.
            const __m128i top =
                _mm_setr_epi32(fetch(index[0]), fetch(index[1]), fetch(index[2]), fetch(index[3]));
            const __m128i low = _mm_setr_epi32(fetch(index[0] + pitch), fetch(index[1] + pitch),
                                               fetch(index[2] + pitch), fetch(index[3] + pitch));
            const __m128i fu = _mm_and_si128(uu, fraction), fv = _mm_and_si128(vv, fraction);
            const __m128i fuPair = pairs(_mm_sub_epi32(whole, fu), fu);
            const __m128i blueOf[2] = {_mm_and_si128(top, blue16), _mm_and_si128(low, blue16)};
            const __m128i greenOf[2] = {_mm_srli_epi16(_mm_and_si128(top, green16), 5),
                                        _mm_srli_epi16(_mm_and_si128(low, green16), 5)};
            __m128i redOf[2];
            if constexpr (kSix) {
                redOf[0] = _mm_and_si128(_mm_srl_epi16(top, redBy), six);
                redOf[1] = _mm_and_si128(_mm_srl_epi16(low, redBy), six);
            } else {
                redOf[0] = _mm_srli_epi16(top, 11);
                redOf[1] = _mm_srli_epi16(low, 11);
            }
            __m128i pixel;
            if constexpr (kSix) {
                const __m128i fvTop = _mm_sub_epi32(whole, fv);
                const __m128i wTop = _mm_mullo_epi16(fuPair, pairs(fvTop, fvTop));
                const __m128i wLow = _mm_mullo_epi16(fuPair, pairs(fv, fv));
                const auto sum = [&](const __m128i(&c)[2]) {
                    return _mm_srli_epi32(
                        _mm_add_epi32(_mm_madd_epi16(c[0], wTop), _mm_madd_epi16(c[1], wLow)), 12);
                };
                const __m128i b = _mm_and_si128(sum(blueOf), _mm_set1_epi32(static_cast<int32_t>(blueMask)));
                const __m128i g =
                    _mm_and_si128(_mm_slli_epi32(_mm_and_si128(sum(greenOf), _mm_set1_epi32(0x1FF)), 5),
                                  _mm_set1_epi32(static_cast<int32_t>(greenMask)));
                const __m128i rd = _mm_sll_epi32(_mm_and_si128(sum(redOf), _mm_set1_epi32(1023)), redBy);
                pixel = _mm_or_si128(_mm_or_si128(b, g), rd);
            } else {
                const __m128i fvPair = pairs(_mm_sub_epi32(whole, fv), fv);
                const auto sum = [&](const __m128i(&c)[2]) {
                    const __m128i rows = pairs(_mm_madd_epi16(c[0], fuPair), _mm_madd_epi16(c[1], fuPair));
                    return _mm_srli_epi32(_mm_madd_epi16(rows, fvPair), 16);
                };
                const __m128i b = _mm_and_si128(sum(blueOf), _mm_set1_epi32(31));
                const __m128i g = _mm_and_si128(sum(greenOf), _mm_set1_epi32(63));
                const __m128i rd = _mm_and_si128(sum(redOf), _mm_set1_epi32(31));
                pixel = _mm_or_si128(_mm_or_si128(b, _mm_slli_epi32(g, 5)), _mm_slli_epi32(rd, 11));
            }
            // 16-bit results sign-extended so that the signed pack keeps them whole.
            pixel = _mm_srai_epi32(_mm_slli_epi32(pixel, 16), 16);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packs_epi32(pixel, pixel));
            uu = _mm_add_epi32(uu, stepU4);
            vv = _mm_add_epi32(vv, stepV4);
        }
        return i;
    }

    static uint32_t FullStep(int32_t from, int32_t to) {
        return static_cast<uint32_t>(
            static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from)) >> 5);
    }

    void Run(int32_t x0, int32_t x1, const ScanEdge &edge) const {
        const SpanGlobalsRecord &g = SpanGlobals;
        const Real dU = g.dUdx, dV = g.dVdx, dW = g.dWdx;
        const Real dU32 = g.dUdx32, dV32 = g.dVdx32, dW32 = g.dWdx32;
        const Real d = static_cast<Real>(x0 + 1) - static_cast<Real>(edge.x);
        Real U = static_cast<Real>(edge.u) + d * dU;
        Real V = static_cast<Real>(edge.v) + d * dV;
        Real W = static_cast<Real>(edge.w) + d * dW;
        const int32_t n = x1 - x0;
        const int32_t full = F.rule == WarpRunRule::Portable ? n >> 5 : (n - 1) >> 5;
        Sample<Real> s = At(U, V, W);
        int32_t x = x0;
        if (full > 0) {
            U += dU32;
            V += dV32;
            W += dW32;
            Sample<Real> next = At(U, V, W);
            for (int32_t k = 0; k < full; ++k) {
                // The sample after next is taken before this run is drawn, so that its divide
                // overlaps the drawing instead of waiting for it.
                Sample<Real> after{};
                Real U2 = U, V2 = V, W2 = W;
                if (k + 1 < full) {
                    U2 += dU32;
                    V2 += dV32;
                    W2 += dW32;
                    after = At(U2, V2, W2);
                }
                Emit(x, 32, s.u, s.v, s.q, FullStep(s.u, next.u), FullStep(s.v, next.v),
                     kDepth ? FullStep(s.q, next.q) : 0);
                x += 32;
                s = next;
                next = after;
                U = U2;
                V = V2;
                W = W2;
            }
        }
        const int32_t r = n - 32 * full;
        if (r <= 0)
            return;
        uint32_t su, sv, sq = 0;
        if constexpr (F.rule == WarpRunRule::Portable) {
            const Real rr = static_cast<Real>(r);
            const Sample<Real> end = At(U + rr * dU, V + rr * dV, W + rr * dW);
            const Real inv = Real(1) / rr;
            su = static_cast<uint32_t>(TruncToInt32Fast(static_cast<Real>(int64_t{end.u} - s.u) * inv));
            sv = static_cast<uint32_t>(TruncToInt32Fast(static_cast<Real>(int64_t{end.v} - s.v) * inv));
            if constexpr (kDepth)
                sq = static_cast<uint32_t>(TruncToInt32Fast(static_cast<Real>(int64_t{end.q} - s.q) * inv));
        } else {
            const Real off = lastSegmentOffset[r][0];
            const Real inv = lastSegmentReciprocal[r][0];
            const Sample<Real> end = At(U + off * dU, V + off * dV, W + off * dW);
            su = static_cast<uint32_t>(TruncToInt32Fast((end.uf - s.uf) * inv));
            sv = static_cast<uint32_t>(TruncToInt32Fast((end.vf - s.vf) * inv));
            if constexpr (kDepth)
                sq = static_cast<uint32_t>(TruncToInt32Fast((end.qf - s.qf) * inv));
        }
        Emit(x, r, s.u, s.v, s.q, su, sv, sq);
    }
};

} // namespace warp_detail

namespace warp_detail {

// The runner of the member F with the face and the planes of the raster context; false when
// there is nothing to draw from or into (the row is left for the caller to set).
template <WarpSpanForm F> bool Prepare(SpanRunner<F> &runner) {
    const SpanGlobalsRecord &g = SpanGlobals;
    const WarpRasterValues &w = g.warp;
    constexpr bool colour = F.kind == WarpTexelKind::Point || F.kind == WarpTexelKind::Bilinear8 ||
                            F.kind == WarpTexelKind::Bilinear6;
    if constexpr (colour) {
        runner.colour = reinterpret_cast<const uint16_t *>(w.colourFacePixels);
        if (runner.colour == nullptr)
            return false;
    } else {
        runner.depth = reinterpret_cast<const uint32_t *>(w.depthFacePixels);
        if (runner.depth == nullptr)
            return false;
    }
    if (w.faceWidth <= 0 || w.faceHeight <= 0)
        return false;
    runner.pitch = w.facePitch;
    runner.maxCol = w.faceWidth - 1;
    runner.maxRow = w.faceHeight - 1;
    runner.f = F.fixedF >= 0 ? F.fixedF : (w.wordFractionBits & 15);
    runner.blueMask = w.blueMaskPair & 0xFFFF;
    runner.greenMask = w.greenMaskPair & 0xFFFF;
    runner.redPosition = w.redPosition & 15;
    if constexpr (F.kind == WarpTexelKind::Z16) {
        runner.a = w.a16;
        runner.b = w.b16;
        runner.c = w.c16;
    } else {
        runner.a = w.a32;
        runner.b = w.b32;
        runner.c = w.c32;
    }
    runner.o16 = static_cast<uint32_t>(w.o16);
    return true;
}

} // namespace warp_detail

// One span of the member F over [x0, x1) of the current row, from the left edge at this row.
template <WarpSpanForm F> void WarpSpanOf(int32_t x0, int32_t x1, const ScanEdge &edge) {
    if (x1 <= x0)
        return;
    const SpanGlobalsRecord &g = SpanGlobals;
    constexpr bool colour = F.kind == WarpTexelKind::Point || F.kind == WarpTexelKind::Bilinear8 ||
                            F.kind == WarpTexelKind::Bilinear6;
    warp_detail::SpanRunner<F> runner;
    runner.row = colour ? g.targetRow : g.zRow;
    if (runner.row == nullptr || !warp_detail::Prepare(runner))
        return;
    runner.Run(x0, x1, edge);
}
