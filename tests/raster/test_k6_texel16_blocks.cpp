// The K6-3D z-buffered spans over 16-bit texels draw their opaque operations eight pixels at a
// time; the pair-by-pair run is their twin. Random runs through both must leave identical pixels,
// depth cells, depth and intensity lanes, on both layouts.
#include "raster/k6_texel16_blocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kSide = 64;
// Longer than the longest run of 150 pixels, so there are cells around a run that must stay
// untouched.
constexpr int32_t kRow = 160;

// A fixed seed repeats the same runs, so a failing index can be reproduced. Next drops the low
// eight bits, which have short periods in a generator modulo 2^32; Word therefore joins two 24-bit
// draws to fill 32 bits.
struct Lcg {
    uint32_t seed;
    uint32_t Next() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
    uint32_t Word() { return (Next() << 16) ^ Next(); }
};

// Draws each random run twice from the same starting state, once through DrawK6Texel16Run and once
// through PixelRun::Draw, and compares everything either may change.
template <PackedOp op, bool f555> void CompareRuns(uint32_t seed) {
    Lcg rng{seed};
    std::vector<uint16_t> texels(kSide * kSide);
    for (uint16_t &t : texels)
        t = static_cast<uint16_t>(rng.Next() % 24 == 0 ? 0x1234 : rng.Next()); // the key shows often
    for (int i = 0; i < 3000; ++i) {
        // The masks and the shift of 20 put the column in bits 20 to 25 and the row in bits 26 to
        // 31, which gives an index into the 64 x 64 texels. A key of 0x10000 matches no 16-bit
        // texel, so every seventh run has no transparent pixels.
        PixelSource src{reinterpret_cast<const uint8_t *>(texels.data()),
                        nullptr,
                        0x03FFFFFFu,
                        i % 50 == 3 ? 0xFC000001u : 0xFC000000u, // now and then masks that overlap
                        20,
                        i % 7 == 0 ? 0x10000u : 0x1234u,
                        {}};
        std::vector<uint16_t> pixelsA(kRow), pixelsB;
        std::vector<uint32_t> cellsA(kRow), cellsB;
        for (int32_t x = 0; x < kRow; ++x) {
            pixelsA[x] = static_cast<uint16_t>(rng.Next());
            // Two cells in three hold one extreme and the rest are random, so depth tests agree
            // over some stretches and mix over others.
            cellsA[x] = rng.Next() % 3 == 0 ? rng.Word() : (i % 5 == 0 ? 0xFFFFFFFFu : 0u);
        }
        pixelsB = pixelsA;
        cellsB = cellsA;
        const int32_t count = 1 + static_cast<int32_t>(rng.Next() % (i % 4 == 0 ? 150 : 40));
        // The start is even and the run ends inside the row: a count of 150 allows starts from 0
        // to 10.
        const int32_t from = 2 * static_cast<int32_t>(rng.Next() % ((kRow - count) / 2 + 1));
        // The random shift spreads the steps from tiny to full 32-bit size, so depth may also
        // wrap.
        const uint32_t z = rng.Word(), zStep = rng.Word() >> (rng.Next() % 32);
        // Lane starts anywhere, steps that now and then do not fit four times in a lane, and
        // steps that climb into saturation.
        const int16_t lane0 = static_cast<int16_t>(rng.Next()), lane1 = static_cast<int16_t>(rng.Next());
        const int32_t range = i % 8 == 5 ? 16384 : 3000;
        const int16_t pairStep = static_cast<int16_t>(static_cast<int32_t>(rng.Next() % (2 * range)) - range);
        const uint32_t u = rng.Word(), v = rng.Word();
        // The steps stay below 2^26, which is less than 64 columns or one row per pixel.
        const uint32_t du = rng.Word() >> (6 + rng.Next() % 8), dv = rng.Word() >> (6 + rng.Next() % 8);
        PixelRun<false, true, op, f555> blocks{src, pixelsA.data(), cellsA.data(), z, zStep,
                                               IntensityLanes(lane0, 0, pairStep)};
        // An unrelated second lane makes a mix-up of the two pixels in a pair visible. It has to
        // be set before the copy below, so that both runs start alike.
        blocks.lanes.lane1 = lane1;
        PixelRun<false, true, op, f555> pairs = blocks;
        pairs.target = pixelsB.data();
        pairs.cells = cellsB.data();
        DrawK6Texel16Run(blocks, from, count, u, v, du, dv);
        pairs.Draw(from, count, u, v, du, dv);
        // Whole rows are compared, which also catches a write before or after the run.
        ASSERT_EQ(pixelsA, pixelsB) << "run " << i;
        ASSERT_EQ(cellsA, cellsB) << "run " << i;
        ASSERT_EQ(blocks.z, pairs.z) << "run " << i;
        ASSERT_EQ(blocks.lanes.lane0, pairs.lanes.lane0) << "run " << i;
        ASSERT_EQ(blocks.lanes.lane1, pairs.lanes.lane1) << "run " << i;
    }
}

