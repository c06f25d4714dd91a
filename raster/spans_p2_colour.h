#pragma once
// The pixel arithmetic shared by the paletted z-buffered Pentium II spans and the K6-3D spans: the
// thirteen colour operations on 16-bit pixels of the two RGB layouts, the intensity lanes and the
// arithmetic shading of 16-bit texels. Both families promise the same results as the packed
// saturating arithmetic they were designed around; here each channel is computed from its
// formula, which is what that arithmetic yields. Internal to raster/.
#include "raster/merge_cells.h"
#include "raster/raster_context.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

enum class PackedOp : uint8_t {
    Plain,
    Opacity,
    Gouraud,
    OpacityGouraud,
    Add,
    AddGouraud,
    SrcSubDest,
    DestSubSrc,
    AddVar,
    SrcSubDestVar,
    DestSubSrcVar,
    VarGouraud,
    VarOpacityGouraud,
};

constexpr bool OpKeyed(PackedOp op) {
    return op == PackedOp::Opacity || op == PackedOp::OpacityGouraud || op == PackedOp::VarOpacityGouraud;
}

constexpr bool OpShaded(PackedOp op) {
    return op == PackedOp::Gouraud || op == PackedOp::OpacityGouraud || op == PackedOp::AddGouraud ||
           op == PackedOp::VarGouraud || op == PackedOp::VarOpacityGouraud;
}

// The operations whose pixel does not depend on the destination store their depth.
constexpr bool OpWritesDepth(PackedOp op) {
    return op == PackedOp::Plain || op == PackedOp::Opacity || op == PackedOp::Gouraud ||
           op == PackedOp::OpacityGouraud;
}

// The operation of a mode key's operation bits (ModeOpacity, ModeGouraudMono, the blend bits).
constexpr bool PackedOpOfKey(uint32_t key, PackedOp &op) {
    switch (key & 0x1E500000u) {
    case 0:
        op = PackedOp::Plain;
        return true;
    case 0x400000:
        op = PackedOp::Opacity;
        return true;
    case 0x100000:
        op = PackedOp::Gouraud;
        return true;
    case 0x500000:
        op = PackedOp::OpacityGouraud;
        return true;
    case 0x2000000:
        op = PackedOp::Add;
        return true;
    case 0x2100000:
        op = PackedOp::AddGouraud;
        return true;
    case 0x4000000:
        op = PackedOp::SrcSubDest;
        return true;
    case 0x8000000:
        op = PackedOp::DestSubSrc;
        return true;
    case 0x12000000:
        op = PackedOp::AddVar;
        return true;
    case 0x14000000:
        op = PackedOp::SrcSubDestVar;
        return true;
    case 0x18000000:
        op = PackedOp::DestSubSrcVar;
        return true;
    case 0x10100000:
        op = PackedOp::VarGouraud;
        return true;
    case 0x10500000:
        op = PackedOp::VarOpacityGouraud;
        return true;
    default:
        return false;
    }
}

// The modulation factors of the Var operations.
struct ModulateFactors {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
};

inline ModulateFactors CurrentModulateFactors() {
    return {SpanGlobals.modulateR16, SpanGlobals.modulateG16, SpanGlobals.modulateB16};
}

// True when the published layout is r5g5b5 (the split masks tell the two layouts apart).
inline bool TargetIs555() {
    return static_cast<uint32_t>(SpanGlobals.splitMask) == 0x03E07C1Fu;
}

template <bool f555> struct Layout {
    static constexpr int kRedShift = f555 ? 10 : 11;
    static constexpr int32_t kGreenMax = f555 ? 31 : 63;
    static int32_t Red(uint32_t p) { return static_cast<int32_t>(p >> kRedShift) & 31; }
    static int32_t Green(uint32_t p) { return static_cast<int32_t>(p >> 5) & kGreenMax; }
    static int32_t Blue(uint32_t p) { return static_cast<int32_t>(p) & 31; }
    static uint16_t Pack(int32_t r, int32_t g, int32_t b) {
        return static_cast<uint16_t>(((r & 31) << kRedShift) | ((g & kGreenMax) << 5) | (b & 31));
    }
};

