// The MMX family's textured spans, called directly on one row: pixel operations against their
// per-channel formulas on both 16-bit layouts, the intensity lanes, the depth test and write, the
// colour key, the paletted block, the perspective segments, and the packed form against its
// scalar twin.
#include "raster/mmx_family.h"

#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The switch of the family's wide paths (raster/draw_mmx.cpp).
extern bool gMmxWideShortSpans;

using namespace raster_test;

namespace {

constexpr int32_t kRowWidth = 256;

struct Channels {
    int32_t r, g, b;
};

// A row of a 16-bit target with a 64 x 64 texture (16-bit or paletted) and a z-buffer, bound and
// published; spans are called directly with hand-made edges and gradients.
class SpanRow {
public:
    explicit SpanRow(bool format565, bool paletted = false, int32_t width = kRowWidth, int32_t side = 64)
        : format565_(format565), width_(width), side_(side) {
        const uint32_t code = format565 ? kR5G6B5 : kR5G5B5;
        target_ = MakeSurface(width, 1, code);
        z_ = MakeSurface(width, 1, kZ32);
        texture_ = std::make_unique<CMipSurface>();
        if (paletted)
            texture_->CreatePaletted(side, side, Format(132), 256, 35, Format(code));
        else
            texture_->Create(side, side, Format(code));
        texture_->Lock(0);
        raster_.SetTarget(target_.get());
        raster_.SetZBuffer(z_.get());
        raster_.SetClipRect(CIntRect(0, 0, width - 1, 0));
        raster_.BeginDraw();
        raster_.SetTexture(texture_.get());
        SpanGlobals.targetRow = SpanGlobals.targetPixels;
        SpanGlobals.zRow = SpanGlobals.zPixels;
    }

    uint16_t Pack(Channels c) const {
        return static_cast<uint16_t>(format565_ ? (c.r << 11) | (c.g << 5) | c.b
                                                : (c.r << 10) | (c.g << 5) | c.b);
    }
    Channels Unpack(uint16_t p) const {
        return format565_ ? Channels{p >> 11, (p >> 5) & 63, p & 31}
                          : Channels{(p >> 10) & 31, (p >> 5) & 31, p & 31};
    }
    int32_t MaxGreen() const { return format565_ ? 63 : 31; }

    uint16_t &Texel(int32_t u, int32_t v) { return At<uint16_t>(*texture_, u, v); }
    uint8_t &Index(int32_t u, int32_t v) { return texture_->Row(v)[u]; }
    uint16_t *PaletteBlock() { return reinterpret_cast<uint16_t *>(texture_->data - 17920); }
    uint16_t &Pixel(int32_t x) { return At<uint16_t>(*target_, x, 0); }
    uint32_t &Depth(int32_t x) { return At<uint32_t>(*z_, x, 0); }

    // Texel coordinates at the first pixel's centre and their steps per pixel, in texels.
    ScanEdge Edge(int32_t xs, double u, double v, double du = 1.0, double dv = 0.0) {
        SpanGlobalsRecord &g = SpanGlobals;
        const int32_t l = side_ == 32 ? 5 : 6;
        const double uUnit = std::ldexp(1.0, 26 - 2 * l), vUnit = std::ldexp(1.0, 26 - l); // 2^(26 - lh - lw), 2^(26 - lh)
        g.dUdx = static_cast<float>(du * uUnit);
        g.dVdx = static_cast<float>(dv * vUnit);
        const uint32_t su = static_cast<uint32_t>(TruncToInt32(g.dUdx)) << 6;
        const uint32_t sv = static_cast<uint32_t>(TruncToInt32(g.dVdx)) << 6;
        g.uvStep = (static_cast<uint64_t>(sv) << 32) | su;
        g.uStep2 = (static_cast<uint64_t>(2 * su) << 32) | (2 * su);
        g.vStep2 = (static_cast<uint64_t>(2 * sv) << 32) | (2 * sv);
        g.dWdx = 0.0f;
        g.dWdx32 = 0.0f;
        g.dUdx32 = g.dUdx * 32.0f;
        g.dVdx32 = g.dVdx * 32.0f;
        ScanEdge e;
        e.x = static_cast<float>(xs) + 0.5f; // the first centre half a pixel on
        e.u = static_cast<float>(u * uUnit - 0.5 * g.dUdx);
        e.v = static_cast<float>(v * vUnit - 0.5 * g.dVdx);
        e.w = 1.0f;
        return e;
    }

    void Intensity(ScanEdge &e, int32_t i0, int32_t step) {
        SpanGlobals.dIdx = static_cast<float>(step);
        SpanGlobals.intensityStep = step & 0xFFFF;
        SpanGlobals.intensityStep2 = static_cast<uint64_t>((2 * step) & 0xFFFF) * 0x0001000100010001ull;
        e.intensity = static_cast<float>(i0) - 0.5f * static_cast<float>(step) + 0.25f;
    }

    void Depth(ScanEdge &e, uint32_t z0, int32_t step) {
        SpanGlobals.zStep = step;
        SpanGlobals.dWdx = static_cast<float>(step);
        e.w = static_cast<float>(static_cast<double>(z0) - 0.5 * step);
    }

