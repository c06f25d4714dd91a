// The MMX family's textured spans. One template draws every key: start values at the first
// pixel centre, affine stepping (whole-span or per 32-pixel perspective segment), two pixels at a
// time with their intensity lanes, the depth test first, the key test next, then the pixel
// operation in split form. The operation exists twice, as packed 64-bit lane code and as its
// scalar twin that repeats the same lane steps one pixel at a time; the two agree bit for bit.
#include "raster/merge_cells.h"
#include "raster/mmx_family.h"
#include "raster/mmx_short_spans.h"

#include "raster/span_registry.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

using Op = MmxOperation;
using Kind = MmxTexelKind;
using Form = MmxSpanForm;

constexpr bool IsGouraud(Op op) {
    return op == Op::Gouraud || op == Op::OpacityGouraud || op == Op::AddGouraud || op == Op::VarGouraud ||
           op == Op::VarOpacityGouraud;
}
constexpr bool IsKeyed(Op op) {
    return op == Op::Opacity || op == Op::OpacityGouraud || op == Op::VarOpacityGouraud;
}
constexpr bool WritesDepth(Op op) {
    return op == Op::Plain || op == Op::Opacity || op == Op::Gouraud || op == Op::OpacityGouraud;
}
// Operations whose result is the source colour as it is (the texel, or the palette entry).
constexpr bool CopiesSource(Op op, Kind kind) {
    return op == Op::Plain || op == Op::Opacity ||
           (kind == Kind::Texture8 && (op == Op::Gouraud || op == Op::OpacityGouraud));
}

// The paletted block: 35 rows of 256 target pixels ending at the first texel; shade row m is row
// 3 + m.
constexpr int32_t kPaletteBlockBytes = 17920;

// --- Scalar lane code: a 32-bit word is one pixel's split form, green in the high 16-bit lane,
// red and blue in the low one.

inline uint32_t Lane(uint32_t word, int index) {
    return (word >> (16 * index)) & 0xFFFF;
}
inline uint32_t Lanes(uint32_t low, uint32_t high) {
    return (low & 0xFFFF) | (high << 16);
}
inline uint32_t AddSaturateBytes(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t s = ((a >> (8 * i)) & 0xFF) + ((b >> (8 * i)) & 0xFF);
        out |= (s > 0xFF ? 0xFF : s) << (8 * i);
    }
    return out;
}
inline uint32_t SubSaturateBytes(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const int32_t s =
            static_cast<int32_t>((a >> (8 * i)) & 0xFF) - static_cast<int32_t>((b >> (8 * i)) & 0xFF);
        out |= static_cast<uint32_t>(s < 0 ? 0 : s) << (8 * i);
    }
    return out;
}
inline uint32_t AddSaturateWords(uint32_t a, uint32_t b) {
    uint32_t lo = Lane(a, 0) + Lane(b, 0), hi = Lane(a, 1) + Lane(b, 1);
    return Lanes(lo > 0xFFFF ? 0xFFFF : lo, hi > 0xFFFF ? 0xFFFF : hi);
}
inline uint32_t SubSaturateWords(uint32_t a, uint32_t b) {
    const int32_t lo = static_cast<int32_t>(Lane(a, 0)) - static_cast<int32_t>(Lane(b, 0));
    const int32_t hi = static_cast<int32_t>(Lane(a, 1)) - static_cast<int32_t>(Lane(b, 1));
    return Lanes(static_cast<uint32_t>(lo < 0 ? 0 : lo), static_cast<uint32_t>(hi < 0 ? 0 : hi));
}
inline uint32_t MulLowWords(uint32_t a, uint32_t b) {
    return Lanes(Lane(a, 0) * Lane(b, 0), (Lane(a, 1) * Lane(b, 1)) & 0xFFFF);
}
inline uint32_t SubWords(uint32_t a, uint32_t b) {
    return Lanes(Lane(a, 0) - Lane(b, 0), (Lane(a, 1) - Lane(b, 1)) & 0xFFFF);
}
inline uint32_t AddWords(uint32_t a, uint32_t b) {
    return Lanes(Lane(a, 0) + Lane(b, 0), (Lane(a, 1) + Lane(b, 1)) & 0xFFFF);
}
inline uint32_t ShiftRightWords(uint32_t a, int n) {
    return Lanes(Lane(a, 0) >> n, Lane(a, 1) >> n);
}
inline uint32_t ShiftLeftWords(uint32_t a, int n) {
    return Lanes(Lane(a, 0) << n, (Lane(a, 1) << n) & 0xFFFF);
}
inline uint32_t ShiftRightArithmeticWords(uint32_t a, int n) {
    const int32_t lo = static_cast<int16_t>(Lane(a, 0)) >> n;
    const int32_t hi = static_cast<int16_t>(Lane(a, 1)) >> n;
    return Lanes(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi) & 0xFFFF);
}

// What the pixel operations read, per pixel (both halves of the packed values are equal).
struct OpConstants {
    uint32_t split;
    uint32_t carry;
    uint32_t greenMask; // the split mask's high lane
    uint32_t redBlueMask;
    uint32_t modulateRB;    // kR << 16 | kB
    uint32_t modulateGHigh; // kG << 16
};

inline uint32_t SplitOf(uint32_t pixel, uint32_t split) {
    return (pixel | (pixel << 16)) & split;
}
inline uint16_t JoinOf(uint32_t split) {
    return static_cast<uint16_t>((split >> 16) | split);
}

// S times per-lane factors over 32 (green shifted by greenShift), in split form, unmasked green.
inline uint32_t ScaleGreen(uint32_t s, uint32_t factors, int greenShift) {
    return ShiftRightWords(MulLowWords(s, factors), greenShift);
}
inline uint32_t ScaleRedBlue(uint32_t s, uint32_t factors, uint32_t redBlueMask) {
    uint32_t x = (s & redBlueMask) << 5;
    x = MulLowWords(x, factors);
    return (x >> 10) & redBlueMask;
}

// Gouraud modulation of a split-form source by m.
inline uint32_t ModulateScalar(uint32_t s, uint32_t m, const OpConstants &c) {
    const uint32_t factors = m * 0x00010001u;
    return (ScaleGreen(s, factors, 5) & c.greenMask) | ScaleRedBlue(s, factors, c.redBlueMask);
}

// The texel scaled by k/16 and clamped, of the add and subtract VarTransparency members.
inline uint32_t ScaledTexelScalar(uint32_t s, const OpConstants &c) {
    const uint32_t green = AddSaturateWords(ScaleGreen(s, c.modulateGHigh, 4), c.carry) & c.greenMask;
    uint32_t redBlue = ScaleRedBlue(s, c.modulateRB, c.redBlueMask);
    redBlue = AddSaturateBytes(redBlue, redBlue);
    redBlue = AddSaturateBytes(redBlue, c.carry) & c.redBlueMask;
    return green | redBlue;
}

// D + (S' - D) k / 32 on signed lanes: green at its field's bottom, red and blue five bits up.
inline uint32_t AlphaBlendScalar(uint32_t s, uint32_t d, const OpConstants &c) {
    const uint32_t gs = ShiftRightWords(s, 5), gd = ShiftRightWords(d, 5);
    uint32_t g = ShiftRightArithmeticWords(MulLowWords(SubWords(gs, gd), c.modulateGHigh), 5);
    g = ShiftLeftWords(AddWords(g, gd), 5) & c.greenMask;
    const uint32_t xs = (s & c.redBlueMask) << 5, xd = (d & c.redBlueMask) << 5;
    uint32_t rb = ShiftRightArithmeticWords(MulLowWords(SubWords(xs, xd), c.modulateRB), 5);
    rb = (AddWords(rb, xd) >> 5) & c.redBlueMask;
    return g | rb;
}

inline uint32_t AddScalar(uint32_t s, uint32_t d, const OpConstants &c) {
    const uint32_t b = d | c.carry;
    return (AddSaturateWords(s, b) & c.greenMask) | (AddSaturateBytes(s, b) & c.redBlueMask);
}
inline uint32_t SubScalar(uint32_t a, uint32_t b, const OpConstants &c) {
    return (SubSaturateWords(a, b) & c.greenMask) | (SubSaturateBytes(a, b) & c.redBlueMask);
}

// One pixel: the source colour (texel or palette entry), the destination, the multiplier.
template <Kind K, Op O>
inline uint16_t PixelScalar(uint32_t source, uint32_t dest, uint32_t m, const OpConstants &c) {
    uint32_t s = SplitOf(source, c.split);
    if constexpr (K != Kind::Texture8 && IsGouraud(O))
        s = ModulateScalar(s, m, c);
    if constexpr (O == Op::Gouraud || O == Op::OpacityGouraud)
        return JoinOf(s);
    const uint32_t d = SplitOf(dest, c.split);
    uint32_t out = 0;
    if constexpr (O == Op::Add || O == Op::AddGouraud)
        out = AddScalar(s, d, c);
    else if constexpr (O == Op::SrcSubDest)
        out = SubScalar(s, d, c);
    else if constexpr (O == Op::DestSubSrc)
        out = SubScalar(d, s, c);
    else if constexpr (O == Op::AddVar)
        out = AddScalar(ScaledTexelScalar(s, c), d, c);
    else if constexpr (O == Op::SrcSubDestVar)
        out = SubScalar(ScaledTexelScalar(s, c), d, c);
    else if constexpr (O == Op::DestSubSrcVar)
        out = SubScalar(d, ScaledTexelScalar(s, c), c);
    else if constexpr (O == Op::VarGouraud || O == Op::VarOpacityGouraud)
        out = AlphaBlendScalar(s, d, c);
    return JoinOf(out);
}

// --- Packed form: the two pixels of a pair in the low 64 bits of an SSE2 register, one split
// form per 32-bit half, with the same steps as the scalar twin.

struct PackedConstants {
    __m128i split, carry, greenMask, redBlueMask, modulateRB, modulateGHigh;
    explicit PackedConstants(const OpConstants &c)
        : split(_mm_set1_epi32(static_cast<int>(c.split))), carry(_mm_set1_epi32(static_cast<int>(c.carry))),
          greenMask(_mm_set1_epi32(static_cast<int>(c.greenMask))),
          redBlueMask(_mm_set1_epi32(static_cast<int>(c.redBlueMask))),
          modulateRB(_mm_set1_epi32(static_cast<int>(c.modulateRB))),
          modulateGHigh(_mm_set1_epi32(static_cast<int>(c.modulateGHigh))) {}
};

inline __m128i SplitPair(uint32_t twoPixels, __m128i split) {
    __m128i x = _mm_cvtsi32_si128(static_cast<int>(twoPixels));
    return _mm_and_si128(_mm_unpacklo_epi16(x, x), split);
}
inline uint32_t JoinPair(__m128i s) {
    const __m128i t = _mm_or_si128(_mm_srli_epi32(s, 16), s);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shufflelo_epi16(t, _MM_SHUFFLE(3, 3, 2, 0))));
}
inline __m128i ScaleRedBluePacked(__m128i s, __m128i factors, __m128i redBlueMask) {
    __m128i x = _mm_slli_epi32(_mm_and_si128(s, redBlueMask), 5);
    x = _mm_mullo_epi16(x, factors);
    return _mm_and_si128(_mm_srli_epi32(x, 10), redBlueMask);
}
inline __m128i ModulatePacked(__m128i s, __m128i factors, const PackedConstants &c) {
    const __m128i green = _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(s, factors), 5), c.greenMask);
    return _mm_or_si128(green, ScaleRedBluePacked(s, factors, c.redBlueMask));
}
inline __m128i ScaledTexelPacked(__m128i s, const PackedConstants &c) {
    __m128i green = _mm_srli_epi16(_mm_mullo_epi16(s, c.modulateGHigh), 4);
    green = _mm_and_si128(_mm_adds_epu16(green, c.carry), c.greenMask);
    __m128i redBlue = ScaleRedBluePacked(s, c.modulateRB, c.redBlueMask);
    redBlue = _mm_adds_epu8(redBlue, redBlue);
    redBlue = _mm_and_si128(_mm_adds_epu8(redBlue, c.carry), c.redBlueMask);
    return _mm_or_si128(green, redBlue);
}
inline __m128i AlphaBlendPacked(__m128i s, __m128i d, const PackedConstants &c) {
    const __m128i gs = _mm_srli_epi16(s, 5), gd = _mm_srli_epi16(d, 5);
    __m128i g = _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(gs, gd), c.modulateGHigh), 5);
    g = _mm_and_si128(_mm_slli_epi16(_mm_add_epi16(g, gd), 5), c.greenMask);
    const __m128i xs = _mm_slli_epi32(_mm_and_si128(s, c.redBlueMask), 5);
    const __m128i xd = _mm_slli_epi32(_mm_and_si128(d, c.redBlueMask), 5);
    __m128i rb = _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(xs, xd), c.modulateRB), 5);
    rb = _mm_and_si128(_mm_srli_epi32(_mm_add_epi16(rb, xd), 5), c.redBlueMask);
    return _mm_or_si128(g, rb);
}
inline __m128i AddPacked(__m128i s, __m128i d, const PackedConstants &c) {
    const __m128i b = _mm_or_si128(d, c.carry);
    return _mm_or_si128(_mm_and_si128(_mm_adds_epu16(s, b), c.greenMask),
                        _mm_and_si128(_mm_adds_epu8(s, b), c.redBlueMask));
}
inline __m128i SubPacked(__m128i a, __m128i b, const PackedConstants &c) {
    return _mm_or_si128(_mm_and_si128(_mm_subs_epu16(a, b), c.greenMask),
                        _mm_and_si128(_mm_subs_epu8(a, b), c.redBlueMask));
}

