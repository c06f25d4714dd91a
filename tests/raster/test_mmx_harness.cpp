// The MMX family against the portable family on the shared seeded scene, both 16-bit layouts:
// where the two may differ by design (sample positions, shading rule, blend rounding) they stay
// within the stated bounds, and blend members leave the depth as it was.
#include "raster/mmx_family.h"
#include "raster_harness.h"

#include <gtest/gtest.h>

#include "tools/raster_card.h"

#include <cstdlib>
#include <map>
#include <set>

using namespace raster_test;

namespace {

constexpr uint32_t kMmxFeatures = 0x800000;

uint16_t Background(int32_t x, int32_t y) {
    return static_cast<uint16_t>(x * 517 + y * 93);
}

struct Comparison {
    int drawnEither = 0;
    int drawnOnlyOne = 0;
    int common = 0;
    int identical = 0;
    std::vector<int> commonIndices;
};

Comparison Compare(const HarnessImage &reference, const HarnessImage &variant) {
    Comparison c;
    for (int32_t i = 0; i < 128 * 128; ++i) {
        const uint16_t bg = Background(i % 128, i / 128);
        const bool a = reference.pixels[i] != bg, b = variant.pixels[i] != bg;
        c.drawnEither += a || b;
        c.drawnOnlyOne += a != b;
        if (a && b) {
            ++c.common;
            c.identical += reference.pixels[i] == variant.pixels[i];
            c.commonIndices.push_back(i);
        }
    }
    return c;
}

// The harness's 16-bit texture: texel value to the texel positions that hold it.
std::multimap<uint16_t, std::pair<int, int>> TexelPositions() {
    std::multimap<uint16_t, std::pair<int, int>> positions;
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u)
            positions.insert({static_cast<uint16_t>((u * 2654435761u + v * 40503u) >> 7), {u, v}});
    return positions;
}

bool WithinOneTexel(uint16_t a, uint16_t b, const std::multimap<uint16_t, std::pair<int, int>> &positions) {
    auto [a0, a1] = positions.equal_range(a);
    auto [b0, b1] = positions.equal_range(b);
    for (auto i = a0; i != a1; ++i)
        for (auto j = b0; j != b1; ++j) {
            const int du = std::abs(i->second.first - j->second.first) % 31;
            const int dv = std::abs(i->second.second - j->second.second) % 31;
            if (du <= 1 && dv <= 1)
                return true;
        }
    return false;
}

class MmxAgainstPortable : public ::testing::TestWithParam<bool> {};

// Copy and plain blend members: the same pixels drawn but for centres on an edge, and nearly
// every common pixel identical; copies one texel step apart at most.
TEST_P(MmxAgainstPortable, AffineCopiesAndBlendsMatchTheReference) {
    const bool f565 = GetParam();
    const auto positions = TexelPositions();
    const uint32_t ops[] = {0, ModeOpacity, ModeAdd, ModeSrcSubDest, ModeDestSubSrc};
    for (uint32_t kind : {0x8u, 0x8008u, 0x10Eu}) {
        for (uint32_t op : ops) {
            const uint32_t key = kind | op;
            const HarnessImage reference = DrawHarnessScene(key, 0, f565);
            const HarnessImage mmx = DrawHarnessScene(key, kMmxFeatures, f565);
            ASSERT_EQ(mmx.recordName.substr(mmx.recordName.size() - 2), "MX") << mmx.recordName;
            const Comparison c = Compare(reference, mmx);
            ASSERT_GT(c.common, 2000) << std::hex << key;
            EXPECT_LE(c.drawnOnlyOne, c.drawnEither / 100)
                << std::hex << key << std::dec << " " << c.drawnOnlyOne;
            EXPECT_GE(c.identical, c.common * 999 / 1000)
                << std::hex << key << " " << mmx.recordName << std::dec << " " << c.identical << "/"
                << c.common;
            if (op == 0 && kind != 0x8008) {
                int far = 0;
                for (int i : c.commonIndices)
                    far += !(reference.pixels[i] == mmx.pixels[i] ||
                             WithinOneTexel(reference.pixels[i], mmx.pixels[i], positions));
                EXPECT_EQ(far, 0) << std::hex << key;
            }
            if ((kind & ModeZBuffer) != 0 && (op & (ModeAdd | ModeSrcSubDest | ModeDestSubSrc)) != 0) {
                for (uint32_t z : mmx.depth) {
                    ASSERT_EQ(z, 0u) << std::hex << key;
                }
            }
        }
    }
}