    CSoftRasterizer raster_;

private:
    bool format565_;
    int32_t width_;
    int32_t side_;
    std::unique_ptr<CMipSurface> target_, z_, texture_;
};

int32_t Floor(int32_t a, int32_t b) {
    return static_cast<int32_t>(std::floor(static_cast<double>(a) / b));
}

TEST(MmxSpans, AddSaturatesEachChannelOnItsOwn) {
    for (bool f565 : {true, false}) {
        SpanRow row(f565);
        const int32_t g = f565 ? 40 : 20;
        row.Texel(0, 0) = row.Pack({20, g, 3});
        row.Pixel(0) = row.Pack({20, g, 5});
        ScanEdge e = row.Edge(0, 0.5, 0.5, 0.0);
        SpanTexture16LinearAddTransparency(0, 1, &e, &e);
        const Channels out = row.Unpack(row.Pixel(0));
        EXPECT_EQ(out.r, 31);
        EXPECT_EQ(out.g, row.MaxGreen());
        EXPECT_EQ(out.b, 8);
    }
}

TEST(MmxSpans, DestSubSrcOfTheSamePixelIsBlack) {
    for (bool f565 : {true, false}) {
        SpanRow row(f565);
        row.Texel(0, 0) = row.Pack({17, 9, 30});
        row.Pixel(0) = row.Pixel(1) = row.Pack({17, 9, 30});
        ScanEdge e = row.Edge(0, 0.5, 0.5, 0.0);
        SpanTexture16LinearDestSubSrcTransparency(0, 2, &e, &e);
        EXPECT_EQ(row.Pixel(0), 0);
        EXPECT_EQ(row.Pixel(1), 0);
    }
}

TEST(MmxSpans, FullIntensityGivesThirtyOneThirtySecondsOfTheTexel) {
    for (bool f565 : {true, false}) {
        SpanRow row(f565);
        row.Texel(0, 0) = row.Pack({31, row.MaxGreen(), 31});
        ScanEdge e = row.Edge(0, 0.5, 0.5, 0.0);
        row.Intensity(e, 32767, 0);
        SpanTexture16LinearGouraudmono(0, 3, &e, &e);
        for (int x = 0; x < 3; ++x) {
            const Channels out = row.Unpack(row.Pixel(x));
            EXPECT_EQ(out.r, f565 ? 30 : 29); // r5g5b5 red loses its lowest bit first
            EXPECT_EQ(out.g, f565 ? 61 : 30);
            EXPECT_EQ(out.b, 30);
        }
    }
}

TEST(MmxSpans, ARisingLaneStopsAtFullIntensity) {
    SpanRow row(true);
    row.Texel(0, 0) = row.Pack({31, 63, 31});
    ScanEdge e = row.Edge(0, 0.5, 0.5, 0.0);
    row.Intensity(e, 31000, 400);
    SpanTexture16LinearGouraudmono(0, 16, &e, &e);
    for (int x = 0; x < 16; ++x) {
        const int32_t m = std::min(31000 + 400 * x, 32767) >> 10;
        EXPECT_EQ(row.Unpack(row.Pixel(x)).g, 63 * m / 32) << x;
    }
}

TEST(MmxSpans, AMultiplierOfThirtyTwoOrMoreWrapsEachChannel) {
    SpanRow row(true);
    row.Texel(0, 0) = row.Pack({31, 63, 31});
    ScanEdge e = row.Edge(0, 0.5, 0.5, 0.0);
    row.Intensity(e, -2048, 0); // the lane read unsigned gives m = 62
    SpanTexture16LinearGouraudmono(0, 1, &e, &e);
    const Channels out = row.Unpack(row.Pixel(0));
    EXPECT_EQ(out.r, (31 * 62 / 32) % 32);
    EXPECT_EQ(out.g, (63 * 62 / 32) % 64);
    EXPECT_EQ(out.b, (31 * 62 / 32) % 32);
}

TEST(MmxSpans, CopyMembersWriteTheirDepthStepByStep) {
    SpanRow row(true);
    row.Texel(0, 0) = 0x1234;
    ScanEdge e = row.Edge(2, 0.5, 0.5, 0.0);
    row.Depth(e, 1000, 3);
    SpanZi32Texture16Linear(2, 6, &e, &e);
    EXPECT_EQ(row.Depth(1), 0u);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(row.Depth(2 + x), 1000u + 3 * x);
        EXPECT_EQ(row.Pixel(2 + x), 0x1234);
    }
    EXPECT_EQ(row.Depth(6), 0u);
}

TEST(MmxSpans, TheDepthTestPassesEqualValuesAndBlendsLeaveTheDepth) {
    SpanRow row(true);
    row.Texel(0, 0) = row.Pack({1, 1, 1});
    for (int x = 0; x < 4; ++x)
        row.Depth(x) = 1000 + 3 * x + (x == 2 ? 1 : 0); // column 2 is nearer than the span
    ScanEdge e = row.Edge(0, 0.5, 0.5, 0.0);
    row.Depth(e, 1000, 3);
    SpanZi32Texture16LinearAddTransparency(0, 4, &e, &e);
    EXPECT_EQ(row.Pixel(0), row.Pack({1, 1, 1}));
    EXPECT_EQ(row.Pixel(2), 0);
    EXPECT_EQ(row.Pixel(3), row.Pack({1, 1, 1}));
    EXPECT_EQ(row.Depth(2), 1007u);
    EXPECT_EQ(row.Depth(3), 1009u);
}

TEST(MmxSpans, ThePerspectiveDepthIsWTimesTwoToThe31) {
    for (auto [w, z] : {std::pair{1.0f, 0x80000000u}, std::pair{0.5f, 0x40000000u}}) {
        SpanRow row(true);
        ScanEdge e = row.Edge(0, 0.5, 0.5, 0.0);
        e.w = w;
        SpanGlobals.zStep = 0;
        SpanZi32Texture16FastPerspective(0, 1, &e, &e);
        EXPECT_EQ(row.Depth(0), z);
    }
}

TEST(MmxSpans, APairWhoseFirstPixelFailsKeepsTheSecondsOwnDepthAndLane) {
    for (bool keyed : {false, true}) {
        SpanRow row(true);
        row.Texel(0, 0) = row.Pack({31, 63, 31});
        row.Texel(1, 0) = row.Pack({31, 63, 31});
        row.Texel(5, 5) = 0x0841;
        SpanGlobals.colourKeyPixel = 0x0841;
        // Pixel 0 fails the depth test, or its texel is the key.
        ScanEdge e = keyed ? row.Edge(0, 5.5, 5.5, -4.0, -5.0) : row.Edge(0, 0.5, 0.5, 0.0);
        if (!keyed)
            row.Depth(0) = 0xFFFFFFFF;
        row.Intensity(e, 10240, 5120);
        row.Depth(e, 500, 7);
        if (keyed)
            SpanZi32Texture16LinearOpacityGouraudmono(0, 3, &e, &e);
        else
            SpanZi32Texture16LinearGouraudmono(0, 3, &e, &e);
        EXPECT_EQ(row.Pixel(0), 0) << keyed;
        EXPECT_EQ(row.Depth(0), keyed ? 0u : 0xFFFFFFFFu);
        EXPECT_EQ(row.Unpack(row.Pixel(1)).g, 63 * 15 / 32) << keyed; // lane 10240 + 5120
        EXPECT_EQ(row.Depth(1), 507u);
        EXPECT_EQ(row.Depth(2), 514u);
    }
}