// Two pixels: sources and destinations packed low pixel first; m0 and m1 their multipliers.
template <Kind K, Op O>
inline uint32_t PairPacked(uint32_t sources, uint32_t dests, uint32_t m0, uint32_t m1,
                           const PackedConstants &c) {
    __m128i s = SplitPair(sources, c.split);
    if constexpr (K != Kind::Texture8 && IsGouraud(O)) {
        const __m128i factors =
            _mm_set_epi32(0, 0, static_cast<int>(m1 * 0x00010001u), static_cast<int>(m0 * 0x00010001u));
        s = ModulatePacked(s, factors, c);
    }
    if constexpr (O == Op::Gouraud || O == Op::OpacityGouraud)
        return JoinPair(s);
    const __m128i d = SplitPair(dests, c.split);
    __m128i out;
    if constexpr (O == Op::Add || O == Op::AddGouraud)
        out = AddPacked(s, d, c);
    else if constexpr (O == Op::SrcSubDest)
        out = SubPacked(s, d, c);
    else if constexpr (O == Op::DestSubSrc)
        out = SubPacked(d, s, c);
    else if constexpr (O == Op::AddVar)
        out = AddPacked(ScaledTexelPacked(s, c), d, c);
    else if constexpr (O == Op::SrcSubDestVar)
        out = SubPacked(ScaledTexelPacked(s, c), d, c);
    else if constexpr (O == Op::DestSubSrcVar)
        out = SubPacked(d, ScaledTexelPacked(s, c), c);
    else
        out = AlphaBlendPacked(s, d, c);
    return JoinPair(out);
}

inline int16_t AddSaturate16(int16_t a, int16_t b) {
    const int32_t s = int32_t{a} + b;
    return static_cast<int16_t>(s > 32767 ? 32767 : (s < -32768 ? -32768 : s));
}

// The running state of one span, carried across its perspective segments.
template <Kind K, Op O> struct SpanState {
    uint16_t *target;
    uint32_t *depth;
    uint32_t z;
    uint32_t zStep;
    int16_t lane0;
    int16_t lane1;
    int16_t laneStep2;
    const uint8_t *texels;
    const uint16_t *palette; // row 0 of the paletted block
    uint32_t uMask, vMask, shift;
    uint32_t key;
    OpConstants constants;
};

template <Kind K, Op O> inline uint32_t SourceOf(const SpanState<K, O> &st, uint32_t texel, int16_t lane) {
    if constexpr (K == Kind::Texture8) {
        if constexpr (IsGouraud(O))
            return st.palette[256 * (3 + ((static_cast<uint16_t>(lane) >> 10) & 31)) + texel];
        else
            return st.palette[texel];
    } else {
        return texel;
    }
}

template <Kind K> inline uint32_t TexelAt(const uint8_t *texels, uint32_t index) {
    if constexpr (K == Kind::Texture8) {
        return texels[index];
    } else {
        uint16_t t;
        std::memcpy(&t, texels + 2 * static_cast<size_t>(index), 2);
        return t;
    }
}

// Eight pixels (four pairs) at once: two registers of four split forms each, the same steps.
template <Kind K, Op O>
inline __m128i BlockPacked(__m128i sources, __m128i dests, __m128i multipliers, const PackedConstants &c) {
    __m128i s[2] = {_mm_and_si128(_mm_unpacklo_epi16(sources, sources), c.split),
                    _mm_and_si128(_mm_unpackhi_epi16(sources, sources), c.split)};
    const __m128i d[2] = {_mm_and_si128(_mm_unpacklo_epi16(dests, dests), c.split),
                          _mm_and_si128(_mm_unpackhi_epi16(dests, dests), c.split)};
    __m128i out[2];
    for (int h = 0; h < 2; ++h) {
        if constexpr (K != Kind::Texture8 && IsGouraud(O)) {
            const __m128i factors = h == 0 ? _mm_unpacklo_epi16(multipliers, multipliers)
                                           : _mm_unpackhi_epi16(multipliers, multipliers);
            s[h] = ModulatePacked(s[h], factors, c);
        }
        if constexpr (O == Op::Gouraud || O == Op::OpacityGouraud)
            out[h] = s[h];
        else if constexpr (O == Op::Add || O == Op::AddGouraud)
            out[h] = AddPacked(s[h], d[h], c);
        else if constexpr (O == Op::SrcSubDest)
            out[h] = SubPacked(s[h], d[h], c);
        else if constexpr (O == Op::DestSubSrc)
            out[h] = SubPacked(d[h], s[h], c);
        else if constexpr (O == Op::AddVar)
            out[h] = AddPacked(ScaledTexelPacked(s[h], c), d[h], c);
        else if constexpr (O == Op::SrcSubDestVar)
            out[h] = SubPacked(ScaledTexelPacked(s[h], c), d[h], c);
        else if constexpr (O == Op::DestSubSrcVar)
            out[h] = SubPacked(d[h], ScaledTexelPacked(s[h], c), c);
        else
            out[h] = AlphaBlendPacked(s[h], d[h], c);
        // Joined, then sign-extended so that the saturating pack keeps the low 16 bits as they are.
        const __m128i joined = _mm_or_si128(_mm_srli_epi32(out[h], 16), out[h]);
        out[h] = _mm_srai_epi32(_mm_slli_epi32(joined, 16), 16);
    }
    return _mm_packs_epi32(out[0], out[1]);
}

// The packed form's run over whole groups of eight: texels and tests gathered pixel by pixel
// straight into a register, the four pairs' intensity lanes stepped in one register, the
// arithmetic and the store eight at a time. Returns the pixels left.
template <Kind K, Op O>
inline int32_t RunBlocks(SpanState<K, O> &state, int32_t count, uint32_t &u, uint32_t du, uint32_t &v,
                         uint32_t dv) {
    // A local copy: the stores through the row pointers cannot then reach it.
    SpanState<K, O> st = state;
    constexpr bool kDepth = K == Kind::Zi32Texture16;
    constexpr bool kCopy = CopiesSource(O, K);
    [[maybe_unused]] const PackedConstants packed(st.constants);
    // Lanes 2..7, 4..7 and 6..7: the pairs after the first take one, two and three pair steps.
    [[maybe_unused]] const __m128i after1 = _mm_set_epi16(-1, -1, -1, -1, -1, -1, 0, 0);
    [[maybe_unused]] const __m128i after2 = _mm_set_epi16(-1, -1, -1, -1, 0, 0, 0, 0);
    [[maybe_unused]] const __m128i after3 = _mm_set_epi16(-1, -1, 0, 0, 0, 0, 0, 0);
    [[maybe_unused]] const __m128i step = _mm_set1_epi16(st.laneStep2);
    [[maybe_unused]] const __m128i zRamp = _mm_set_epi32(
        static_cast<int>(3 * st.zStep), static_cast<int>(2 * st.zStep), static_cast<int>(st.zStep), 0);
    [[maybe_unused]] const __m128i zStep4 = _mm_set1_epi32(static_cast<int>(4 * st.zStep));
    const __m128i uRamp =
        _mm_set_epi32(static_cast<int>(3 * du), static_cast<int>(2 * du), static_cast<int>(du), 0);
    const __m128i vRamp =
        _mm_set_epi32(static_cast<int>(3 * dv), static_cast<int>(2 * dv), static_cast<int>(dv), 0);
    const __m128i uStep4 = _mm_set1_epi32(static_cast<int>(4 * du)),
                  vStep4 = _mm_set1_epi32(static_cast<int>(4 * dv));
    const __m128i uMask = _mm_set1_epi32(static_cast<int>(st.uMask)),
                  vMask = _mm_set1_epi32(static_cast<int>(st.vMask));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(st.shift));
    uint16_t *target = st.target;
    uint32_t *depth = st.depth;
    for (; count >= 8; count -= 8) {
        __m128i lanes = _mm_setzero_si128();
        if constexpr (IsGouraud(O)) {
            lanes = _mm_set1_epi32(
                static_cast<int>(static_cast<uint16_t>(st.lane0) |
                                 (static_cast<uint32_t>(static_cast<uint16_t>(st.lane1)) << 16)));
            lanes = _mm_adds_epi16(lanes, _mm_and_si128(step, after1));
            lanes = _mm_adds_epi16(lanes, _mm_and_si128(step, after2));
            lanes = _mm_adds_epi16(lanes, _mm_and_si128(step, after3));
            const __m128i next = _mm_adds_epi16(lanes, step);
            st.lane0 = static_cast<int16_t>(_mm_extract_epi16(next, 6));
            st.lane1 = static_cast<int16_t>(_mm_extract_epi16(next, 7));
        }
        const __m128i multipliers = _mm_srli_epi16(lanes, 10);
        uint32_t pass = 0xFF;
        [[maybe_unused]] __m128i depthLow, depthHigh;
        if constexpr (kDepth) {
            // Eight depth values and the unsigned test against the buffer, four at a time.
            depthLow = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(st.z)), zRamp);
            depthHigh = _mm_add_epi32(depthLow, zStep4);
            st.z += 8 * st.zStep;
            const __m128i bias = _mm_set1_epi32(INT32_MIN);
            const __m128i failLow = _mm_cmpgt_epi32(
                _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(depth)), bias),
                _mm_xor_si128(depthLow, bias));
            const __m128i failHigh = _mm_cmpgt_epi32(
                _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(depth + 4)), bias),
                _mm_xor_si128(depthHigh, bias));
            pass &= ~static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(failLow)) |
                                           (_mm_movemask_ps(_mm_castsi128_ps(failHigh)) << 4));
        }
        // The eight texel offsets, four at a time.
        alignas(16) uint32_t offsets[8];
        {
            const __m128i u0 = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(u)), uRamp);
            const __m128i v0 = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(v)), vRamp);
            const __m128i u1 = _mm_add_epi32(u0, uStep4), v1 = _mm_add_epi32(v0, vStep4);
            _mm_store_si128(
                reinterpret_cast<__m128i *>(offsets),
                _mm_srl_epi32(_mm_or_si128(_mm_and_si128(u0, uMask), _mm_and_si128(v0, vMask)), shift));
            _mm_store_si128(
                reinterpret_cast<__m128i *>(offsets + 4),
                _mm_srl_epi32(_mm_or_si128(_mm_and_si128(u1, uMask), _mm_and_si128(v1, vMask)), shift));
            u += 8 * du;
            v += 8 * dv;
        }
        __m128i sources = _mm_setzero_si128();
        [[maybe_unused]] __m128i texels = _mm_setzero_si128();
        auto gather = [&]<int J>(std::integral_constant<int, J>) {
            const uint32_t texel = TexelAt<K>(st.texels, offsets[J]);
            if constexpr (IsKeyed(O) && K == Kind::Texture8)
                texels = _mm_insert_epi16(texels, static_cast<int>(texel), J);
            uint32_t source = texel;
            if constexpr (K == Kind::Texture8) {
                if constexpr (IsGouraud(O))
                    source = st.palette[256 * (3 + (_mm_extract_epi16(multipliers, J) & 31)) + texel];
                else
                    source = st.palette[texel];
            }
            sources = _mm_insert_epi16(sources, static_cast<int>(source), J);
        };
        gather(std::integral_constant<int, 0>{});
        gather(std::integral_constant<int, 1>{});
        gather(std::integral_constant<int, 2>{});
        gather(std::integral_constant<int, 3>{});
        gather(std::integral_constant<int, 4>{});
        gather(std::integral_constant<int, 5>{});
        gather(std::integral_constant<int, 6>{});
        gather(std::integral_constant<int, 7>{});
        if constexpr (IsKeyed(O)) {
            // The key is compared with the texel (or index) zero-extended: a key beyond 16 bits
            // never matches.
            if (st.key <= 0xFFFF) {
                const __m128i keyed = _mm_cmpeq_epi16(K == Kind::Texture8 ? texels : sources,
                                                      _mm_set1_epi16(static_cast<int16_t>(st.key)));
                pass &=
                    ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(keyed, _mm_setzero_si128())));
            }
        }
        if (pass != 0) {
            __m128i result;
            if constexpr (kCopy) {
                result = sources;
            } else {
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(target));
                result = BlockPacked<K, O>(sources, d, multipliers, packed);
            }
            if (pass == 0xFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(target), result);
                if constexpr (kDepth && WritesDepth(O)) {
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(depth), depthLow);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(depth + 4), depthHigh);
                }
            } else {
                alignas(16) uint16_t pixels[8];
                [[maybe_unused]] alignas(16) uint32_t depths[8];
                _mm_store_si128(reinterpret_cast<__m128i *>(pixels), result);
                if constexpr (kDepth) {
                    _mm_store_si128(reinterpret_cast<__m128i *>(depths), depthLow);
                    _mm_store_si128(reinterpret_cast<__m128i *>(depths + 4), depthHigh);
                }
                for (int j = 0; j < 8; ++j)
                    if ((pass >> j) & 1) {
                        target[j] = pixels[j];
                        if constexpr (kDepth && WritesDepth(O))
                            depth[j] = depths[j];
                    }
            }
        }
        target += 8;
        if constexpr (kDepth)
            depth += 8;
    }
    st.target = target;
    st.depth = depth;
    state = st;
    return count;
}

