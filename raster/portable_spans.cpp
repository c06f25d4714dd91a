// The portable spans: one template over texel format, depth test, perspective and pixel
// operation gives the 96 textured members; the flat, depth-only and shadow spans follow. Their
// arithmetic is the reference meaning of every mode-key bit.
#include "raster/portable_family.h"

#include "raster/span_registry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include "raster/merge_cells.h"

#include <emmintrin.h>
#endif

namespace {

enum class PixOp {
    Plain,
    Opacity,
    Gouraud,
    OpacityGouraud,
    Add,
    SrcSubDest,
    DestSubSrc,
    AddVar,
    SrcSubDestVar,
    DestSubSrcVar,
    VarGouraud,
    VarOpacityGouraud,
};
constexpr int kPixOpCount = 12;

constexpr uint32_t kPixOpBits[kPixOpCount] = {0,          0x400000,   0x100000,   0x500000,
                                              0x2000000,  0x4000000,  0x8000000,  0x12000000,
                                              0x14000000, 0x18000000, 0x10100000, 0x10500000};

constexpr bool IsGouraud(PixOp op) {
    return op == PixOp::Gouraud || op == PixOp::OpacityGouraud || op == PixOp::VarGouraud ||
           op == PixOp::VarOpacityGouraud;
}
constexpr bool IsKeyed(PixOp op) {
    return op == PixOp::Opacity || op == PixOp::OpacityGouraud || op == PixOp::VarOpacityGouraud;
}
constexpr bool WritesZ(PixOp op) {
    return op == PixOp::Plain || op == PixOp::Opacity || op == PixOp::Gouraud || op == PixOp::OpacityGouraud;
}
constexpr bool ReadsDestination(PixOp op) {
    return !(op == PixOp::Plain || op == PixOp::Opacity || op == PixOp::Gouraud ||
             op == PixOp::OpacityGouraud);
}

constexpr double kTwoTo31 = 2147483648.0;

// The target's channels: red, green and blue masks and the bits above each field.
struct Channels {
    uint32_t mask[3];
    uint32_t above[3];
    int32_t k[3]; // modulation factors, 32 = 1.0
};

Channels ChannelsNow() {
    const SpanGlobalsRecord &g = SpanGlobals;
    return {{g.redMask, g.greenMask, 0x1Fu},
            {g.overflowMask, g.redHighMask, 0xFFFFFFE0u},
            {static_cast<int16_t>(g.modulateR16), static_cast<int16_t>(g.modulateG16),
             static_cast<int16_t>(g.modulateB16)}};
}

uint32_t Shade15(const Channels &ch, uint32_t t, int32_t intensity) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
        out |= (((t & ch.mask[c]) * static_cast<uint32_t>(intensity)) >> 15) & ch.mask[c];
    return out;
}

uint32_t Shade5(const Channels &ch, uint32_t t, int32_t intensity) {
    const uint32_t level = static_cast<uint32_t>(intensity >> 10);
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
        out |= (((t & ch.mask[c]) * level) >> 5) & ch.mask[c];
    return out;
}

uint32_t AddSat(uint32_t m, uint32_t above, uint32_t d, uint32_t x) {
    const uint32_t sum = (d & m) + x;
    return (sum & above) != 0 ? m : (sum & m);
}

uint32_t SubClamp(uint32_t m, uint32_t a, uint32_t b) {
    return a < b ? 0 : ((a - b) & m);
}

template <PixOp Op> uint32_t Combine(const Channels &ch, uint32_t s, uint32_t d) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t m = ch.mask[c];
        const uint32_t scaled = ((s & m) * static_cast<uint32_t>(ch.k[c])) >> 4;
        uint32_t r;
        if constexpr (Op == PixOp::Add)
            r = AddSat(m, ch.above[c], d, s & m);
        else if constexpr (Op == PixOp::SrcSubDest)
            r = SubClamp(m, s & m, d & m);
        else if constexpr (Op == PixOp::DestSubSrc)
            r = SubClamp(m, d & m, s & m);
        else if constexpr (Op == PixOp::AddVar)
            r = AddSat(m, ch.above[c], d, scaled);
        else if constexpr (Op == PixOp::SrcSubDestVar)
            r = SubClamp(m, (scaled & ch.above[c]) != 0 ? m : (scaled & m), d & m);
        else if constexpr (Op == PixOp::DestSubSrcVar)
            r = SubClamp(m, d & m, scaled);
        else { // the two VarTransparency Gouraud mono blends
            const int32_t diff = static_cast<int32_t>(s & m) - static_cast<int32_t>(d & m);
            r = ((d & m) + static_cast<uint32_t>((diff * ch.k[c]) >> 5)) & m;
        }
        out |= r;
    }
    return out;
}

