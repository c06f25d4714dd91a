// tbotool warp select: which routines the warp rasteriser chooses under a processor-feature word.
#include "tools/commands.h"

#include "framework/clock.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"
#include "warp/warp_rasterizer.h"

#include <cstdio>
#include <string>

namespace tools {

namespace {

// A surface description with no pixels: the selection reads only formats and sizes.
void Describe(CMemSurface &surface, int32_t width, int32_t height, uint32_t formatCode) {
    CPixelFormat format;
    format.SetFromCode(formatCode);
    surface.Set(width, height, format, width, 0, 1);
}

// The same codes that the info and view commands pass as plain numbers: 138 for 16-bit colour and
// 168 for 32-bit depth.
constexpr uint32_t kFormatR5G6B5 = 138;
constexpr uint32_t kFormatZ16 = 166;
constexpr uint32_t kFormatZ32 = 168;

// Reads the shared SpanGlobals record, so it must be called after the SelectWarpSpan it reports on
// and before the next one. A pass without a draw routine prints no line at all.
void PrintSelection(const char *pass) {
    const SpanGlobalsRecord &g = SpanGlobals;
    if (g.drawRoutine == nullptr)
        return;
    std::printf("%s %s %s %s %s\n", pass, g.routineName,
                WarpRoutineName(reinterpret_cast<const void *>(g.drawRoutine)),
                WarpRoutineName(reinterpret_cast<const void *>(g.setupRoutine)),
                WarpRoutineName(reinterpret_cast<const void *>(g.spanRoutine)));
}

} // namespace

int RunWarpSelect(const std::vector<std::string> &args) {
    uint32_t features = 0;
    if (args.size() != 2 || !ParseHexWord(args[1], features)) {
        std::fputs("usage: tbotool warp select HEX   the warp rasteriser's class and routines under a "
                   "processor-feature word\n",
                   stderr);
        return 64;
    }
    // The forced word is in place only while the rasteriser is constructed. The selections further
    // down run with the earlier word restored, so they reflect only what the constructor took from
    // the forced one.
    const uint32_t saved = gProcessorFeatures;
    ForceProcessorFeatures(features);
    CWarpRasterizer rasterizer;
    ForceProcessorFeatures(saved);
    std::printf("class %u\n", rasterizer.classWord & 0xFF);

    CMemSurface target, colourFace, depthFace32, zBuffer32, zBuffer16;
    Describe(target, 800, 600, kFormatR5G6B5);
    Describe(colourFace, 512, 512, kFormatR5G6B5);
    Describe(depthFace32, 512, 512, kFormatZ32);
    Describe(zBuffer32, 800, 600, kFormatZ32);
    Describe(zBuffer16, 800, 600, kFormatZ16);
    // The mask covers the whole 800 x 600 target. Rectangles here include their last row and
    // column, hence 799 and 599.
    CCoverageMask mask;
    mask.Resize(800, 600);
    mask.AddRect(CIntRect(0, 0, 799, 599));

    // Colour passes: a target and a colour face, with the z-buffer and depth face explicitly
    // empty.
    rasterizer.SetTarget(&target);
    rasterizer.SetZBuffer(nullptr);
    rasterizer.SetClipRect(CIntRect(0, 0, 799, 599));
    rasterizer.SetColourFace(&colourFace);
    rasterizer.SetDepthFace(nullptr);
    rasterizer.SelectWarpSpan(kWarpModeWord);
    PrintSelection("colour");
    rasterizer.SelectWarpSpan(kWarpModeWord | kWarpModeBilinear);
    PrintSelection("colour-filtered");

    // The colour surfaces must be taken out again, or they would still be set during the depth
    // passes.
    rasterizer.SetTarget(nullptr);
    rasterizer.SetColourFace(nullptr);
    rasterizer.SetDepthFace(&depthFace32);
    // One row per depth pass: the z-buffer's format, whether a coverage mask or a plain rectangle
    // clips, and the mode word.
    const struct {
        CMemSurface *zBuffer;
        bool mask;
        uint32_t mode;
        const char *pass;
    } depthPasses[] = {
        {&zBuffer32, false, kWarpModeWord, "depth32"},
        {&zBuffer32, true, kWarpModeWord, "depth32-mask"},
        {&zBuffer32, false, kWarpModeWord | kWarpModeFinalDepth, "depth32-final"},
        {&zBuffer16, false, kWarpModeWord, "depth16"},
        {&zBuffer16, true, kWarpModeWord, "depth16-mask"},
    };
    for (const auto &p : depthPasses) {
        // The clip is set anew for each row, because a mask would otherwise carry over:
        // "depth32-final" comes right after "depth32-mask" and needs the rectangle back.
        if (p.mask)
            rasterizer.SetCoverageClip(mask);
        else
            rasterizer.SetClipRect(CIntRect(0, 0, 799, 599));
        rasterizer.SetZBuffer(p.zBuffer);
        rasterizer.SelectWarpSpan(p.mode);
        PrintSelection(p.pass);
    }
    return 0;
}

} // namespace tools