// The source weighted by twice the modulation factor, per channel, before the clamp to the field
// (on r5g5b5 red's lowest bit takes no part).
template <bool f555>
inline void ScaledSource(uint32_t s, const ModulateFactors &k, int32_t &r, int32_t &g, int32_t &b) {
    using L = Layout<f555>;
    r = f555 ? 2 * (((L::Red(s) >> 1) * k.r) >> 4) : 2 * ((L::Red(s) * k.r) >> 5);
    g = (L::Green(s) * k.g) >> 4;
    b = 2 * ((L::Blue(s) * k.b) >> 5);
}

// One colour operation: S the source (texel colour, shaded where the operation shades), D the
// destination pixel. The copy operations store S as it is; every blend writes bit 15 as 0.
template <PackedOp op, bool f555>
inline uint16_t CombinePixel(uint32_t s, uint32_t d, const ModulateFactors &k) {
    using L = Layout<f555>;
    constexpr int32_t gMax = L::kGreenMax;
    if constexpr (op == PackedOp::Plain || op == PackedOp::Opacity || op == PackedOp::Gouraud ||
                  op == PackedOp::OpacityGouraud) {
        (void)d;
        (void)k;
        return static_cast<uint16_t>(s);
    } else if constexpr (op == PackedOp::Add || op == PackedOp::AddGouraud) {
        (void)k;
        return L::Pack(std::min(L::Red(d) + L::Red(s), 31), std::min(L::Green(d) + L::Green(s), gMax),
                       std::min(L::Blue(d) + L::Blue(s), 31));
    } else if constexpr (op == PackedOp::SrcSubDest) {
        (void)k;
        return L::Pack(std::max(L::Red(s) - L::Red(d), 0), std::max(L::Green(s) - L::Green(d), 0),
                       std::max(L::Blue(s) - L::Blue(d), 0));
    } else if constexpr (op == PackedOp::DestSubSrc) {
        (void)k;
        return L::Pack(std::max(L::Red(d) - L::Red(s), 0), std::max(L::Green(d) - L::Green(s), 0),
                       std::max(L::Blue(d) - L::Blue(s), 0));
    } else if constexpr (op == PackedOp::AddVar || op == PackedOp::SrcSubDestVar ||
                         op == PackedOp::DestSubSrcVar) {
        int32_t r, g, b;
        ScaledSource<f555>(s, k, r, g, b);
        if constexpr (op == PackedOp::AddVar)
            return L::Pack(std::min(L::Red(d) + r, 31), std::min(L::Green(d) + g, gMax),
                           std::min(L::Blue(d) + b, 31));
        r = std::min(r, 31);
        g = std::min(g, gMax);
        b = std::min(b, 31);
        if constexpr (op == PackedOp::SrcSubDestVar)
            return L::Pack(std::max(r - L::Red(d), 0), std::max(g - L::Green(d), 0),
                           std::max(b - L::Blue(d), 0));
        else
            return L::Pack(std::max(L::Red(d) - r, 0), std::max(L::Green(d) - g, 0),
                           std::max(L::Blue(d) - b, 0));
    } else {
        // Interpolation toward the source, rounded toward minus infinity (arithmetic shifts), so a
        // factor of 32 draws S and 0 keeps D. On r5g5b5 red moves on its upper four bits and keeps
        // the destination's lowest bit.
        const int32_t rd = L::Red(d), gd = L::Green(d), bd = L::Blue(d);
        int32_t r;
        if constexpr (f555) {
            const int32_t rd4 = rd >> 1;
            r = ((rd4 + (((L::Red(s) >> 1) - rd4) * k.r >> 5)) << 1) | (rd & 1);
        } else {
            r = rd + ((L::Red(s) - rd) * k.r >> 5);
        }
        return L::Pack(r, gd + ((L::Green(s) - gd) * k.g >> 5), bd + ((L::Blue(s) - bd) * k.b >> 5));
    }
}