// What a run of pixels reads besides its cursor, copied into locals by the run so that the
// stores to the target and the z-buffer cannot make the compiler reload them.
struct SpanConstants {
    const uint8_t *texels;
    const uint16_t *palette;
    uint32_t uMask;
    uint32_t vMask;
    uint32_t shift;
    uint32_t key;
    uint32_t zStep;
    uint32_t intensityStep;
    Channels ch;
};

struct SpanCursor {
    uint16_t *target;
    uint32_t *z;
    uint32_t depth;
    uint32_t intensity;
};

// Shade5 for a level of 0..31: red and blue share one product, which cannot carry from one into
// the other at these levels; any other level takes the channels one by one.
inline uint32_t Shade5Fast(const Channels &ch, uint32_t redBlue, uint32_t t, int32_t intensity) {
    const uint32_t level = static_cast<uint32_t>(intensity >> 10);
    if (level > 31)
        return Shade5(ch, t, intensity);
    return ((((t & redBlue) * level) >> 5) & redBlue) | ((((t & ch.mask[1]) * level) >> 5) & ch.mask[1]);
}

// Whether every intensity of a run of count pixels lies on a level of 0..31, so that the run can
// shade without testing each pixel. The run is linear, so its two ends bound it.
inline bool LevelsFit(uint32_t intensity, uint32_t step, int32_t count) {
    const int64_t first = static_cast<int32_t>(intensity);
    const int64_t last = first + static_cast<int64_t>(static_cast<int32_t>(step)) * (count - 1);
    constexpr int64_t kEnd = int64_t(32) << 10;
    return first >= 0 && first < kEnd && last >= 0 && last < kEnd;
}

// One pixel loop per member, every choice made at compile time. FastShade: the caller has checked
// with LevelsFit that the mono shade needs no per-pixel range test.
template <bool Paletted, bool Depth, PixOp Op, bool FastShade>
[[gnu::always_inline]] inline void RunPixelsAs(SpanCursor &c, int32_t count, uint32_t u, uint32_t v,
                                               uint32_t du, uint32_t dv, const SpanConstants &k) {
    const uint8_t *const texels8 = k.texels;
    const uint16_t *const texels16 = reinterpret_cast<const uint16_t *>(k.texels);
    const uint16_t *const palette = k.palette;
    const uint32_t uMask = k.uMask, vMask = k.vMask, shift = k.shift, key = k.key;
    const uint32_t zStep = k.zStep, intensityStep = k.intensityStep;
    const Channels ch = k.ch;
    const uint32_t redBlue = ch.mask[0] | ch.mask[2];
    const uint32_t green = ch.mask[1];
    uint16_t *const target = c.target;
    uint32_t *const zcells = c.z;
    uint32_t depth = c.depth;
    uint32_t intensity = c.intensity;
#pragma GCC unroll 4
    for (int32_t j = 0; j < count; ++j) {
        const uint32_t index =
            static_cast<uint32_t>(static_cast<uint64_t>((u & uMask) | (v & vMask)) >> shift);
        u += du;
        v += dv;
        const uint32_t z = depth;
        const uint32_t shade = intensity;
        if constexpr (Depth)
            depth += zStep;
        if constexpr (IsGouraud(Op))
            intensity += intensityStep;
        if constexpr (Depth) {
            if (z < zcells[j])
                continue;
        }
        const uint32_t texel = Paletted ? texels8[index] : texels16[index];
        if constexpr (IsKeyed(Op)) {
            if (texel == key)
                continue;
        }
        uint32_t s;
        if constexpr (Paletted) {
            const uint32_t table = IsGouraud(Op) ? 3 + ((static_cast<int32_t>(shade) >> 10) & 31) : 0;
            s = palette[table * 256 + texel];
        } else if constexpr (Op == PixOp::Gouraud) {
            s = Shade15(ch, texel, static_cast<int32_t>(shade));
        } else if constexpr (IsGouraud(Op)) {
            if constexpr (FastShade) {
                const uint32_t level = shade >> 10;
                s = ((((texel & redBlue) * level) >> 5) & redBlue) |
                    ((((texel & green) * level) >> 5) & green);
            } else {
                s = Shade5Fast(ch, redBlue, texel, static_cast<int32_t>(shade));
            }
        } else {
            s = texel;
        }
        if constexpr (ReadsDestination(Op))
            s = Combine<Op>(ch, s, target[j]);
        target[j] = static_cast<uint16_t>(s);
        if constexpr (Depth && WritesZ(Op))
            zcells[j] = z;
    }
    c.target = target + count;
    if constexpr (Depth)
        c.z = zcells + count;
    c.depth = depth;
    c.intensity = intensity;
}

