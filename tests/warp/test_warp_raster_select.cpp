// The warp rasteriser's state: processor classes, surfaces, clips and the routine selection.
#include "test_warp_raster_support.h"

#include "raster/soft_rasterizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace warp_raster_test;

namespace {

// The low byte of classWord is a single class bit chosen from combinations of feature bits. Bits
// 23 and 15 together give 8, and adding bit 26 gives 128. Bit 26 with bit 23 but without bit 15
// stays at 4, which is why the table ends with 0x04800001.
TEST(WarpRasterSelect, ProcessorClassFromTheFeatureWord) {
    const struct {
        uint32_t features;
        uint32_t cpuClass;
    } cases[] = {
        {0x80008000, 64}, {0x80000000, 16}, {0x00800000, 4}, {0x04808000, 128},
        {0x00808000, 8},  {0x00000001, 2},  {0x00000000, 1}, {0x04800001, 4},
    };
    CWarpRasterizer r;
    for (const auto &c : cases) {
        r.SetWarpCpuClass(c.features);
        EXPECT_EQ(r.classWord & 0xFF, c.cpuClass) << std::hex << c.features;
    }
    // Bit 31 with bit 15 outranks bit 23, so this word gives 64 and not 8.
    EXPECT_EQ(MakeRasterizer(0x80808001)->classWord & 0xFF, 64u);
}

// The keys live in SpanGlobals and outlast any one rasteriser. Stale values are planted first to
// show that the constructor itself overwrites them with all ones, so that a new object cannot
// match a selection made before it existed.
TEST(WarpRasterSelect, ConstructionForgetsTheRecordedSelection) {
    SpanGlobals.modeKey = 5;
    SpanGlobals.selectionKey = 6;
    CWarpRasterizer r;
    EXPECT_EQ(SpanGlobals.modeKey, 0xFFFFFFFFu);
    EXPECT_EQ(SpanGlobals.selectionKey, 0xFFFFFFFFu);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.clipRect, CIntRect(0, 0, 0, 0));
    EXPECT_EQ(r.coverage.touchedFirstRow, 0x7FFFFFFF);
    EXPECT_EQ(r.coverage.blocksPerRow, 64u);
}

TEST(WarpRasterSelect, TargetPixelClassAndRedPosition) {
    CWarpRasterizer r;
    auto t565 = MakeSurface(8, 8, kR5G6B5);
    auto t555 = MakeSurface(8, 8, kR5G5B5);
    auto z32 = MakeSurface(8, 8, kZ32);
    r.SetTarget(t565.get());
    // The pixel class sits in the second byte of classWord, beside the processor class in the
    // first, so setting a target must leave the low byte alone.
    EXPECT_EQ((r.classWord >> 8) & 0xFF, 4u);
    EXPECT_EQ(SpanGlobals.warp.redPosition, 11);
    // Each mask is repeated in both 16-bit halves, so one 32-bit operation can treat two pixels.
    // Red starts at bit 11 here because 5 blue and 6 green bits lie below it; with 5-5-5 it starts
    // at bit 10.
    EXPECT_EQ(SpanGlobals.warp.greenMaskPair, 0x07E007E0u);
    EXPECT_EQ(SpanGlobals.warp.blueMaskPair, 0x001F001Fu);
    EXPECT_EQ(r.flags & kWarpFlagTarget, kWarpFlagTarget);
    r.SetTarget(t555.get());
    EXPECT_EQ((r.classWord >> 8) & 0xFF, 2u);
    EXPECT_EQ(SpanGlobals.warp.redPosition, 10);
    r.SetTarget(z32.get());
    EXPECT_EQ((r.classWord >> 8) & 0xFF, 16u);
    // A depth the table does not know keeps the previous class.
    CMemSurface odd;
    CPixelFormat f;
    f.bitCount = 12;
    odd.Set(8, 8, f, 8, 0, 1);
    r.SetTarget(&odd);
    EXPECT_EQ((r.classWord >> 8) & 0xFF, 16u);
    r.SetTarget(nullptr);
    EXPECT_EQ(r.flags & kWarpFlagTarget, 0u);
    EXPECT_EQ(SpanGlobals.targetSurface, nullptr);
}