TEST(MmxSpans, PalettedSpansReadTheBlockInFrontOfTheTexels) {
    SpanRow row(true, true);
    uint16_t *block = row.PaletteBlock();
    for (int i = 0; i < 35 * 256; ++i)
        block[i] = static_cast<uint16_t>(i * 7 + 1);
    row.Index(0, 0) = 77;
    ScanEdge e = row.Edge(0, 0.5, 0.5, 0.0);
    SpanTexture8Linear(0, 1, &e, &e);
    const uint8_t *texels = SpanGlobals.texturePixels;
    uint16_t expected;
    std::memcpy(&expected, texels - 17920 + 2 * 77, 2);
    EXPECT_EQ(row.Pixel(0), expected);
    for (int32_t m : {0, 5, 31}) {
        row.Intensity(e, m << 10, 0);
        SpanTexture8LinearGouraudmono(0, 1, &e, &e);
        std::memcpy(&expected, texels - (16384 - 512 * m) + 2 * 77, 2);
        EXPECT_EQ(row.Pixel(0), expected) << m;
    }
    // The key compares the index; a key above 255 never matches.
    row.Pixel(0) = 0xBEEF;
    SpanGlobals.colourKeyPixel = 77;
    SpanTexture8LinearOpacity(0, 1, &e, &e);
    EXPECT_EQ(row.Pixel(0), 0xBEEF);
    SpanGlobals.colourKeyPixel = 256 + 77;
    SpanTexture8LinearOpacity(0, 1, &e, &e);
    EXPECT_EQ(row.Pixel(0), block[77]);
}

// The perspective rule written out on its own: exact coordinates every 32 pixels, affine between,
// the last segment stepped from its exact end.
std::vector<int32_t> ExpectedColumns(int32_t n, double up, double w) {
    const SpanGlobalsRecord &g = SpanGlobals;
    int32_t full = 0, last = n;
    if (n > 32) {
        full = n >> 5;
        last = n & 31;
        if (last == 0) {
            --full;
            last = 32;
        }
    }
    std::vector<int32_t> starts;
    double uk = up, wk = w;
    for (int32_t k = 0; k <= full; ++k) {
        if (k > 0) {
            uk += g.dUdx32;
            wk += g.dWdx32;
        }
        starts.push_back(TruncToInt32(uk / wk));
    }
    std::vector<int32_t> cols;
    for (int32_t k = 0; k < full; ++k)
        for (int32_t j = 0; j < 32; ++j)
            cols.push_back(static_cast<int32_t>((static_cast<uint32_t>(starts[k]) +
                                                 j * ((starts[k + 1] >> 5) - (starts[k] >> 5))) >>
                                                14) &
                           63);
    const double us = uk / wk;
    const double ue =
        (uk + (last - 1) * static_cast<double>(g.dUdx)) / (wk + (last - 1) * static_cast<double>(g.dWdx));
    const int32_t du = last > 1 ? TruncToInt32((ue - us) * lastSegmentReciprocal[last][0]) : 0;
    for (int32_t j = 0; j < last; ++j)
        cols.push_back(static_cast<int32_t>((static_cast<uint32_t>(starts[full]) + j * du) >> 14) & 63);
    return cols;
}

TEST(MmxSpans, PerspectiveSpansUseTheirSegments) {
    for (int32_t n : {1, 32, 33, 64, 70}) {
        for (double dwdx : {0.0, -0.004}) {
            SpanRow row(true);
            for (int32_t u = 0; u < 64; ++u)
                row.Texel(u, 0) = static_cast<uint16_t>(u);
            ScanEdge e = row.Edge(3, 0.0, 0.0, 0.0);
            const double w0 = 1.0, dudx = 0.9 * 16384.0;
            SpanGlobals.dUdx = static_cast<float>(dudx);
            SpanGlobals.dUdx32 = static_cast<float>(dudx * 32.0);
            SpanGlobals.dWdx = static_cast<float>(dwdx);
            SpanGlobals.dWdx32 = static_cast<float>(dwdx * 32.0);
            e.w = static_cast<float>(w0 - 0.5 * dwdx);
            e.u = static_cast<float>(2.0 * 16384.0 - 0.5 * dudx);
            SpanTexture16FastPerspective(3, 3 + n, &e, &e);
            const double up = static_cast<double>(e.u) + SpanGlobals.dUdx * 0.5;
            const double w = static_cast<double>(e.w) + SpanGlobals.dWdx * 0.5;
            const std::vector<int32_t> cols = ExpectedColumns(n, up, w);
            for (int32_t j = 0; j < n; ++j)
                ASSERT_EQ(row.Pixel(3 + j), cols[j]) << n << " " << dwdx << " pixel " << j;
            EXPECT_EQ(row.Pixel(3 + n), 0);
            EXPECT_EQ(SpanGlobals.segmentTable[0][0], TruncToInt32(up / w));
        }
    }
}

TEST(MmxSpans, APerspectiveSpanStopsAtTheSegmentTablesEnd) {
    SpanRow row(true, false, 4200);
    row.Texel(0, 0) = 0x5555;
    for (int32_t x = 0; x < 4200; ++x)
        row.Pixel(x) = 0xAAAA;
    ScanEdge e = row.Edge(0, 0.5, 0.5, 0.0);
    SpanTexture16FastPerspective(0, 4200, &e, &e);
    EXPECT_EQ(row.Pixel(4095), 0x5555);
    EXPECT_EQ(row.Pixel(4096), 0xAAAA);
}

// The per-channel formulas of the pixel operations, against pixels drawn by the spans.
struct Formula {
    SpanRoutine span;
    MmxOperation op;
};

Channels Expected(MmxOperation op, Channels s, Channels d, Channels k, int32_t m, bool f565, int32_t maxG) {
    auto modulate = [&](Channels c) {
        // A multiplier of 32 or more wraps each channel within its field.
        return Channels{(f565 ? c.r * m / 32 : (c.r / 2) * m / 16) % 32, c.g * m / 32 % (maxG + 1),
                        c.b * m / 32 % 32};
    };
    auto scaled = [&](Channels c) {
        return Channels{std::min(f565 ? 2 * (c.r * k.r / 32) : 2 * ((c.r / 2) * k.r / 16), 31),
                        std::min(c.g * k.g / 16, maxG), std::min(2 * (c.b * k.b / 32), 31)};
    };
    auto add = [&](Channels a, Channels b) {
        return Channels{std::min(a.r + b.r, 31), std::min(a.g + b.g, maxG), std::min(a.b + b.b, 31)};
    };
    auto sub = [](Channels a, Channels b) {
        return Channels{std::max(a.r - b.r, 0), std::max(a.g - b.g, 0), std::max(a.b - b.b, 0)};
    };
    auto blend = [&](Channels a, Channels b) {
        return Channels{f565 ? b.r + Floor((a.r - b.r) * k.r, 32)
                             : 2 * ((b.r >> 1) + Floor(((a.r >> 1) - (b.r >> 1)) * k.r, 32)),
                        b.g + Floor((a.g - b.g) * k.g, 32), b.b + Floor((a.b - b.b) * k.b, 32)};
    };
    switch (op) {
    case MmxOperation::Add:
        return add(s, d);
    case MmxOperation::AddGouraud:
        return add(modulate(s), d);
    case MmxOperation::SrcSubDest:
        return sub(s, d);
    case MmxOperation::DestSubSrc:
        return sub(d, s);
    case MmxOperation::AddVar:
        return add(d, scaled(s));
    case MmxOperation::SrcSubDestVar:
        return sub(scaled(s), d);
    case MmxOperation::DestSubSrcVar:
        return sub(d, scaled(s));
    case MmxOperation::Gouraud:
        return modulate(s);
    default:
        return blend(modulate(s), d);
    }
}

