// The z-buffered paletted spans of the Pentium II and MMX records, and the colour operations they
// share with the K6-3D family.
#include "raster/p2_family.h"
#include "raster/spans_p2_colour.h"
#include "span_bench_fixture.h"

#include <gtest/gtest.h>

using namespace raster_test;

namespace {

// Checks the pixel operations and the paletted depth spans against values worked out by hand. The
// first half calls CombinePixel directly and compares packed pixels. The second half fetches a
// routine with P2Zi32Texture8SpanForKey, runs it from a left ScanEdge over a range whose end is
// exclusive, and reads the target and depth cells back through HandSpan. Steps, gradients and the
// colour key travel through the shared SpanGlobals, so a test writes them before it calls the
// routine.
constexpr uint32_t kZi32Texture8 = 0x810E;
constexpr uint32_t kFastPerspective = 0x40200000;

// Nothing is masked: r and b must lie in 0..31 and g in 0..63, or they spill into the neighbouring
// field.
uint16_t Rgb565(int r, int g, int b) {
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}
// Each channel has five bits here, so bit 15 stays 0 while the arguments lie in 0..31.
uint16_t Rgb555(int r, int g, int b) {
    return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}

// The result is computed while the table is built, because CombinePixel takes its operation and
// layout as template arguments and a runtime parameter could not select them.
struct OperationCase {
    const char *what;
    uint16_t result;
    uint16_t expected;
};

class ColourOperation : public ::testing::TestWithParam<OperationCase> {};

TEST_P(ColourOperation, GivesThePartsValue) {
    EXPECT_EQ(GetParam().result, GetParam().expected) << GetParam().what;
}

// For the Var blends 32 is full source weight. For AddVar and the subtracting Var operations 16 is
// about one times the source and 32 about twice.
const ModulateFactors k16{16, 16, 16};
const ModulateFactors k32{32, 32, 32};
const ModulateFactors k0{0, 0, 0};
const ModulateFactors kRed32{32, 0, 0};

// Worked by channel: AddVar at 16 turns white's 31, 63, 31 into 30, 63, 30, which packs to 0xF7FE.
// Var at 16 moves 3 toward 0 by -1.5, rounded down to -2, and leaves 1. SrcSubDestVar at 32
// doubles red 31 to 62, clamps it to 31 and then subtracts 1 for 30; clamping after the
// subtraction would give 31.
INSTANTIATE_TEST_SUITE_P(
    Table, ColourOperation,
    ::testing::Values(
        OperationCase{"AddVar 16 of white onto black, 565",
                      CombinePixel<PackedOp::AddVar, false>(0xFFFF, 0x0000, k16), 0xF7FE},
        OperationCase{"AddVar red 32 of red 1, 555 adds nothing",
                      CombinePixel<PackedOp::AddVar, true>(Rgb555(1, 0, 0), Rgb555(4, 0, 0), kRed32),
                      Rgb555(4, 0, 0)},
        OperationCase{"AddVar red 32 of red 1, 565 adds 2",
                      CombinePixel<PackedOp::AddVar, false>(Rgb565(1, 0, 0), Rgb565(4, 0, 0), kRed32),
                      Rgb565(6, 0, 0)},
        OperationCase{"Var 32 draws the source, 565",
                      CombinePixel<PackedOp::VarGouraud, false>(Rgb565(7, 40, 3), Rgb565(20, 10, 30), k32),
                      Rgb565(7, 40, 3)},
        OperationCase{"Var 0 keeps the destination",
                      CombinePixel<PackedOp::VarGouraud, false>(Rgb565(7, 40, 3), Rgb565(20, 10, 30), k0),
                      Rgb565(20, 10, 30)},
        OperationCase{"Var 32 on 555 keeps the destination's lowest red bit",
                      CombinePixel<PackedOp::VarGouraud, true>(Rgb555(6, 20, 3), Rgb555(21, 10, 30), k32),
                      Rgb555(7, 20, 3)},
        OperationCase{"Var 16 rounds toward minus infinity",
                      CombinePixel<PackedOp::VarOpacityGouraud, false>(Rgb565(0, 0, 0), Rgb565(3, 3, 3), k16),
                      Rgb565(1, 1, 1)},
        OperationCase{"Add of white gives white, 565",
                      CombinePixel<PackedOp::Add, false>(0xFFFF, Rgb565(3, 9, 27), k0), 0xFFFF},
        OperationCase{"Add saturates per channel and clears bit 15, 555",
                      CombinePixel<PackedOp::Add, true>(0xFFFF, Rgb555(3, 9, 27), k0), 0x7FFF},
        OperationCase{"SrcSubDest under a brighter destination gives black",
                      CombinePixel<PackedOp::SrcSubDest, false>(Rgb565(3, 9, 2), Rgb565(4, 10, 3), k0), 0},
        OperationCase{"DestSubSrc of black leaves the destination",
                      CombinePixel<PackedOp::DestSubSrc, false>(0, Rgb565(4, 10, 3), k0), Rgb565(4, 10, 3)},
        OperationCase{"SrcSubDestVar clamps the doubled source to the field first",
                      CombinePixel<PackedOp::SrcSubDestVar, false>(Rgb565(31, 63, 31), Rgb565(1, 2, 3), k32),
                      Rgb565(30, 61, 28)},
        OperationCase{"DestSubSrcVar with 16 subtracts the source with red and blue made even",
                      CombinePixel<PackedOp::DestSubSrcVar, false>(Rgb565(3, 5, 3), Rgb565(10, 10, 10), k16),
                      Rgb565(8, 5, 8)},
        OperationCase{"Plain stores the texel's bit 15",
                      CombinePixel<PackedOp::Plain, true>(0x8001, 0x1234, k0), 0x8001}));

// A z-buffered paletted span over a 64-texel row whose index is its column.
class PalettedDepthSpan : public ::testing::TestWithParam<bool> {
protected:
    PalettedDepthSpan() : span_(GetParam()) {
        FillColumns8(span_);
        span_.UsePaletted();
    }
    HandSpan span_;
};

TEST_P(PalettedDepthSpan, ShadeRowFollowsTheIntensityLevel) {
    // Every entry of a palette row holds the row's own number, so the drawn pixel tells which row
    // was used whatever the texel is.
    for (int row = 3; row < 35; ++row)
        for (int i = 0; i < 256; ++i)
            span_.Palette(row)[i] = static_cast<uint16_t>(row);
    const SpanRoutine shaded = P2Zi32Texture8SpanForKey(kZi32Texture8 | ModeGouraudMono);
    ASSERT_NE(shaded, nullptr);
    // The row is 3 + (intensity >> 10): 1023 still gives row 3, 1024 gives row 4, and 32767 gives
    // 3 + 31 = 34, the last row filled above.
    for (const auto &[intensity, row] : {std::pair{32767.0f, 34}, {1023.0f, 3}, {1024.0f, 4}, {0.0f, 3}}) {
        ScanEdge left = HandSpan::EdgeAt(10, 0.0f, 0.0f, 0.0f, intensity);
        shaded(10, 11, &left, &left);
        EXPECT_EQ(span_.Target()[10], row) << intensity;
    }
}

TEST_P(PalettedDepthSpan, EqualDepthPassesOpaqueWritesAndBlendsKeepTheCell) {
    ScanEdge left = HandSpan::EdgeAt(0, 1000.0f, 5.0f * HandSpan::kTexel, 0.0f, 0.0f);
    // The four pixels have depths 1000, 1003, 1006 and 1009; a pixel passes when its depth is not
    // below the cell.
    SpanGlobals.zStep = 3;
    span_.Cells().assign(256, 1003); // pixel 0 fails, pixel 1 equals, the rest pass
    span_.Cells()[3] = 0;
    P2Zi32Texture8SpanForKey(kZi32Texture8)(0, 4, &left, &left);
    EXPECT_EQ(span_.Cells()[0], 1003u);
    EXPECT_EQ(span_.Cells()[1], 1003u);
    EXPECT_EQ(span_.Cells()[2], 1006u);
    EXPECT_EQ(span_.Cells()[3], 1009u);
    EXPECT_EQ(span_.Target()[0], 0);
    EXPECT_EQ(span_.Target()[1], 5);

    // With cleared cells every pixel passes, so a depth write by the blend would leave 1006 in
    // cell 2.
    span_.Cells().assign(256, 0);
    P2Zi32Texture8SpanForKey(kZi32Texture8 | ModeAdd)(0, 4, &left, &left);
    EXPECT_EQ(span_.Cells()[2], 0u);
}

TEST_P(PalettedDepthSpan, KeyedIndexWritesNeitherPixelNorDepthAndTheNextPixelKeepsStepping) {
    SpanGlobals.colourKeyPixel = 6;
    SpanGlobals.zStep = 10;
    // One column per pixel: the span reads indices 5, 6 and 7 at depths 100, 110 and 120. Only the
    // middle one equals the key, and pixel 2 shows that column and depth still advanced across the
    // skipped pixel.
    SpanGlobals.uvStep = static_cast<uint32_t>(HandSpan::kTexel) << 6;
    ScanEdge left = HandSpan::EdgeAt(0, 100.0f, 5.0f * HandSpan::kTexel, 0.0f, 0.0f);
    span_.Target().assign(256, 0x4444);
    P2Zi32Texture8SpanForKey(kZi32Texture8 | ModeOpacity)(0, 3, &left, &left);
    EXPECT_EQ(span_.Target()[0], 5);
    EXPECT_EQ(span_.Target()[1], 0x4444);
    EXPECT_EQ(span_.Cells()[1], 0u);
    EXPECT_EQ(span_.Target()[2], 7);
    EXPECT_EQ(span_.Cells()[2], 120u);
}

TEST_P(PalettedDepthSpan, KeyAboveAnIndexNeverMatches) {
    // The low byte of the key equals the index 5 being drawn, so comparing only that byte would
    // wrongly skip the pixel.
    SpanGlobals.colourKeyPixel = 0x105;
    ScanEdge left = HandSpan::EdgeAt(0, 0.0f, 5.0f * HandSpan::kTexel, 0.0f, 0.0f);
    P2Zi32Texture8SpanForKey(kZi32Texture8 | ModeOpacity)(0, 1, &left, &left);
    EXPECT_EQ(span_.Target()[0], 5);
}

TEST_P(PalettedDepthSpan, FastPerspectiveSamplesExactlyAtEverySegmentStartAndTheSpansLastPixel) {
    PublishCurvedGradients();
    const SpanRoutine span = P2Zi32Texture8SpanForKey(kZi32Texture8 | kFastPerspective);
    ScanEdge left = HandSpan::EdgeAt(0, 1.0f, 2.5f * HandSpan::kTexel, 0.0f, 0.0f);
    span(0, 32, &left, &left);
    EXPECT_EQ(span_.Target()[0], 2);
    // The same pixel gives 49 or 48 depending on the span's length: as the last pixel it is
    // sampled exactly, while in a longer span it is interpolated toward the sample at pixel 32.
    EXPECT_EQ(span_.Target()[31], 49); // one segment, its end sample on its 32nd pixel
    span_.Target().assign(256, 0);
    span(0, 33, &left, &left);
    EXPECT_EQ(span_.Target()[31], 48); // a full segment, stepped toward pixel 32
    EXPECT_EQ(span_.Target()[32], 50); // the last segment of one pixel, exact
    span_.Target().assign(256, 0);
    span(0, 2, &left, &left);
    EXPECT_EQ(span_.Target()[1], 6);
}

TEST_P(PalettedDepthSpan, AThirtyThreePixelSpanShadesItsLastPixelWithThirtyTwoSteps) {
    for (int row = 3; row < 35; ++row)
        for (int i = 0; i < 256; ++i)
            span_.Palette(row)[i] = static_cast<uint16_t>(row);
    PublishCurvedGradients();
    SpanGlobals.intensityStep = 500;
    // Holds twice intensityStep in each of four 16-bit lanes, so both fields must be changed
    // together.
    SpanGlobals.intensityStep2 = 1000 * 0x0001000100010001ull;
    SpanGlobals.dIdx = 500.0f;
    ScanEdge left = HandSpan::EdgeAt(0, 1.0f, 2.5f * HandSpan::kTexel, 0.0f, 100.0f);
    P2Zi32Texture8SpanForKey(kZi32Texture8 | kFastPerspective | ModeGouraudMono)(0, 33, &left, &left);
    // 100 + 32 * 500 = 16100, and 16100 >> 10 is 15, hence row 18. One step too many would reach
    // 16600 and row 19.
    EXPECT_EQ(span_.Target()[32], 3 + ((100 + 32 * 500) >> 10));
    EXPECT_EQ(span_.Target()[1], 3 + ((100 + 500) >> 10));
}

TEST_P(PalettedDepthSpan, ATextureFortyEightWideIsAddressedSixtyFourWide) {
    // Column 64 of a texture whose width rounds up to 64 is column 0 again.
    ScanEdge left = HandSpan::EdgeAt(0, 0.0f, 63.0f * HandSpan::kTexel, 0.0f, 0.0f);
    // Starting on column 63 with a step of one, the next pixels fall on columns 64 and 65, which
    // must read as 0 and 1.
    SpanGlobals.uvStep = static_cast<uint32_t>(HandSpan::kTexel) << 6;
    P2Zi32Texture8SpanForKey(kZi32Texture8)(0, 3, &left, &left);
    EXPECT_EQ(span_.Target()[0], 63);
    EXPECT_EQ(span_.Target()[1], 0);
    EXPECT_EQ(span_.Target()[2], 1);
}

TEST_P(PalettedDepthSpan, ALongSpanNeverWritesPastTheSegmentTable) {
    // The span is 4500 pixels long, so it gets its own row and depth buffers, with 500 spare
    // elements each.
    std::vector<uint16_t> target(5000, 0);
    std::vector<uint32_t> cells(5000, 0);
    SpanGlobals.targetRow = reinterpret_cast<uint8_t *>(target.data());
    SpanGlobals.zRow = reinterpret_cast<uint8_t *>(cells.data());
    // The value read here must survive the call; a changed shadowBias means the routine wrote
    // outside its segment storage.
    const int32_t guard = SpanGlobals.shadowBias;
    // With W constant and U moving one texel per pixel, the perspective path becomes linear and
    // pixel x reads column x % 64; pixel 4499 reads column 19.
    SpanGlobals.dWdx32 = 0.0f;
    SpanGlobals.dUdx = HandSpan::kTexel;
    SpanGlobals.dUdx32 = 32.0f * HandSpan::kTexel;
    ScanEdge left = HandSpan::EdgeAt(0, 1.0f, 0.0f, 0.0f, 0.0f);
    P2Zi32Texture8SpanForKey(kZi32Texture8 | kFastPerspective)(0, 4500, &left, &left);
    EXPECT_EQ(SpanGlobals.shadowBias, guard);
    EXPECT_EQ(target[4499], 4499 % 64);
}

INSTANTIATE_TEST_SUITE_P(Formats, PalettedDepthSpan, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "R5G6B5" : "R5G5B5");
                         });

TEST(PalettedDepthSpanLookup, ServesTheTwentySixKeysOnly) {
    // Thirteen operations times two kinds, plain and fast perspective, make the 26 combinations,
    // and each must have a routine.
    int found = 0;
    for (uint32_t op : {0u, 0x400000u, 0x100000u, 0x500000u, 0x2000000u, 0x2100000u, 0x4000000u, 0x8000000u,
                        0x12000000u, 0x14000000u, 0x18000000u, 0x10100000u, 0x10500000u})
        for (uint32_t kind : {kZi32Texture8, kZi32Texture8 | kFastPerspective})
            found += P2Zi32Texture8SpanForKey(kind | op) != nullptr;
    EXPECT_EQ(found, 26);
    // This is kZi32Texture8 without its 0x8000 bit, a key the lookup must refuse rather than map
    // to a near match.
    EXPECT_EQ(P2Zi32Texture8SpanForKey(0x10E), nullptr);
    EXPECT_EQ(P2Zi32Texture8SpanForKey(0x8008), nullptr);
}

} // namespace