// The opaque 16-bit members (plain, keyed, shaded, keyed and shaded; with and without depth),
// eight pixels to a register with no branch on the tests: each texel is loaded straight into its
// lane, a pixel that fails the depth or key test has its old value (and old cell) stored back,
// and the shade of the 5-6-5 layout is a multiply-high while every lane of the block is
// non-negative. The running state (rows, depth and intensity lanes) stays in registers from one
// perspective segment to the next; only the texture coordinates restart at each segment.
template <Kind K, Op O> struct OpaqueBlocks {
    static constexpr bool kDepth = K == Kind::Zi32Texture16;
    static constexpr bool kKeyed = IsKeyed(O);
    static constexpr bool kShaded = IsGouraud(O);

    explicit OpaqueBlocks(const SpanState<K, O> &st)
        : texels(st.texels), target(st.target), depth(st.depth), zStep(st.zStep), z0(st.z),
          laneStep(st.laneStep2), highShade(st.constants.split == 0x07E0F81Fu), keyMatches(st.key <= 0xFFFF),
          key(static_cast<uint16_t>(st.key)), uMask(st.uMask), vMask(st.vMask), shift(st.shift),
          constants(st.constants), z(_mm_set_epi32(static_cast<int>((st.z + 3 * st.zStep) ^ 0x80000000u),
                                                   static_cast<int>((st.z + 2 * st.zStep) ^ 0x80000000u),
                                                   static_cast<int>((st.z + st.zStep) ^ 0x80000000u),
                                                   static_cast<int>(st.z ^ 0x80000000u))) {
        // The four pairs of the first group: the first pair's lanes, then one, two and three
        // saturating pair steps.
        const __m128i step = _mm_set1_epi16(st.laneStep2);
        __m128i l =
            _mm_set1_epi32(static_cast<int>(static_cast<uint16_t>(st.lane0) |
                                            (static_cast<uint32_t>(static_cast<uint16_t>(st.lane1)) << 16)));
        l = _mm_adds_epi16(l, _mm_and_si128(step, _mm_set_epi16(-1, -1, -1, -1, -1, -1, 0, 0)));
        l = _mm_adds_epi16(l, _mm_and_si128(step, _mm_set_epi16(-1, -1, -1, -1, 0, 0, 0, 0)));
        lanes = _mm_adds_epi16(l, _mm_and_si128(step, _mm_set_epi16(-1, -1, 0, 0, 0, 0, 0, 0)));
    }

    // Where a run of groups starts: the texture coordinates of its first pixel and their per-pixel
    // steps, all times 64.
    struct Start {
        uint32_t u, du, v, dv;
    };

    // Whole groups of eight: four from each of `full` perspective segments (segment k from entries
    // k and k + 1 of the segment table `starts`), then lastGroups from last().
    template <class Last>
    void Draw(const int32_t (*starts)[2], int32_t full, int32_t lastGroups, const Last &last) {
        const int32_t groups = 4 * full + lastGroups;
        if (groups <= 0)
            return;
        // The lanes only ever move one way, so every lane of the run is non-negative when those of
        // its first and last pairs are: the multiply-high then serves every group. Moving one way,
        // four saturating pair steps are also one step four times the size, where that fits.
        bool high = false;
        if constexpr (kShaded) {
            const int64_t firstLane = std::min(static_cast<int16_t>(_mm_extract_epi16(lanes, 0)),
                                               static_cast<int16_t>(_mm_extract_epi16(lanes, 1)));
            const int64_t lastLane =
                firstLane + (4 * static_cast<int64_t>(groups) - 1) * std::min<int64_t>(laneStep, 0);
            high = highShade && firstLane >= 0 && lastLane >= 0 && laneStep >= -8191 && laneStep <= 8191;
        }
        if (kKeyed && keyMatches) {
            if (high)
                Loop<true, true>(starts, full, lastGroups, last);
            else
                Loop<false, true>(starts, full, lastGroups, last);
        } else {
            if (high)
                Loop<true, false>(starts, full, lastGroups, last);
            else
                Loop<false, false>(starts, full, lastGroups, last);
        }
        pixels += groups * 8;
    }

    // The state after the pixels drawn, for the pairs that follow.
    void Store(SpanState<K, O> &st) const {
        st.target = target;
        st.depth = depth;
        if constexpr (kDepth)
            st.z = z0 + static_cast<uint32_t>(pixels) * zStep;
        if constexpr (kShaded) {
            st.lane0 = static_cast<int16_t>(_mm_extract_epi16(lanes, 0));
            st.lane1 = static_cast<int16_t>(_mm_extract_epi16(lanes, 1));
        }
    }

private:
    // kHigh: every lane of the run is non-negative on a 5-6-5 target and four pair steps fit in one
    // lane. kKeyOn: the key can match.
    // Everything the loop changes lives in locals, so that the row stores cannot alias it.
    template <bool kHigh, bool kKeyOn, class Last>
    void Loop(const int32_t (*starts)[2], int32_t full, int32_t lastGroups, const Last &last) {
        const uint8_t *const tex = texels;
        uint16_t *out = target;
        uint32_t *cells = depth;
        __m128i zLanes = z, l = lanes;
        [[maybe_unused]] const __m128i step = _mm_set1_epi16(laneStep);
        [[maybe_unused]] const __m128i step4 = _mm_set1_epi16(static_cast<int16_t>(4 * laneStep));
        [[maybe_unused]] const __m128i keyLanes = _mm_set1_epi16(static_cast<int16_t>(key));
        [[maybe_unused]] const __m128i zStep4 = _mm_set1_epi32(static_cast<int>(4 * zStep));
        [[maybe_unused]] const __m128i bias = _mm_set1_epi32(INT32_MIN);
        [[maybe_unused]] const __m128i redBlue = _mm_set1_epi16(static_cast<int16_t>(0xF81F));
        [[maybe_unused]] const __m128i green = _mm_set1_epi16(0x07E0);
        const __m128i uMaskLanes = _mm_set1_epi32(static_cast<int>(uMask));
        const __m128i vMaskLanes = _mm_set1_epi32(static_cast<int>(vMask));
        const __m128i shiftCount = _mm_cvtsi32_si128(static_cast<int>(shift));
        __m128i uLanes, vLanes, uStep4, vStep4;
        auto start = [&](const Start &first) __attribute__((always_inline)) {
            const auto [u, du, v, dv] = first;
            uLanes = _mm_set_epi32(static_cast<int>(u + 3 * du), static_cast<int>(u + 2 * du),
                                   static_cast<int>(u + du), static_cast<int>(u));
            vLanes = _mm_set_epi32(static_cast<int>(v + 3 * dv), static_cast<int>(v + 2 * dv),
                                   static_cast<int>(v + dv), static_cast<int>(v));
            uStep4 = _mm_set1_epi32(static_cast<int>(4 * du));
            vStep4 = _mm_set1_epi32(static_cast<int>(4 * dv));
        };
        // A perspective segment's start and steps from two table entries, U and V side by side:
        // the same integer steps as the scalar form, in a few packed ones.
        auto startSegment = [&](int32_t k) __attribute__((always_inline)) {
            const __m128i s0 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(starts[k]));
            const __m128i s1 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(starts[k + 1]));
            const __m128i d = _mm_slli_epi32(_mm_sub_epi32(_mm_srai_epi32(s1, 5), _mm_srai_epi32(s0, 5)), 6);
            const __m128i first = _mm_slli_epi32(s0, 6);
            const __m128i d2 = _mm_add_epi32(d, d);
            const __m128i low = _mm_unpacklo_epi32(_mm_setzero_si128(), d);    // 0, du, 0, dv
            const __m128i high = _mm_unpacklo_epi32(d2, _mm_add_epi32(d2, d)); // 2du, 3du, 2dv, 3dv
            uLanes = _mm_add_epi32(_mm_shuffle_epi32(first, _MM_SHUFFLE(0, 0, 0, 0)),
                                   _mm_unpacklo_epi64(low, high));
            vLanes = _mm_add_epi32(_mm_shuffle_epi32(first, _MM_SHUFFLE(1, 1, 1, 1)),
                                   _mm_unpackhi_epi64(low, high));
            const __m128i d4 = _mm_add_epi32(d2, d2);
            uStep4 = _mm_shuffle_epi32(d4, _MM_SHUFFLE(0, 0, 0, 0));
            vStep4 = _mm_shuffle_epi32(d4, _MM_SHUFFLE(1, 1, 1, 1));
        };
        auto group = [&]() __attribute__((always_inline)) {
            alignas(16) uint32_t at[8];
            _mm_store_si128(reinterpret_cast<__m128i *>(at),
                            _mm_srl_epi32(_mm_or_si128(_mm_and_si128(uLanes, uMaskLanes),
                                                       _mm_and_si128(vLanes, vMaskLanes)),
                                          shiftCount));
            uLanes = _mm_add_epi32(uLanes, uStep4);
            vLanes = _mm_add_epi32(vLanes, vStep4);
            _mm_store_si128(reinterpret_cast<__m128i *>(at + 4),
                            _mm_srl_epi32(_mm_or_si128(_mm_and_si128(uLanes, uMaskLanes),
                                                       _mm_and_si128(vLanes, vMaskLanes)),
                                          shiftCount));
            uLanes = _mm_add_epi32(uLanes, uStep4);
            vLanes = _mm_add_epi32(vLanes, vStep4);
            // Read back from memory: taking the offsets out of the vectors lane by lane costs more.
            asm("" : "+m"(at));
            auto four = [&](const uint32_t *a) {
                __m128i x = _mm_cvtsi32_si128(static_cast<int>(TexelAt<K>(tex, a[0])));
                x = _mm_insert_epi16(x, static_cast<int>(TexelAt<K>(tex, a[1])), 1);
                x = _mm_insert_epi16(x, static_cast<int>(TexelAt<K>(tex, a[2])), 2);
                return _mm_insert_epi16(x, static_cast<int>(TexelAt<K>(tex, a[3])), 3);
            };
            const __m128i t = _mm_unpacklo_epi64(four(at), four(at + 4));
            __m128i s = t;
            if constexpr (kShaded) {
                if (kHigh || (highShade && _mm_movemask_epi8(_mm_packs_epi16(l, l)) == 0)) {
                    // ((t & field) * m) >> 5 is the high half of (t & field) * (m << 11); red and
                    // blue share one product, which cannot carry from blue into red at m below 32.
                    const __m128i level = _mm_slli_epi16(_mm_srli_epi16(l, 10), 11);
                    s = _mm_or_si128(
                        _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, redBlue), level), redBlue),
                        _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, green), level), green));
                } else {
                    s = BlockPacked<K, O>(t, _mm_setzero_si128(), _mm_srli_epi16(l, 10),
                                          PackedConstants(constants));
                }
                // Each pair four pair steps on, one saturating step at a time as the pairs go.
                if constexpr (kHigh)
                    l = _mm_adds_epi16(l, step4);
                else
                    l = _mm_adds_epi16(_mm_adds_epi16(_mm_adds_epi16(_mm_adds_epi16(l, step), step), step),
                                       step);
            }
            __m128i drop = _mm_setzero_si128();
            if constexpr (kKeyOn)
                drop = _mm_cmpeq_epi16(t, keyLanes);
            if constexpr (kDepth) {
                // A pixel is dropped when its cell is above its depth or its texel is the key; the
                // two tests meet in one mask of 16-bit lanes.
                // Unsigned comparison through the signed one: the depth lanes carry their top bit
                // flipped, and so does each cell before the test.
                const __m128i za = zLanes;
                const __m128i zb = _mm_add_epi32(zLanes, zStep4);
                zLanes = _mm_add_epi32(zb, zStep4);
                const __m128i c0 =
                    _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cells)), bias);
                const __m128i c1 =
                    _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cells + 4)), bias);
                __m128i drop0 = _mm_cmpgt_epi32(c0, za);
                __m128i drop1 = _mm_cmpgt_epi32(c1, zb);
                drop = _mm_or_si128(drop, _mm_packs_epi32(drop0, drop1));
                if (_mm_movemask_epi8(drop) == 0) {
                    // Every pixel passes (the usual case): depths and pixels go in as they are.
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(cells), _mm_xor_si128(za, bias));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(cells + 4), _mm_xor_si128(zb, bias));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), s);
                    cells += 8;
                    out += 8;
                    return;
                }
                if constexpr (kKeyOn) {
                    drop0 = _mm_unpacklo_epi16(drop, drop);
                    drop1 = _mm_unpackhi_epi16(drop, drop);
                }
                StoreMergedCells(cells, c0, c1, za, zb, drop0, drop1, bias);
                cells += 8;
            }
            if constexpr (kDepth || kKeyOn)
                s = MergePixels(s, drop, out);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), s);
            out += 8;
        };
        // A whole segment's four groups unrolled: its coordinates then stay in registers.
        for (int32_t k = 0; k < full; ++k) {
            startSegment(k);
            group();
            group();
            group();
            group();
        }
        start(last());
        for (int32_t g = 0; g < lastGroups; ++g)
            group();
        target = out;
        depth = cells;
        z = zLanes;
        lanes = l;
    }

    const uint8_t *const texels;
    uint16_t *target;
    uint32_t *depth;
    const uint32_t zStep;
    const uint32_t z0;
    int32_t pixels = 0;
    const int16_t laneStep;
    const bool highShade;  // the multiply-high shade equals the split-form one for 5-6-5 only
    const bool keyMatches; // a key beyond 16 bits never matches: no lane can then equal it
    const uint16_t key;
    const uint32_t uMask, vMask, shift;
    const OpConstants constants;
    __m128i z;     // the next group's first four depths, top bits flipped
    __m128i lanes; // the next group's four pairs of intensity lanes
};

