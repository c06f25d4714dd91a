// The z-buffered paletted spans draw their opaque operations eight pixels at a time; the pair by
// pair form of the same spans is their twin. Random rows through both must come out identical,
// pixels and depth cells, for every key, linear and perspective, on both layouts.
#include "raster/mmx_family.h"
#include "raster/p2_family.h"
#include "span_bench_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace raster_test;

namespace {

class PalettedBlocksAgainstPairs : public ::testing::TestWithParam<bool> {};

TEST_P(PalettedBlocksAgainstPairs, EveryKeyDrawsTheSameRows) {
    const bool f565 = GetParam();
    const uint32_t operations[] = {0x0,        0x400000,   0x100000,  0x500000,   0x2000000,
                                   0x2100000,  0x4000000,  0x8000000, 0x12000000, 0x14000000,
                                   0x18000000, 0x10100000, 0x10500000};
    uint32_t seed = f565 ? 5u : 13u;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto signedNext = [&](int32_t range) { return static_cast<int32_t>(next() % (2 * range)) - range; };
    constexpr int kSpansPerKey = 3000;
    constexpr int32_t kRow = 256;
    for (const uint32_t operation : operations)
        for (const bool perspective : {false, true}) {
            const uint32_t key = 0x810Eu | operation | (perspective ? 0x40200000u : 0u);
            HandSpan span(f565);
            span.UsePaletted();
            for (int row = 0; row < 35; ++row)
                for (int i = 0; i < 256; ++i)
                    span.Palette(row)[i] = static_cast<uint16_t>(next());
            for (int i = 0; i < HandSpan::kSide * HandSpan::kSide; ++i)
                span.Indices()[i] = static_cast<uint8_t>(next() % 24); // small: the key index shows often
            const SpanRoutine blocks = P2Zi32Texture8SpanForKey(key, MmxSpanForm::Packed);
            const SpanRoutine pairs = P2Zi32Texture8SpanForKey(key, MmxSpanForm::Scalar);
            ASSERT_NE(blocks, nullptr);
            ASSERT_NE(pairs, nullptr);
            for (int i = 0; i < kSpansPerKey; ++i) {
                // Mostly short spans, where the groups of eight meet the pairs; some long ones.
                // Every tenth span is long, both its lanes start just below zero and climb by a
                // pair step of their own into saturation: both ends sit at level 31, the pixels
                // between them do not.
                const bool crossing = i % 10 == 7;
                const int32_t n = crossing ? 40 + static_cast<int32_t>(next() % 100)
                                           : 1 + static_cast<int32_t>(next() % (i % 4 == 0 ? 200 : 40));
                const int32_t xs = static_cast<int32_t>(next() % (kRow - n + 1));
                SpanGlobals.colourKeyPixel = i % 16 == 0 ? 0x1FF : next() % 24;
                SpanGlobals.modulateR16 = static_cast<int32_t>(next() % 40);
                SpanGlobals.modulateG16 = static_cast<int32_t>(next() % 40);
                SpanGlobals.modulateB16 = static_cast<int32_t>(next() % 40);
                const float intensity = crossing ? -700.0f - static_cast<float>(next() % 300)
                                                 : static_cast<float>(next() % 40000) - 4000.0f;
                // Now and then a step too steep for four pair steps to fit in a lane at once.
                SpanGlobals.dIdx = crossing ? static_cast<float>(next() % 600)
                                            : static_cast<float>(signedNext(i % 8 == 5 ? 16384 : 2048));
                SpanGlobals.intensityStep = static_cast<int32_t>(SpanGlobals.dIdx) & 0xFFFF;
                SpanGlobals.intensityStep2 =
                    static_cast<uint64_t>((crossing ? 2300 + next() % 300 : SpanGlobals.intensityStep * 2) & 0xFFFF) *
                    0x0001000100010001ull;
                ScanEdge e = HandSpan::EdgeAt(xs, 0.0f, static_cast<float>(next() % 4096) * 1024.0f,
                                              static_cast<float>(next() % 4096) * 1024.0f, intensity);
                e.x -= static_cast<float>(next() % 16) / 16.0f;
                if (perspective) {
                    e.w = 0.25f + static_cast<float>(next() % 1024) / 1024.0f;
                    e.u *= e.w;
                    e.v *= e.w;
                    SpanGlobals.dWdx = static_cast<float>(signedNext(128)) / 65536.0f;
                    SpanGlobals.dUdx = static_cast<float>(signedNext(1 << 16));
                    SpanGlobals.dVdx = static_cast<float>(signedNext(1 << 16));
                    SpanGlobals.dWdx32 = SpanGlobals.dWdx * 32.0f;
                    SpanGlobals.dUdx32 = SpanGlobals.dUdx * 32.0f;
                    SpanGlobals.dVdx32 = SpanGlobals.dVdx * 32.0f;
                    SpanGlobals.zStep =
                        static_cast<int32_t>(static_cast<double>(SpanGlobals.dWdx) * 2147483648.0);
                } else {
                    e.w = static_cast<float>(next() << 7);
                    SpanGlobals.dWdx = static_cast<float>(signedNext(1 << 20));
                    SpanGlobals.zStep = static_cast<int32_t>(SpanGlobals.dWdx);
                    const uint32_t du = static_cast<uint32_t>(signedNext(1 << 16)) << 6;
                    const uint32_t dv = static_cast<uint32_t>(signedNext(1 << 16)) << 6;
                    SpanGlobals.uvStep = (static_cast<uint64_t>(dv) << 32) | du;
                }
                uint16_t pixels[kRow], out[2][kRow];
                uint32_t cells[kRow], outCells[2][kRow];
                // Every third row's cells are empty, so whole groups of eight pass; in every seventh
                // row a stretch of cells is nearest, so whole groups fail.
                const int32_t nearFrom = static_cast<int32_t>(next() % kRow);
                const int32_t nearTo = nearFrom + static_cast<int32_t>(next() % 48);
                for (int32_t x = 0; x < kRow; ++x) {
                    pixels[x] = static_cast<uint16_t>(next());
                    cells[x] = i % 3 == 0 ? 0u : next() << 8;
                    if (i % 7 == 0 && x >= nearFrom && x < nearTo)
                        cells[x] = 0xFFFFFFFFu;
                }
                for (int form = 0; form < 2; ++form) {
                    std::memcpy(span.Target().data(), pixels, sizeof pixels);
                    std::memcpy(span.Cells().data(), cells, sizeof cells);
                    ScanEdge copy = e;
                    (form == 0 ? blocks : pairs)(xs, xs + n, &copy, &copy);
                    std::memcpy(out[form], span.Target().data(), sizeof pixels);
                    std::memcpy(outCells[form], span.Cells().data(), sizeof cells);
                }
                ASSERT_EQ(std::memcmp(out[0], out[1], sizeof pixels), 0)
                    << std::hex << "key 0x" << key << std::dec << " span " << i << " of " << n;
                ASSERT_EQ(std::memcmp(outCells[0], outCells[1], sizeof cells), 0)
                    << std::hex << "key 0x" << key << std::dec << " span " << i << " of " << n;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Formats, PalettedBlocksAgainstPairs, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Rgb565") : std::string("Rgb555");
                         });

} // namespace