// Perspective copies: the samples lie elsewhere by design, within one texel of the reference's.
TEST_P(MmxAgainstPortable, PerspectiveCopiesSampleWithinOneTexel) {
    const bool f565 = GetParam();
    const auto positions = TexelPositions();
    for (uint32_t key : {0x20000Au, 0x20010Eu}) {
        const HarnessImage reference = DrawHarnessScene(key, 0, f565);
        const HarnessImage mmx = DrawHarnessScene(key, kMmxFeatures, f565);
        const Comparison c = Compare(reference, mmx);
        ASSERT_GT(c.common, 2000);
        EXPECT_LE(c.drawnOnlyOne, c.drawnEither / 100)
            << std::hex << key << std::dec << " " << c.drawnOnlyOne;
        int far = 0;
        for (int i : c.commonIndices)
            far += !(reference.pixels[i] == mmx.pixels[i] ||
                     WithinOneTexel(reference.pixels[i], mmx.pixels[i], positions));
        // Where the scene's perspective is strong and its texels small, the far end of a last
        // segment lies whole texels away by design (MmxPerspectiveSamples below): about 1%.
        EXPECT_LE(far, c.common / 80) << std::hex << key << std::dec << " " << far << " of " << c.common;
    }
}

// Why perspective samples may lie more than a texel apart: a span shorter than 32 pixels is one
// last segment. This family divides exactly at its first and its last pixel and steps along that
// chord; the reference divides at its first pixel and one pixel past its last and steps along that
// chord. Under strong perspective the two chords part by whole texels at the far end.
TEST(MmxPerspectiveSamples, TheLastSegmentEndsOnItsLastPixelWhereTheReferenceEndsOnePast) {
    const SpanGlobalsRecord saved = SpanGlobals;
    std::vector<uint16_t> texels(256);
    for (int i = 0; i < 256; ++i)
        texels[i] = static_cast<uint16_t>(i); // a texel holds its own column
    std::vector<uint16_t> rows(2 * 20, 0);
    SpanGlobals.texturePixels = reinterpret_cast<const uint8_t *>(texels.data());
    SpanGlobals.uMask = 0xFFFFFFFFu; // 256 x 1 texels: the column is the top byte of 64 U
    SpanGlobals.vMask = 0;
    SpanGlobals.texelShift = 24;
    // From the edge at x 0 (biased 0.5): w = 1 + x / 10, U w = 10 texels (2^18 each) per pixel.
    SpanGlobals.dWdx = 0.1f;
    SpanGlobals.dUdx = 10.0f * 262144.0f;
    SpanGlobals.dVdx = 0.0f;
    SpanGlobals.dWdx32 = 32.0f * SpanGlobals.dWdx;
    SpanGlobals.dUdx32 = 32.0f * SpanGlobals.dUdx;
    SpanGlobals.dVdx32 = 0.0f;
    ScanEdge edge{};
    edge.x = 0.5f;
    edge.w = 1.0f;
    SpanGlobals.targetRow = reinterpret_cast<uint8_t *>(rows.data());
    SpanTexture16FastPerspective(0, 20, &edge, &edge);
    SpanGlobals.targetRow = reinterpret_cast<uint8_t *>(rows.data() + 20);
    const SpanRoutine reference = PortableSpanForKey(0x20000A);
    ASSERT_NE(reference, nullptr);
    reference(0, 20, &edge, &edge);
    SpanGlobals = saved;
    // Pixel 19's centre maps to column 10 * 19.5 / 2.95 = 66.1.
    // This family: U0 = trunc(5 * 2^18 / 1.05) = 1248304; at the last pixel 199.68 * 2^18 / 2.95,
    // a step of trunc((67.69 - 4.76) * 2^18 / 19) = 846308: column (1248304 + 19 * 846308) >> 18 = 66.
    // Reference: one past the last pixel 209.92 * 2^18 / 3.05 = 17619514, a step of
    // trunc((17619514 - 1248304) / 20) = 818560: column (1248304 + 19 * 818560) >> 18 = 64.
    EXPECT_EQ(rows[0], 4);
    EXPECT_EQ(rows[20], 4);
    EXPECT_EQ(rows[19], 66);
    EXPECT_EQ(rows[20 + 19], 64);
}

struct Channels3 {
    int r, g, b;
};

Channels3 Split(uint16_t p, bool f565) {
    return f565 ? Channels3{p >> 11, (p >> 5) & 63, p & 31}
                : Channels3{(p >> 10) & 31, (p >> 5) & 31, p & 31};
}