// Whole groups of eight of one run. Returns the pixels left.
template <Kind K, Op O>
inline int32_t RunOpaqueBlocks(SpanState<K, O> &state, int32_t count, uint32_t &u, uint32_t du, uint32_t &v,
                               uint32_t dv) {
    const int32_t groups = count >> 3;
    if (groups == 0)
        return count;
    OpaqueBlocks<K, O> blocks(state);
    blocks.Draw(
        nullptr, 0, groups, [&]() __attribute__((always_inline)) {
            return typename OpaqueBlocks<K, O>::Start{u, du, v, dv};
        });
    blocks.Store(state);
    const uint32_t pixels = static_cast<uint32_t>(groups) * 8;
    u += pixels * du;
    v += pixels * dv;
    return count & 7;
}

// The paletted members with pixel arithmetic, the whole run in groups of eight, the last group
// short: each texel's palette row comes from its intensity lane in one register step for all eight,
// a keyed pixel takes the destination's own value back in the same store, and the pixels after
// the last whole group go through a local group of eight, so that a short run costs one group
// rather than its pairs. The lanes after the run are those the pairs would leave.
template <Kind K, Op O>
inline void RunPalettedBlend(SpanState<K, O> &state, int32_t count, uint32_t u, uint32_t du, uint32_t v,
                             uint32_t dv) {
    static_assert(K == Kind::Texture8 && !CopiesSource(O, K));
    if (count <= 0)
        return;
    const PackedConstants packed(state.constants);
    const uint8_t *const tex = state.texels;
    const uint16_t *const palette = state.palette;
    const bool keyOn = IsKeyed(O) && state.key <= 0xFFFF;
    const __m128i keyLanes = _mm_set1_epi16(static_cast<int16_t>(state.key));
    const __m128i step = _mm_set1_epi16(state.laneStep2);
    const __m128i after1 = _mm_set_epi16(-1, -1, -1, -1, -1, -1, 0, 0);
    const __m128i after2 = _mm_set_epi16(-1, -1, -1, -1, 0, 0, 0, 0);
    const __m128i after3 = _mm_set_epi16(-1, -1, 0, 0, 0, 0, 0, 0);
    const __m128i rowField = _mm_set1_epi16(31);
    const __m128i firstRow = _mm_set1_epi16(3 * 256);
    const __m128i uRamp = _mm_set_epi32(static_cast<int>(3 * du), static_cast<int>(2 * du), static_cast<int>(du), 0);
    const __m128i vRamp = _mm_set_epi32(static_cast<int>(3 * dv), static_cast<int>(2 * dv), static_cast<int>(dv), 0);
    const __m128i uStep4 = _mm_set1_epi32(static_cast<int>(4 * du)), vStep4 = _mm_set1_epi32(static_cast<int>(4 * dv));
    const __m128i uMask = _mm_set1_epi32(static_cast<int>(state.uMask)),
                  vMask = _mm_set1_epi32(static_cast<int>(state.vMask));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(state.shift));
    __m128i uLanes = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(u)), uRamp);
    __m128i vLanes = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(v)), vRamp);
    // Every pair of the group starts from the first pair's lanes.
    __m128i pair = _mm_set1_epi32(static_cast<int>(static_cast<uint16_t>(state.lane0) |
                                                   (static_cast<uint32_t>(static_cast<uint16_t>(state.lane1)) << 16)));
    uint16_t *target = state.target;
    for (;;) {
        const int32_t n = count < 8 ? count : 8;
        __m128i lanes = _mm_setzero_si128();
        if constexpr (IsGouraud(O)) {
            lanes = _mm_adds_epi16(pair, _mm_and_si128(step, after1));
            lanes = _mm_adds_epi16(lanes, _mm_and_si128(step, after2));
            lanes = _mm_adds_epi16(lanes, _mm_and_si128(step, after3));
        }
        alignas(16) uint32_t at[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(at),
                        _mm_srl_epi32(_mm_or_si128(_mm_and_si128(uLanes, uMask), _mm_and_si128(vLanes, vMask)), shift));
        uLanes = _mm_add_epi32(uLanes, uStep4);
        vLanes = _mm_add_epi32(vLanes, vStep4);
        _mm_store_si128(reinterpret_cast<__m128i *>(at + 4),
                        _mm_srl_epi32(_mm_or_si128(_mm_and_si128(uLanes, uMask), _mm_and_si128(vLanes, vMask)), shift));
        uLanes = _mm_add_epi32(uLanes, uStep4);
        vLanes = _mm_add_epi32(vLanes, vStep4);
        asm("" : "+m"(at));
        // Each pixel's palette entry is its shade row's first entry plus its texel, added in a
        // general register: the texel goes from its load straight to its palette load, and the
        // rows, known before any texel, are stored while the texels load.
        alignas(16) uint16_t rows[8];
        if constexpr (IsGouraud(O)) {
            _mm_store_si128(reinterpret_cast<__m128i *>(rows),
                            _mm_add_epi16(_mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(lanes, 10), rowField), 8),
                                          firstRow));
            asm("" : "+m"(rows));
        }
        uint32_t t[8];
        for (int k = 0; k < 8; ++k)
            t[k] = tex[at[k]];
        __m128i drop = _mm_setzero_si128();
        if (keyOn) {
            // Two chains of four inserts, so that neither waits on the other's loads.
            __m128i low = _mm_cvtsi32_si128(static_cast<int>(t[0]));
            __m128i high = _mm_cvtsi32_si128(static_cast<int>(t[4]));
            low = _mm_insert_epi16(low, static_cast<int>(t[1]), 1);
            high = _mm_insert_epi16(high, static_cast<int>(t[5]), 1);
            low = _mm_insert_epi16(low, static_cast<int>(t[2]), 2);
            high = _mm_insert_epi16(high, static_cast<int>(t[6]), 2);
            low = _mm_insert_epi16(low, static_cast<int>(t[3]), 3);
            high = _mm_insert_epi16(high, static_cast<int>(t[7]), 3);
            drop = _mm_cmpeq_epi16(_mm_unpacklo_epi64(low, high), keyLanes);
        }
        if (!keyOn || _mm_movemask_epi8(drop) != 0xFFFF) {
            // The palette entries: row 3 + (lane >> 10 & 31) of the block for the shaded members.
            auto entry = [&](int k) __attribute__((always_inline)) {
                if constexpr (IsGouraud(O))
                    return static_cast<int>(palette[static_cast<uint32_t>(rows[k]) + t[k]]);
                else
                    return static_cast<int>(palette[t[k]]);
            };
            __m128i low = _mm_cvtsi32_si128(entry(0));
            __m128i high = _mm_cvtsi32_si128(entry(4));
            low = _mm_insert_epi16(low, entry(1), 1);
            high = _mm_insert_epi16(high, entry(5), 1);
            low = _mm_insert_epi16(low, entry(2), 2);
            high = _mm_insert_epi16(high, entry(6), 2);
            low = _mm_insert_epi16(low, entry(3), 3);
            high = _mm_insert_epi16(high, entry(7), 3);
            const __m128i sources = _mm_unpacklo_epi64(low, high);
            alignas(16) uint16_t local[8] = {};
            uint16_t *const out = n == 8 ? target : local;
            if (n < 8)
                std::memcpy(local, target, 2 * static_cast<size_t>(n));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(out));
            __m128i result = BlockPacked<K, O>(sources, d, _mm_srli_epi16(lanes, 10), packed);
            // A keyed pixel keeps its value: it is stored back as it was read.
            if (keyOn)
                result = _mm_or_si128(_mm_and_si128(drop, d), _mm_andnot_si128(drop, result));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), result);
            if (n < 8)
                std::memcpy(target, local, 2 * static_cast<size_t>(n));
        }
        if (n < 8) {
            // The pairs drawn take one step each; a last single pixel takes none.
            if constexpr (IsGouraud(O)) {
                alignas(16) uint32_t pairs[4];
                _mm_store_si128(reinterpret_cast<__m128i *>(pairs), lanes);
                pair = _mm_cvtsi32_si128(static_cast<int>(pairs[n >> 1]));
            }
            target += n;
            break;
        }
        if constexpr (IsGouraud(O))
            pair = _mm_shuffle_epi32(_mm_adds_epi16(lanes, step), _MM_SHUFFLE(3, 3, 3, 3));
        target += 8;
        count -= 8;
        if (count == 0)
            break;
    }
    if constexpr (IsGouraud(O)) {
        state.lane0 = static_cast<int16_t>(_mm_extract_epi16(pair, 0));
        state.lane1 = static_cast<int16_t>(_mm_extract_epi16(pair, 1));
    }
    state.target = target;
}

