/*
 * Turns the chosen surfaces, clip and processor class into values and routine pointers in the
 * shared SpanGlobals, from which the spans draw. Each surface setter keeps its pointer, raises or
 * drops a flag bit and publishes what it derives; SelectWarpSpan reads flags, class, clip kind and
 * z depth together, so it has to run after them. The processor class must be settled before a face
 * is set, because it decides the coordinate scale. BeginDraw reads pixel pointers and pitches and
 * so also follows the target and z-buffer setters. Colour and depth faces share one set of
 * published sizes and scales: the last face set wins.
 */
#include "warp/warp_rasterizer.h"

#include "framework/clock.h"
#include "gfx2d/pixel_format.h"

#include <algorithm>

// Clearing this turns off the 512-bit bodies as well, since WindowSpans tests it too.
bool gWarpWideSpans = true;
bool gWarpWindowEverySpan = false;

namespace {

constexpr uint32_t kFormatR5G6B5 = 138;

// Bit length of a width, plus one when it is not a power of two: ceil(log2 width) for width >= 1.
int32_t CeilLog2(int32_t width) {
    // Zero and negative widths end here too, which keeps the callers' shifts by 31 - k within
    // range.
    if (width <= 1)
        return 0;
    const uint32_t w = static_cast<uint32_t>(width);
    int32_t bits = 0;
    while (bits < 32 && (w >> bits) != 0)
        ++bits;
    // 512 has bit length 10 and is a power of two, so it gives 9; 640 also has bit length 10 and
    // gives 10.
    return (w & (w - 1)) == 0 ? bits - 1 : bits;
}

int32_t BitLength(uint32_t value) {
    int32_t bits = 0;
    // The bound of 32 stops the loop for values with the top bit set, where a shift by 32 would be
    // undefined.
    while (bits < 32 && (value >> bits) != 0)
        ++bits;
    return bits;
}

// Classes 1 and 2 take their coordinates in 24.8 fixed point, the others in 16-bit words. The face
// setters must scale to match the spans that SelectWarpSpan picks for the class.
bool IsFixed24_8(uint32_t classWord) {
    const uint32_t cpu = classWord & 0xFF;
    return cpu == 1 || cpu == 2;
}

struct WarpSet {
    DrawRoutine draw;
    SetupRoutine setup;
    SpanRoutine span;
    const char *name;
};

} // namespace

CWarpRasterizer::CWarpRasterizer() {
    clipRect = CIntRect(0, 0, 0, 0);
    // Reads the global feature word, which therefore has to be filled in before an object is
    // constructed.
    SetWarpCpuClass(gProcessorFeatures);
    // Neither the flags nor the class word can be all ones, so these keys match no real selection.
    // The record is shared, so this also drops a selection made by another owner.
    SpanGlobals.modeKey = 0xFFFFFFFF;
    SpanGlobals.selectionKey = 0xFFFFFFFF;
    SpanGlobals.selectionOwner = kSelectionByNone;
}

// Reduces the feature bits to one class value in the low byte of classWord; the pixel class in the
// next byte is kept. Faces set earlier keep the scale of the old class, so set them again after a
// change.
void CWarpRasterizer::SetWarpCpuClass(uint32_t featureWord) {
    uint32_t cpuClass;
    const bool cmov = (featureWord & kCpuCmov) != 0;
    // 3DNow! is tested first, so a processor that has it gets 64 or 16 whatever its MMX and SSE2
    // bits say.
    if (featureWord & kCpu3DNow)
        cpuClass = cmov ? 64 : 16;
    else if (featureWord & kCpuMmx)
        cpuClass = !cmov ? 4 : (featureWord & kCpuSse2) ? 128 : 8;
    else if (featureWord & kCpuFpu)
        cpuClass = 2;
    else
        cpuClass = 1;
    classWord = (classWord & ~0xFFu) | cpuClass;
}