template <bool Paletted, bool Depth, PixOp Op>
[[gnu::always_inline]] inline void RunPixels(SpanCursor &c, int32_t count, uint32_t u, uint32_t v,
                                             uint32_t du, uint32_t dv, const SpanConstants &k) {
    if constexpr (!Paletted && IsGouraud(Op) && Op != PixOp::Gouraud) {
        if (count > 0 && LevelsFit(c.intensity, k.intensityStep, count)) {
            RunPixelsAs<Paletted, Depth, Op, true>(c, count, u, v, du, dv, k);
            return;
        }
    }
    RunPixelsAs<Paletted, Depth, Op, false>(c, count, u, v, du, dv, k);
}


#if defined(__SSE2__)
// Whether a 16-bit member that only writes may go eight pixels to a register (EightPixels) for a
// whole span of count pixels: the shade's levels must lie in 0..31 and the fields in 16 bits.
template <PixOp Op> bool EightsFit(const SpanCursor &c, int32_t count, const SpanConstants &k) {
    if constexpr (IsGouraud(Op))
        return LevelsFit(c.intensity, k.intensityStep, count) && k.ch.mask[2] == 0x1F &&
               (k.ch.mask[0] | k.ch.mask[1]) <= 0xFFFF;
    return true;
}

// The 16-bit members that only write, eight pixels to a register: the texel addresses of eight
// pixels are taken in two vectors, only the texel reads themselves go one by one, and the shade,
// the key, the depth test and the stores stay in registers. A pixel that fails a test has its old
// value stored back, so it stays as it was. The depth and intensity run on across the calls of one
// span; only the last call may leave pixels over for the one-pixel loop.
template <bool Depth, PixOp Op, bool Keyed> class EightPixels {
public:
    [[gnu::always_inline]] EightPixels(const SpanCursor &c, const SpanConstants &k)
        : k_(k), c_(c), texels_(reinterpret_cast<const uint16_t *>(k.texels)),
          uMask_(_mm_set1_epi32(static_cast<int32_t>(k.uMask))),
          vMask_(_mm_set1_epi32(static_cast<int32_t>(k.vMask))),
          // A count past 31 empties the lanes, as the 64-bit shift of the one-pixel loop does.
          shift_(_mm_cvtsi32_si128(static_cast<int32_t>(k.shift))),
          redBlue_(_mm_set1_epi16(static_cast<int16_t>(k.ch.mask[0] | 0x1F))),
          green_(_mm_set1_epi16(static_cast<int16_t>(k.ch.mask[1]))),
          key_(_mm_set1_epi16(static_cast<int16_t>(k.key))) {
        if constexpr (Depth) {
            z_ = Lanes(c.depth ^ 0x80000000u, k.zStep);
            z4_ = _mm_set1_epi32(static_cast<int32_t>(4 * k.zStep));
        }
        if constexpr (IsGouraud(Op)) {
            // Every level lies in 0..31, so every intensity is below 2^15 and its low 16 bits,
            // stepped in 16 bits, are the intensity itself.
            const uint32_t i0 = c.intensity, is = k.intensityStep;
            intensity_ = _mm_setr_epi16(static_cast<int16_t>(i0), static_cast<int16_t>(i0 + is),
                                        static_cast<int16_t>(i0 + 2 * is), static_cast<int16_t>(i0 + 3 * is),
                                        static_cast<int16_t>(i0 + 4 * is), static_cast<int16_t>(i0 + 5 * is),
                                        static_cast<int16_t>(i0 + 6 * is), static_cast<int16_t>(i0 + 7 * is));
            i8_ = _mm_set1_epi16(static_cast<int16_t>(8 * is));
        }
    }

    [[gnu::always_inline]] void Run(int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
        const int32_t groups = count >> 3;
        __m128i uLanes = Lanes(u, du), vLanes = Lanes(v, dv);
        const __m128i du4 = _mm_set1_epi32(static_cast<int32_t>(4 * du));
        const __m128i dv4 = _mm_set1_epi32(static_cast<int32_t>(4 * dv));
        const __m128i bias = _mm_set1_epi32(INT32_MIN);
        // Copied into locals: the stores to the target and the cells could otherwise be taken to
        // change them.
        const __m128i redBlue = redBlue_, green = green_, key = key_;
        const __m128i uMask = uMask_, vMask = vMask_, shift = shift_, z4 = z4_, i8 = i8_;
        const uint16_t *const texels = texels_;
        __m128i z = z_, intensity = intensity_;
        uint16_t *target = c_.target;
        uint32_t *cells = c_.z;
        auto address = [&](__m128i uL, __m128i vL) {
            return _mm_srl_epi32(_mm_or_si128(_mm_and_si128(uL, uMask), _mm_and_si128(vL, vMask)), shift);
        };
        for (int32_t group = 0; group < groups; ++group) {
            alignas(16) uint32_t at[8];
            _mm_store_si128(reinterpret_cast<__m128i *>(at), address(uLanes, vLanes));
            uLanes = _mm_add_epi32(uLanes, du4);
            vLanes = _mm_add_epi32(vLanes, dv4);
            _mm_store_si128(reinterpret_cast<__m128i *>(at + 4), address(uLanes, vLanes));
            uLanes = _mm_add_epi32(uLanes, du4);
            vLanes = _mm_add_epi32(vLanes, dv4);
            // Read back from memory: taking the addresses out of the vectors lane by lane costs
            // more than the stores and loads.
            asm("" : "+m"(at));
            // Four texels are put together in a general register, which leaves the vector units
            // to the rest of the pixel.
            auto four = [&](const uint32_t *a) {
                return static_cast<int64_t>(texels[a[0]] | static_cast<uint64_t>(texels[a[1]]) << 16 |
                                            static_cast<uint64_t>(texels[a[2]]) << 32 |
                                            static_cast<uint64_t>(texels[a[3]]) << 48);
            };
            const __m128i t =
                _mm_unpacklo_epi64(_mm_cvtsi64_si128(four(at)), _mm_cvtsi64_si128(four(at + 4)));

            __m128i s = t;
            if constexpr (IsGouraud(Op)) {
                // The mono shade of levels 0..31: ((t & field) * level) >> 5 is the high half of
                // (t & field) * (level << 11). Red and blue share one product, which cannot carry
                // from one into the other at these levels.
                const __m128i level = _mm_slli_epi16(_mm_srli_epi16(intensity, 10), 11);
                intensity = _mm_add_epi16(intensity, i8);
                s = _mm_or_si128(_mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, redBlue), level), redBlue),
                                 _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, green), level), green));
            }
            __m128i drop = _mm_setzero_si128();
            if constexpr (Keyed)
                drop = _mm_cmpeq_epi16(t, key);
            if constexpr (Depth) {
                // Unsigned comparison through the signed one: the depth lanes carry their top bit
                // flipped, and so does each cell before the test. A pixel stays when its cell
                // holds a greater depth or its texel is the key.
                const __m128i z0 = z;
                const __m128i z1 = _mm_add_epi32(z, z4);
                z = _mm_add_epi32(z1, z4);
                const __m128i c0 =
                    _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cells)), bias);
                const __m128i c1 =
                    _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cells + 4)), bias);
                __m128i drop0 = _mm_cmpgt_epi32(c0, z0);
                __m128i drop1 = _mm_cmpgt_epi32(c1, z1);
                if constexpr (Keyed) {
                    drop0 = _mm_or_si128(drop0, _mm_unpacklo_epi16(drop, drop));
                    drop1 = _mm_or_si128(drop1, _mm_unpackhi_epi16(drop, drop));
                }
                StoreMergedCells(cells, c0, c1, z0, z1, drop0, drop1, bias);
                drop = _mm_packs_epi32(drop0, drop1);
                cells += 8;
            }
            if constexpr (Depth || Keyed)
                s = MergePixels(s, drop, target);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(target), s);
            target += 8;
        }
        z_ = z;
        intensity_ = intensity;
        const uint32_t pixels = static_cast<uint32_t>(groups) * 8;
        c_.target = target;
        c_.z = cells;
        if constexpr (Depth)
            c_.depth += pixels * k_.zStep;
        if constexpr (IsGouraud(Op))
            c_.intensity += pixels * k_.intensityStep;
        if (count & 7)
            RunPixelsAs<false, Depth, Op, IsGouraud(Op)>(c_, count & 7, u + pixels * du, v + pixels * dv, du,
                                                         dv, k_);
    }