// --- The paletted members with pixel arithmetic where the processor has the wide extensions
// (MmxWideShortSpans, which the tests switch off to hold the eight-pixel groups to the same rows):
// thirty-two pixels a group, sixteen for a run's last sixteen or fewer. The texels of a group that
// lie close together (a magnified texture, as the characters' blobs) are picked from 128 bytes of
// the texture by a word permute, others come by 16-lane gathers (each reads the dword ending at
// its texel: the palette block in front of the texels keeps the first ones inside the texture's
// memory); the palette entries of a group whose pixels share one shade row by word permutes of
// that row, those of a group across rows by gathers; the arithmetic is the split form of the
// eight-pixel groups, lane for lane (the alpha blends the same steps on each channel in word
// lanes), and a masked store writes the pixels of the run that are not keyed. The blobs' spans
// are short: most of their cost is the span's set-up either way.

// The compiler's 512-bit shifts and gathers start from an undefined register, which it then warns of.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The split-form constants in every 32-bit lane, and the word-lane alpha blend's in every word.
struct WideConstants {
    __m512i split, carry, greenMask, redBlueMask, modulateRB, modulateGHigh;
    __m512i greenWords, redBlueWords, greenFactor, blueFactor, redFactor;
    TBO_MMX_WIDE_TARGET explicit WideConstants(const OpConstants &c)
        : split(_mm512_set1_epi32(static_cast<int>(c.split))), carry(_mm512_set1_epi32(static_cast<int>(c.carry))),
          greenMask(_mm512_set1_epi32(static_cast<int>(c.greenMask))),
          redBlueMask(_mm512_set1_epi32(static_cast<int>(c.redBlueMask))),
          modulateRB(_mm512_set1_epi32(static_cast<int>(c.modulateRB))),
          modulateGHigh(_mm512_set1_epi32(static_cast<int>(c.modulateGHigh))),
          greenWords(_mm512_set1_epi16(static_cast<int16_t>(c.greenMask >> 16))),
          redBlueWords(_mm512_set1_epi16(static_cast<int16_t>(c.redBlueMask))),
          greenFactor(_mm512_set1_epi16(static_cast<int16_t>(c.modulateGHigh >> 16))),
          blueFactor(_mm512_set1_epi16(static_cast<int16_t>(c.modulateRB))),
          redFactor(_mm512_set1_epi16(static_cast<int16_t>(c.modulateRB >> 16))) {}
};

[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m512i ScaleRedBlueWide(__m512i s, __m512i factors,
                                                                           __m512i redBlueMask) {
    __m512i x = _mm512_slli_epi32(_mm512_and_si512(s, redBlueMask), 5);
    x = _mm512_mullo_epi16(x, factors);
    return _mm512_and_si512(_mm512_srli_epi32(x, 10), redBlueMask);
}
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m512i ScaledTexelWide(__m512i s, const WideConstants &c) {
    __m512i green = _mm512_srli_epi16(_mm512_mullo_epi16(s, c.modulateGHigh), 4);
    green = _mm512_and_si512(_mm512_adds_epu16(green, c.carry), c.greenMask);
    __m512i redBlue = ScaleRedBlueWide(s, c.modulateRB, c.redBlueMask);
    redBlue = _mm512_adds_epu8(redBlue, redBlue);
    redBlue = _mm512_and_si512(_mm512_adds_epu8(redBlue, c.carry), c.redBlueMask);
    return _mm512_or_si512(green, redBlue);
}
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m512i AlphaBlendWide(__m512i s, __m512i d,
                                                                         const WideConstants &c) {
    const __m512i gs = _mm512_srli_epi16(s, 5), gd = _mm512_srli_epi16(d, 5);
    __m512i g = _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(gs, gd), c.modulateGHigh), 5);
    g = _mm512_and_si512(_mm512_slli_epi16(_mm512_add_epi16(g, gd), 5), c.greenMask);
    const __m512i xs = _mm512_slli_epi32(_mm512_and_si512(s, c.redBlueMask), 5);
    const __m512i xd = _mm512_slli_epi32(_mm512_and_si512(d, c.redBlueMask), 5);
    __m512i rb = _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(xs, xd), c.modulateRB), 5);
    rb = _mm512_and_si512(_mm512_srli_epi32(_mm512_add_epi16(rb, xd), 5), c.redBlueMask);
    return _mm512_or_si512(g, rb);
}
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m512i AddWide(__m512i s, __m512i d, const WideConstants &c) {
    const __m512i b = _mm512_or_si512(d, c.carry);
    return _mm512_or_si512(_mm512_and_si512(_mm512_adds_epu16(s, b), c.greenMask),
                           _mm512_and_si512(_mm512_adds_epu8(s, b), c.redBlueMask));
}
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m512i SubWide(__m512i a, __m512i b, const WideConstants &c) {
    return _mm512_or_si512(_mm512_and_si512(_mm512_subs_epu16(a, b), c.greenMask),
                           _mm512_and_si512(_mm512_subs_epu8(a, b), c.redBlueMask));
}

// The operation on sixteen split forms, as the eight-pixel groups step it.
template <Op O>
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m512i OperationWide(__m512i s, __m512i d, const WideConstants &c) {
    if constexpr (O == Op::Add || O == Op::AddGouraud)
        return AddWide(s, d, c);
    else if constexpr (O == Op::SrcSubDest)
        return SubWide(s, d, c);
    else if constexpr (O == Op::DestSubSrc)
        return SubWide(d, s, c);
    else if constexpr (O == Op::AddVar)
        return AddWide(ScaledTexelWide(s, c), d, c);
    else if constexpr (O == Op::SrcSubDestVar)
        return SubWide(ScaledTexelWide(s, c), d, c);
    else if constexpr (O == Op::DestSubSrcVar)
        return SubWide(d, ScaledTexelWide(s, c), c);
    else
        return AlphaBlendWide(s, d, c);
}

// Whether the operation is the alpha blend, which also runs on pixels in word lanes.
constexpr bool BlendsByAlpha(Op o) {
    return o != Op::Add && o != Op::AddGouraud && o != Op::SrcSubDest && o != Op::DestSubSrc && o != Op::AddVar &&
           o != Op::SrcSubDestVar && o != Op::DestSubSrcVar;
}

// The alpha blend of 32 pixels in word lanes, bit for bit the split form's: that form keeps a
// pixel's green in the high word of its dword and red and blue in the low one, where the red
// and blue shifted up five bits leave blue (times 32) in the low word and red in the high one.
// Here each of the three takes a register of its own, and the split form's dword shifts become
// word shifts that carry red across, as they do there.
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m512i AlphaBlendWords(__m512i s, __m512i d,
                                                                          const WideConstants &c) {
    const __m512i gs = _mm512_srli_epi16(_mm512_and_si512(s, c.greenWords), 5);
    const __m512i gd = _mm512_srli_epi16(_mm512_and_si512(d, c.greenWords), 5);
    __m512i g = _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(gs, gd), c.greenFactor), 5);
    g = _mm512_and_si512(_mm512_slli_epi16(_mm512_add_epi16(g, gd), 5), c.greenWords);
    const __m512i rbs = _mm512_and_si512(s, c.redBlueWords), rbd = _mm512_and_si512(d, c.redBlueWords);
    const __m512i bs = _mm512_slli_epi16(rbs, 5), bd = _mm512_slli_epi16(rbd, 5);
    const __m512i rs = _mm512_srli_epi16(rbs, 11), rd = _mm512_srli_epi16(rbd, 11);
    const __m512i b =
        _mm512_add_epi16(_mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(bs, bd), c.blueFactor), 5), bd);
    const __m512i r =
        _mm512_add_epi16(_mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(rs, rd), c.redFactor), 5), rd);
    const __m512i rb = _mm512_and_si512(_mm512_or_si512(_mm512_srli_epi16(b, 5), _mm512_slli_epi16(r, 11)),
                                        c.redBlueWords);
    return _mm512_or_si512(g, rb);
}

// Thirty-two paletted pixels' operation with their destinations, word lanes in pixel order: the
// eight-pixel group's steps on each 128-bit lane.
template <Op O>
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m512i BlendWide(__m512i sources, __m512i dests,
                                                                    const WideConstants &c) {
    if constexpr (BlendsByAlpha(O))
        return AlphaBlendWords(sources, dests, c);
    __m512i out[2] = {
        OperationWide<O>(_mm512_and_si512(_mm512_unpacklo_epi16(sources, sources), c.split),
                         _mm512_and_si512(_mm512_unpacklo_epi16(dests, dests), c.split), c),
        OperationWide<O>(_mm512_and_si512(_mm512_unpackhi_epi16(sources, sources), c.split),
                         _mm512_and_si512(_mm512_unpackhi_epi16(dests, dests), c.split), c)};
    for (__m512i &o : out) {
        // Joined, then sign-extended so that the saturating pack keeps the low 16 bits as they are.
        const __m512i joined = _mm512_or_si512(_mm512_srli_epi32(o, 16), o);
        o = _mm512_srai_epi32(_mm512_slli_epi32(joined, 16), 16);
    }
    return _mm512_packs_epi32(out[0], out[1]);
}