void CWarpRasterizer::SetTarget(CSurfaceDesc *target) {
    SpanGlobalsRecord &g = SpanGlobals;
    if (target == nullptr) {
        flags &= ~kWarpFlagTarget;
        g.targetSurface = nullptr;
        return;
    }
    flags |= kWarpFlagTarget;
    g.targetSurface = target;
    uint32_t pixelClass = 0;
    switch (target->format.bitCount) {
    case 8:
        pixelClass = 1;
        break;
    case 16:
        pixelClass = target->format.GetCode() == kFormatR5G6B5 ? 4 : 2;
        break;
    case 24:
        pixelClass = 8;
        break;
    case 32:
        pixelClass = 16;
        break;
    default:
        break;
    }
    // An unlisted bit count leaves the previous pixel class standing.
    if (pixelClass != 0)
        classWord = (classWord & ~0xFF00u) | (pixelClass << 8);
    // Each mask is doubled into both halves of a 32-bit word. With 5-6-5 pixels blue 0x1F becomes
    // 0x001F001F, green 0x7E0 becomes 0x07E007E0, and red starts at bit 6 + 5 = 11.
    const uint32_t blue = target->format.blueMask & 0xFFFF;
    const uint32_t green = target->format.greenMask & 0xFFFF;
    g.warp.blueMaskPair = blue | (blue << 16);
    g.warp.greenMaskPair = green | (green << 16);
    g.warp.redPosition = static_cast<int32_t>(CountMaskBits(target->format.greenMask) +
                                              CountMaskBits(target->format.blueMask));
}

void CWarpRasterizer::SetZBuffer(CSurfaceDesc *surface) {
    zBuffer = surface;
    if (surface == nullptr)
        flags &= ~kWarpFlagZBuffer;
    else
        flags |= kWarpFlagZBuffer;
}

void CWarpRasterizer::PublishFace(CSurfaceDesc *face) {
    WarpRasterValues &w = SpanGlobals.warp;
    w.facePitch = face->pitch;
    w.faceWidth = face->width;
    w.faceHeight = face->height;
    // One multiply-add of a (column, row) pair with (1, pitch) gives the texel index: column 3,
    // row 2 and pitch 256 give 3 + 512 = 515. The pitch counts texels, not bytes, and has to fit a
    // signed 16-bit half.
    const uint32_t word = (static_cast<uint32_t>(face->pitch) << 16) | 1u;
    w.packedIndexWord[0] = word;
    w.packedIndexWord[1] = word;
}

void CWarpRasterizer::SetColourFace(CSurfaceDesc *face) {
    WarpRasterValues &w = SpanGlobals.warp;
    if (face == nullptr) {
        flags &= ~kWarpFlagColourFace;
        return;
    }
    colourFace = face;
    flags |= kWarpFlagColourFace;
    w.colourFacePixels = face->data;
    PublishFace(face);
    const int32_t k = CeilLog2(face->width);
    if (IsFixed24_8(classWord)) {
        // 24.8 coordinates: 256 units to a texel, whatever the size of the face.
        w.su = static_cast<float>(face->width) * 256.0f;
        w.sv = static_cast<float>(face->height) * 256.0f;
        textureShift = 8;
    } else {
        // The scale is 2^21 to a texel. The spans drop the top bit and keep the next 16, which
        // leaves 6 fraction bits: column 3 is 3 * 2^21, its word is 192, and 192 >> 6 is 3 again.
        // Ten bits remain for the column, enough for 1024 texels.
        w.su = static_cast<float>(face->width) * 2097152.0f;
        w.sv = static_cast<float>(face->height) * 2097152.0f;
        textureShift = 31 - k;
        w.wordFractionBits = 6;
    }
}

void CWarpRasterizer::SetDepthFace(CSurfaceDesc *face) {
    WarpRasterValues &w = SpanGlobals.warp;
    if (face == nullptr) {
        flags &= ~(kWarpFlagDepthFace16 | kWarpFlagDepthFace);
        return;
    }
    depthFace = face;
    // Bit counts from 16 to 23 raise the 16-bit flag, which SelectWarpSpan accepts for neither
    // pass.
    flags |= (face->format.bitCount & ~7u) == 16 ? kWarpFlagDepthFace16 : kWarpFlagDepthFace;
    w.depthFacePixels = face->data;
    PublishFace(face);
    const int32_t kw = CeilLog2(face->width);
    const int32_t kh = CeilLog2(face->height);
    if (IsFixed24_8(classWord)) {
        w.su = static_cast<float>(face->width) * 256.0f;
        w.sv = static_cast<float>(face->height) * 256.0f;
        textureShift = 8;
    } else {
        // Here the scale follows the face, so that its size rounded up to a power of two fills the
        // whole word. Width 512 gives kw = 9, a scale of 2^22 and 7 fraction bits: column 3
        // becomes the word 384, and 384 >> 7 is 3.
        w.su = static_cast<float>(static_cast<double>(face->width) * static_cast<double>(1u << (31 - kw)));
        w.sv = static_cast<float>(static_cast<double>(face->height) * static_cast<double>(1u << (31 - kh)));
        textureShift = 31 - kw;
        w.wordFractionBits = 16 - kw;
    }
}