// A 16-bit texel shaded at level L (0..63 from a 16-bit lane shifted right by 10) in the split
// form: the green word times L shifted right by 5; the red-and-blue word shifted left by 5 (on
// r5g5b5 red's lowest bit stays behind in the low word), each 16-bit word times L, the whole
// shifted right by 10. 16-bit products wrap, so a level of 32 or more wraps each channel.
template <bool f555> inline uint16_t ShadeTexel16(uint32_t t, uint32_t level) {
    constexpr uint32_t splitMask = f555 ? 0x03E07C1Fu : 0x07E0F81Fu;
    constexpr uint32_t greenMask = f555 ? 0x3E0u : 0x7E0u;
    constexpr uint32_t redBlueMask = f555 ? 0x7C1Fu : 0xF81Fu;
    const uint32_t split = (t | (t << 16)) & splitMask;
    const uint32_t green = (((split >> 16) * level) & 0xFFFFu) >> 5;
    const uint32_t moved = (split & 0xFFFFu) << 5;
    const uint32_t low = ((moved & 0xFFFFu) * level) & 0xFFFFu;
    const uint32_t high = ((moved >> 16) * level) & 0xFFFFu;
    const uint32_t redBlue = ((high << 16) | low) >> 10;
    return static_cast<uint16_t>((green & greenMask) | (redBlue & redBlueMask));
}