private:
    [[gnu::always_inline]] static __m128i Lanes(uint32_t first, uint32_t step) {
        return _mm_setr_epi32(static_cast<int32_t>(first), static_cast<int32_t>(first + step),
                              static_cast<int32_t>(first + 2 * step), static_cast<int32_t>(first + 3 * step));
    }

    const SpanConstants &k_;
    SpanCursor c_;
    const uint16_t *texels_;
    __m128i uMask_, vMask_, shift_, redBlue_, green_, key_;
    __m128i z_ = _mm_setzero_si128(), z4_ = _mm_setzero_si128();
    __m128i intensity_ = _mm_setzero_si128(), i8_ = _mm_setzero_si128();
};
#endif

// Walks a span's texture coordinates: linear keys in one run, perspective ones exactly every 32
// pixels and linearly in between. run(count, u, v, du, dv) draws the next count pixels.
template <bool Perspective, typename Run>
[[gnu::always_inline]] inline void WalkSpan(int32_t n, double d, const ScanEdge *left, Run &&run) {
    const SpanGlobalsRecord &g = SpanGlobals;
    if constexpr (!Perspective) {
        const uint32_t u = static_cast<uint32_t>(TruncToInt32Fast(left->u + d * g.dUdx)) << 6;
        const uint32_t v = static_cast<uint32_t>(TruncToInt32Fast(left->v + d * g.dVdx)) << 6;
        run(n, u, v, static_cast<uint32_t>(g.uStep), static_cast<uint32_t>(g.vStep));
    } else {
        double zf = left->w + d * g.dWdx;
        double uf = left->u + d * g.dUdx;
        double vf = left->v + d * g.dVdx;
        double w = 1.0 / zf;
        int32_t uA = TruncToInt32Fast(uf * w);
        int32_t vA = TruncToInt32Fast(vf * w);
        // Each block's far end is divided out before the block before it is drawn, so that the
        // divide overlaps that block's pixels instead of holding up its own.
        const int32_t blocks = n >> 5;
        int32_t uB = 0, vB = 0;
        // Read once: the vector stores to the target could otherwise be taken to change them.
        const double dW32 = g.dWdx32, dU32 = g.dUdx32, dV32 = g.dVdx32;
        auto farEnd = [&] {
            zf += dW32;
            uf += dU32;
            vf += dV32;
            w = 1.0 / zf;
            uB = TruncToInt32Fast(uf * w);
            vB = TruncToInt32Fast(vf * w);
        };
        if (blocks > 0)
            farEnd();
        for (int32_t b = 0; b < blocks; ++b) {
            const uint32_t du = static_cast<uint32_t>((static_cast<int64_t>(uB) - uA) >> 5) << 6;
            const uint32_t dv = static_cast<uint32_t>((static_cast<int64_t>(vB) - vA) >> 5) << 6;
            const uint32_t uStart = static_cast<uint32_t>(uA) << 6;
            const uint32_t vStart = static_cast<uint32_t>(vA) << 6;
            uA = uB;
            vA = vB;
            if (b + 1 < blocks)
                farEnd();
            run(32, uStart, vStart, du, dv);
        }
        const int32_t r = n & 31;
        if (r > 0) {
            w = 1.0 / (zf + r * static_cast<double>(g.dWdx));
            uB = TruncToInt32Fast((uf + r * static_cast<double>(g.dUdx)) * w);
            vB = TruncToInt32Fast((vf + r * static_cast<double>(g.dVdx)) * w);
            const double inverse = 1.0 / r;
            const uint32_t du = static_cast<uint32_t>(TruncToInt32Fast((static_cast<double>(uB) - uA) * inverse))
                                << 6;
            const uint32_t dv = static_cast<uint32_t>(TruncToInt32Fast((static_cast<double>(vB) - vA) * inverse))
                                << 6;
            run(r, static_cast<uint32_t>(uA) << 6, static_cast<uint32_t>(vA) << 6, du, dv);
        }
    }
}