TEST(MmxSpans, PixelOperationsFollowTheirChannelFormulas) {
    const Formula formulas[] = {
        {&SpanTexture16LinearAddTransparency, MmxOperation::Add},
        {&SpanTexture16LinearAddTransparencyGouraudmono, MmxOperation::AddGouraud},
        {&SpanTexture16LinearSrcSubDestTransparency, MmxOperation::SrcSubDest},
        {&SpanTexture16LinearDestSubSrcTransparency, MmxOperation::DestSubSrc},
        {&SpanTexture16LinearAddVarTransparency, MmxOperation::AddVar},
        {&SpanTexture16LinearSrcSubDestVarTransparency, MmxOperation::SrcSubDestVar},
        {&SpanTexture16LinearDestSubSrcVarTransparency, MmxOperation::DestSubSrcVar},
        {&SpanTexture16LinearGouraudmono, MmxOperation::Gouraud},
        {&SpanTexture16LinearVarTransparencyGouraudmono, MmxOperation::VarGouraud},
    };
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (bool f565 : {true, false}) {
        SpanRow row(f565);
        const int32_t maxG = row.MaxGreen();
        for (const Formula &formula : formulas)
            for (int run = 0; run < 60; ++run) {
                const Channels k{static_cast<int32_t>(next() % 33), static_cast<int32_t>(next() % 33),
                                 static_cast<int32_t>(next() % 33)};
                row.raster_.SetModulateColour(k.r / 32.0f, k.g / 32.0f, k.b / 32.0f, 1.0f);
                std::vector<Channels> texels(64), dests(64);
                for (int32_t x = 0; x < 64; ++x) {
                    texels[x] = {static_cast<int32_t>(next() % 32), static_cast<int32_t>(next() % (maxG + 1)),
                                 static_cast<int32_t>(next() % 32)};
                    dests[x] = {static_cast<int32_t>(next() % 32), static_cast<int32_t>(next() % (maxG + 1)),
                                static_cast<int32_t>(next() % 32)};
                    row.Texel(x, 0) = row.Pack(texels[x]);
                    row.Pixel(x) = row.Pack(dests[x]);
                }
                ScanEdge e = row.Edge(0, 0.5, 0.5);
                const int32_t i0 = static_cast<int32_t>(next() % 32768);
                const int32_t step = static_cast<int32_t>(next() % 1024) - 512;
                row.Intensity(e, i0, step);
                formula.span(0, 64, &e, &e);
                for (int32_t x = 0; x < 64; ++x) {
                    const int32_t lane = std::clamp(i0 + x * step, -32768, 32767);
                    const int32_t m = static_cast<uint16_t>(lane) >> 10;
                    const Channels want = Expected(formula.op, texels[x], dests[x], k, m, f565, maxG);
                    const Channels got = row.Unpack(row.Pixel(x));
                    const bool alpha = formula.op == MmxOperation::VarGouraud;
                    // r5g5b5 alpha blends: the lowest red bit is left to the arithmetic.
                    const int32_t redMask = alpha && !f565 ? 30 : 31;
                    ASSERT_EQ(got.r & redMask, want.r & redMask)
                        << f565 << " op " << int(formula.op) << " x " << x;
                    ASSERT_EQ(got.g, want.g) << f565 << " op " << int(formula.op) << " x " << x;
                    ASSERT_EQ(got.b, want.b) << f565 << " op " << int(formula.op) << " x " << x;
                    if (!f565) {
                        ASSERT_EQ(row.Pixel(x) & 0x8000, 0);
                    }
                }
            }
    }
}

TEST(MmxSpans, TheLowestRedBitOfAFiveFiveFiveAlphaBlendIsWhatTheSplitFormSteps) {
    // The top four red bits follow the blend formula; the lowest is whatever the steps leave
    // (shift left 5, signed 16-bit lanes, arithmetic shift 5, D added back): pinned here.
    SpanRow row(false);
    row.raster_.SetModulateColour(0.5f, 0.5f, 0.5f, 1.0f);
    const struct {
        Channels s, d;
        Channels out;
    } cases[] = {{{31, 0, 0}, {0, 0, 0}, {14, 0, 0}},
                 {{0, 0, 0}, {31, 0, 0}, {15, 0, 0}},
                 {{17, 0, 5}, {4, 0, 9}, {8, 0, 6}},
                 {{31, 31, 31}, {0, 0, 0}, {14, 15, 15}}};
    for (const auto &c : cases) {
        row.Texel(0, 0) = row.Pack(c.s);
        row.Pixel(0) = row.Pack(c.d);
        ScanEdge e = row.Edge(0, 0.5, 0.5, 0.0);
        row.Intensity(e, 32767, 0);
        SpanTexture16LinearVarTransparencyGouraudmono(0, 1, &e, &e);
        const Channels out = row.Unpack(row.Pixel(0));
        EXPECT_EQ(out.r, c.out.r) << c.s.r << " over " << c.d.r;
        EXPECT_EQ(out.g, c.out.g);
        EXPECT_EQ(out.b, c.out.b);
    }
}

// Every key, packed against scalar, on random rows: identical pixels and depth cells.
class PackedAgainstScalar : public ::testing::TestWithParam<bool> {};

// The keys of the members whose texel kind, perspective and operation `wanted` accepts.
template <class Wanted> std::vector<uint32_t> KeysWhere(Wanted wanted) {
    std::vector<uint32_t> keys;
#define TBO_COLLECT(name, key, kind, perspective, op)                                                        \
    if (wanted(MmxTexelKind::kind, perspective, MmxOperation::op))                                           \
        keys.push_back(key);
    TBO_MMX_SPANS(TBO_COLLECT)
#undef TBO_COLLECT
    return keys;
}

// The paletted members with pixel arithmetic (those that do not copy the texel as it stands).
bool PalettedArithmetic(MmxTexelKind kind, MmxOperation op) {
    return kind == MmxTexelKind::Texture8 && op != MmxOperation::Plain && op != MmxOperation::Opacity &&
           op != MmxOperation::Gouraud && op != MmxOperation::OpacityGouraud;
}

