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

// The 16-bit members that only write, 32 pixels at a time in passes: texel addresses, texels,
// shades, then the tests with the stores. Every pass but the texel reads is a fixed-length loop
// over small arrays without branches, which the compiler turns into vector code. A pixel that fails
// a test has its old value stored back, so it stays as it was.
constexpr int32_t kPassChunk = 32;

// Whether the mono shade of levels 0..31 can be taken in 16-bit products: blue in the low five
// bits, red's field above bit 4, and no field times 31 past 16 bits.
inline bool Shade16Fits(const Channels &ch) {
    return ch.mask[2] == 0x1F && (ch.mask[0] & 0x1F) == 0 && (ch.mask[0] >> 5) * 31 <= 0xFFFF &&
           ch.mask[1] * 31 <= 0xFFFF && (ch.mask[0] | ch.mask[1]) <= 0xFFFF;
}

template <bool Depth, PixOp Op>
[[gnu::always_inline]] inline void RunChunkInPasses(SpanCursor &c, uint32_t u, uint32_t v, uint32_t du,
                                                    uint32_t dv, const SpanConstants &k) {
    const uint16_t *const texels16 = reinterpret_cast<const uint16_t *>(k.texels);
    const uint32_t uMask = k.uMask, vMask = k.vMask, shift = k.shift, key = k.key;
    const uint16_t red = static_cast<uint16_t>(k.ch.mask[0]);
    const uint16_t green = static_cast<uint16_t>(k.ch.mask[1]);
    alignas(16) uint16_t texels[kPassChunk];
    alignas(16) uint16_t shades[kPassChunk];
    // The texel reads cannot be vector code; their addresses are taken beside them, as running
    // sums, so that no array of addresses goes through memory.
    // Eight texels are put together in a register and stored at once, so that the shading pass's
    // vector reads find them in one store rather than waiting for eight.
    using Eight = uint16_t __attribute__((vector_size(16)));
    for (int32_t j = 0; j < kPassChunk; j += 8) {
        Eight eight;
#pragma GCC unroll 8
        for (int32_t i = 0; i < 8; ++i, u += du, v += dv)
            eight[i] = texels16[((u & uMask) | (v & vMask)) >> shift];
        std::memcpy(&texels[j], &eight, sizeof eight);
    }
    if constexpr (IsGouraud(Op)) {
        uint32_t intensity = c.intensity;
        for (int32_t j = 0; j < kPassChunk; ++j, intensity += k.intensityStep) {
            // Shade5 in 16-bit products (see Shade16Fits): red's field starts above bit 4, so its
            // product may be taken after the shift.
            const uint16_t level = static_cast<uint16_t>(intensity >> 10);
            const uint16_t t = texels[j];
            const uint16_t r = static_cast<uint16_t>(static_cast<uint16_t>((t & red) >> 5) * level) & red;
            const uint16_t b = static_cast<uint16_t>(static_cast<uint16_t>((t & 0x1F) * level) >> 5);
            const uint16_t g = static_cast<uint16_t>(static_cast<uint16_t>((t & green) * level) >> 5) & green;
            shades[j] = static_cast<uint16_t>(r | g | b);
        }
        c.intensity = intensity;
    } else {
        for (int32_t j = 0; j < kPassChunk; ++j)
            shades[j] = texels[j];
    }
    uint16_t *const target = c.target;
    uint32_t *const cells = c.z;
    // Masks rather than choices, so that the compiler does not turn the loops back into branches.
    // The key's test and the target go in 16 bits, the depth's in 32, each in a loop of its own
    // width.
    alignas(16) uint16_t keep[kPassChunk];
    for (int32_t j = 0; j < kPassChunk; ++j) {
        if constexpr (IsKeyed(Op))
            keep[j] = static_cast<uint16_t>(0u - static_cast<uint32_t>(texels[j] != key));
        else
            keep[j] = 0xFFFF;
    }
    uint32_t depth = c.depth;
    if constexpr (Depth) {
        // The depth is a running sum: vector code has no 32-bit product.
        for (int32_t j = 0; j < kPassChunk; ++j) {
            const uint32_t z = depth;
            depth += k.zStep;
            const uint32_t mask = (0u - static_cast<uint32_t>(z >= cells[j])) & (0u - (keep[j] & 1u));
            cells[j] = (z & mask) | (cells[j] & ~mask);
            keep[j] = static_cast<uint16_t>(mask);
        }
    }
    for (int32_t j = 0; j < kPassChunk; ++j)
        target[j] = static_cast<uint16_t>((shades[j] & keep[j]) | (target[j] & ~keep[j]));
    c.target += kPassChunk;
    if constexpr (Depth) {
        c.z += kPassChunk;
        c.depth = depth;
    }
}