template <bool Paletted, bool Depth, bool Perspective, PixOp Op>
void PortableSpan(int32_t xs, int32_t xe, ScanEdge *left, ScanEdge *) {
    const SpanGlobalsRecord &g = SpanGlobals;
    const int32_t n = xe - xs;
    const double d = (static_cast<double>(xs) + 1.0) - left->x;
    const SpanConstants k = {g.texturePixels,
                             g.palettePixels,
                             static_cast<uint32_t>(g.uMask),
                             static_cast<uint32_t>(g.vMask),
                             static_cast<uint32_t>(g.texelShift),
                             g.colourKeyPixel,
                             static_cast<uint32_t>(g.zStep),
                             static_cast<uint32_t>(g.iStep),
                             ChannelsNow()};
    SpanCursor c = {reinterpret_cast<uint16_t *>(g.targetRow) + xs,
                    Depth ? reinterpret_cast<uint32_t *>(g.zRow) + xs : nullptr, 0, 0};
    if constexpr (IsGouraud(Op))
        c.intensity = static_cast<uint32_t>(TruncToInt32Fast(left->intensity + d * g.dIdx));
    if constexpr (Depth) {
        const double w = left->w + d * g.dWdx;
        c.depth = static_cast<uint32_t>(TruncToInt32Fast(Perspective ? w * kTwoTo31 : w));
    }

#if defined(__SSE2__)
    constexpr bool kWriteOnly = Op == PixOp::Plain || Op == PixOp::Opacity || Op == PixOp::OpacityGouraud;
    if constexpr (!Paletted && kWriteOnly) {
        if (n >= 8 && EightsFit<Op>(c, n, k)) {
            // A key past 16 bits matches no texel.
            if (IsKeyed(Op) && k.key <= 0xFFFF) {
                EightPixels<Depth, Op, IsKeyed(Op)> eights(c, k);
                WalkSpan<Perspective>(n, d, left,
                                      [&](int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
                                          eights.Run(count, u, v, du, dv);
                                      });
            } else {
                EightPixels<Depth, Op, false> eights(c, k);
                WalkSpan<Perspective>(n, d, left,
                                      [&](int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
                                          eights.Run(count, u, v, du, dv);
                                      });
            }
            return;
        }
    }
#endif
    WalkSpan<Perspective>(n, d, left, [&](int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
        RunPixels<Paletted, Depth, Op>(c, count, u, v, du, dv, k);
    });
}