// The two 16-bit intensity lanes of a pixel pair: the first pixel of a pair reads lane 0, the
// second lane 1; after each pair both add the doubled step with signed saturation.
struct IntensityLanes {
    IntensityLanes(int32_t start, int32_t step, int32_t pairStep)
        : lane0(static_cast<int16_t>(start)), lane1(static_cast<int16_t>(start + step)),
          pairStep(static_cast<int16_t>(pairStep)) {}
    static int16_t Saturate(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
    int16_t lane0;
    int16_t lane1;
    int16_t pairStep;
};

// The start of the paletted block before an 8-bit texture's texels: row 0 the plain colours, row
// 3 + L the colours at intensity level L.
inline const uint16_t *PaletteBlock(const uint8_t *texels) {
    return reinterpret_cast<const uint16_t *>(texels - 17920);
}

// What a span reads for its pixels, gathered once per span.
struct PixelSource {
    const uint8_t *texels;
    const uint16_t *palette; // the paletted block, for 8-bit texels
    uint32_t uMask;
    uint32_t vMask;
    uint32_t shift;
    uint32_t key;
    ModulateFactors factors;
};

inline PixelSource CurrentPixelSource(bool paletted) {
    const SpanGlobalsRecord &g = SpanGlobals;
    return {g.texturePixels,
            paletted ? PaletteBlock(g.texturePixels) : nullptr,
            static_cast<uint32_t>(g.uMask),
            static_cast<uint32_t>(g.vMask),
            static_cast<uint32_t>(g.texelShift) & 31u,
            g.colourKeyPixel,
            CurrentModulateFactors()};
}

// One 16-bit lane of a vector replaced (the lane a constant once the caller's loop is unrolled).
__attribute__((always_inline)) inline __m128i InsertWord(__m128i v, uint16_t word, int lane) {
    switch (lane) {
    case 0:
        return _mm_insert_epi16(v, word, 0);
    case 1:
        return _mm_insert_epi16(v, word, 1);
    case 2:
        return _mm_insert_epi16(v, word, 2);
    case 3:
        return _mm_insert_epi16(v, word, 3);
    case 4:
        return _mm_insert_epi16(v, word, 4);
    case 5:
        return _mm_insert_epi16(v, word, 5);
    case 6:
        return _mm_insert_epi16(v, word, 6);
    default:
        return _mm_insert_epi16(v, word, 7);
    }
}

// Eight pixels of an opaque paletted z-buffered run at a time, with the results of the pixel
// order below: a pixel that fails the depth or key test leaves its pixel and cell as they were.
// Texel offsets, shade rows, depth tests and merges are done eight lanes at once. The fetches go
// one by one: each texel offset read back from a small array (cheaper than taking lanes out of a
// vector), its index, then its palette entry loaded straight into its lane. A group whose eight
// cells all fail the depth test fetches nothing; a group with a keyed texel, which is rare, is
// fetched again with the key lanes marked. The running state (depth and intensity lanes) stays in
// registers from one perspective segment to the next; only the texture coordinates restart at
// each segment.
template <PackedOp op> struct PalettedOpaqueBlocks {
    // The level lanes of a group advance by four saturating pair steps at once, which is exact only
    // while four steps fit in a lane, and the texel offsets take the texture's two masks as
    // complements (as every texture sets them); other runs stay pair by pair.
    static bool Usable(const PixelSource &src, int16_t pairStep) {
        return src.vMask == ~src.uMask && (!OpShaded(op) || (pairStep >= -8192 && pairStep <= 8191));
    }

    PalettedOpaqueBlocks(const PixelSource &src, uint16_t *out, uint32_t *zc, uint32_t z, uint32_t zStep,
                         int16_t lane0, int16_t lane1, int16_t pairStep)
        : texels(src.texels), palette(OpShaded(op) ? src.palette + 3 * 256 : src.palette), out(out), zc(zc),
          z0(z), zStep(zStep),
          zLanes(_mm_xor_si128(_mm_set_epi32(static_cast<int>(z + 3 * zStep), static_cast<int>(z + 2 * zStep),
                                             static_cast<int>(z + zStep), static_cast<int>(z)),
                               _mm_set1_epi32(INT32_MIN))),
          zStep4(_mm_set1_epi32(static_cast<int>(4 * zStep))),
          uMask(_mm_set1_epi32(static_cast<int>(src.uMask))),
          shift(_mm_cvtsi32_si128(static_cast<int>(src.shift))),
          key(_mm_set1_epi16(static_cast<int16_t>(src.key <= 0xFF ? src.key : 0xFFFF))), keyValue(src.key),
          step4(_mm_set1_epi16(static_cast<int16_t>(4 * pairStep))) {
        // Pixel 2p reads lane 0 and pixel 2p + 1 lane 1 after p saturating pair steps.
        const __m128i step = _mm_set1_epi16(pairStep);
        __m128i l = _mm_set1_epi32(static_cast<int>(static_cast<uint16_t>(lane0) |
                                                    (static_cast<uint32_t>(static_cast<uint16_t>(lane1)) << 16)));
        l = _mm_adds_epi16(l, _mm_and_si128(step, _mm_set_epi16(-1, -1, -1, -1, -1, -1, 0, 0)));
        l = _mm_adds_epi16(l, _mm_and_si128(step, _mm_set_epi16(-1, -1, -1, -1, 0, 0, 0, 0)));
        levels = _mm_adds_epi16(l, _mm_and_si128(step, _mm_set_epi16(-1, -1, 0, 0, 0, 0, 0, 0)));
    }

    // The coordinates of the next pixel and their per-pixel steps.
    __attribute__((always_inline)) void Start(uint32_t u, uint32_t du, uint32_t v, uint32_t dv) {
        uLanes = _mm_set_epi32(static_cast<int>(u + 3 * du), static_cast<int>(u + 2 * du),
                               static_cast<int>(u + du), static_cast<int>(u));
        vLanes = _mm_set_epi32(static_cast<int>(v + 3 * dv), static_cast<int>(v + 2 * dv),
                               static_cast<int>(v + dv), static_cast<int>(v));
        uStep4 = _mm_set1_epi32(static_cast<int>(4 * du));
        vStep4 = _mm_set1_epi32(static_cast<int>(4 * dv));
    }

    // The same from the segment's start and end samples, [u, v] in the two low lanes of each
    // (texture words are the samples' 32nds of a texel steps, shifted into place).
    __attribute__((always_inline)) void StartSegment(__m128i from, __m128i to) {
        const __m128i step = _mm_slli_epi32(_mm_sub_epi32(_mm_srli_epi32(to, 5), _mm_srli_epi32(from, 5)), 6);
        const __m128i start = _mm_slli_epi32(from, 6);
        // d in every lane becomes 0, d, 2d, 3d.
        auto ramp = [](__m128i d) {
            const __m128i a = _mm_slli_si128(d, 4);
            return _mm_add_epi32(_mm_add_epi32(a, _mm_slli_si128(a, 4)), _mm_slli_si128(a, 8));
        };
        const __m128i du = _mm_shuffle_epi32(step, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128i dv = _mm_shuffle_epi32(step, _MM_SHUFFLE(1, 1, 1, 1));
        uLanes = _mm_add_epi32(_mm_shuffle_epi32(start, _MM_SHUFFLE(0, 0, 0, 0)), ramp(du));
        vLanes = _mm_add_epi32(_mm_shuffle_epi32(start, _MM_SHUFFLE(1, 1, 1, 1)), ramp(dv));
        uStep4 = _mm_slli_epi32(du, 2);
        vStep4 = _mm_slli_epi32(dv, 2);
    }

    // The shade row every pixel of the next groups reads, or none when they read more than one.
    // The even pixels' lanes and the odd pixels' each move one way (saturating steps of one sign),
    // and a lane's level with its sign, its upper six bits, only grows or only falls along each:
    // the same at both ends of both means one level all along.
    const uint16_t *SegmentRow(int32_t groups) const {
        __m128i last = levels;
        for (int32_t group = 1; group < groups; ++group)
            last = _mm_adds_epi16(last, step4);
        const uint32_t first = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi16(levels, 10)));
        const __m128i end = _mm_srli_epi16(last, 10);
        const uint32_t ends = static_cast<uint32_t>(_mm_extract_epi16(end, 6)) |
                              (static_cast<uint32_t>(_mm_extract_epi16(end, 7)) << 16);
        if (first != ends || (first & 0xFFFFu) != (first >> 16))
            return nullptr;
        return palette + ((first & 31u) << 8);
    }

