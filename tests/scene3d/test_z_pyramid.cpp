/*
 * Exercises a depth pyramid that tells whether a screen rectangle at a given depth may be visible.
 * Level 0 holds 16-bit depths, where larger is nearer, and each cell above packs the inverted
 * minimum and the maximum of the four cells below it. A pyramid must be initialised, scaled and
 * filled, then built, before it is queried. The portable build is checked against that definition
 * and the other builds against it; likewise, the four query variants must agree.
 */
#include "framework/clock.h"
#include "scene3d/z_pyramid.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using TestMember = bool (CZPyramid::*)(float, float, float, float, float) const;

struct Member {
    const char *name;
    TestMember test;
};

// The names become test name suffixes, so they must be unique and hold only letters, digits or
// underscores.
const Member kMembers[] = {
    {"Portable", &CZPyramid::ZPyramidOcclusionTest},
    {"P6", &CZPyramid::ZPyramidOcclusionTestP6},
    {"3DNow", &CZPyramid::ZPyramidOcclusionTest3DNow},
    {"SSE", &CZPyramid::ZPyramidOcclusionTestSSE},
};

// A 128 pyramid over a 512 x 512 target, level 0 filled by the function.
void Fill(CZPyramid &z, const std::function<uint16_t(uint32_t, uint32_t)> &depth) {
    // Init has to come first because it sets up the level 0 cells written below. With this scale
    // each cell covers 512 / 128 = 4 target pixels in each direction.
    z.Init(128);
    z.SetScreenScale(512.0f, 512.0f);
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 128; ++x)
            z.Level0()[y * 128 + x] = depth(x, y);
}

TEST(ZPyramid, InitLaysTheLevelsOutOneAfterAnother) {
    CZPyramid z;
    z.Init(128);
    EXPECT_EQ(z.LevelCount(), 8u);
    EXPECT_EQ(z.largestX, 127.0f);
    for (uint32_t l = 1; l < 8; ++l) {
        EXPECT_EQ(z.levels[l].width, 128u >> l);
        EXPECT_EQ(z.levels[l].log2Width, 7 - l);
        // Offsets are in bytes, four per cell: level 1 has 64 x 64 cells, so level 2 starts 16384
        // bytes later. Level 1 is left out because it starts the surface itself, and level 0 is
        // held apart from it.
        if (l >= 2) {
            EXPECT_EQ(z.levels[l].cells,
                      z.levels[l - 1].cells + 4 * z.levels[l - 1].width * z.levels[l - 1].width);
        }
    }
    EXPECT_EQ(z.levels[1].cells, z.levelSurface.data);
    EXPECT_THROW(z.Init(100), std::exception);
    CPixelFormat f;
    EXPECT_EQ(MakeD32Format(f).GetCode(), 165u);
}

TEST(ZPyramid, TheThreeBuildsGiveIdenticalCells) {
    for (uint32_t size : {2u, 4u, 8u, 128u}) {
        std::mt19937 random(size);
        CZPyramid z[3];
        for (CZPyramid &p : z) {
            p.Init(size);
            p.SetScreenScale(float(size), float(size));
        }
        for (uint32_t i = 0; i < size * size; ++i) {
            // Values stay below 0x8000, so they order the same whether compared as signed or
            // unsigned words.
            const uint16_t v = uint16_t(random() % 0x8000);
            for (CZPyramid &p : z)
                p.Level0()[i] = v;
        }
        z[0].ZPyramidBuildPortable();
        z[1].ZPyramidBuildMMXKernel();
        z[2].ZPyramidBuildMMXExtKernel();
        // Check the portable cells against their definition, then the others against it.
        const uint16_t *d = z[0].Level0();
        for (uint32_t y = 0; y < size / 2; ++y)
            for (uint32_t x = 0; x < size / 2; ++x) {
                const uint16_t q[4] = {d[2 * y * size + 2 * x], d[2 * y * size + 2 * x + 1],
                                       d[(2 * y + 1) * size + 2 * x], d[(2 * y + 1) * size + 2 * x + 1]};
                const uint32_t lo = *std::min_element(q, q + 4), hi = *std::max_element(q, q + 4);
                // Depths 3, 9, 5 and 7 give 0xFFFC0009. As the minimum is inverted, both halves
                // grow by taking a maximum, so higher levels can merge four cells with one kind of
                // comparison.
                ASSERT_EQ(z[0].Cell(1, x, y), ((0xFFFFu - lo) << 16) | hi);
            }
        for (uint32_t l = 1; l < z[0].LevelCount(); ++l)
            for (uint32_t y = 0; y < (size >> l); ++y)
                for (uint32_t x = 0; x < (size >> l); ++x) {
                    ASSERT_EQ(z[1].Cell(l, x, y), z[0].Cell(l, x, y)) << size << " level " << l;
                    ASSERT_EQ(z[2].Cell(l, x, y), z[0].Cell(l, x, y)) << size << " level " << l;
                }
    }
}

TEST(ZPyramid, BuildFollowsTheFeatureWord) {
    for (uint32_t word : {0u, uint32_t(kCpuMmx), uint32_t(kCpuMmx | kCpuMmxExt)}) {
        const uint32_t saved = gProcessorFeatures;
        ForceProcessorFeatures(word);
        CZPyramid z;
        Fill(z, [](uint32_t x, uint32_t y) { return uint16_t(100 + x + y); });
        z.BuildMMX();
        ForceProcessorFeatures(saved);
        // The single cell of level 7 covers everything: the minimum 100 is at (0, 0) and the
        // maximum 354 at (127, 127), which gives 0xFF9B0162. The feature word is restored before
        // this check.
        EXPECT_EQ(z.Cell(7, 0, 0), ((0xFFFFu - 100) << 16) | (100 + 127 + 127)) << word;
    }
}