void SpanFlat(int32_t xs, int32_t xe, ScanEdge *, ScanEdge *) {
    uint16_t *target = reinterpret_cast<uint16_t *>(SpanGlobals.targetRow);
    const uint16_t pixel = static_cast<uint16_t>(SpanGlobals.colourPixel);
    for (int32_t x = xs; x < xe; ++x)
        target[x] = pixel;
}

uint32_t StartDepth(int32_t xs, const ScanEdge *left) {
    const double d = (static_cast<double>(xs) + 1.0) - left->x;
    return static_cast<uint32_t>(TruncToInt32Fast(left->w + d * SpanGlobals.dWdx));
}

// The portable flat and depth-only spans reject an equal depth, unlike the textured ones.
void SpanZi32Flat(int32_t xs, int32_t xe, ScanEdge *left, ScanEdge *) {
    uint16_t *target = reinterpret_cast<uint16_t *>(SpanGlobals.targetRow);
    uint32_t *cells = reinterpret_cast<uint32_t *>(SpanGlobals.zRow);
    const uint16_t pixel = static_cast<uint16_t>(SpanGlobals.colourPixel);
    uint32_t z = StartDepth(xs, left);
    for (int32_t x = xs; x < xe; ++x, z += static_cast<uint32_t>(SpanGlobals.zStep))
        if (z > cells[x]) {
            target[x] = pixel;
            cells[x] = z;
        }
}

void SpanZi32b32(int32_t xs, int32_t xe, ScanEdge *left, ScanEdge *) {
    uint32_t *cells = reinterpret_cast<uint32_t *>(SpanGlobals.zRow);
    uint32_t z = StartDepth(xs, left);
    for (int32_t x = xs; x < xe; ++x, z += static_cast<uint32_t>(SpanGlobals.zStep))
        if (z > cells[x])
            cells[x] = z;
}