    // kOneRow: every pixel of these groups reads the shade row oneRowPalette (from SegmentRow).
    template <bool kOneRow = false>
    __attribute__((always_inline)) void Groups(int32_t groups, const uint16_t *oneRowPalette = nullptr) {
        // Everything the loop reads in locals: the stores could otherwise alias this record.
        const uint8_t *__restrict const tx = texels;
        const uint16_t *__restrict const pal = palette;
        uint16_t *o = out;
        uint32_t *c = zc;
        const __m128i bias = _mm_set1_epi32(INT32_MIN);
        const __m128i um = uMask, sh = shift, zs4 = zStep4, us4 = uStep4, vs4 = vStep4;
        [[maybe_unused]] const __m128i s4 = step4;
        [[maybe_unused]] const __m128i k = key;
        [[maybe_unused]] const uint32_t keyIndex = keyValue;
        __m128i ul = uLanes, vl = vLanes, zl = zLanes;
        [[maybe_unused]] __m128i lv = levels;
        for (int32_t group = 0; group < groups; ++group) {
            alignas(16) uint32_t at[8];
            alignas(16) uint32_t row[8];
            // The masks are complements: (u & m) | (v & ~m) is ((u ^ v) & m) ^ v.
            _mm_store_si128(reinterpret_cast<__m128i *>(at),
                            _mm_srl_epi32(_mm_xor_si128(_mm_and_si128(_mm_xor_si128(ul, vl), um), vl), sh));
            ul = _mm_add_epi32(ul, us4);
            vl = _mm_add_epi32(vl, vs4);
            _mm_store_si128(reinterpret_cast<__m128i *>(at + 4),
                            _mm_srl_epi32(_mm_xor_si128(_mm_and_si128(_mm_xor_si128(ul, vl), um), vl), sh));
            ul = _mm_add_epi32(ul, us4);
            vl = _mm_add_epi32(vl, vs4);
            [[maybe_unused]] __m128i offsets = _mm_setzero_si128();
            [[maybe_unused]] bool oneRow = true;
            [[maybe_unused]] const uint16_t *rowPalette = pal;
            if constexpr (OpShaded(op) && kOneRow) {
                lv = _mm_adds_epi16(lv, s4);
                rowPalette = oneRowPalette;
            } else if constexpr (OpShaded(op)) {
                // ((l >> 10) & 31) << 8: each pixel's shade row, counted from the first one. Most
                // groups read one row only, from a row pointer; the others add each row.
                offsets = _mm_and_si128(_mm_srli_epi16(lv, 2), _mm_set1_epi16(0x1F00));
                lv = _mm_adds_epi16(lv, s4);
                const __m128i first = _mm_shuffle_epi32(_mm_shufflelo_epi16(offsets, 0), 0);
                oneRow = _mm_movemask_epi8(_mm_cmpeq_epi16(offsets, first)) == 0xFFFF;
                if (oneRow) {
                    rowPalette = pal + (static_cast<uint32_t>(_mm_cvtsi128_si32(offsets)) & 0xFFFFu);
                } else {
                    _mm_store_si128(reinterpret_cast<__m128i *>(row),
                                    _mm_unpacklo_epi16(offsets, _mm_setzero_si128()));
                    _mm_store_si128(reinterpret_cast<__m128i *>(row + 4),
                                    _mm_unpackhi_epi16(offsets, _mm_setzero_si128()));
                }
            }
            const __m128i za = zl;
            const __m128i zb = _mm_add_epi32(za, zs4);
            zl = _mm_add_epi32(zb, zs4);
            // Only whether none, some or all cells are nearer is kept across the fetches; a group
            // with some reads its cells again.
            const int hidden = [&] {
                const __m128i c0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(c)), bias);
                const __m128i c1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(c + 4)), bias);
                return _mm_movemask_epi8(_mm_packs_epi32(_mm_cmpgt_epi32(c0, za), _mm_cmpgt_epi32(c1, zb)));
            }();
            if (hidden == 0xFFFF) {
                o += 8;
                c += 8;
                continue;
            }
            // Read back from memory: the compiler would otherwise take the lanes out one by one.
            asm("" : "+m"(at), "+m"(row));
            // Each palette entry goes straight into its lane. A keyed texel is rare: its group is
            // fetched again with the key lanes marked.
            __m128i colours = _mm_setzero_si128();
            auto gather = [&](auto entry) __attribute__((always_inline)) {
                for (int j = 0; j < 8; ++j) {
                    const uint32_t t = tx[at[j]];
                    if (OpKeyed(op) && t == keyIndex) [[unlikely]]
                        return false;
                    colours = InsertWord(colours, entry(t, j), j);
                }
                return true;
            };
            bool plain;
            if (!OpShaded(op) || oneRow)
                plain = gather([&](uint32_t t, int) { return rowPalette[t]; });
            else
                plain = gather([&](uint32_t t, int j) { return pal[t + row[j]]; });
            __m128i keyed = _mm_setzero_si128();
            if (OpKeyed(op) && !plain) {
                asm("" : "+m"(at), "+m"(row));
                uint64_t bytes = 0;
                __m128i all = _mm_setzero_si128();
                for (int j = 0; j < 8; ++j) {
                    const uint32_t t = tx[at[j]];
                    bytes |= static_cast<uint64_t>(t) << (8 * j);
                    all = InsertWord(all, !OpShaded(op) || oneRow ? rowPalette[t] : pal[t + row[j]], j);
                }
                colours = all;
                keyed = _mm_cmpeq_epi16(
                    _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<int64_t>(bytes)), _mm_setzero_si128()), k);
            }
            if (hidden == 0 && (!OpKeyed(op) || plain)) {
                // Every pixel passes (the usual case): depths and pixels go in as they are.
                _mm_storeu_si128(reinterpret_cast<__m128i *>(c), _mm_xor_si128(za, bias));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(c + 4), _mm_xor_si128(zb, bias));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), colours);
            } else {
                asm("" ::: "memory");
                const __m128i c0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(c)), bias);
                const __m128i c1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(c + 4)), bias);
                const __m128i drop0 = _mm_or_si128(_mm_cmpgt_epi32(c0, za), _mm_unpacklo_epi16(keyed, keyed));
                const __m128i drop1 = _mm_or_si128(_mm_cmpgt_epi32(c1, zb), _mm_unpackhi_epi16(keyed, keyed));
                const __m128i drop = _mm_packs_epi32(drop0, drop1);
                StoreMergedCells(c, c0, c1, za, zb, drop0, drop1, bias);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), MergePixels(colours, drop, o));
            }
            o += 8;
            c += 8;
        }
        out = o;
        zc = c;
        uLanes = ul;
        vLanes = vl;
        zLanes = zl;
        levels = lv;
        pixels += groups * 8;
    }

    // The depth and the two lanes after the pixels drawn.
    uint32_t Depth() const { return z0 + static_cast<uint32_t>(pixels) * zStep; }
    int16_t Lane0() const { return static_cast<int16_t>(_mm_extract_epi16(levels, 0)); }
    int16_t Lane1() const { return static_cast<int16_t>(_mm_extract_epi16(levels, 1)); }

    const uint8_t *const texels;
    const uint16_t *const palette;
    uint16_t *out;
    uint32_t *zc;
    const uint32_t z0;
    const uint32_t zStep;
    int32_t pixels = 0;
    __m128i zLanes;
    const __m128i zStep4, uMask, shift;
    const __m128i key; // indices are below 256: a key above 255 is kept as 0xFFFF, which no lane matches
    const uint32_t keyValue;
    const __m128i step4;
    __m128i levels; // the eight pixels' intensity lanes of the next group
    __m128i uLanes, vLanes, uStep4, vStep4;
};