TEST(K6Texel16Blocks, OpaqueOperationsMatchThePairByPairRun) {
    CompareRuns<PackedOp::Plain, false>(1);
    CompareRuns<PackedOp::Opacity, false>(2);
    CompareRuns<PackedOp::Gouraud, false>(3);
    CompareRuns<PackedOp::OpacityGouraud, false>(4);
    CompareRuns<PackedOp::Plain, true>(5);
    CompareRuns<PackedOp::Opacity, true>(6);
    CompareRuns<PackedOp::Gouraud, true>(7);
    CompareRuns<PackedOp::OpacityGouraud, true>(8);
}

// A perspective span: segments of 32 pixels, each from its own texture words and steps, the
// depth and lanes running on through the groups, then a remainder pair by pair from where the groups
// stopped.
template <PackedOp op, bool f555> void CompareSegments(uint32_t seed) {
    // Unlike CompareRuns, this drives K6Texel16Blocks directly, keeping one object over several
    // segments.
    Lcg rng{seed};
    std::vector<uint16_t> texels(kSide * kSide);
    for (uint16_t &t : texels)
        t = static_cast<uint16_t>(rng.Next() % 24 == 0 ? 0x1234 : rng.Next());
    const PixelSource src{reinterpret_cast<const uint8_t *>(texels.data()), nullptr, 0x03FFFFFFu, 0xFC000000u, 20,
                          0x1234u, {}};
    for (int i = 0; i < 500; ++i) {
        std::vector<uint16_t> pixelsA(kRow), pixelsB;
        std::vector<uint32_t> cellsA(kRow), cellsB;
        for (int32_t x = 0; x < kRow; ++x) {
            pixelsA[x] = static_cast<uint16_t>(rng.Next());
            cellsA[x] = rng.Next() % 3 == 0 ? rng.Word() : 0u;
        }
        pixelsB = pixelsA;
        cellsB = cellsA;
        const uint32_t z = rng.Word(), zStep = rng.Word() >> (rng.Next() % 32);
        const int16_t lane0 = static_cast<int16_t>(rng.Next()), lane1 = static_cast<int16_t>(rng.Next());
        // Four times such a step is at most 12000 in size and fits a 16-bit lane; CompareRuns
        // covers the larger ones.
        const int16_t pairStep = static_cast<int16_t>(static_cast<int32_t>(rng.Next() % 6000) - 3000);
        PixelRun<false, true, op, f555> pairs{src, pixelsB.data(), cellsB.data(), z, zStep,
                                              IntensityLanes(lane0, 0, pairStep)};
        pairs.lanes.lane1 = lane1;
        K6Texel16Blocks<op, f555> blocks(src, pixelsA.data(), cellsA.data(), z, zStep, lane0, lane1, pairStep);
        // At most four segments fill 128 of the 160 pixels.
        const int32_t segments = 1 + static_cast<int32_t>(rng.Next() % 4);
        for (int32_t k = 0; k < segments; ++k) {
            const uint32_t u = rng.Word(), v = rng.Word();
            const uint32_t du = rng.Word() >> (6 + rng.Next() % 8), dv = rng.Word() >> (6 + rng.Next() % 8);
            // Four groups of eight are the 32 pixels of one segment. Groups takes no position,
            // depth or lanes, so it must go on from where the last call stopped, while the twin is
            // told its start, 32 * k.
            blocks.Groups(4, u, v, du, dv);
            pairs.Draw(32 * k, 32, u, v, du, dv);
        }
        uint32_t zA = 0;
        int16_t lane0A = 0, lane1A = 0;
        // The running depth and lanes are handed back here, to be compared with the state the twin
        // ends in.
        blocks.Finish(zA, lane0A, lane1A);
        ASSERT_EQ(pixelsA, pixelsB) << "span " << i;
        ASSERT_EQ(cellsA, cellsB) << "span " << i;
        ASSERT_EQ(zA, pairs.z) << "span " << i;
        // The lanes are compared only for operations that shade; for the others nothing is
        // expected of what Finish returns in them.
        if (OpShaded(op)) {
            ASSERT_EQ(lane0A, pairs.lanes.lane0) << "span " << i;
            ASSERT_EQ(lane1A, pairs.lanes.lane1) << "span " << i;
        }
    }
}