// The rows the packed and the scalar form draw over the same pixels of the target row, each from
// its own copy of the edge, with the wide paths on or off.
struct BothForms {
    std::vector<uint16_t> packed, scalar;
};
BothForms DrawBothForms(SpanRoutine packed, SpanRoutine scalar, const ScanEdge &e, int32_t xs, int32_t n,
                        const uint16_t *pixels, size_t width, bool wide = true) {
    auto *target = reinterpret_cast<uint16_t *>(SpanGlobals.targetRow);
    BothForms rows;
    for (int form = 0; form < 2; ++form) {
        std::memcpy(target, pixels, width * sizeof *pixels);
        ScanEdge copy = e;
        gMmxWideShortSpans = wide;
        (form == 0 ? packed : scalar)(xs, xs + n, &copy, &copy);
        gMmxWideShortSpans = true;
        (form == 0 ? rows.packed : rows.scalar).assign(target, target + width);
    }
    return rows;
}

// Every key both ways on random rows of spans of 1 to maxLength pixels.
// A random shaded span from xs: its modulation, texture lanes, 1/w and intensities, drawn from
// `next` always in the same order.
template <typename Next>
ScanEdge RandomShadedEdge(SpanRow &row, Next &next, int32_t xs) {
    row.raster_.SetModulateColour((next() % 40) / 32.0f, (next() % 40) / 32.0f, (next() % 40) / 32.0f, 1.0f);
    ScanEdge e = row.Edge(xs, (next() % 4096) / 16.0, (next() % 4096) / 16.0,
                          (static_cast<int32_t>(next() % 512) - 256) / 64.0,
                          (static_cast<int32_t>(next() % 512) - 256) / 64.0);
    e.w = 0.25f + (next() % 1024) / 1024.0f;
    SpanGlobals.dWdx = (static_cast<int32_t>(next() % 256) - 128) / 65536.0f;
    SpanGlobals.dWdx32 = SpanGlobals.dWdx * 32.0f;
    row.Intensity(e, static_cast<int32_t>(next() % 40000) - 4000, static_cast<int32_t>(next() % 4096) - 2048);
    return e;
}

void ExpectEveryKeyDrawsTheSameRows(bool f565, int32_t maxLength, uint32_t seed) {
    struct Key {
        uint32_t key;
        bool paletted;
    };
    std::vector<Key> keys;
#define TBO_COLLECT(name, key, kind, perspective, op)                                                        \
    keys.push_back({key, MmxTexelKind::kind == MmxTexelKind::Texture8});
    TBO_MMX_SPANS(TBO_COLLECT)
#undef TBO_COLLECT
    ASSERT_EQ(keys.size(), 78u);
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    constexpr int kSpansPerKey = 10000;
    for (const Key &key : keys) {
        SpanRow row(f565, key.paletted, 96);
        if (key.paletted) {
            uint16_t *block = row.PaletteBlock();
            for (int i = 0; i < 35 * 256; ++i)
                block[i] = static_cast<uint16_t>(next());
        }
        for (int32_t v = 0; v < 64; ++v)
            for (int32_t u = 0; u < 64; ++u) {
                if (key.paletted)
                    row.Index(u, v) = static_cast<uint8_t>(next());
                else
                    row.Texel(u, v) = static_cast<uint16_t>(next());
            }
        SpanGlobals.colourKeyPixel = key.paletted ? next() % 256 : row.Texel(next() % 64, next() % 64);
        const SpanRoutine packed = MmxSpanForKey(key.key, MmxSpanForm::Packed);
        const SpanRoutine scalar = MmxSpanForKey(key.key, MmxSpanForm::Scalar);
        ASSERT_NE(packed, nullptr);
        ASSERT_NE(scalar, nullptr);
        for (int i = 0; i < kSpansPerKey; ++i) {
            const int32_t n = 1 + static_cast<int32_t>(next() % static_cast<uint32_t>(maxLength));
            const int32_t xs = static_cast<int32_t>(next() % (96 - n + 1));
            ScanEdge e = RandomShadedEdge(row, next, xs);
            SpanGlobals.zStep = static_cast<int32_t>(next() % 2048) - 1024;
            uint16_t pixels[96], outPixels[2][96];
            uint32_t depth[96], outDepth[2][96];
            for (int32_t x = 0; x < 96; ++x) {
                pixels[x] = static_cast<uint16_t>(next());
                depth[x] = next() << 8;
            }
            auto *target = reinterpret_cast<uint16_t *>(SpanGlobals.targetRow);
            auto *cells = reinterpret_cast<uint32_t *>(SpanGlobals.zRow);
            for (int form = 0; form < 2; ++form) {
                std::memcpy(target, pixels, sizeof pixels);
                std::memcpy(cells, depth, sizeof depth);
                ScanEdge copy = e;
                (form == 0 ? packed : scalar)(xs, xs + n, &copy, &copy);
                std::memcpy(outPixels[form], target, sizeof pixels);
                std::memcpy(outDepth[form], cells, sizeof depth);
            }
            ASSERT_EQ(std::memcmp(outPixels[0], outPixels[1], sizeof pixels), 0)
                << std::hex << "key 0x" << key.key << " span " << std::dec << i;
            ASSERT_EQ(std::memcmp(outDepth[0], outDepth[1], sizeof depth), 0)
                << std::hex << "key 0x" << key.key << " span " << std::dec << i;
        }
    }
}

TEST_P(PackedAgainstScalar, EveryKeyDrawsTheSameRows) {
    ExpectEveryKeyDrawsTheSameRows(GetParam(), 70, GetParam() ? 7u : 11u);
}

// The spans of small triangles, one to twelve pixels: the short perspective spans take a path of
// their own up to seven pixels.
TEST_P(PackedAgainstScalar, ShortSpansDrawTheSameRows) {
    ExpectEveryKeyDrawsTheSameRows(GetParam(), 12, GetParam() ? 23u : 29u);
}