// Takes inclusive bounds, right before left, and publishes exclusive ends: rows 10 to 19 give a
// top of 10 and an end of 20. The float copies must change together with the integer ones.
void CWarpRasterizer::PublishClip(int32_t top, int32_t bottom, int32_t right, int32_t left) {
    SpanGlobalsRecord &g = SpanGlobals;
    // The ends wrap as 32-bit integers do (an empty mask's bounds give an end row of -2^31 + 1).
    g.clipTop = top;
    g.clipBottomEnd = static_cast<int32_t>(static_cast<uint32_t>(bottom) + 1u);
    g.clipLeft = left;
    g.clipLeftF = static_cast<float>(left);
    g.clipRightEnd = static_cast<int32_t>(static_cast<uint32_t>(right) + 1u);
    g.clipRightEndF = static_cast<float>(right) + 1.0f;
    g.clipNegLeftF = -static_cast<float>(left);
}

void CWarpRasterizer::SetClipRect(const CIntRect &rect) {
    clipRect = rect;
    // The coverage values stay published; clipKind alone tells that they no longer apply.
    clipKind = 0;
    PublishClip(rect.top, rect.bottom, rect.right, rect.left);
}

void CWarpRasterizer::SetCoverageClip(const CCoverageMask &mask) {
    coverage.rows = mask.rows;
    coverage.touchedFirstRow = mask.touchedFirstRow;
    coverage.touchedLastRow = mask.touchedLastRow;
    coverage.touchedLastColumn = mask.touchedLastColumn;
    coverage.touchedFirstColumn = mask.touchedFirstColumn;
    coverage.blockWidth = mask.blockWidth;
    coverage.lastColumn = mask.lastColumn;
    coverage.blocksPerRow = mask.blocksPerRow;
    coverage.dirty = mask.dirty;
    clipKind = 1;
    PublishClip(coverage.touchedFirstRow, coverage.touchedLastRow, coverage.touchedLastColumn,
                coverage.touchedFirstColumn);
    WarpRasterValues &w = SpanGlobals.warp;
    // Taken after the copy above, since assigning the rows may change what data() returns. The
    // pointer has to be published again whenever the rows change.
    w.coverageRows = coverage.rows.data();
    w.coverageRowCount = static_cast<int32_t>(coverage.rows.size());
    // Shift and mask agree only for a power-of-two block width. Width 32 gives shift 5 and mask
    // -32, so column 77 lies in block 2, which starts at column 64.
    w.blockShift = BitLength(coverage.blockWidth) - 1;
    w.halfRowWidth = static_cast<int32_t>((coverage.blocksPerRow * coverage.blockWidth) / 2);
    w.blockAlignMask = -static_cast<int32_t>(coverage.blockWidth);
}

void CWarpRasterizer::BeginDraw() {
    SpanGlobalsRecord &g = SpanGlobals;
    active = 1;
    // The bounds shrink to the smaller surface, so that a row and column inside them exist in
    // both: a 640x480 target with a 512x512 z-buffer gives 480 rows and 512 columns.
    int32_t rows = INT32_MAX;
    int32_t columns = INT32_MAX;
    bool any = false;
    if (g.targetSurface != nullptr) {
        CSurfaceDesc &t = *g.targetSurface;
        // Surface pitches count pixels; the raster context wants bytes.
        g.targetPitch = static_cast<int32_t>(t.format.bitCount / 8) * t.pitch;
        g.targetPixels = t.data;
        rows = std::min(rows, t.height);
        columns = std::min(columns, t.width);
        any = true;
    }
    if (zBuffer != nullptr) {
        g.zPitch = static_cast<int32_t>(zBuffer->format.bitCount / 8) * zBuffer->pitch;
        g.zPixels = zBuffer->data;
        g.zBytesPerPixel = zBuffer->format.bitCount == 32 ? 4 : 2;
        rows = std::min(rows, zBuffer->height);
        columns = std::min(columns, zBuffer->width);
        any = true;
    }
    // With no surface at all the bounds become 0 instead of staying at INT32_MAX, so nothing
    // counts as inside.
    g.warp.boundRows = any ? std::max(rows, 0) : 0;
    g.warp.boundColumns = any ? std::max(columns, 0) : 0;
}