void SpanZi32b15(int32_t xs, int32_t xe, ScanEdge *left, ScanEdge *) {
    uint16_t *cells = reinterpret_cast<uint16_t *>(SpanGlobals.zRow);
    uint32_t z = StartDepth(xs, left);
    const uint32_t step = static_cast<uint32_t>(SpanGlobals.zStep);
    // Written as a select, without a branch the short spans of small triangles mispredict: an
    // equal depth stores the same value again.
    for (int32_t x = xs; x < xe; ++x, z += step) {
        const uint16_t high = static_cast<uint16_t>(z >> 16);
        cells[x] = high > cells[x] ? high : cells[x];
    }
}

// The projected-shadow test: a scene pixel takes the shadow colour when the light's depth map
// holds something nearer the light than the point already drawn there.
void SpanShadowFlat(int32_t xs, int32_t xe, ScanEdge *, ScanEdge *) {
    const SpanGlobalsRecord &g = SpanGlobals;
    uint16_t *target = reinterpret_cast<uint16_t *>(g.targetRow);
    const uint32_t *cells = reinterpret_cast<const uint32_t *>(g.zRow);
    const uint16_t *map = reinterpret_cast<const uint16_t *>(g.texturePixels);
    for (int32_t x = xs; x < xe; ++x) {
        const uint32_t zq = cells[x];
        if (zq == 0)
            continue;
        const double a = g.shadowA + static_cast<double>(x) * g.shadowAStepX;
        const double b = g.shadowB + static_cast<double>(x) * g.shadowBStepX;
        const double c = g.shadowC + static_cast<double>(x) * g.shadowCStepX;
        const double w = 1.0 / (zq * (1.0 / kTwoTo31));
        const double p = g.shadowP0 + w * c;
        const double q = g.shadowQ0 + w * a;
        const double r = g.shadowR0 + w * b;
        if (!(g.shadowSlope1 * p < q && q < g.shadowSlope2 * p && g.shadowSlope3 * p < r &&
              r < g.shadowSlope4 * p))
            continue;
        const int32_t u = TruncToInt32(q / p + g.shadowCentreU);
        const int32_t v = TruncToInt32(r / p + g.shadowCentreV);
        // The slopes are meant to keep the point on the map; the map's size is checked as well so
        // that no other slopes make the test read past it.
        if (u < 0 || v < 0 || u >= g.textureWidth || v >= g.textureHeight)
            continue;
        const uint32_t t = map[static_cast<int64_t>(v) * g.texturePitch + u];
        if (t == 0)
            continue;
        if (TruncToInt32(t - 32767.0 / p) > g.shadowBias)
            target[x] = static_cast<uint16_t>(g.colourPixel);
    }
}

struct KeyedSpan {
    uint32_t key;
    SpanRoutine span;
};

template <bool Paletted, bool Depth, bool Perspective, int... Ops>
void AddKind(std::vector<KeyedSpan> &out, std::integer_sequence<int, Ops...>) {
    const uint32_t base = ModeTexture | (Paletted ? ModePalette : 0) | (Depth ? 0x106 : 0) |
                          (Perspective ? ModePerspective | ModeW : 0);
    (out.push_back(
         {base | kPixOpBits[Ops], &PortableSpan<Paletted, Depth, Perspective, static_cast<PixOp>(Ops)>}),
     ...);
}

const std::vector<KeyedSpan> &PortableSpans() {
    static const std::vector<KeyedSpan> spans = [] {
        std::vector<KeyedSpan> out;
        const auto ops = std::make_integer_sequence<int, kPixOpCount>();
        AddKind<true, false, false>(out, ops);
        AddKind<true, false, true>(out, ops);
        AddKind<true, true, false>(out, ops);
        AddKind<true, true, true>(out, ops);
        AddKind<false, false, false>(out, ops);
        AddKind<false, false, true>(out, ops);
        AddKind<false, true, false>(out, ops);
        AddKind<false, true, true>(out, ops);
        out.push_back({ModeFlat, &SpanFlat});
        out.push_back({0x107, &SpanZi32Flat});
        out.push_back({0x106, &SpanZi32b32});
        out.push_back({0x806, &SpanZi32b15});
        out.push_back({0x10117, &SpanShadowFlat});
        return out;
    }();
    return spans;
}

} // namespace

SpanRoutine PortableSpanForKey(uint32_t modeKey) {
    modeKey &= ~ModeAutoAffine;
    for (const KeyedSpan &s : PortableSpans())
        if (s.key == modeKey)
            return s.span;
    return nullptr;
}