// Whole groups of eight of one run: the pixels drawn; u, v, z and the lanes advanced past them.
template <PackedOp op>
inline int32_t DrawPalettedOpaqueBlocks(const PixelSource &src, uint16_t *out, uint32_t *zc, int32_t count,
                                        uint32_t &u, uint32_t &v, uint32_t du, uint32_t dv, uint32_t &z,
                                        uint32_t zStep, int16_t &lane0, int16_t &lane1, int16_t pairStep) {
    const int32_t groups = count >> 3;
    if (groups == 0 || !PalettedOpaqueBlocks<op>::Usable(src, pairStep))
        return 0;
    PalettedOpaqueBlocks<op> blocks(src, out, zc, z, zStep, lane0, lane1, pairStep);
    blocks.Start(u, du, v, dv);
    blocks.Groups(groups);
    const uint32_t pixels = static_cast<uint32_t>(groups) * 8;
    u += pixels * du;
    v += pixels * dv;
    z = blocks.Depth();
    if constexpr (OpShaded(op)) {
        lane0 = blocks.Lane0();
        lane1 = blocks.Lane1();
    }
    return static_cast<int32_t>(pixels);
}

// A run of pixels of one span from texture words u, v with constant steps, in the order every
// pixel follows: depth test, fetch, key test, source colour, colour operation, depth write for the
// opaque operations, and the advance of depth, coordinates and intensity whatever the outcome.
// Runs start on an even pixel of the span, so pairs and lanes line up across runs.
// The operations that draw eight pixels at a time (when the run asks for blocks): the four opaque
// ones, which store their depth.
constexpr bool OpDrawsBlocks(PackedOp op) {
    return OpWritesDepth(op);
}