void CWarpRasterizer::EndDraw() {
    active = 0;
}

void CWarpRasterizer::SelectWarpSpan(uint32_t modeWord) {
    // The comparison is exact, so a surface left over from the other pass rules both out: target,
    // colour face and z-buffer together give 0x2E. Callers pass null to the setters of the pass
    // they are not drawing.
    const uint32_t pass = flags & 0xA03E;
    const bool colourPass = pass == 0x28;
    const bool depthPass = pass == 0x2006;
    SpanGlobalsRecord &g = SpanGlobals;
    if (!colourPass && !depthPass) {
        // Only the draw routine is cleared; the set-up, span and keys keep their earlier values,
        // so test this pointer before using them.
        g.drawRoutine = nullptr;
        return;
    }
    const bool bilinear = (modeWord & kWarpModeBilinear) != 0;
    const bool finalDepth = (modeWord & kWarpModeFinalDepth) != 0;
    const bool z32 = zBuffer != nullptr && zBuffer->format.bitCount == 32;
    const bool mask = clipKind == 1;
    WarpSet set{};
    switch (classWord & 0xFF) {
    case 2:
        // This class has its own colour span, without a bilinear variant, and borrows the portable
        // routines for depth.
        set = colourPass ? WarpSet{&WarpDrawP5, &WarpSetupP5, &WarpSpanP5, "warpP5"}
                         : WarpSet{&WarpDrawC, &WarpSetupC, z32 ? &WarpSpanZ32C : &WarpSpanZ16C, "warpZC"};
        break;
    case 4:
        set = colourPass ? WarpSet{&WarpDrawP5, &WarpSetupP5, &WarpSpanMMX, "warpMMX"}
                         : WarpSet{&WarpDrawP5, mask ? &WarpSetupMaskP5 : &WarpSetupP5,
                                   z32 ? &WarpSpanZ32MMX : &WarpSpanZ16MMX, "warpZMMX"};
        break;
    case 8:
    case 128:
        // Class 128 differs from class 8 only for a 16-bit z-buffer, where it gets the SSE2 span.
        // The final-depth bit counts only here, and only with a 32-bit z-buffer.
        if (colourPass)
            set = bilinear ? WarpSet{&WarpDrawPII, &WarpSetupPII, &WarpSpanBilinearMMX, "warpBFPII"}
                           : WarpSet{&WarpDrawPII, &WarpSetupPII, &WarpSpanMMX, "warpPII"};
        else if (z32)
            set = WarpSet{&WarpDrawPII, mask ? &WarpSetupMaskPII : &WarpSetupPII,
                          finalDepth ? &WarpSpanZCopyMMX : &WarpSpanZ32MMX, "warpZPII"};
        else if ((classWord & 0xFF) == 128)
            set =
                WarpSet{&WarpDrawPII, mask ? &WarpSetupMaskPII : &WarpSetupPII, &WarpSpanZ16SSE2, "warpZPIV"};
        else
            set =
                WarpSet{&WarpDrawPII, mask ? &WarpSetupMaskPII : &WarpSetupPII, &WarpSpanZ16MMX, "warpZPII"};
        break;
    case 16:
    case 64:
        // Class 64 has conditional moves, as classes 8 and 128 do, and borrows their bilinear set;
        // class 16 lacks them and draws unfiltered.
        if (colourPass && bilinear && (classWord & 0xFF) == 64)
            set = WarpSet{&WarpDrawPII, &WarpSetupPII, &WarpSpanBilinearMMX, "warpBFPII(OnK7)"};
        else if (colourPass)
            set = WarpSet{&WarpDrawK63D, &WarpSetupK63D, &WarpSpanK63D, "warpK63D"};
        else
            set = WarpSet{&WarpDrawK63D, mask ? &WarpSetupMaskK63D : &WarpSetupK63D,
                          z32 ? &WarpSpanZ32K63D : &WarpSpanZ16K63D, "warpZK63D"};
        break;
    default:
        set = colourPass
                  ? WarpSet{&WarpDrawC, &WarpSetupC, bilinear ? &WarpSpanBilinearC : &WarpSpanC, "warpC"}
                  : WarpSet{&WarpDrawC, &WarpSetupC, z32 ? &WarpSpanZ32C : &WarpSpanZ16C, "warpZC"};
        break;
    }
    g.drawRoutine = set.draw;
    g.setupRoutine = set.setup;
    g.spanRoutine = set.span;
    g.routineName = set.name;
    // The keys hold the flags and the class, not modeWord or clipKind. A change of filtering,
    // final depth or clip kind alone does not show in them and needs a fresh call.
    g.modeKey = flags;
    g.selectionKey = classWord;
    g.selectionOwner = kSelectionByWarp;
}