// Sixteen of them: one split form to a 32-bit lane in pixel order, joined and narrowed.
template <Op O>
[[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m256i BlendHalf(__m256i sources, __m256i dests,
                                                                    const WideConstants &c) {
    if constexpr (BlendsByAlpha(O))
        return _mm512_castsi512_si256(
            AlphaBlendWords(_mm512_castsi256_si512(sources), _mm512_castsi256_si512(dests), c));
    const __m512i s = _mm512_cvtepu16_epi32(sources), d = _mm512_cvtepu16_epi32(dests);
    const __m512i out =
        OperationWide<O>(_mm512_and_si512(_mm512_or_si512(s, _mm512_slli_epi32(s, 16)), c.split),
                         _mm512_and_si512(_mm512_or_si512(d, _mm512_slli_epi32(d, 16)), c.split), c);
    return _mm512_cvtepi32_epi16(_mm512_or_si512(_mm512_srli_epi32(out, 16), out));
}

// The runs of one paletted span, thirty-two pixels a group, with the span's constants in
// registers and the palette row last looked up.
template <Op O> struct WidePalettedRuns {
    static constexpr bool kShaded = IsGouraud(O);

    TBO_MMX_WIDE_TARGET explicit WidePalettedRuns(const SpanState<Kind::Texture8, O> &st)
        : c(st.constants), uMask(_mm512_set1_epi32(static_cast<int>(st.uMask))),
          vMask(_mm512_set1_epi32(static_cast<int>(st.vMask))), shift(_mm_cvtsi32_si128(static_cast<int>(st.shift))),
          keyLanes(_mm512_set1_epi16(static_cast<int16_t>(st.key))), texels(st.texels),
          lastTexel(static_cast<int32_t>((st.uMask | st.vMask) >> st.shift)), uMaskValue(st.uMask),
          vMaskValue(st.vMask), shiftValue(st.shift), palette(st.palette),
          target(st.target), keyOn(IsKeyed(O) && st.key <= 0xFFFF), step(st.laneStep2), lane0(st.lane0),
          lane1(st.lane1) {
        // The members without shade read row 0 of the block, those with it rows 3 to 34: one row
        // for the whole span where the lanes do not move and both are in the same row.
        oneRow = !kShaded || (step == 0 && RowOf(lane0) == RowOf(lane1));
        if (oneRow)
            LoadRow(kShaded ? RowOf(lane0) : -3);
    }

    // count pixels from (u, v) in steps (du, dv), all times 64.
    [[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline void Run(int32_t count, uint32_t u, uint32_t du, uint32_t v,
                                                               uint32_t dv) {
        if (count <= 0)
            return;
        const __m512i ramp = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        __m512i uLanes = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(u)),
                                          _mm512_mullo_epi32(_mm512_set1_epi32(static_cast<int>(du)), ramp));
        __m512i vLanes = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(v)),
                                          _mm512_mullo_epi32(_mm512_set1_epi32(static_cast<int>(dv)), ramp));
        const __m512i uStep = _mm512_set1_epi32(static_cast<int>(16 * du));
        const __m512i vStep = _mm512_set1_epi32(static_cast<int>(16 * dv));
        uint16_t *out = target;
        for (;;) {
            const int32_t n = count < 32 ? count : 32;
            const __m512i at0 = _mm512_srl_epi32(
                _mm512_or_si512(_mm512_and_si512(uLanes, uMask), _mm512_and_si512(vLanes, vMask)), shift);
            // The offsets of the group's ends, for where its window starts: in general registers,
            // so that the window's loads need not wait on the vector lanes.
            const uint32_t last = static_cast<uint32_t>(n - 1);
            const int32_t firstAt = static_cast<int32_t>(((u & uMaskValue) | (v & vMaskValue)) >> shiftValue);
            const int32_t lastAt =
                static_cast<int32_t>((((u + last * du) & uMaskValue) | ((v + last * dv) & vMaskValue)) >> shiftValue);
            const int32_t base = std::min(firstAt, lastAt) - 32;
            if (n <= 16) {
                // Sixteen pixels or fewer: the last group of a run, half the arithmetic.
                const __mmask16 valid = static_cast<__mmask16>(0xFFFFu >> (16 - n));
                const __m256i t = HalfTexels(at0, base, valid);
                __mmask16 store = valid;
                if (keyOn)
                    store = _mm256_mask_cmpneq_epi16_mask(valid, t, _mm512_castsi512_si256(keyLanes));
                if (store != 0) {
                    const __m512i wideT = _mm512_zextsi256_si512(t);
                    const __m256i sources =
                        _mm512_castsi512_si256(oneRow ? LookUp(wideT, store) : ShadedSources(wideT, valid));
                    const __m256i d = _mm256_maskz_loadu_epi16(valid, out);
                    _mm256_mask_storeu_epi16(out, store, BlendHalf<O>(sources, d, c));
                }
            } else {
                const __mmask32 valid = static_cast<__mmask32>(0xFFFFFFFFu >> (32 - n));
                const __m512i at1 = _mm512_srl_epi32(
                    _mm512_or_si512(_mm512_and_si512(_mm512_add_epi32(uLanes, uStep), uMask),
                                    _mm512_and_si512(_mm512_add_epi32(vLanes, vStep), vMask)),
                    shift);
                const __m512i t = Texels(at0, at1, base, valid);
                __mmask32 store = valid;
                if (keyOn)
                    store = _mm512_mask_cmpneq_epi16_mask(valid, t, keyLanes);
                if (store != 0) {
                    const __m512i sources = oneRow ? LookUp(t, store) : ShadedSources(t, valid);
                    const __m512i d = _mm512_maskz_loadu_epi16(valid, out);
                    _mm512_mask_storeu_epi16(out, store, BlendWide<O>(sources, d, c));
                }
            }
            if constexpr (kShaded) {
                // The pairs drawn take one step each; a last single pixel takes none.
                const int32_t steps = (n >> 1) * step;
                lane0 = std::clamp(lane0 + steps, -32768, 32767);
                lane1 = std::clamp(lane1 + steps, -32768, 32767);
            }
            out += n;
            count -= n;
            if (count == 0)
                break;
            u += 32 * du;
            v += 32 * dv;
            uLanes = _mm512_add_epi32(uLanes, _mm512_add_epi32(uStep, uStep));
            vLanes = _mm512_add_epi32(vLanes, _mm512_add_epi32(vStep, vStep));
        }
        target = out;
    }

    void Store(SpanState<Kind::Texture8, O> &st) const {
        st.target = target;
        st.lane0 = static_cast<int16_t>(lane0);
        st.lane1 = static_cast<int16_t>(lane1);
    }

private:
    // The shade row of a lane: bits 10 to 14 of its 16 bits.
    static int32_t RowOf(int32_t lane) { return (lane >> 10) & 31; }

    // The texels at the 32 offsets (pixels 0 to 15 in at0, 16 to 31 in at1), word lanes in pixel
    // order. Where the offsets of the group's pixels lie within the 128 bytes from 32 before the
    // lower of its ends' (a magnified texture, as a blob's), those bytes are loaded whole and one
    // word permute and a shift pick every pixel's byte; otherwise two gathers read them. The
    // window never reads past the last texel a coordinate can reach, and starts at most 32 bytes
    // before the texels, inside the palette block.
    // `base` is 32 bytes before the lower end: the offsets between the ends dip below both where
    // the column and the row move opposite ways, by less than a row's columns.
    [[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m512i Texels(__m512i at0, __m512i at1, int32_t base,
                                                                     __mmask32 valid) const {
        // packus of the two halves leaves pixels 4k..4k+3 and 16+4k..16+4k+3 in 128-bit lane k.
        const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
        const __m512i baseLanes = _mm512_set1_epi32(base);
        const __m512i rel0 = _mm512_sub_epi32(at0, baseLanes), rel1 = _mm512_sub_epi32(at1, baseLanes);
        const __m512i window = _mm512_set1_epi32(128);
        if ((_mm512_mask_cmpge_epu32_mask(static_cast<__mmask16>(valid), rel0, window) |
             _mm512_mask_cmpge_epu32_mask(static_cast<__mmask16>(valid >> 16), rel1, window)) == 0) {
            // Offsets of pixels past the run's end may saturate to any word: never stored.
            return WindowTexels(base, _mm512_permutexvar_epi64(order, _mm512_packus_epi32(rel0, rel1)));
        }
        // Each gather lane reads the dword ending at its texel.
        const __m512i t0 = _mm512_srli_epi32(_mm512_i32gather_epi32(at0, texels - 3, 1), 24);
        const __m512i t1 = _mm512_srli_epi32(_mm512_i32gather_epi32(at1, texels - 3, 1), 24);
        return _mm512_permutexvar_epi64(order, _mm512_packus_epi32(t0, t1));
    }

    // Sixteen texels (pixels 0 to 15 at at0) the same ways, word lanes in pixel order.
    [[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m256i HalfTexels(__m512i at0, int32_t base,
                                                                         __mmask16 valid) const {
        const __m512i rel = _mm512_sub_epi32(at0, _mm512_set1_epi32(base));
        if (_mm512_mask_cmpge_epu32_mask(valid, rel, _mm512_set1_epi32(128)) == 0)
            return _mm512_castsi512_si256(WindowTexels(base, _mm512_zextsi256_si512(_mm512_cvtepi32_epi16(rel))));
        return _mm512_cvtepi32_epi16(_mm512_srli_epi32(_mm512_i32gather_epi32(at0, texels - 3, 1), 24));
    }

    // The bytes at offsets base + rel (rel below 128 in each word lane that matters) from the 128
    // bytes there, never reading past the last texel.
    [[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m512i WindowTexels(int32_t base, __m512i rel) const {
        const uint8_t *from = texels + base;
        const int32_t readable = lastTexel + 1 - base; // more than 32: the lower end is a texel
        __m512i low, high;
        if (readable >= 128) {
            low = _mm512_loadu_si512(from);
            high = _mm512_loadu_si512(from + 64);
        } else {
            // The bytes of each register up to the last texel.
            const __mmask64 lowBytes = readable >= 64 ? ~__mmask64{0} : (__mmask64{1} << readable) - 1;
            const __mmask64 highBytes = readable > 64 ? (__mmask64{1} << (readable - 64)) - 1 : 0;
            low = _mm512_maskz_loadu_epi8(lowBytes, from);
            high = _mm512_maskz_loadu_epi8(highBytes, from + 64);
        }
        const __m512i words = _mm512_permutex2var_epi16(low, _mm512_srli_epi16(rel, 1), high);
        const __m512i odd = _mm512_slli_epi16(_mm512_and_si512(rel, _mm512_set1_epi16(1)), 3);
        return _mm512_and_si512(_mm512_srlv_epi16(words, odd), _mm512_set1_epi16(0xFF));
    }

    // The palette entries of a group whose lanes move or lie in two rows: one permute of the row
    // where every pixel's row is the same, gathers of 768 + 256 row + texel otherwise.
    [[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m512i ShadedSources(__m512i t, __mmask32 valid) {
        // Each pixel's lane, the first pair's moved by its pair steps and held inside 16 bits as
        // the saturating steps hold it.
        const __m512i first = _mm512_set1_epi64(static_cast<long long>(
            static_cast<uint32_t>(lane0) | (static_cast<uint64_t>(static_cast<uint32_t>(lane1)) << 32)));
        // Pixels 2k and 2k + 1 take k pair steps: k for the first sixteen pixels, 8 + k for the rest.
        const __m512i pairSteps0 = _mm512_mullo_epi32(
            _mm512_set1_epi32(step), _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7));
        const __m512i pairSteps1 = _mm512_add_epi32(pairSteps0, _mm512_set1_epi32(8 * step));
        const __m512i low = _mm512_set1_epi32(-32768), high = _mm512_set1_epi32(32767);
        const __m512i field = _mm512_set1_epi32(31);
        const __m512i rows0 = _mm512_and_si512(
            _mm512_srai_epi32(_mm512_min_epi32(_mm512_max_epi32(_mm512_add_epi32(first, pairSteps0), low), high), 10),
            field);
        const __m512i rows1 = _mm512_and_si512(
            _mm512_srai_epi32(_mm512_min_epi32(_mm512_max_epi32(_mm512_add_epi32(first, pairSteps1), low), high), 10),
            field);
        const int32_t row = RowOf(lane0);
        const __m512i rowLanes = _mm512_set1_epi32(row);
        if ((_mm512_mask_cmpneq_epi32_mask(static_cast<__mmask16>(valid), rows0, rowLanes) |
             _mm512_mask_cmpneq_epi32_mask(static_cast<__mmask16>(valid >> 16), rows1, rowLanes)) == 0) {
            if (row != loadedRow)
                LoadRow(row);
            return LookUp(t, valid);
        }
        // Each gather lane reads the dword whose high word is its entry: inside the block, whatever
        // the texture's size.
        const __m512i base = _mm512_set1_epi32(768);
        const __m512i t0 = _mm512_cvtepu16_epi32(_mm512_castsi512_si256(t));
        const __m512i t1 = _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(t, 1));
        const __m512i p0 = _mm512_srli_epi32(
            _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_add_epi32(_mm512_slli_epi32(rows0, 8), t0), base),
                                   palette - 1, 2),
            16);
        const __m512i p1 = _mm512_srli_epi32(
            _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_add_epi32(_mm512_slli_epi32(rows1, 8), t1), base),
                                   palette - 1, 2),
            16);
        return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi32_epi16(p0)), _mm512_cvtepi32_epi16(p1), 1);
    }

    // Shade row `row` (row 3 + row of the block) for the look-ups.
    [[gnu::always_inline]] inline void LoadRow(int32_t row) {
        entries = palette + 256 * (3 + row);
        loadedRow = row;
    }
    // The loaded row's entries of 32 texels, in the lanes `used` (the others are left as they
    // come): bits 0 to 5 of each pick a word of one of four pairs of registers of the row, bits 6
    // and 7 the pair. Where the texels of those lanes all lie in one quarter of the row (the few
    // indices of a magnified texture, as the blobs' inside), that quarter's pair alone. The row is
    // read from memory at each look-up: kept in registers, the compiler keeps it in the stack
    // frame instead.
    [[gnu::always_inline]] TBO_MMX_WIDE_TARGET inline __m512i LookUp(__m512i t, __mmask32 used) const {
        const __mmask32 bit6 = _mm512_test_epi16_mask(t, _mm512_set1_epi16(64));
        const __mmask32 bit7 = _mm512_test_epi16_mask(t, _mm512_set1_epi16(128));
        const uint32_t lanes = _cvtmask32_u32(used);
        const uint32_t middle = _cvtmask32_u32(bit6) & lanes, high = _cvtmask32_u32(bit7) & lanes;
        // Each quarter on a branch of its own, so that its loads wait on no mask.
        auto quarter = [&](int32_t first) TBO_MMX_WIDE_TARGET __attribute__((always_inline)) {
            return _mm512_permutex2var_epi16(_mm512_loadu_si512(entries + first), t,
                                             _mm512_loadu_si512(entries + first + 32));
        };
        if (high == lanes) {
            if (middle == lanes)
                return quarter(192);
            if (middle == 0)
                return quarter(128);
        } else if (high == 0) {
            if (middle == 0)
                return quarter(0);
            if (middle == lanes)
                return quarter(64);
        }
        const __m512i a = _mm512_permutex2var_epi16(_mm512_loadu_si512(entries), t, _mm512_loadu_si512(entries + 32));
        const __m512i b =
            _mm512_permutex2var_epi16(_mm512_loadu_si512(entries + 64), t, _mm512_loadu_si512(entries + 96));
        const __m512i e =
            _mm512_permutex2var_epi16(_mm512_loadu_si512(entries + 128), t, _mm512_loadu_si512(entries + 160));
        const __m512i f = _mm512_permutex2var_epi16(_mm512_loadu_si512(entries + 192), t,
                                                    _mm512_loadu_si512(entries + 224));
        return _mm512_mask_blend_epi16(bit7, _mm512_mask_blend_epi16(bit6, a, b), _mm512_mask_blend_epi16(bit6, e, f));
    }

    const WideConstants c;
    const __m512i uMask, vMask;
    const __m128i shift;
    const __m512i keyLanes;
    const uint16_t *entries = nullptr; // the loaded row's first entry
    const uint8_t *const texels;
    const int32_t lastTexel; // the highest offset the masks let a coordinate reach
    const uint32_t uMaskValue, vMaskValue, shiftValue;
    const uint16_t *const palette;
    uint16_t *target;
    const bool keyOn;
    bool oneRow;             // every pixel of the span reads the loaded row
    const int32_t step;
    int32_t lane0, lane1;
    int32_t loadedRow = -1; // none
};