// kBlocks false keeps the run pixel by pair, the twin the block form is tested against.
template <bool paletted, bool depth, PackedOp op, bool f555, bool kBlocks = true> struct PixelRun {
    const PixelSource &src;
    uint16_t *target;
    uint32_t *cells;
    uint32_t z;
    uint32_t zStep;
    IntensityLanes lanes;

    void Draw(int32_t from, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
        // Everything in locals: the depth stores could otherwise alias this record's fields.
        const uint8_t *const texels = src.texels;
        const uint16_t *const palette = src.palette;
        const uint32_t uMask = src.uMask, vMask = src.vMask, shift = src.shift, key = src.key;
        const ModulateFactors factors = src.factors;
        uint16_t *const out = target + from;
        uint32_t *const zc = depth ? cells + from : nullptr;
        uint32_t zz = z;
        const uint32_t zs = zStep;
        int16_t lane0 = lanes.lane0, lane1 = lanes.lane1;
        const int16_t pairStep = lanes.pairStep;
        auto pixel = [&](int32_t j, uint32_t lane) {
            if (depth && zz < zc[j])
                return;
            const uint32_t index = ((u & uMask) | (v & vMask)) >> shift;
            uint32_t texel;
            if constexpr (paletted)
                texel = texels[index];
            else
                texel = reinterpret_cast<const uint16_t *>(texels)[index];
            if (OpKeyed(op) && texel == key)
                return;
            uint32_t s;
            if constexpr (paletted) {
                if constexpr (OpShaded(op))
                    s = palette[(3 + ((lane >> 10) & 31)) * 256 + texel];
                else
                    s = palette[texel];
            } else if constexpr (OpShaded(op)) {
                s = ShadeTexel16<f555>(texel, lane >> 10);
            } else {
                s = texel;
            }
            out[j] = CombinePixel<op, f555>(s, out[j], factors);
            if constexpr (depth && OpWritesDepth(op))
                zc[j] = zz;
        };
        int32_t j = 0;
        if constexpr (kBlocks && paletted && depth && OpDrawsBlocks(op))
            j = DrawPalettedOpaqueBlocks<op>(src, out, zc, count, u, v, du, dv, zz, zs, lane0, lane1,
                                             pairStep);
        for (; j + 1 < count; j += 2) {
            pixel(j, static_cast<uint16_t>(lane0));
            u += du;
            v += dv;
            zz += zs;
            pixel(j + 1, static_cast<uint16_t>(lane1));
            u += du;
            v += dv;
            zz += zs;
            if constexpr (OpShaded(op)) {
                lane0 = IntensityLanes::Saturate(lane0 + pairStep);
                lane1 = IntensityLanes::Saturate(lane1 + pairStep);
            }
        }
        if (j < count) {
            pixel(j, static_cast<uint16_t>(lane0));
            zz += zs;
        }
        z = zz;
        lanes.lane0 = lane0;
        lanes.lane1 = lane1;
    }
};