class ZPyramidMembers : public ::testing::TestWithParam<Member> {};

// A query depth is multiplied by 32768 to compare with stored depths. The rectangle counts as
// visible when the result is at least the smallest depth under it, so equality is visible and 4095
// against 4096 is hidden.
TEST_P(ZPyramidMembers, DepthEqualToTheBackgroundIsVisibleOneNearerFarther) {
    // Background depth 4096 everywhere: a box with D = 4096 (1/z = 0.125) touches it.
    CZPyramid z;
    Fill(z, [](uint32_t, uint32_t) { return uint16_t(4096); });
    z.BuildMMX();
    const TestMember test = GetParam().test;
    // One level-0 pixel (a 4 x 4 block of the target).
    EXPECT_TRUE((z.*test)(41.0f, 41.0f, 42.0f, 42.0f, 4096.0f / 32768.0f));
    EXPECT_FALSE((z.*test)(41.0f, 41.0f, 42.0f, 42.0f, 4095.0f / 32768.0f));
    // A wide rectangle answered from the coarse cells.
    EXPECT_TRUE((z.*test)(0.0f, 0.0f, 511.0f, 511.0f, 4096.0f / 32768.0f));
    EXPECT_FALSE((z.*test)(0.0f, 0.0f, 511.0f, 511.0f, 4095.0f / 32768.0f));
}

TEST_P(ZPyramidMembers, OneFartherPixelMakesTheRectangleVisible) {
    CZPyramid z;
    Fill(z, [](uint32_t x, uint32_t y) { return uint16_t(x == 70 && y == 33 ? 1000 : 8000); });
    z.BuildMMX();
    const TestMember test = GetParam().test;
    // Cell (70, 33) covers target columns 280 to 283 and rows 132 to 135. The first rectangle
    // includes it, and 2000 is nearer than its 1000; the second starts at column 300, cell 75,
    // where only 8000 is found.
    EXPECT_TRUE((z.*test)(200.0f, 100.0f, 400.0f, 200.0f, 2000.0f / 32768.0f));
    EXPECT_FALSE((z.*test)(300.0f, 100.0f, 400.0f, 200.0f, 2000.0f / 32768.0f));
}

TEST_P(ZPyramidMembers, RectanglesOffThePyramidOrEmptyAreHiddenWithoutReadingPastIt) {
    CZPyramid z;
    // With a background of zero any rectangle on the pyramid would be visible at these depths, so
    // a false answer can only come from the rectangle itself.
    Fill(z, [](uint32_t, uint32_t) { return uint16_t(0); });
    z.BuildMMX();
    const TestMember test = GetParam().test;
    struct Rect {
        float l, t, r, b;
    };
    // In order: right of the target, left of it, below it, right edge before left edge, and
    // coordinates too large for a 32-bit integer.
    for (const Rect r : {Rect{600, 0, 900, 100}, Rect{-300, 0, -10, 100}, Rect{0, 5000, 100, 9000},
                         Rect{100, 100, 50, 200}, Rect{1e30f, 1e30f, 2e30f, 2e30f}}) {
        EXPECT_FALSE((z.*test)(r.l, r.t, r.r, r.b, 1.0f)) << r.l << " " << r.t;
    }
    // Partly outside: clamped into the pyramid and answered.
    EXPECT_TRUE((z.*test)(-100.0f, -100.0f, 1e9f, 1e9f, 0.5f));
}

INSTANTIATE_TEST_SUITE_P(Members, ZPyramidMembers, ::testing::ValuesIn(kMembers),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ZPyramid, TheFourMembersAgreeOverRandomRectangles) {
    std::mt19937 random(7);
    CZPyramid z;
    // Smooth background with holes, so that many answers need a descent.
    Fill(z, [&](uint32_t x, uint32_t y) {
        // The background stays within 2000 to 4999 and about one cell in 400 drops to 500. Query
        // depths reach 0.2 x 32768, about 6553, so they fall below, inside and above that range.
        const uint32_t v = 2000 + (x * 37 + y * 91) % 3000;
        return uint16_t(random() % 400 == 0 ? 500 : v);
    });
    z.BuildMMX();
    std::uniform_real_distribution<float> coordinate(0.0f, 511.0f), extent(0.0f, 120.0f), depth(0.0f, 0.2f);
    int visible = 0;
    for (int i = 0; i < 10000; ++i) {
        const float l = coordinate(random), t = coordinate(random);
        // The far edges are limited to 511, so each rectangle stays on the target and the
        // comparison does not depend on clamping.
        const float r = std::min(l + extent(random), 511.0f), b = std::min(t + extent(random), 511.0f);
        const float d = depth(random);
        const bool reference = z.ZPyramidOcclusionTest(l, t, r, b, d);
        visible += reference;
        for (const Member &m : kMembers)
            ASSERT_EQ((z.*m.test)(l, t, r, b, d), reference)
                << m.name << " " << l << " " << t << " " << r << " " << b << " " << d;
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(visible, 1000);
    EXPECT_LT(visible, 9000);
}

} // namespace