// Every paletted key on spans of every length from one pixel to beyond two perspective segments,
// placed against either end of the row, with a key that is frequent among the texels: each length
// leaves its own tail after the last whole group, and nothing may be drawn outside the span.
TEST_P(PackedAgainstScalar, PalettedSpansOfEveryLengthAtBothEndsDrawTheSameRows) {
    const bool f565 = GetParam();
    constexpr int32_t kWidth = 80;
    const std::vector<uint32_t> keys =
        KeysWhere([](MmxTexelKind kind, bool, MmxOperation) { return kind == MmxTexelKind::Texture8; });
    ASSERT_FALSE(keys.empty());
    uint32_t seed = f565 ? 41u : 43u;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (uint32_t key : keys) {
        SpanRow row(f565, true, kWidth);
        uint16_t *block = row.PaletteBlock();
        for (int i = 0; i < 35 * 256; ++i)
            block[i] = static_cast<uint16_t>(next());
        // Few distinct texels, so that runs of keyed and unkeyed pixels of every length occur.
        for (int32_t v = 0; v < 64; ++v)
            for (int32_t u = 0; u < 64; ++u)
                row.Index(u, v) = static_cast<uint8_t>(next() % 4);
        SpanGlobals.colourKeyPixel = 2;
        const SpanRoutine packed = MmxSpanForKey(key, MmxSpanForm::Packed);
        const SpanRoutine scalar = MmxSpanForKey(key, MmxSpanForm::Scalar);
        ASSERT_NE(packed, nullptr);
        ASSERT_NE(scalar, nullptr);
        for (int32_t n = 1; n <= 72; ++n)
            for (bool atEnd : {false, true}) {
                const int32_t xs = atEnd ? kWidth - n : 0;
                ScanEdge e = RandomShadedEdge(row, next, xs);
                uint16_t pixels[kWidth];
                for (int32_t x = 0; x < kWidth; ++x)
                    pixels[x] = static_cast<uint16_t>(next());
                const BothForms rows = DrawBothForms(packed, scalar, e, xs, n, pixels, kWidth);
                ASSERT_EQ(rows.packed, rows.scalar)
                    << std::hex << "key 0x" << key << std::dec << " length " << n << (atEnd ? " at the end" : " at the start");
                for (int32_t x = 0; x < kWidth; ++x) {
                    if (x < xs || x >= xs + n) {
                        ASSERT_EQ(rows.packed[x], pixels[x]) << "key 0x" << std::hex << key << std::dec << " x " << x;
                    }
                }
            }
    }
}

// The perspective paletted members with pixel arithmetic on spans of three to five segments, on
// the wide path (set-up and runs in one function there) and on the eight-pixel groups, against
// the scalar form: the pixels, and the segment starts each form leaves in the table, up to the
// last segment's, for lengths ending a segment exactly and one pixel either side of it.
TEST_P(PackedAgainstScalar, LongPerspectivePalettedBlendsDrawTheScalarRowsAndSegments) {
    const bool f565 = GetParam();
    constexpr int32_t kWidth = 176;
    const std::vector<uint32_t> keys = KeysWhere([](MmxTexelKind kind, bool perspective, MmxOperation op) {
        return perspective && PalettedArithmetic(kind, op);
    });
    ASSERT_EQ(keys.size(), 9u);
    uint32_t seed = f565 ? 71u : 73u;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    SpanRow row(f565, true, kWidth);
    uint16_t *block = row.PaletteBlock();
    for (int i = 0; i < 35 * 256; ++i)
        block[i] = static_cast<uint16_t>(next());
    for (int32_t v = 0; v < 64; ++v)
        for (int32_t u = 0; u < 64; ++u)
            row.Index(u, v) = static_cast<uint8_t>(next() % 4 == 0 ? 2 : next() % 256);
    SpanGlobals.colourKeyPixel = 2;
    for (uint32_t key : keys) {
        const SpanRoutine packed = MmxSpanForKey(key, MmxSpanForm::Packed);
        const SpanRoutine scalar = MmxSpanForKey(key, MmxSpanForm::Scalar);
        ASSERT_NE(packed, nullptr);
        ASSERT_NE(scalar, nullptr);
        for (bool wide : {true, false})
            for (int32_t n : {65, 95, 96, 97, 120, 127, 128, 129, 150, 160})
                for (int repeat = 0; repeat < 8; ++repeat) {
                    const int32_t xs = static_cast<int32_t>(next() % static_cast<uint32_t>(kWidth - n + 1));
                    ScanEdge e = RandomShadedEdge(row, next, xs);
                    // Receding or nearing enough that each segment's steps differ.
                    SpanGlobals.dWdx = (static_cast<int32_t>(next() % 2) * 2 - 1) * 0.002f;
                    SpanGlobals.dWdx32 = SpanGlobals.dWdx * 32.0f;
                    e.w = 1.0f;
                    const int32_t segments = (n - 1) / 32 + 1; // the starts up to the last segment's
                    uint16_t pixels[kWidth], outPixels[2][kWidth];
                    int32_t starts[2][6][2];
                    for (int32_t x = 0; x < kWidth; ++x)
                        pixels[x] = static_cast<uint16_t>(next());
                    auto *target = reinterpret_cast<uint16_t *>(SpanGlobals.targetRow);
                    for (int form = 0; form < 2; ++form) {
                        std::memcpy(target, pixels, sizeof pixels);
                        std::memset(SpanGlobals.segmentTable, 0x5A, sizeof(int32_t[6][2]));
                        ScanEdge copy = e;
                        gMmxWideShortSpans = wide;
                        (form == 0 ? packed : scalar)(xs, xs + n, &copy, &copy);
                        gMmxWideShortSpans = true;
                        std::memcpy(outPixels[form], target, sizeof pixels);
                        std::memcpy(starts[form], SpanGlobals.segmentTable, sizeof starts[form]);
                    }
                    ASSERT_EQ(std::memcmp(outPixels[0], outPixels[1], sizeof pixels), 0)
                        << std::hex << "key 0x" << key << std::dec << (wide ? " wide" : " narrow")
                        << " length " << n << " from " << xs;
                    ASSERT_EQ(std::memcmp(starts[0], starts[1], sizeof(int32_t[2]) * segments), 0)
                        << std::hex << "key 0x" << key << std::dec << (wide ? " wide" : " narrow")
                        << " length " << n;
                }
    }
}