// Shaded and blended members differ by their rules (the reference shades by I/32768, this family
// by I >> 10; the blends round differently): channel by channel within a few steps.
TEST_P(MmxAgainstPortable, ShadedAndBlendedChannelsStayClose) {
    const bool f565 = GetParam();
    // The scaled-texel blends differ by at most one red step per blend (this family halves red
    // before doubling it, the reference scales it whole); where the scene stacks several of them
    // on one pixel the steps add up, so a few pixels (per ten thousand) lie further apart.
    const struct {
        uint32_t key;
        int red, green, blue;
        int stackedPerTenThousand;
    } cases[] = {
        {0x100008, 2, 2, 2, 0},   {0x10010E, 2, 2, 2, 0},    {0x10100008, 2, 2, 2, 0},
        {0x12000008, 2, 2, 2, 5}, {0x14000008, 2, 2, 2, 50}, {0x18000008, 2, 2, 2, 10},
    };
    for (const auto &k : cases) {
        const HarnessImage reference = DrawHarnessScene(k.key, 0, f565);
        const HarnessImage mmx = DrawHarnessScene(k.key, kMmxFeatures, f565);
        const Comparison c = Compare(reference, mmx);
        ASSERT_GT(c.common, 2000);
        int outside = 0;
        for (int i : c.commonIndices) {
            const Channels3 a = Split(reference.pixels[i], f565), b = Split(mmx.pixels[i], f565);
            const int red = f565 ? k.red : k.red + 1;
            outside +=
                std::abs(a.r - b.r) > red || std::abs(a.g - b.g) > k.green || std::abs(a.b - b.b) > k.blue;
        }
        EXPECT_LE(outside, c.common * k.stackedPerTenThousand / 10000)
            << std::hex << k.key << std::dec << " " << outside << " of " << c.common;
    }
}

// Depth cells of the copy members: within the rounding of the edges.
TEST_P(MmxAgainstPortable, DepthCellsStayWithinEdgeRounding) {
    const bool f565 = GetParam();
    for (uint32_t key : {0x10Eu, 0x20010Eu, 0x50010Eu}) {
        const HarnessImage reference = DrawHarnessScene(key, 0, f565);
        const HarnessImage mmx = DrawHarnessScene(key, kMmxFeatures, f565);
        int common = 0, far = 0;
        for (size_t i = 0; i < reference.depth.size(); ++i) {
            if (reference.depth[i] == 0 || mmx.depth[i] == 0)
                continue;
            ++common;
            const double a = reference.depth[i], b = mmx.depth[i];
            far += std::fabs(a - b) > a / 16384.0 + 2.0;
        }
        ASSERT_GT(common, 2000);
        EXPECT_LE(far, common / 1000) << std::hex << key;
    }
}

// The card's first quad maps one texel onto one pixel: every per-pixel step is whole, so the two
// families' stepping rules meet and the quad is drawn alike, pixel for pixel and cell for cell.
constexpr int32_t kQuadFirst = 8, kQuadEnd = 72;

template <class F> void ForEachQuadPixel(F &&f) {
    for (int32_t y = kQuadFirst; y < kQuadEnd; ++y)
        for (int32_t x = kQuadFirst; x < kQuadEnd; ++x)
            f(x, y, y * tools::kRasterCardSize + x);
}

TEST_P(MmxAgainstPortable, WholeStepsDrawTheQuadLikeTheReference) {
    const bool f565 = GetParam();
    const uint32_t ops[] = {0, ModeOpacity, ModeAdd, ModeSrcSubDest, ModeDestSubSrc};
    for (uint32_t kind : {0x8u, 0x8008u, 0x10Eu, 0x20000Au, 0x20800Au, 0x20010Eu}) {
        for (uint32_t op : ops) {
            const uint32_t key = kind | op;
            const tools::RasterCard reference = tools::DrawRasterCard(key, 0, f565);
            const tools::RasterCard mmx = tools::DrawRasterCard(key, kMmxFeatures, f565);
            ASSERT_EQ(mmx.recordName.substr(mmx.recordName.size() - 2), "MX") << mmx.recordName;
            int differing = 0, depthDiffering = 0;
            ForEachQuadPixel([&](int32_t, int32_t, int32_t i) {
                differing += reference.pixels[i] != mmx.pixels[i];
                depthDiffering += reference.depth[i] != mmx.depth[i];
            });
            EXPECT_EQ(differing, 0) << std::hex << key << " " << mmx.recordName;
            EXPECT_EQ(depthDiffering, 0) << std::hex << key << " " << mmx.recordName;
        }
    }
}