// Compares addresses one by one. A new routine needs an entry in the table, or it is reported as
// "?", as null is.
const char *WarpRoutineName(const void *routine) {
    struct Named {
        const void *routine;
        const char *name;
    };
    static const Named kNames[] = {
        {reinterpret_cast<const void *>(&WarpDrawC), "WarpDrawC"},
        {reinterpret_cast<const void *>(&WarpDrawP5), "WarpDrawP5"},
        {reinterpret_cast<const void *>(&WarpDrawPII), "WarpDrawPII"},
        {reinterpret_cast<const void *>(&WarpDrawK63D), "WarpDrawK63D"},
        {reinterpret_cast<const void *>(&WarpSetupC), "WarpSetupC"},
        {reinterpret_cast<const void *>(&WarpSetupP5), "WarpSetupP5"},
        {reinterpret_cast<const void *>(&WarpSetupPII), "WarpSetupPII"},
        {reinterpret_cast<const void *>(&WarpSetupK63D), "WarpSetupK63D"},
        {reinterpret_cast<const void *>(&WarpSetupMaskP5), "WarpSetupMaskP5"},
        {reinterpret_cast<const void *>(&WarpSetupMaskPII), "WarpSetupMaskPII"},
        {reinterpret_cast<const void *>(&WarpSetupMaskK63D), "WarpSetupMaskK63D"},
        {reinterpret_cast<const void *>(&WarpSpanC), "WarpSpanC"},
        {reinterpret_cast<const void *>(&WarpSpanBilinearC), "WarpSpanBilinearC"},
        {reinterpret_cast<const void *>(&WarpSpanZ32C), "WarpSpanZ32C"},
        {reinterpret_cast<const void *>(&WarpSpanZ16C), "WarpSpanZ16C"},
        {reinterpret_cast<const void *>(&WarpSpanP5), "WarpSpanP5"},
        {reinterpret_cast<const void *>(&WarpSpanMMX), "WarpSpanMMX"},
        {reinterpret_cast<const void *>(&WarpSpanBilinearMMX), "WarpSpanBilinearMMX"},
        {reinterpret_cast<const void *>(&WarpSpanZ32MMX), "WarpSpanZ32MMX"},
        {reinterpret_cast<const void *>(&WarpSpanZ16MMX), "WarpSpanZ16MMX"},
        {reinterpret_cast<const void *>(&WarpSpanZCopyMMX), "WarpSpanZCopyMMX"},
        {reinterpret_cast<const void *>(&WarpSpanZ16SSE2), "WarpSpanZ16SSE2"},
        {reinterpret_cast<const void *>(&WarpSpanK63D), "WarpSpanK63D"},
        {reinterpret_cast<const void *>(&WarpSpanZ32K63D), "WarpSpanZ32K63D"},
        {reinterpret_cast<const void *>(&WarpSpanZ16K63D), "WarpSpanZ16K63D"},
    };
    for (const Named &n : kNames)
        if (n.routine == routine)
            return n.name;
    return "?";
}