// The paletted members with pixel arithmetic, on the wide path where the processor has it and on
// the eight-pixel groups, against the scalar form: runs of 1 to 40 pixels at either end of the
// row over a texture magnified (its texels read as whole rows), near its last row, wrapping across
// its edges, read across its rows and minified; a frequent key among indices of every range; one
// shade row for the whole span, two rows on the two lanes, lanes that step through the rows and
// lanes that saturate.
TEST_P(PackedAgainstScalar, PalettedBlendsOnEitherPathDrawTheScalarRows) {
    const bool f565 = GetParam();
    constexpr int32_t kWidth = 48;
    const std::vector<uint32_t> keys =
        KeysWhere([](MmxTexelKind kind, bool, MmxOperation op) { return PalettedArithmetic(kind, op); });
    ASSERT_EQ(keys.size(), 18u);
    struct Lanes {
        int32_t start, step, second; // the second lane's offset from the first; pairs step 2 step
    };
    const Lanes lanes[] = {{20000, 0, 0},      {9000, 0, 1024},      {12000, 300, 300},
                           {32000, 2000, 2000}, {-32000, -2000, -2000}, {-100, 700, 700}};
    struct Walk {
        double u, v, du, dv, dw; // texels, texels per pixel, 1/w per pixel
    };
    const Walk walks[] = {{3.2, 4.7, 0.3, 0.05, 0.0},      {5.5, 30.6, 0.2, -0.03, -0.002},
                          {28.0, 31.2, 0.45, 0.02, 0.0},   {61.0, 63.4, 0.15, 0.01, 0.001},
                          {1.0, 2.0, -0.35, 0.4, -0.001}, {10.0, 10.0, 3.7, -2.2, 0.0}};
    uint32_t seed = f565 ? 53u : 59u;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int32_t side : {32, 64}) {
        SpanRow row(f565, true, kWidth, side);
        row.raster_.SetModulateColour(13 / 32.0f, 20 / 32.0f, 7 / 32.0f, 1.0f);
        uint16_t *block = row.PaletteBlock();
        for (int i = 0; i < 35 * 256; ++i)
            block[i] = static_cast<uint16_t>(next());
        for (int32_t v = 0; v < side; ++v)
            for (int32_t u = 0; u < side; ++u)
                row.Index(u, v) = static_cast<uint8_t>(next() % 4 == 0 ? 2 : next() % 256);
        SpanGlobals.colourKeyPixel = 2;
        for (uint32_t key : keys) {
            const SpanRoutine packed = MmxSpanForKey(key, MmxSpanForm::Packed);
            const SpanRoutine scalar = MmxSpanForKey(key, MmxSpanForm::Scalar);
            ASSERT_NE(packed, nullptr);
            ASSERT_NE(scalar, nullptr);
            for (bool wide : {true, false})
                for (const Lanes &lane : lanes)
                    for (const Walk &walk : walks)
                        for (int32_t n = 1; n <= 40; ++n)
                            for (bool atEnd : {false, true}) {
                                const int32_t xs = atEnd ? kWidth - n : 0;
                                ScanEdge e = row.Edge(xs, walk.u, walk.v, walk.du, walk.dv);
                                SpanGlobals.dWdx = static_cast<float>(walk.dw);
                                SpanGlobals.dWdx32 = static_cast<float>(walk.dw * 32.0);
                                row.Intensity(e, lane.start, lane.step);
                                SpanGlobals.intensityStep = lane.second & 0xFFFF;
                                uint16_t pixels[kWidth];
                                for (int32_t x = 0; x < kWidth; ++x)
                                    pixels[x] = static_cast<uint16_t>(next());
                                const BothForms rows = DrawBothForms(packed, scalar, e, xs, n, pixels, kWidth, wide);
                                ASSERT_EQ(rows.packed, rows.scalar)
                                    << std::hex << "key 0x" << key << std::dec << (wide ? " wide" : " narrow")
                                    << " side " << side << " lane " << lane.start << " walk " << walk.u << ","
                                    << walk.v << " length " << n << (atEnd ? " at the end" : " at the start");
                            }
        }
    }
}

// The paletted members with pixel arithmetic, on the wide path and on the eight-pixel groups,
// against the scalar form, over textures whose indices lie in one quarter of the palette row (as
// the few indices of a blob's inside do), in two quarters, or in one quarter with the key in
// another: the wide path reads one quarter of the row alone where every pixel it draws reads it,
// so that the keyed pixels, which it does not draw, must not choose the quarter. Magnified (the
// texels as whole rows) and minified (gathered), one shade row and lanes stepping through rows.
TEST_P(PackedAgainstScalar, PalettedBlendsOfOneQuarterOfTheRowDrawTheScalarRows) {
    const bool f565 = GetParam();
    constexpr int32_t kWidth = 48;
    const std::vector<uint32_t> keys =
        KeysWhere([](MmxTexelKind kind, bool, MmxOperation op) { return PalettedArithmetic(kind, op); });
    ASSERT_EQ(keys.size(), 18u);
    struct Lanes {
        int32_t start, step;
    };
    const Lanes lanes[] = {{20000, 0}, {3000, 1500}};
    struct Walk {
        double u, v, du, dv;
    };
    const Walk walks[] = {{3.2, 4.7, 0.3, 0.05}, {10.0, 10.0, 3.7, -2.2}};
    struct Indices {
        int32_t first, second, key; // indices from the first quarter, or the second's on odd texels
    };
    const Indices fills[] = {{0, 0, 200},   {64, 64, 2},   {128, 128, 2}, {192, 192, 2},
                             {192, 192, 0}, {0, 128, 255}, {64, 192, 2},  {128, 0, 70}};
    uint32_t seed = f565 ? 79u : 83u;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    SpanRow row(f565, true, kWidth, 32);
    row.raster_.SetModulateColour(21 / 32.0f, 9 / 32.0f, 30 / 32.0f, 1.0f);
    uint16_t *block = row.PaletteBlock();
    for (int i = 0; i < 35 * 256; ++i)
        block[i] = static_cast<uint16_t>(next());
    for (const Indices &fill : fills) {
        for (int32_t v = 0; v < 32; ++v)
            for (int32_t u = 0; u < 32; ++u)
                row.Index(u, v) = static_cast<uint8_t>(
                    next() % 4 == 0 ? fill.key : ((u + v) % 2 == 0 ? fill.first : fill.second) + next() % 64);
        SpanGlobals.colourKeyPixel = static_cast<uint32_t>(fill.key);
        for (uint32_t key : keys) {
            const SpanRoutine packed = MmxSpanForKey(key, MmxSpanForm::Packed);
            const SpanRoutine scalar = MmxSpanForKey(key, MmxSpanForm::Scalar);
            ASSERT_NE(packed, nullptr);
            ASSERT_NE(scalar, nullptr);
            for (bool wide : {true, false})
                for (const Lanes &lane : lanes)
                    for (const Walk &walk : walks)
                        for (int32_t n = 1; n <= 40; ++n)
                            for (bool atEnd : {false, true}) {
                                const int32_t xs = atEnd ? kWidth - n : 0;
                                ScanEdge e = row.Edge(xs, walk.u, walk.v, walk.du, walk.dv);
                                row.Intensity(e, lane.start, lane.step);
                                uint16_t pixels[kWidth];
                                for (int32_t x = 0; x < kWidth; ++x)
                                    pixels[x] = static_cast<uint16_t>(next());
                                const BothForms rows = DrawBothForms(packed, scalar, e, xs, n, pixels, kWidth, wide);
                                ASSERT_EQ(rows.packed, rows.scalar)
                                    << std::hex << "key 0x" << key << std::dec << (wide ? " wide" : " narrow")
                                    << " indices from " << fill.first << " and " << fill.second << ", key "
                                    << fill.key << ", lane step " << lane.step << ", walk " << walk.du
                                    << ", length " << n << (atEnd ? " at the end" : " at the start");
                            }
        }
    }
}