// Full intensity on the quad: this family keeps 31/32 of each channel of the texel the reference
// copies (on r5g5b5, red loses its lowest bit first).
TEST_P(MmxAgainstPortable, WholeStepsAtFullIntensityKeepThirtyOneThirtySecondsOfTheTexel) {
    const bool f565 = GetParam();
    for (uint32_t kind : {0x8u, 0x10Eu, 0x20000Au, 0x20010Eu}) {
        const tools::RasterCard texels = tools::DrawRasterCard(kind, 0, f565);
        const tools::RasterCard mmx = tools::DrawRasterCard(kind | ModeGouraudMono, kMmxFeatures, f565);
        ASSERT_EQ(mmx.recordName.substr(mmx.recordName.size() - 2), "MX") << mmx.recordName;
        ForEachQuadPixel([&](int32_t x, int32_t y, int32_t i) {
            const Channels3 t = Split(texels.pixels[i], f565);
            const int red = f565 ? t.r * 31 / 32 : (t.r >> 1) * 31 / 16;
            const uint16_t expected =
                f565 ? static_cast<uint16_t>((red << 11) | ((t.g * 31 / 32) << 5) | (t.b * 31 / 32))
                     : static_cast<uint16_t>((red << 10) | ((t.g * 31 / 32) << 5) | (t.b * 31 / 32));
            ASSERT_EQ(mmx.pixels[i], expected) << std::hex << kind << " at " << std::dec << x << "," << y;
        });
    }
}

// Paletted shading picks a shade row by the intensity's top five bits in both families: wherever
// the two fetch the same texel (their plain copies agree), the shaded pixels agree too.
TEST_P(MmxAgainstPortable, ShadeRowsMatchWhereTheSameTexelIsFetched) {
    const bool f565 = GetParam();
    for (uint32_t kind : {0x8008u, 0x20800Au}) {
        for (uint32_t op : {ModeGouraudMono, ModeGouraudMono | ModeOpacity}) {
            const uint32_t key = kind | op;
            // The same scene copied: where the two copies agree, the two fetched the same texel.
            const HarnessImage referenceCopy = DrawHarnessScene(kind, 0, f565, key);
            const HarnessImage mmxCopy = DrawHarnessScene(kind, kMmxFeatures, f565, key);
            const HarnessImage reference = DrawHarnessScene(key, 0, f565);
            const HarnessImage mmx = DrawHarnessScene(key, kMmxFeatures, f565);
            ASSERT_EQ(mmx.recordName.substr(mmx.recordName.size() - 2), "MX") << mmx.recordName;
            // The harness's palette row 0 holds a few values twice: those do not name one texel.
            std::map<uint16_t, int> rowZero;
            for (uint32_t index = 0; index < 256; ++index)
                ++rowZero[static_cast<uint16_t>(index * 40503u >> 3)];
            int compared = 0, differing = 0;
            for (size_t i = 0; i < reference.pixels.size(); ++i) {
                if (referenceCopy.pixels[i] != mmxCopy.pixels[i])
                    continue;
                if (auto it = rowZero.find(referenceCopy.pixels[i]); it != rowZero.end() && it->second > 1)
                    continue;
                // A keyed texel shows what lies below, which the two may have drawn apart.
                if ((op & ModeOpacity) != 0 &&
                    referenceCopy.pixels[i] == static_cast<uint16_t>(7 * 40503u >> 3))
                    continue;
                ++compared;
                differing += reference.pixels[i] != mmx.pixels[i];
            }
            ASSERT_GT(compared, 10000);
            EXPECT_EQ(differing, 0) << std::hex << key;
            // And on the card's quad, where every pixel fetches the reference's texel.
            const tools::RasterCard cardReference = tools::DrawRasterCard(key, 0, f565);
            const tools::RasterCard cardMmx = tools::DrawRasterCard(key, kMmxFeatures, f565);
            int quadDiffering = 0;
            ForEachQuadPixel([&](int32_t, int32_t, int32_t i) {
                quadDiffering += cardReference.pixels[i] != cardMmx.pixels[i];
            });
            EXPECT_EQ(quadDiffering, 0) << std::hex << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, MmxAgainstPortable, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "R5G6B5" : "R5G5B5");
                         });

} // namespace
