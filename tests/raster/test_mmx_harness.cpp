// The MMX family against the portable family on the shared seeded scene, both 16-bit layouts:
// where the two may differ by design (sample positions, shading rule, blend rounding) they stay
// within the stated bounds, and blend members leave the depth as it was.
#include "raster_harness.h"

#include <gtest/gtest.h>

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
            EXPECT_LE(c.drawnOnlyOne, c.drawnEither / 100) << std::hex << key;
            // Measured: about 98.4% identical; the others sample the neighbouring texel (the
            // two families round their edge values and start positions differently).
            EXPECT_GE(c.identical, c.common * 975 / 1000) << std::hex << key << " " << mmx.recordName;
            if (op == 0 && kind != 0x8008) {
                int far = 0;
                for (int i : c.commonIndices)
                    far += !(reference.pixels[i] == mmx.pixels[i] ||
                             WithinOneTexel(reference.pixels[i], mmx.pixels[i], positions));
                EXPECT_LE(far, c.common / 1000) << std::hex << key;
            }
            if ((kind & ModeZBuffer) != 0 && (op & (ModeAdd | ModeSrcSubDest | ModeDestSubSrc)) != 0)
                for (uint32_t z : mmx.depth)
                    ASSERT_EQ(z, 0u) << std::hex << key;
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
        EXPECT_LE(c.drawnOnlyOne, c.drawnEither / 100) << std::hex << key;
        int far = 0;
        for (int i : c.commonIndices)
            far += !(reference.pixels[i] == mmx.pixels[i] ||
                     WithinOneTexel(reference.pixels[i], mmx.pixels[i], positions));
        // Measured: about 1.1% two texels apart, where a triangle's texels are stretched thin.
        EXPECT_LE(far, c.common / 50) << std::hex << key;
    }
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
    const struct {
        uint32_t key;
        int red, green, blue;
    } cases[] = {
        {0x100008, 2, 2, 2},   {0x10010E, 2, 2, 2},   {0x10100008, 2, 2, 2},
        {0x12000008, 2, 2, 2}, {0x14000008, 2, 2, 2}, {0x18000008, 2, 2, 2},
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
        // Pixels whose samples differ (a texel apart, about 2%) may differ by more.
        EXPECT_LE(outside, c.common * 3 / 100) << std::hex << k.key;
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

INSTANTIATE_TEST_SUITE_P(Formats, MmxAgainstPortable, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "R5G6B5" : "R5G5B5");
                         });

} // namespace