// A whole paletted span on the wide path: `full` perspective segments of 32 pixels from the
// segment table, then count pixels from (u, v) in steps (du, dv).
template <Op O>
TBO_MMX_WIDE_TARGET inline void WidePalettedSpan(SpanState<Kind::Texture8, O> &st, const int32_t (*table)[2],
                                                 int32_t full, int32_t count, uint32_t u, uint32_t du,
                                                 uint32_t v, uint32_t dv) {
    WidePalettedRuns<O> runs(st);
    for (int32_t k = 0; k < full; ++k) {
        const uint32_t su = static_cast<uint32_t>((table[k + 1][0] >> 5) - (table[k][0] >> 5));
        const uint32_t sv = static_cast<uint32_t>((table[k + 1][1] >> 5) - (table[k][1] >> 5));
        runs.Run(32, static_cast<uint32_t>(table[k][0]) << 6, su << 6, static_cast<uint32_t>(table[k][1]) << 6,
                 sv << 6);
    }
    runs.Run(count, u, du, v, dv);
    runs.Store(st);
}

#pragma GCC diagnostic pop

// count pixels from coordinates (u, v) in steps (du, dv), all times 64; pairs from the first.
// kBlocks false: the caller has drawn the whole groups of eight already.
template <Kind K, Op O, Form F, bool kBlocks = true>
inline void Run(SpanState<K, O> &st, int32_t count, uint32_t u, uint32_t du, uint32_t v, uint32_t dv) {
    constexpr bool kDepth = K == Kind::Zi32Texture16;
    if constexpr (F == Form::Packed && kBlocks && K == Kind::Texture8 && !CopiesSource(O, K)) {
        RunPalettedBlend(st, count, u, du, v, dv);
        return;
    }
    if constexpr (F == Form::Packed && kBlocks) {
        if constexpr (K != Kind::Texture8 && WritesDepth(O))
            count = RunOpaqueBlocks(st, count, u, du, v, dv);
        else
            count = RunBlocks(st, count, u, du, v, dv);
    }
    [[maybe_unused]] const PackedConstants packed(st.constants);
    // The multiply-high shade of the eight-pixel blocks, for a pair: 5-6-5 only, lanes not negative.
    constexpr bool kPairShade =
        F == Form::Packed && K != Kind::Texture8 && (O == Op::Gouraud || O == Op::OpacityGouraud);
    [[maybe_unused]] const bool highShade = kPairShade && st.constants.split == 0x07E0F81Fu;
    uint16_t *target = st.target;
    uint32_t *depth = st.depth;
    if constexpr (kPairShade) {
        if (highShade) {
            // The shaded 5-6-5 pixels one at a time: the short runs of small triangles pay for the
            // pairs' packing more than they gain from it. Pixel i takes lane i & 1, and each lane
            // takes one saturating pair step every other pixel, as the pairs do; a lane that is not
            // negative shades by the multiply-high, as the pairs and the blocks do, another by the
            // split form.
            const uint8_t *const tex = st.texels;
            const uint32_t uMask = st.uMask, vMask = st.vMask, shift = st.shift;
            const uint32_t zStep = st.zStep;
            const int16_t step2 = st.laneStep2;
            uint32_t z = st.z;
            int16_t lane = st.lane0, next = st.lane1, previous = st.lane1;
            for (int32_t i = 0; i < count; ++i) {
                const uint32_t t = TexelAt<K>(tex, ((u & uMask) | (v & vMask)) >> shift);
                u += du;
                v += dv;
                bool pass = true;
                if constexpr (kDepth)
                    pass = z >= depth[i];
                if constexpr (IsKeyed(O))
                    pass = pass && t != st.key;
                if (pass) {
                    const uint32_t m = static_cast<uint16_t>(lane) >> 10;
                    uint32_t r;
                    if (lane >= 0)
                        r = ((((t & 0xF81Fu) * (m << 11)) >> 16) & 0xF81Fu) |
                            ((((t & 0x07E0u) * (m << 11)) >> 16) & 0x07E0u);
                    else
                        r = PairPacked<K, O>(t, target[i], m, 0, packed) & 0xFFFF;
                    target[i] = static_cast<uint16_t>(r);
                    if constexpr (kDepth)
                        depth[i] = z;
                }
                if constexpr (kDepth)
                    z += zStep;
                previous = lane;
                lane = next;
                next = AddSaturate16(previous, step2);
            }
            st.target = target + count;
            if constexpr (kDepth) {
                st.depth = depth + count;
                st.z = z;
            }
            // The pairs' lanes after them; a last single pixel leaves them as they were.
            if (count & 1) {
                st.lane0 = previous;
                st.lane1 = lane;
            } else {
                st.lane0 = lane;
                st.lane1 = next;
            }
            return;
        }
    }
    for (; count >= 2; count -= 2) {
        const uint32_t t0 = TexelAt<K>(st.texels, ((u & st.uMask) | (v & st.vMask)) >> st.shift);
        const uint32_t t1 =
            TexelAt<K>(st.texels, (((u + du) & st.uMask) | ((v + dv) & st.vMask)) >> st.shift);
        u += 2 * du;
        v += 2 * dv;
        bool pass0 = true, pass1 = true;
        const uint32_t z0 = st.z, z1 = st.z + st.zStep;
        if constexpr (kDepth) {
            pass0 = z0 >= depth[0];
            pass1 = z1 >= depth[1];
            st.z += 2 * st.zStep;
        }
        if constexpr (IsKeyed(O)) {
            pass0 = pass0 && t0 != st.key;
            pass1 = pass1 && t1 != st.key;
        }
        if (pass0 || pass1) {
            const uint32_t s0 = SourceOf(st, t0, st.lane0), s1 = SourceOf(st, t1, st.lane1);
            uint32_t r0, r1;
            if constexpr (CopiesSource(O, K)) {
                r0 = s0;
                r1 = s1;
            } else {
                const uint32_t m0 = static_cast<uint16_t>(st.lane0) >> 10,
                               m1 = static_cast<uint16_t>(st.lane1) >> 10;
                if constexpr (F == Form::Packed) {
                    uint32_t r;
                    if (kPairShade && highShade && (st.lane0 | st.lane1) >= 0) {
                        const __m128i t = _mm_cvtsi32_si128(static_cast<int>(s0 | (s1 << 16)));
                        const __m128i level =
                            _mm_slli_epi16(_mm_cvtsi32_si128(static_cast<int>(m0 | (m1 << 16))), 11);
                        const __m128i redBlue = _mm_cvtsi32_si128(static_cast<int>(0xF81FF81Fu));
                        const __m128i green = _mm_cvtsi32_si128(0x07E007E0);
                        r = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(
                            _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, redBlue), level), redBlue),
                            _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, green), level), green))));
                    } else {
                        uint32_t dests;
                        std::memcpy(&dests, target, 4);
                        r = PairPacked<K, O>(s0 | (s1 << 16), dests, m0, m1, packed);
                    }
                    r0 = r & 0xFFFF;
                    r1 = r >> 16;
                } else {
                    r0 = PixelScalar<K, O>(s0, target[0], m0, st.constants);
                    r1 = PixelScalar<K, O>(s1, target[1], m1, st.constants);
                }
            }
            if (pass0) {
                target[0] = static_cast<uint16_t>(r0);
                if constexpr (kDepth && WritesDepth(O))
                    depth[0] = z0;
            }
            if (pass1) {
                target[1] = static_cast<uint16_t>(r1);
                if constexpr (kDepth && WritesDepth(O))
                    depth[1] = z1;
            }
        }
        if constexpr (IsGouraud(O)) {
            st.lane0 = AddSaturate16(st.lane0, st.laneStep2);
            st.lane1 = AddSaturate16(st.lane1, st.laneStep2);
        }
        target += 2;
        if constexpr (kDepth)
            depth += 2;
    }
    if (count == 1) {
        const uint32_t t0 = TexelAt<K>(st.texels, ((u & st.uMask) | (v & st.vMask)) >> st.shift);
        bool pass = true;
        const uint32_t z0 = st.z;
        if constexpr (kDepth) {
            pass = z0 >= depth[0];
            st.z += st.zStep;
        }
        if constexpr (IsKeyed(O))
            pass = pass && t0 != st.key;
        if (pass) {
            const uint32_t s0 = SourceOf(st, t0, st.lane0);
            uint32_t r0;
            if constexpr (CopiesSource(O, K)) {
                r0 = s0;
            } else {
                const uint32_t m0 = static_cast<uint16_t>(st.lane0) >> 10;
                if (kPairShade && highShade && st.lane0 >= 0)
                    r0 = ((((s0 & 0xF81Fu) * (m0 << 11)) >> 16) & 0xF81Fu) |
                         ((((s0 & 0x07E0u) * (m0 << 11)) >> 16) & 0x07E0u);
                else if constexpr (F == Form::Packed)
                    r0 = PairPacked<K, O>(s0, target[0], m0, 0, packed) & 0xFFFF;
                else
                    r0 = PixelScalar<K, O>(s0, target[0], m0, st.constants);
            }
            target[0] = static_cast<uint16_t>(r0);
            if constexpr (kDepth && WritesDepth(O))
                depth[0] = z0;
        }
        ++target;
        if constexpr (kDepth)
            ++depth;
    }
    st.target = target;
    st.depth = depth;
}