TEST(WarpRasterSelect, FaceScalesAndShifts) {
    auto colour = MakeSurface(512, 512, kR5G6B5);
    auto depth = MakeSurface(512, 512, kZ32);
    auto r8 = MakeRasterizer(0x808001);
    r8->SetColourFace(colour.get());
    // The shift is 31 minus the base-two logarithm of the width: 512 is 2^9, so 31 - 9 = 22.
    EXPECT_EQ(r8->textureShift, 22);
    EXPECT_EQ(SpanGlobals.warp.wordFractionBits, 6);
    // The scale turns a 0..1 coordinate into fixed-point texels. A colour face gets 21 fraction
    // bits (2097152 = 2^21) and a depth face 22, although textureShift is 22 for both, so neither
    // scale can be derived from textureShift alone.
    EXPECT_EQ(SpanGlobals.warp.su, 512.0f * 2097152.0f);
    EXPECT_EQ(SpanGlobals.warp.packedIndexWord[0], (512u << 16) | 1u);
    EXPECT_EQ(SpanGlobals.warp.packedIndexWord[1], (512u << 16) | 1u);
    // The colour face is still set at this point. Both setters write the same shared scale fields,
    // so the face set last decides su and wordFractionBits.
    r8->SetDepthFace(depth.get());
    EXPECT_EQ(r8->textureShift, 22);
    EXPECT_EQ(SpanGlobals.warp.wordFractionBits, 7);
    EXPECT_EQ(SpanGlobals.warp.su, 512.0f * 4194304.0f);
    EXPECT_EQ(r8->flags & (kWarpFlagDepthFace | kWarpFlagDepthFace16), kWarpFlagDepthFace);

    auto r2 = MakeRasterizer(0x1);
    auto odd = MakeSurface(300, 200, kR5G6B5);
    r2->SetColourFace(odd.get());
    // This processor class uses a fixed 8 fraction bits whatever the width, so a texel is 256
    // units and no logarithm is involved.
    EXPECT_EQ(r2->textureShift, 8);
    EXPECT_EQ(SpanGlobals.warp.su, 300.0f * 256.0f);
    EXPECT_EQ(SpanGlobals.warp.sv, 200.0f * 256.0f);
    // A width that is not a power of two rounds its logarithm up.
    r8->SetColourFace(odd.get());
    // 300 lies between 256 and 512, so its logarithm counts as 9 and the shift is again 22.
    EXPECT_EQ(r8->textureShift, 31 - 9);
}

TEST(WarpRasterSelect, ClipRectAndCoverageClipPublishTheirBounds) {
    CWarpRasterizer r;
    r.SetClipRect(CIntRect(3, 4, 99, 59));
    EXPECT_EQ(SpanGlobals.clipTop, 4);
    // CIntRect bounds are inclusive while the published ends are one past the last pixel: bottom
    // 59 becomes 60 and right 99 becomes 100.
    EXPECT_EQ(SpanGlobals.clipBottomEnd, 60);
    EXPECT_EQ(SpanGlobals.clipLeft, 3);
    EXPECT_EQ(SpanGlobals.clipRightEnd, 100);
    EXPECT_EQ(SpanGlobals.clipRightEndF, 100.0f);
    EXPECT_EQ(SpanGlobals.clipNegLeftF, -3.0f);
    EXPECT_EQ(r.clipKind, 0);

    CCoverageMask mask;
    mask.Resize(800, 600);
    r.SetCoverageClip(mask);
    EXPECT_EQ(r.clipKind, 1);
    // A mask with nothing added publishes inverted bounds, with the top far beyond the end, so no
    // row lies between them.
    EXPECT_EQ(SpanGlobals.clipTop, 2147483647);
    EXPECT_EQ(SpanGlobals.clipBottomEnd, -2147483647);
    // A row has 64 blocks. Blocks of 8 pixels would span only 512, so a width of 800 needs 16:
    // shift 4, alignment mask -16, and half of 64 * 16 = 1024 is 512.
    EXPECT_EQ(SpanGlobals.warp.blockShift, 4);
    EXPECT_EQ(SpanGlobals.warp.halfRowWidth, 512);
    EXPECT_EQ(SpanGlobals.warp.blockAlignMask, -16);

    mask.AddRect(CIntRect(20, 30, 40, 50));
    r.SetCoverageClip(mask);
    EXPECT_EQ(SpanGlobals.clipTop, 30);
    EXPECT_EQ(SpanGlobals.clipLeft, mask.touchedFirstColumn);
    // The state keeps its own copy.
    mask.AddRect(CIntRect(0, 0, 799, 599));
    EXPECT_EQ(r.coverage.rows[0], 0u);
    // The published pointer leads into the rasteriser's own coverage rows, so it is good only
    // while that rasteriser lives and its rows are not reallocated.
    EXPECT_EQ(SpanGlobals.warp.coverageRows, r.coverage.rows.data());
}