TEST(K6Texel16Blocks, SegmentsCarryDepthAndLanesLikeThePairByPairRun) {
    CompareSegments<PackedOp::OpacityGouraud, false>(21);
    CompareSegments<PackedOp::Gouraud, true>(22);
    CompareSegments<PackedOp::Plain, false>(23);
    CompareSegments<PackedOp::Opacity, true>(24);
}

// Levels from 32 up make the lane negative: 40 << 10 is stored as -24576 and must still shade as
// level 40, so the top six bits count as unsigned.
TEST(K6Texel16Blocks, ShadingMatchesTheScalarFormAtEveryLevel) {
    // Every level of a lane, texels of every channel pattern, through one group each.
    for (const bool f555 : {false, true})
        for (uint32_t level = 0; level < 64; ++level) {
            std::vector<uint16_t> texels(kSide * kSide);
            // Steps of 16 run through the upper twelve bits, and the level varies the lower ones
            // from pass to pass.
            for (int32_t t = 0; t < kSide * kSide; ++t)
                texels[t] = static_cast<uint16_t>(t * 16 + level);
            PixelSource src{reinterpret_cast<const uint8_t *>(texels.data()), nullptr, 0x03FFFFFFu, 0xFC000000u, 20,
                            0x10000u, {}};
            for (uint32_t start = 0; start < kSide * kSide; start += 8) {
                uint16_t out[8] = {};
                uint32_t cells[8] = {};
                // Start 72 gives column 8 of row 1, and so texel 72. Groups begin at multiples of
                // eight and never cross a row. Depth 1 over cleared cells lets each pixel through.
                uint32_t u = (start % kSide) << 20, v = (start / kSide) << 26, z = 1;
                int16_t lane0 = static_cast<int16_t>(level << 10), lane1 = lane0;
                // Equal lanes and a zero pair step hold all eight pixels at one level, while u
                // moves one column per pixel.
                const int32_t drawn =
                    f555 ? K6Texel16Blocks<PackedOp::Gouraud, true>::Draw(src, out, cells, 8, u, v, 1u << 20, 0, z,
                                                                          0, lane0, lane1, 0)
                         : K6Texel16Blocks<PackedOp::Gouraud, false>::Draw(src, out, cells, 8, u, v, 1u << 20, 0, z,
                                                                           0, lane0, lane1, 0);
                // A smaller count would leave zeros in out that were never drawn.
                ASSERT_EQ(drawn, 8);
                for (int j = 0; j < 8; ++j)
                    ASSERT_EQ(out[j], f555 ? ShadeTexel16<true>(texels[start + j], level)
                                           : ShadeTexel16<false>(texels[start + j], level))
                        << "level " << level << " texel " << start + j;
            }
        }
}

} // namespace