// kWide: the paletted members with pixel arithmetic on the wide path, which the caller has chosen.
template <Kind K, bool P, Op O, Form F, bool kWide = false>
inline void SpanGeneral(int32_t xs, int32_t xe, ScanEdge *left) {
    const SpanGlobalsRecord &g = SpanGlobals;
    constexpr bool kDepth = K == Kind::Zi32Texture16;
    constexpr bool kWidePaletted = kWide && F == Form::Packed && K == Kind::Texture8 && !CopiesSource(O, K);
    // The segment table holds 128 segment starts: a longer span is cut there, whoever called.
    if constexpr (P) {
        if (xe - xs > 32 * kSegmentTableSize)
            xe = xs + 32 * kSegmentTableSize;
    }
    const int32_t n = xe - xs;
    const double p = (static_cast<double>(xs) + 1.0) - left->x;

    SpanState<K, O> st;
    st.target = reinterpret_cast<uint16_t *>(g.targetRow) + xs;
    st.depth = kDepth ? reinterpret_cast<uint32_t *>(g.zRow) + xs : nullptr;
    st.texels = g.texturePixels;
    st.palette = K == Kind::Texture8
                     ? reinterpret_cast<const uint16_t *>(g.texturePixels - kPaletteBlockBytes)
                     : nullptr;
    st.uMask = static_cast<uint32_t>(g.uMask);
    st.vMask = static_cast<uint32_t>(g.vMask);
    st.shift = static_cast<uint32_t>(g.texelShift) & 31;
    st.key = g.colourKeyPixel;
    const uint32_t split = static_cast<uint32_t>(g.splitMask);
    st.constants = {split,
                    static_cast<uint32_t>(g.carryMask),
                    split & 0xFFFF0000u,
                    split & 0x0000FFFFu,
                    static_cast<uint32_t>(g.modulateRB),
                    static_cast<uint32_t>(g.modulateGHigh)};
    st.z = 0;
    st.zStep = static_cast<uint32_t>(g.zStep);
    st.lane0 = st.lane1 = st.laneStep2 = 0;
    if constexpr (IsGouraud(O)) {
        const int16_t i0 = static_cast<int16_t>(TruncToInt32Fast(static_cast<double>(left->intensity) + g.dIdx * p));
        st.lane0 = i0;
        st.lane1 = AddSaturate16(i0, static_cast<int16_t>(g.intensityStep));
        st.laneStep2 = static_cast<int16_t>(g.intensityStep2 & 0xFFFF);
    }

    if constexpr (!P) {
        if constexpr (kDepth)
            st.z = static_cast<uint32_t>(TruncToInt32Fast(static_cast<double>(left->w) + g.dWdx * p));
        const uint32_t u = static_cast<uint32_t>(TruncToInt32Fast(static_cast<double>(left->u) + g.dUdx * p)) << 6;
        const uint32_t v = static_cast<uint32_t>(TruncToInt32Fast(static_cast<double>(left->v) + g.dVdx * p)) << 6;
        if constexpr (kWidePaletted)
            WidePalettedSpan<O>(st, nullptr, 0, n, u, static_cast<uint32_t>(g.uvStep), v,
                                static_cast<uint32_t>(g.uvStep >> 32));
        else
            Run<K, O, F>(st, n, u, static_cast<uint32_t>(g.uvStep), v, static_cast<uint32_t>(g.uvStep >> 32));
    } else {
        double w = static_cast<double>(left->w) + g.dWdx * p;
        double up = static_cast<double>(left->u) + g.dUdx * p;
        double vp = static_cast<double>(left->v) + g.dVdx * p;
        if constexpr (kDepth) {
            // The depth of the first pixel: w rounded to a float, times 2^31 exactly.
            st.z = static_cast<uint32_t>(TruncToInt32Fast(static_cast<double>(static_cast<float>(w)) * 2147483648.0));
        }
        int32_t full = 0, last = n;
        if (n > 32) {
            full = n >> 5;
            last = n & 31;
            if (last == 0) {
                --full;
                last = 32;
            }
        }
        // U and V divide as one pair: each lane is the same correctly rounded quotient.
        auto divide = [](double a, double b, double d, double &qa, double &qb) {
            const __m128d q = _mm_div_pd(_mm_set_pd(b, a), _mm_set1_pd(d));
            qa = _mm_cvtsd_f64(q);
            qb = _mm_cvtsd_f64(_mm_unpackhi_pd(q, q));
        };
        int32_t(*table)[2] = SpanGlobals.segmentTable;
        double us, vs;
        divide(up, vp, w, us, vs);
        table[0][0] = TruncToInt32Fast(us);
        table[0][1] = TruncToInt32Fast(vs);
        for (int32_t k = 1; k <= full; ++k) {
            w += g.dWdx32;
            up += g.dUdx32;
            vp += g.dVdx32;
            divide(up, vp, w, us, vs);
            table[k][0] = TruncToInt32Fast(us);
            table[k][1] = TruncToInt32Fast(vs);
        }
        const double offset = lastSegmentOffset[last][0];
        const double reciprocal = lastSegmentReciprocal[last][0];
        const double we = w + offset * g.dWdx;
        double ue, ve;
        divide(up + offset * g.dUdx, vp + offset * g.dVdx, we, ue, ve);
        const uint32_t du = last > 1 ? static_cast<uint32_t>(TruncToInt32Fast((ue - us) * reciprocal)) : 0;
        const uint32_t dv = last > 1 ? static_cast<uint32_t>(TruncToInt32Fast((ve - vs) * reciprocal)) : 0;
        if constexpr (F == Form::Packed && K != Kind::Texture8 && WritesDepth(O)) {
            // One block state across every segment; the pairs after the last whole group of eight.
            const int32_t lastGroups = last >> 3;
            if (full > 0 || lastGroups > 0) {
                OpaqueBlocks<K, O> blocks(st);
                blocks.Draw(
                    table, full, lastGroups, [&]() __attribute__((always_inline)) {
                        return typename OpaqueBlocks<K, O>::Start{
                            static_cast<uint32_t>(table[full][0]) << 6, du << 6,
                            static_cast<uint32_t>(table[full][1]) << 6, dv << 6};
                    });
                blocks.Store(st);
            }
            const uint32_t done = static_cast<uint32_t>(lastGroups) * 8;
            Run<K, O, F, false>(st, last & 7, (static_cast<uint32_t>(table[full][0]) << 6) + done * (du << 6),
                                du << 6, (static_cast<uint32_t>(table[full][1]) << 6) + done * (dv << 6),
                                dv << 6);
        } else if constexpr (kWidePaletted) {
            WidePalettedSpan<O>(st, table, full, last, static_cast<uint32_t>(table[full][0]) << 6, du << 6,
                                static_cast<uint32_t>(table[full][1]) << 6, dv << 6);
        } else {
            for (int32_t k = 0; k < full; ++k) {
                const uint32_t su = static_cast<uint32_t>((table[k + 1][0] >> 5) - (table[k][0] >> 5));
                const uint32_t sv = static_cast<uint32_t>((table[k + 1][1] >> 5) - (table[k][1] >> 5));
                Run<K, O, F>(st, 32, static_cast<uint32_t>(table[k][0]) << 6, su << 6,
                             static_cast<uint32_t>(table[k][1]) << 6, sv << 6);
            }
            Run<K, O, F>(st, last, static_cast<uint32_t>(table[full][0]) << 6, du << 6,
                         static_cast<uint32_t>(table[full][1]) << 6, dv << 6);
        }
    }
}

// The general span out of line, so that the short spans do not pay for its frame.
template <Kind K, bool P, Op O, Form F>
[[gnu::noinline]] void SpanGeneralOutOfLine(int32_t xs, int32_t xe, ScanEdge *left) {
    SpanGeneral<K, P, O, F>(xs, xe, left);
}

// The wide paletted span whole, set-up and runs in one function of the wide extensions: the
// span's values stay in registers from the divisions to the pixels.
template <Kind K, bool P, Op O, Form F>
[[gnu::noinline, gnu::flatten]] TBO_MMX_WIDE_TARGET void SpanGeneralWide(int32_t xs, int32_t xe,
                                                                         ScanEdge *left) {
    SpanGeneral<K, P, O, F, true>(xs, xe, left);
}

template <Kind K, bool P, Op O, Form F> void SpanImpl(int32_t xs, int32_t xe, ScanEdge *left, ScanEdge *) {
    if constexpr (F == Form::Packed && K == Kind::Texture8 && !CopiesSource(O, K)) {
        if (MmxWideShortSpans())
            SpanGeneralWide<K, P, O, F>(xs, xe, left);
        else
            SpanGeneral<K, P, O, F>(xs, xe, left);
    } else if constexpr (P && F == Form::Packed && K != Kind::Texture8 &&
                         (O == Op::Gouraud || O == Op::OpacityGouraud)) {
        const SpanGlobalsRecord &g = SpanGlobals;
        const bool shaded565 = static_cast<uint32_t>(g.splitMask) == 0x07E0F81Fu;
        if (xe - xs > 0 && xe - xs < 8 && shaded565)
            MmxShortShadedSpan<K == Kind::Zi32Texture16, IsKeyed(O)>(MmxShortSpanTriangleOf(g), xs, xe - xs,
                                                                     *left, g.targetRow, g.zRow);
        else if (xe - xs >= 8 && xe - xs <= kMmxShortSegment && shaded565)
            MmxSegmentShadedSpan<K == Kind::Zi32Texture16, IsKeyed(O)>(MmxShortSpanTriangleOf(g), xs, xe - xs,
                                                                       *left, g.targetRow, g.zRow);
        else
            SpanGeneralOutOfLine<K, P, O, F>(xs, xe, left);
    } else {
        SpanGeneral<K, P, O, F>(xs, xe, left);
    }
}

// The form each span uses, from the BM_Span rows: the packed form wins wherever there is pixel
// arithmetic and on the 16-bit copies; the keyed paletted copies go faster a pair at a time.
constexpr Form PreferredForm(Kind kind, bool, Op op) {
    if (kind == Kind::Texture8 && IsKeyed(op) && CopiesSource(op, kind))
        return Form::Scalar;
    return Form::Packed;
}

struct SpanEntry {
    uint32_t key;
    SpanRoutine chosen;
    SpanRoutine packed;
    SpanRoutine scalar;
};

#define TBO_MMX_SPAN_ENTRY(name, key, kind, perspective, op)                                                 \
    {key & ~ModeAutoAffine, &name, &SpanImpl<Kind::kind, perspective, Op::op, Form::Packed>,                 \
     &SpanImpl<Kind::kind, perspective, Op::op, Form::Scalar>},
const SpanEntry kSpans[] = {TBO_MMX_SPANS(TBO_MMX_SPAN_ENTRY)};
#undef TBO_MMX_SPAN_ENTRY

constexpr float Reciprocal(int r) {
    return r >= 2 ? static_cast<float>(1.0 / (r - 1)) : 0.0f;
}

} // namespace

#define TBO_MMX_DEFINE_SPAN(name, key, kind, perspective, op)                                                \
    void name(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *right) {                               \
        SpanImpl<Kind::kind, perspective, Op::op, PreferredForm(Kind::kind, perspective, Op::op)>(           \
            xStart, xEnd, left, right);                                                                      \
    }
TBO_MMX_SPANS(TBO_MMX_DEFINE_SPAN)
#undef TBO_MMX_DEFINE_SPAN

#define TBO_R(r)                                                                                             \
    { static_cast<float>((r) > 0 ? (r)-1 : 0), static_cast<float>((r) > 0 ? (r)-1 : 0) }
const float lastSegmentOffset[33][2] = {
    TBO_R(0),  TBO_R(1),  TBO_R(2),  TBO_R(3),  TBO_R(4),  TBO_R(5),  TBO_R(6),  TBO_R(7),  TBO_R(8),
    TBO_R(9),  TBO_R(10), TBO_R(11), TBO_R(12), TBO_R(13), TBO_R(14), TBO_R(15), TBO_R(16), TBO_R(17),
    TBO_R(18), TBO_R(19), TBO_R(20), TBO_R(21), TBO_R(22), TBO_R(23), TBO_R(24), TBO_R(25), TBO_R(26),
    TBO_R(27), TBO_R(28), TBO_R(29), TBO_R(30), TBO_R(31), TBO_R(32)};
#undef TBO_R
#define TBO_R(r)                                                                                             \
    { Reciprocal(r), Reciprocal(r) }
const float lastSegmentReciprocal[33][2] = {
    TBO_R(0),  TBO_R(1),  TBO_R(2),  TBO_R(3),  TBO_R(4),  TBO_R(5),  TBO_R(6),  TBO_R(7),  TBO_R(8),
    TBO_R(9),  TBO_R(10), TBO_R(11), TBO_R(12), TBO_R(13), TBO_R(14), TBO_R(15), TBO_R(16), TBO_R(17),
    TBO_R(18), TBO_R(19), TBO_R(20), TBO_R(21), TBO_R(22), TBO_R(23), TBO_R(24), TBO_R(25), TBO_R(26),
    TBO_R(27), TBO_R(28), TBO_R(29), TBO_R(30), TBO_R(31), TBO_R(32)};
#undef TBO_R

uint32_t MmxShadeNegativeLane(uint32_t texel, uint32_t m) {
    const SpanGlobalsRecord &g = SpanGlobals;
    const uint32_t split = static_cast<uint32_t>(g.splitMask);
    const OpConstants c{split,
                        static_cast<uint32_t>(g.carryMask),
                        split & 0xFFFF0000u,
                        split & 0x0000FFFFu,
                        static_cast<uint32_t>(g.modulateRB),
                        static_cast<uint32_t>(g.modulateGHigh)};
    // The shade alone: the same for every 16-bit kind, and no destination enters it.
    return PairPacked<Kind::Texture16, Op::Gouraud>(texel, 0, m, 0, PackedConstants(c)) & 0xFFFF;
}

SpanRoutine MmxSpanForKey(uint32_t modeKey) {
    const uint32_t key = modeKey & ~ModeAutoAffine;
    for (const SpanEntry &entry : kSpans)
        if (entry.key == key)
            return entry.chosen;
    return nullptr;
}

SpanRoutine MmxSpanForKey(uint32_t modeKey, MmxSpanForm form) {
    const uint32_t key = modeKey & ~ModeAutoAffine;
    for (const SpanEntry &entry : kSpans)
        if (entry.key == key)
            return form == MmxSpanForm::Packed ? entry.packed : entry.scalar;
    return nullptr;
}