// The paletted alpha blends (the blob shadows' members) at every strength of each channel, none
// to beyond whole, against the scalar form: the wide path blends each channel in word lanes of
// its own, red carried across as the split form carries it, so that each channel's factor, the
// differences of either sign and both ends of each channel's range must give the same rows.
TEST_P(PackedAgainstScalar, PalettedAlphaBlendsAtEveryStrengthDrawTheScalarRows) {
    const bool f565 = GetParam();
    constexpr int32_t kWidth = 80;
    const std::vector<uint32_t> keys = KeysWhere([](MmxTexelKind kind, bool, MmxOperation op) {
        return kind == MmxTexelKind::Texture8 &&
               (op == MmxOperation::VarGouraud || op == MmxOperation::VarOpacityGouraud);
    });
    ASSERT_EQ(keys.size(), 4u);
    struct Strength {
        int32_t r, g, b; // thirty-seconds
    };
    const Strength strengths[] = {{0, 0, 0},    {32, 32, 32}, {1, 31, 16}, {31, 1, 0},
                                  {16, 0, 31},  {48, 63, 40}, {63, 17, 5}, {7, 45, 63}};
    struct Walk {
        double u, v, du, dv;
    };
    const Walk walks[] = {{3.2, 4.7, 0.3, 0.05}, {10.0, 10.0, 3.7, -2.2}};
    uint32_t seed = f565 ? 61u : 67u;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    SpanRow row(f565, true, kWidth);
    uint16_t *block = row.PaletteBlock();
    for (int i = 0; i < 35 * 256; ++i)
        block[i] = static_cast<uint16_t>(next());
    // Every channel at both ends of its range among the entries and the destinations.
    for (int i = 0; i < 35 * 256; i += 7)
        block[i] = (i & 8) ? 0xFFFF : 0;
    for (int32_t v = 0; v < 64; ++v)
        for (int32_t u = 0; u < 64; ++u)
            row.Index(u, v) = static_cast<uint8_t>(next());
    SpanGlobals.colourKeyPixel = 2;
    for (uint32_t key : keys) {
        const SpanRoutine packed = MmxSpanForKey(key, MmxSpanForm::Packed);
        const SpanRoutine scalar = MmxSpanForKey(key, MmxSpanForm::Scalar);
        ASSERT_NE(packed, nullptr);
        ASSERT_NE(scalar, nullptr);
        for (const Strength &k : strengths)
            for (const Walk &walk : walks)
                for (int32_t n : {1, 5, 16, 17, 31, 32, 33, 47, 64, 70}) {
                    row.raster_.SetModulateColour(k.r / 32.0f, k.g / 32.0f, k.b / 32.0f, 1.0f);
                    ScanEdge e = row.Edge(3, walk.u, walk.v, walk.du, walk.dv);
                    row.Intensity(e, 20000, 0);
                    uint16_t pixels[kWidth];
                    for (int32_t x = 0; x < kWidth; ++x)
                        pixels[x] = x % 5 == 0 ? 0xFFFF : x % 5 == 1 ? 0 : static_cast<uint16_t>(next());
                    const BothForms rows = DrawBothForms(packed, scalar, e, 3, n, pixels, kWidth);
                    ASSERT_EQ(rows.packed, rows.scalar)
                        << std::hex << "key 0x" << key << std::dec << " strength " << k.r << "," << k.g << ","
                        << k.b << " walk " << walk.u << " length " << n;
                }
    }
}

// The shaded opaque members on long rows whose lanes start anywhere and step steeply: lanes that
// saturate, cross zero, or step more than a quarter of their range per pair of pixels.
TEST_P(PackedAgainstScalar, SteepAndSaturatingLanesDrawTheSameRows) {
    const bool f565 = GetParam();
    SpanRow row(f565);
    uint32_t seed = 5;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int32_t v = 0; v < 64; ++v)
        for (int32_t u = 0; u < 64; ++u)
            row.Texel(u, v) = static_cast<uint16_t>(next());
    SpanGlobals.colourKeyPixel = row.Texel(3, 7);
    for (uint32_t key :
         {0x100008u, 0x4030000Au, 0x500008u, 0x4070000Au, 0x10010Eu, 0x4030010Eu, 0x50010Eu, 0x4070010Eu}) {
        const SpanRoutine packed = MmxSpanForKey(key, MmxSpanForm::Packed);
        const SpanRoutine scalar = MmxSpanForKey(key, MmxSpanForm::Scalar);
        ASSERT_NE(packed, nullptr);
        ASSERT_NE(scalar, nullptr);
        for (int32_t start : {-30000, -100, 0, 100, 20000, 32000})
            for (int32_t step : {-8000, -4096, -4095, -2048, 0, 2000, 4095, 4096, 8000}) {
                constexpr int32_t kXs = 3, kN = 200;
                ScanEdge e = row.Edge(kXs, 5.25, 9.5, 0.75, 0.125);
                row.Intensity(e, start, step);
                SpanGlobals.zStep = -7;
                uint16_t pixels[kRowWidth], outPixels[2][kRowWidth];
                uint32_t depth[kRowWidth], outDepth[2][kRowWidth];
                for (int32_t x = 0; x < kRowWidth; ++x) {
                    pixels[x] = static_cast<uint16_t>(next());
                    depth[x] = next() << 8;
                }
                auto *target = reinterpret_cast<uint16_t *>(SpanGlobals.targetRow);
                auto *cells = reinterpret_cast<uint32_t *>(SpanGlobals.zRow);
                for (int form = 0; form < 2; ++form) {
                    std::memcpy(target, pixels, sizeof pixels);
                    std::memcpy(cells, depth, sizeof depth);
                    ScanEdge copy = e;
                    (form == 0 ? packed : scalar)(kXs, kXs + kN, &copy, &copy);
                    std::memcpy(outPixels[form], target, sizeof pixels);
                    std::memcpy(outDepth[form], cells, sizeof depth);
                }
                ASSERT_EQ(std::memcmp(outPixels[0], outPixels[1], sizeof pixels), 0)
                    << std::hex << "key 0x" << key << std::dec << " lane " << start << " step " << step;
                ASSERT_EQ(std::memcmp(outDepth[0], outDepth[1], sizeof depth), 0)
                    << std::hex << "key 0x" << key << std::dec << " lane " << start << " step " << step;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PackedAgainstScalar, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "R5G6B5" : "R5G5B5");
                         });

} // namespace