struct Expected {
    const char *name;
    DrawRoutine draw;
    SetupRoutine setup;
    SpanRoutine span;
};

// One row of the selection table: the forced feature word, the pass to set up, and the name and
// three routines that must come out.
struct SelectCase {
    uint32_t features;
    const char *pass; // colour, colour-filtered, depth32, depth32-mask, depth32-final, depth16, depth16-mask
    Expected expected;
};

class WarpRasterSelectTable : public ::testing::TestWithParam<SelectCase> {};

TEST_P(WarpRasterSelectTable, SelectsTheSet) {
    const SelectCase &c = GetParam();
    auto r = MakeRasterizer(c.features);
    auto target = MakeSurface(16, 16, kR5G6B5);
    auto face = MakeSurface(16, 16, kR5G6B5);
    auto depth = MakeSurface(16, 16, kZ32);
    // The depth face is 32-bit in every depth pass. It is the z-buffer's depth that decides
    // between the Z32 and Z16 span members.
    auto z32 = MakeSurface(16, 16, kZ32);
    auto z16 = MakeSurface(16, 16, kZ16);
    CCoverageMask mask;
    mask.Resize(16, 16);
    const std::string pass = c.pass;
    uint32_t mode = kWarpModeWord;
    if (pass.rfind("colour", 0) == 0) {
        r->SetTarget(target.get());
        r->SetClipRect(CIntRect(0, 0, 15, 15));
        r->SetColourFace(face.get());
        if (pass == "colour-filtered")
            mode |= kWarpModeBilinear;
    } else {
        r->SetDepthFace(depth.get());
        r->SetZBuffer(pass.rfind("depth32", 0) == 0 ? z32.get() : z16.get());
        // The mask stays empty because nothing is drawn; only the kind of clip matters to the
        // selection.
        if (pass.find("mask") != std::string::npos)
            r->SetCoverageClip(mask);
        else
            r->SetClipRect(CIntRect(0, 0, 15, 15));
        if (pass == "depth32-final")
            mode |= kWarpModeFinalDepth;
    }
    r->SelectWarpSpan(mode);
    EXPECT_STREQ(SpanGlobals.routineName, c.expected.name);
    EXPECT_EQ(SpanGlobals.drawRoutine, c.expected.draw);
    EXPECT_EQ(SpanGlobals.setupRoutine, c.expected.setup);
    EXPECT_EQ(SpanGlobals.spanRoutine, c.expected.span);
    // The keys are compared with the rasteriser's state as it stands after the selection.
    EXPECT_EQ(SpanGlobals.modeKey, r->flags);
    EXPECT_EQ(SpanGlobals.selectionKey, r->classWord);
}