template <bool Paletted, bool Depth, PixOp Op>
[[gnu::always_inline]] inline void RunPixels(SpanCursor &c, int32_t count, uint32_t u, uint32_t v,
                                             uint32_t du, uint32_t dv, const SpanConstants &k) {
    constexpr bool kWriteOnly =
        Op == PixOp::Opacity || Op == PixOp::OpacityGouraud || (Depth && Op == PixOp::Plain);
    if constexpr (!Paletted && kWriteOnly) {
        // The passes shift in 32 bits, and the shades need levels of 0..31.
        if (count >= kPassChunk && k.shift < 32 &&
            (!IsGouraud(Op) || (LevelsFit(c.intensity, k.intensityStep, count) && Shade16Fits(k.ch)))) {
            int32_t left = count;
            for (; left >= kPassChunk; left -= kPassChunk) {
                RunChunkInPasses<Depth, Op>(c, u, v, du, dv, k);
                u += kPassChunk * du;
                v += kPassChunk * dv;
            }
            RunPixelsAs<Paletted, Depth, Op, IsGouraud(Op)>(c, left, u, v, du, dv, k);
            return;
        }
    }
    if constexpr (!Paletted && IsGouraud(Op) && Op != PixOp::Gouraud) {
        if (count > 0 && LevelsFit(c.intensity, k.intensityStep, count)) {
            RunPixelsAs<Paletted, Depth, Op, true>(c, count, u, v, du, dv, k);
            return;
        }
    }
    RunPixelsAs<Paletted, Depth, Op, false>(c, count, u, v, du, dv, k);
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
        c.intensity = static_cast<uint32_t>(TruncToInt32(left->intensity + d * g.dIdx));
    if constexpr (Depth) {
        const double w = left->w + d * g.dWdx;
        c.depth = static_cast<uint32_t>(TruncToInt32(Perspective ? w * kTwoTo31 : w));
    }

    if constexpr (!Perspective) {
        const uint32_t u = static_cast<uint32_t>(TruncToInt32(left->u + d * g.dUdx)) << 6;
        const uint32_t v = static_cast<uint32_t>(TruncToInt32(left->v + d * g.dVdx)) << 6;
        RunPixels<Paletted, Depth, Op>(c, n, u, v, static_cast<uint32_t>(g.uStep),
                                       static_cast<uint32_t>(g.vStep), k);
    } else {
        // Exact texture coordinates every 32 pixels, stepped linearly in between.
        double zf = left->w + d * g.dWdx;
        double uf = left->u + d * g.dUdx;
        double vf = left->v + d * g.dVdx;
        double w = 1.0 / zf;
        int32_t uA = TruncToInt32(uf * w);
        int32_t vA = TruncToInt32(vf * w);
        // Each block's far end is divided out before the block before it is drawn, so that the
        // divide overlaps that block's pixels instead of holding up its own.
        const int32_t blocks = n >> 5;
        int32_t uB = 0, vB = 0;
        auto farEnd = [&] {
            zf += g.dWdx32;
            uf += g.dUdx32;
            vf += g.dVdx32;
            w = 1.0 / zf;
            uB = TruncToInt32(uf * w);
            vB = TruncToInt32(vf * w);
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
            RunPixels<Paletted, Depth, Op>(c, 32, uStart, vStart, du, dv, k);
        }
        const int32_t r = n & 31;
        if (r > 0) {
            w = 1.0 / (zf + r * static_cast<double>(g.dWdx));
            uB = TruncToInt32((uf + r * static_cast<double>(g.dUdx)) * w);
            vB = TruncToInt32((vf + r * static_cast<double>(g.dVdx)) * w);
            const double inverse = 1.0 / r;
            const uint32_t du = static_cast<uint32_t>(TruncToInt32((static_cast<double>(uB) - uA) * inverse))
                                << 6;
            const uint32_t dv = static_cast<uint32_t>(TruncToInt32((static_cast<double>(vB) - vA) * inverse))
                                << 6;
            RunPixels<Paletted, Depth, Op>(c, r, static_cast<uint32_t>(uA) << 6,
                                           static_cast<uint32_t>(vA) << 6, du, dv, k);
        }
    }
}

void SpanFlat(int32_t xs, int32_t xe, ScanEdge *, ScanEdge *) {
    uint16_t *target = reinterpret_cast<uint16_t *>(SpanGlobals.targetRow);
    const uint16_t pixel = static_cast<uint16_t>(SpanGlobals.colourPixel);
    for (int32_t x = xs; x < xe; ++x)
        target[x] = pixel;
}

uint32_t StartDepth(int32_t xs, const ScanEdge *left) {
    const double d = (static_cast<double>(xs) + 1.0) - left->x;
    return static_cast<uint32_t>(TruncToInt32(left->w + d * SpanGlobals.dWdx));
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
    for (int32_t x = xs; x < xe; ++x, z += static_cast<uint32_t>(SpanGlobals.zStep))
        if ((z >> 16) > cells[x])
            cells[x] = static_cast<uint16_t>(z >> 16);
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