// A coverage clip changes only the setup routine, and the portable family has no separate one for
// it. Bit 0 alone has its own colour routines but falls back to the portable depth set. Classes
// without a bilinear member keep the point-sampling span when filtering is asked for, while
// 0x80808001 borrows the PII set. With bit 26 added, only the 16-bit depth span differs from the
// PII choice.
const SelectCase kSelectCases[] = {
    {0x0, "colour", {"warpC", &WarpDrawC, &WarpSetupC, &WarpSpanC}},
    {0x0, "colour-filtered", {"warpC", &WarpDrawC, &WarpSetupC, &WarpSpanBilinearC}},
    {0x0, "depth32", {"warpZC", &WarpDrawC, &WarpSetupC, &WarpSpanZ32C}},
    {0x0, "depth16-mask", {"warpZC", &WarpDrawC, &WarpSetupC, &WarpSpanZ16C}},
    {0x1, "colour-filtered", {"warpP5", &WarpDrawP5, &WarpSetupP5, &WarpSpanP5}},
    {0x1, "depth32-mask", {"warpZC", &WarpDrawC, &WarpSetupC, &WarpSpanZ32C}},
    {0x800001, "colour-filtered", {"warpMMX", &WarpDrawP5, &WarpSetupP5, &WarpSpanMMX}},
    {0x800001, "depth32", {"warpZMMX", &WarpDrawP5, &WarpSetupP5, &WarpSpanZ32MMX}},
    {0x800001, "depth16-mask", {"warpZMMX", &WarpDrawP5, &WarpSetupMaskP5, &WarpSpanZ16MMX}},
    {0x808001, "colour", {"warpPII", &WarpDrawPII, &WarpSetupPII, &WarpSpanMMX}},
    {0x808001, "colour-filtered", {"warpBFPII", &WarpDrawPII, &WarpSetupPII, &WarpSpanBilinearMMX}},
    {0x808001, "depth32-mask", {"warpZPII", &WarpDrawPII, &WarpSetupMaskPII, &WarpSpanZ32MMX}},
    {0x808001, "depth32-final", {"warpZPII", &WarpDrawPII, &WarpSetupPII, &WarpSpanZCopyMMX}},
    {0x808001, "depth16", {"warpZPII", &WarpDrawPII, &WarpSetupPII, &WarpSpanZ16MMX}},
    {0x80800001, "colour-filtered", {"warpK63D", &WarpDrawK63D, &WarpSetupK63D, &WarpSpanK63D}},
    {0x80800001, "depth32-mask", {"warpZK63D", &WarpDrawK63D, &WarpSetupMaskK63D, &WarpSpanZ32K63D}},
    {0x80800001, "depth16", {"warpZK63D", &WarpDrawK63D, &WarpSetupK63D, &WarpSpanZ16K63D}},
    {0x80808001, "colour", {"warpK63D", &WarpDrawK63D, &WarpSetupK63D, &WarpSpanK63D}},
    {0x80808001, "colour-filtered", {"warpBFPII(OnK7)", &WarpDrawPII, &WarpSetupPII, &WarpSpanBilinearMMX}},
    {0x80808001, "depth32-final", {"warpZK63D", &WarpDrawK63D, &WarpSetupK63D, &WarpSpanZ32K63D}},
    {0x04808001, "colour-filtered", {"warpBFPII", &WarpDrawPII, &WarpSetupPII, &WarpSpanBilinearMMX}},
    {0x04808001, "depth32", {"warpZPII", &WarpDrawPII, &WarpSetupPII, &WarpSpanZ32MMX}},
    {0x04808001, "depth16", {"warpZPIV", &WarpDrawPII, &WarpSetupPII, &WarpSpanZ16SSE2}},
    {0x04808001, "depth16-mask", {"warpZPIV", &WarpDrawPII, &WarpSetupMaskPII, &WarpSpanZ16SSE2}},
};

INSTANTIATE_TEST_SUITE_P(Cases, WarpRasterSelectTable, ::testing::ValuesIn(kSelectCases));

// When the state describes no pass, only drawRoutine is cleared. The span routine, name and key
// keep the values of the last successful selection, so a null drawRoutine is the sign to test for.
TEST(WarpRasterSelect, NoPassSelectsNothingAndKeepsTheRest) {
    auto r = MakeRasterizer(0x808001);
    auto target = MakeSurface(16, 16, kR5G6B5);
    auto face = MakeSurface(16, 16, kR5G6B5);
    r->SetTarget(target.get());
    r->SetColourFace(face.get());
    r->SelectWarpSpan(kWarpModeWord);
    ASSERT_STREQ(SpanGlobals.routineName, "warpPII");
    const uint32_t key = SpanGlobals.modeKey;
    // A 16-bit depth face selects nothing, even with a z-buffer.
    auto depth16 = MakeSurface(16, 16, kZ16);
    auto z32 = MakeSurface(16, 16, kZ32);
    r->SetTarget(nullptr);
    r->SetColourFace(nullptr);
    r->SetZBuffer(z32.get());
    r->SetDepthFace(depth16.get());
    EXPECT_EQ(r->flags & kWarpFlagDepthFace16, kWarpFlagDepthFace16);
    r->SelectWarpSpan(kWarpModeWord);
    EXPECT_EQ(SpanGlobals.drawRoutine, nullptr);
    EXPECT_EQ(SpanGlobals.spanRoutine, &WarpSpanMMX);
    EXPECT_STREQ(SpanGlobals.routineName, "warpPII");
    EXPECT_EQ(SpanGlobals.modeKey, key);
    // A colour face without a target selects nothing either.
    r->SetZBuffer(nullptr);
    r->SetDepthFace(nullptr);
    r->SetColourFace(face.get());
    r->SelectWarpSpan(kWarpModeWord);
    EXPECT_EQ(SpanGlobals.drawRoutine, nullptr);
}

// The processor class is the same for both selections, so the change of pass has to show in the
// recorded state, or the second call would keep the colour routines.
TEST(WarpRasterSelect, DepthPassAfterColourPassGetsTheDepthRoutines) {
    auto r = MakeRasterizer(0x800001);
    auto target = MakeSurface(16, 16, kR5G6B5);
    auto face = MakeSurface(16, 16, kR5G6B5);
    auto depth = MakeSurface(16, 16, kZ32);
    auto z = MakeSurface(16, 16, kZ32);
    r->SetTarget(target.get());
    r->SetColourFace(face.get());
    r->SelectWarpSpan(kWarpModeWord);
    EXPECT_STREQ(SpanGlobals.routineName, "warpMMX");
    r->SetTarget(nullptr);
    r->SetZBuffer(z.get());
    r->SetColourFace(nullptr);
    r->SetDepthFace(depth.get());
    r->SelectWarpSpan(kWarpModeWord);
    EXPECT_STREQ(SpanGlobals.routineName, "warpZMMX");
}

// The two rasterisers share the recorded selection: a warp selection in between must not let the
// software rasteriser skip its search and draw with the warp's routines.
TEST(WarpRasterSelect, AWarpSelectionNeverMakesTheSoftwareRasteriserSkipItsSearch) {
    ForcedFeatures forced(0x808001);
    CSoftRasterizer soft;
    auto softTarget = MakeSurface(16, 16, kR5G6B5);
    soft.SetTarget(softTarget.get());
    soft.SetMode(0);
    // These must be saved before the warp rasteriser is constructed, because its constructor
    // resets both shared keys to 0xFFFFFFFF.
    const DrawRoutine softDraw = SpanGlobals.drawRoutine;
    const uint32_t softKey = SpanGlobals.modeKey;
    const uint32_t softIndex = SpanGlobals.selectionKey;

    CWarpRasterizer warp;
    auto target = MakeSurface(16, 16, kR5G6B5);
    auto face = MakeSurface(16, 16, kR5G6B5);
    warp.SetTarget(target.get());
    warp.SetColourFace(face.get());
    // Make the warp's record equal to the software one's, the worst case for a shared record.
    SpanGlobals.modeKey = softKey;
    warp.SelectWarpSpan(kWarpModeWord);
    // Both keys now match what the software rasteriser recorded, while the routines are the
    // warp's. Only selectionOwner still tells the two apart.
    SpanGlobals.modeKey = softKey;
    SpanGlobals.selectionKey = softIndex;
    // Without the warp's routine in place here, the final comparison would hold even if the search
    // were skipped.
    ASSERT_EQ(SpanGlobals.drawRoutine, &WarpDrawPII);

    soft.SetTarget(softTarget.get());
    soft.SetMode(0);
    EXPECT_EQ(SpanGlobals.drawRoutine, softDraw);
    EXPECT_EQ(SpanGlobals.selectionOwner, kSelectionBySoft);
}

// The two surfaces differ in size, so mixing up their rows or pitches would show.
TEST(WarpRasterSelect, BeginDrawPublishesTheRowsAndEndDrawClearsTheFlag) {
    CWarpRasterizer r;
    auto target = MakeSurface(20, 10, kR5G6B5);
    auto z = MakeSurface(30, 12, kZ32);
    r.SetTarget(target.get());
    r.SetZBuffer(z.get());
    r.BeginDraw();
    EXPECT_EQ(r.active, 1);
    EXPECT_EQ(SpanGlobals.targetPixels, target->data);
    // Surface pitches count pixels and the published ones count bytes, hence the factor 2 for
    // 16-bit pixels and 4 for 32-bit depths.
    EXPECT_EQ(SpanGlobals.targetPitch, 2 * target->pitch);
    EXPECT_EQ(SpanGlobals.zPixels, z->data);
    EXPECT_EQ(SpanGlobals.zPitch, 4 * z->pitch);
    r.EndDraw();
    EXPECT_EQ(r.active, 0);
}

} // namespace
