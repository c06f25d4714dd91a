/*
 * Turns the bound surfaces, colours and clip rectangle into the ready-made values in SpanGlobals
 * that the draw, set-up and span routines read, and picks those routines from the span registry.
 * The setters record what is available as capability bits and keep the pixel class in the high
 * byte of selectionKey, above the CPU class. SetMode combines both to choose a record, so it has
 * to follow a change of target. BeginDraw then publishes the pixel pointers and sizes, vertices
 * are emitted into the shared array, and DrawPolygon calls the published routine.
 */
#include "raster/soft_rasterizer.h"

#include "framework/clock.h"

#include <cmath>

namespace {

constexpr uint32_t kFormatR5G5B5 = 136;
constexpr uint32_t kFormatR5G6B5 = 138;
constexpr uint32_t kFormatZ16 = 166;
constexpr uint32_t kFormatZ32 = 168;
constexpr uint32_t kFormatD16 = 161;
constexpr uint32_t kFormatD32 = 165;
constexpr int32_t kPaletteRows = 35;
constexpr int32_t kPaletteEntries = 256;
// The perspective spans keep one segment-table entry per 32 columns.
constexpr int64_t kMaxClipWidth = 32 * kSegmentTableSize;

// Compares the whole format, because a bit count of 16 alone cannot tell 5-5-5 from 5-6-5 or from
// a depth map.
bool FormatIs(const CPixelFormat &format, uint32_t code) {
    CPixelFormat known;
    known.SetFromCode(code);
    return format == known;
}

uint64_t Pair(uint32_t word) {
    return (static_cast<uint64_t>(word) << 32) | word;
}

// The smallest l with 2^l >= value (value >= 1).
int32_t CeilLog2(int32_t value) {
    int32_t l = 0;
    while (l < 31 && (int64_t{1} << l) < value)
        ++l;
    return l;
}

// The largest l with 2^l <= value: 640 gives 9. A value below 1 gives 0. For an exact power of two
// it agrees with CeilLog2.
int32_t FloorLog2(int32_t value) {
    int32_t l = 0;
    while (l < 31 && (int64_t{1} << (l + 1)) <= value)
        ++l;
    return l;
}

// The palette block of a paletted texture: 35 rows of 256 16-bit entries ending at the texels.
bool HasPaletteBlock(const CSurfaceDesc &surface) {
    const auto *mip = dynamic_cast<const CMipSurface *>(&surface);
    if (mip == nullptr)
        return false;
    const CMemSurface &palette = mip->palette;
    // Pitch counts entries, hence the factor 2 for bytes. The end is measured from the real
    // height, so a block of 35 rows must start 17920 bytes before the texels, and a taller one
    // correspondingly earlier.
    return palette.data != nullptr && palette.format.bitCount == 16 && palette.pitch == kPaletteEntries &&
           palette.height >= kPaletteRows &&
           palette.data + static_cast<int64_t>(palette.height) * kPaletteEntries * 2 == surface.data;
}

} // namespace

CSoftRasterizer::CSoftRasterizer() {
    // SpanGlobals outlives this object, so an earlier selection could match the one made below;
    // the skip would then leave currentRecord unset. These keys rule that out. BuildSpanIndex must
    // also run before the selection, which starts its search from spanIndex.
    SpanGlobals.modeKey = 0xFFFFFFFF;
    SpanGlobals.selectionKey = 0xFFFFFFFF;
    BuildSpanIndex();
    SetCpuClass(gProcessorFeatures);
    SelectSpanRoutine(ModeWireframe, 0x201);
}

void CSoftRasterizer::SetTarget(CSurfaceDesc *surface) {
    SpanGlobals.targetSurface = surface;
    if (surface == nullptr) {
        // Without a target only the CPU class stays in the key; the pixel class returns with the
        // next surface.
        selectionKey &= 0xFF;
        return;
    }
    // Both pixels depend on the target's format, so they are converted again from the stored
    // colours whenever the target changes.
    SpanGlobals.colourPixel = ColourToPixel(surface->format, colour);
    ColourARGB key;
    key.value = colourKey;
    SpanGlobals.colourKeyPixel = ColourToPixel(surface->format, key);
    uint32_t pixelClass;
    switch (surface->format.bitCount) {
    case 8:
        pixelClass = PixelClass8;
        break;
    case 16:
        if (FormatIs(surface->format, kFormatR5G5B5))
            pixelClass = PixelClass555;
        else if (FormatIs(surface->format, kFormatR5G6B5))
            pixelClass = PixelClass565;
        else
            pixelClass = PixelClassOther16;
        break;
    case 24:
        pixelClass = PixelClass24;
        break;
    case 32:
        pixelClass = PixelClass32;
        break;
    default:
        return;
    }
    selectionKey = (selectionKey & 0xFF) | (pixelClass << 8);
    // The split mask puts green in the upper 16 bits and red with blue in the lower, leaving gaps
    // between the fields for arithmetic on all three at once. Pair repeats it to cover two pixels
    // in 64 bits. The overflow mask holds the bits above the pixel: from bit 16 for 5-6-5, from
    // bit 15 for 5-5-5.
    if (pixelClass == PixelClass565) {
        SpanGlobals.splitMask = Pair(0x07E0F81F);
        SpanGlobals.carryMask = Pair(0xF80000E0);
        SpanGlobals.greenMask = 0x7E0;
        SpanGlobals.redMask = 0xF800;
        SpanGlobals.redHighMask = 0xFFFFF800;
        SpanGlobals.overflowMask = 0xFFFF0000;
    } else if (pixelClass == PixelClass555) {
        SpanGlobals.splitMask = Pair(0x03E07C1F);
        SpanGlobals.carryMask = Pair(0xFC0080E0);
        SpanGlobals.greenMask = 0x3E0;
        SpanGlobals.redMask = 0x7C00;
        SpanGlobals.redHighMask = 0xFFFFFC00;
        SpanGlobals.overflowMask = 0xFFFF8000;
    }
}

// Only the binding and its capability bit change here; the z pointer, pitch and size reach the
// routines at the next BeginDraw.
void CSoftRasterizer::SetZBuffer(CSurfaceDesc *surface) {
    zBuffer = surface;
    if (surface != nullptr)
        capabilities |= CapZBuffer;
    else
        capabilities &= ~CapZBuffer;
}

void CSoftRasterizer::SetTexture(CSurfaceDesc *surface) {
    if (surface == nullptr || surface->data == nullptr || surface->width <= 0 || surface->height <= 0 ||
        surface->pitch <= 0) {
        texture = nullptr;
        capabilities &= ~CapTexture;
        return;
    }
    const int32_t lw = CeilLog2(surface->width);
    const int32_t lh = CeilLog2(surface->height);
    const uint32_t bits = surface->format.bitCount;
    int32_t texelBytes = 0;
    // Depth maps skip the power-of-two test below: the shadow spans check each coordinate against
    // the negated sizes instead of wrapping it.
    if (FormatIs(surface->format, kFormatZ16)) {
        capabilities |= CapDepthTexture16;
        texelBytes = 2;
    } else if (FormatIs(surface->format, kFormatZ32)) {
        capabilities |= CapDepthTexture32;
        texelBytes = 4;
    } else {
        // The spans address rows 2^lw texels apart and wrap at 2^lh rows, so the block must hold
        // those rows (a padded texture holds more than its height); the fixed-point coordinates
        // hold at most 2^26 texels.
        const int32_t rows = std::max(surface->height, surface->blockRows);
        // A texture 200 wide and 100 high passes with a pitch of 256 and 128 block rows; with a
        // pitch of 200 it is refused.
        const bool shapeFits =
            surface->pitch == (int32_t{1} << lw) && rows == (int32_t{1} << lh) && lw + lh <= 26;
        const bool texelsFit = bits == 16 || (bits == 8 && HasPaletteBlock(*surface));
        if (!shapeFits || !texelsFit) {
            texture = nullptr;
            capabilities &= ~CapTexture;
            return;
        }
        capabilities |= CapTexture;
        texelBytes = static_cast<int32_t>(bits / 8);
    }
    texture = surface;
    SpanGlobals.texturePixels = surface->data;
    SpanGlobals.texturePitch = surface->pitch;
    SpanGlobals.textureRowShift = FloorLog2(surface->pitch) + FloorLog2(std::max<int32_t>(1, bits / 8));
    // For a power of two the negated size is the mask of the bits no valid coordinate has: -256
    // equals ~255, so a column of 256 or more, or a negative one, leaves a bit set.
    SpanGlobals.textureNegWidth = -surface->width;
    SpanGlobals.textureNegHeight = -surface->height;
    SpanGlobals.textureWidth = surface->width;
    SpanGlobals.textureHeight = surface->height;
    SpanGlobals.textureTexelBytes = texelBytes;
    // For 256 by 128 texels lw is 8 and lh is 7, so uScale is 2^19 and vScale 2^26. The u mask is
    // 0x01FFFFFF and the v mask its complement; a word merged through them and shifted right by 17
    // is row * 256 + column. Scaling by the real height keeps v = 1 at the end of the image in a
    // padded block.
    SpanGlobals.uScale = static_cast<float>(std::ldexp(static_cast<double>(surface->width), 26 - lh - lw));
    SpanGlobals.vScale = static_cast<float>(std::ldexp(static_cast<double>(surface->height), 26 - lh));
    const uint32_t uMask = lh >= 32 ? 0 : (0xFFFFFFFFu >> lh);
    SpanGlobals.uMask = Pair(uMask);
    SpanGlobals.vMask = Pair(~uMask);
    SpanGlobals.texelShift = static_cast<uint32_t>(std::max(0, 32 - lh - lw));
}

void CSoftRasterizer::SetPalette(CSurfaceDesc *surface) {
    // The pitch must be exactly 256 entries, as rows are taken to follow one another without gaps.
    // Unlike the palette block of a texture, this one may lie anywhere in memory.
    const bool usable = surface != nullptr && surface->data != nullptr && surface->format.bitCount == 16 &&
                        surface->pitch == kPaletteEntries && surface->height >= kPaletteRows;
    if (!usable) {
        palette = nullptr;
        capabilities &= ~CapPalette;
        return;
    }
    palette = surface;
    capabilities |= CapPalette;
    SpanGlobals.palettePixels = reinterpret_cast<const uint16_t *>(surface->data);
}

void CSoftRasterizer::SetClipRect(const CIntRect &rect) {
    clipRect = rect;
    // The rectangle includes its right and bottom edges, while the routines want exclusive ends:
    // columns 0 to 639 give an end of 640. The sum is done in 64 bits so that an edge at INT32_MAX
    // cannot overflow.
    int64_t rightEnd = static_cast<int64_t>(rect.right) + 1;
    int64_t bottomEnd = static_cast<int64_t>(rect.bottom) + 1;
    if (rect.left > rect.right || rect.top > rect.bottom) {
        // Nothing inside: every row and column test fails.
        rightEnd = rect.left;
        bottomEnd = rect.top;
    }
    // Caps the width at 32 * 128 = 4096 columns, the most the segment table can serve; columns
    // beyond that are not drawn.
    rightEnd = std::min<int64_t>(rightEnd, rect.left + kMaxClipWidth);
    SpanGlobals.clipTop = rect.top;
    SpanGlobals.clipBottomEnd = static_cast<int32_t>(std::min<int64_t>(bottomEnd, INT32_MAX));
    SpanGlobals.clipLeft = rect.left;
    SpanGlobals.clipRightEnd = static_cast<int32_t>(std::min<int64_t>(rightEnd, INT32_MAX));
    SpanGlobals.clipLeftF = static_cast<float>(rect.left);
    SpanGlobals.clipRightEndF = static_cast<float>(SpanGlobals.clipRightEnd);
    SpanGlobals.clipNegLeftF = -static_cast<float>(rect.left);
}

void CSoftRasterizer::SetColour(ColourARGB c) {
    colour = c;
    if (SpanGlobals.targetSurface != nullptr)
        SpanGlobals.colourPixel = ColourToPixel(SpanGlobals.targetSurface->format, c);
}

void CSoftRasterizer::SetColourKey(ColourARGB key) {
    colourKey = key.value;
    // The key is compared with texels, so it takes the texture's format. With no texture bound
    // only the stored value changes.
    if (texture != nullptr)
        SpanGlobals.colourKeyPixel = ColourToPixel(texture->format, key);
}

// For paletted texels the key is the index itself. A later SetTarget converts the stored colour
// again and replaces colourKeyPixel, so set the index after the target.
void CSoftRasterizer::SetColourKeyIndex(uint32_t index) {
    const uint32_t i = index & 0xFF;
    colourKey = i * 0x01010101u;
    SpanGlobals.colourKeyPixel = i;
}

// Factors are in 32nds: 1.0 gives 32 and 0.5 gives 16, which makes modulateRB 0x00100010 in each
// half. Blue is cut to 16 bits so that a negative value cannot spill into red's half.
void CSoftRasterizer::SetModulateColour(float r, float g, float b, float a) {
    const uint32_t kR = static_cast<uint32_t>(TruncToInt32(32.0f * r));
    const uint32_t kG = static_cast<uint32_t>(TruncToInt32(32.0f * g));
    const uint32_t kB = static_cast<uint32_t>(TruncToInt32(32.0f * b));
    SpanGlobals.modulateR16 = static_cast<uint16_t>(kR);
    SpanGlobals.modulateG16 = static_cast<uint16_t>(kG);
    SpanGlobals.modulateB16 = static_cast<uint16_t>(kB);
    SpanGlobals.modulateRB = Pair((kR << 16) | (kB & 0xFFFF));
    SpanGlobals.modulateGHigh = Pair(kG << 16);
}

// Pointers and sizes are read from the surfaces here and not when they are bound, so a surface
// whose data or size changes needs a new BeginDraw before it is drawn to.
void CSoftRasterizer::BeginDraw() {
    drawing = 1;
    if (CSurfaceDesc *target = SpanGlobals.targetSurface) {
        SpanGlobals.targetPitch = static_cast<int32_t>(target->format.bitCount / 8) * target->pitch;
        SpanGlobals.targetPixels = target->data;
        // A surface without pixels is published with size 0, so routines that cut their rows and
        // columns to the size write nothing.
        SpanGlobals.targetWidth = target->data != nullptr ? target->width : 0;
        SpanGlobals.targetHeight = target->data != nullptr ? target->height : 0;
        SpanGlobals.targetBytesPerPixel = static_cast<int32_t>(target->format.bitCount / 8);
    }
    if (zBuffer != nullptr) {
        SpanGlobals.zPitch = static_cast<int32_t>(zBuffer->format.bitCount / 8) * zBuffer->pitch;
        SpanGlobals.zPixels = zBuffer->data;
        SpanGlobals.zWidth = zBuffer->data != nullptr ? zBuffer->width : 0;
        SpanGlobals.zHeight = zBuffer->data != nullptr ? zBuffer->height : 0;
        SpanGlobals.zBytesPerPixel = static_cast<int32_t>(zBuffer->format.bitCount / 8);
    }
}

void CSoftRasterizer::EndDraw() {
    drawing = 0;
}

void CSoftRasterizer::SetVertexColour(const ColourRGBA &c) {
    if (vertexCursor < screenVertices || vertexCursor >= screenVertices + kScreenVertexCount)
        return;
    vertexCursor->r = c.r;
    vertexCursor->g = c.g;
    vertexCursor->b = c.b;
}

// Completes the current vertex and moves on, so SetVertexColour must come before it. Once all 64
// slots are filled, further vertices are dropped. The z argument is not stored; depth travels as
// w.
void CSoftRasterizer::EmitVertex(float x, float y, float z, float w) {
    if (vertexCursor < screenVertices || vertexCursor >= screenVertices + kScreenVertexCount)
        return;
    vertexCursor->x = x;
    vertexCursor->y = y;
    vertexCursor->w = w;
    ++vertexCursor;
}

void CSoftRasterizer::DrawPolygon() {
    if (vertexCursor - screenVertices < 3)
        return;
    if ((SpanGlobals.modeKey & ModeAutoAffine) != 0)
        DrawPolygonAutoAffine();
    else if (SpanGlobals.drawRoutine != nullptr)
        SpanGlobals.drawRoutine();
}

void CSoftRasterizer::DrawPolygonAutoAffine() {
    // Only the first three corners are looked at, and distances are truncated, so 32.9 still
    // counts as 32. A polygon this narrow is drawn with the linear routine in place of the
    // selected one.
    const int32_t dx1 = TruncToInt32(std::fabs(screenVertices[0].x - screenVertices[1].x));
    const int32_t dx2 = TruncToInt32(std::fabs(screenVertices[0].x - screenVertices[2].x));
    const SpanRoutineRecord *selected = currentRecord;
    if (dx1 > 32 || dx2 > 32 || selected == nullptr || selected == SpanRegistry()) {
        if (SpanGlobals.drawRoutine != nullptr)
            SpanGlobals.drawRoutine();
        return;
    }
    // Relies on the registry's order: the linear variant stands directly before the record that
    // carries the auto-affine bit. The first record has no predecessor, which is why it was turned
    // away above.
    const SpanRoutineRecord &linear = selected[-1];
    Publish(linear);
    SpanGlobals.modeKey = linear.modeKey;
    SpanGlobals.selectionKey = linear.cpuFlags;
    if (linear.drawRoutine != nullptr)
        linear.drawRoutine();
    // Puts the selection back so that the next polygon is judged afresh; without this the
    // auto-affine bit could be lost after one narrow polygon.
    Publish(*selected);
    SpanGlobals.modeKey = selected->modeKey;
    SpanGlobals.selectionKey = selected->cpuFlags;
}

void CSoftRasterizer::SetCpuClass(uint32_t featureWord) {
    zFormatWord = 0x106;
    uint32_t cpuClass;
    // The order sets the preference: 3DNow! wins over MMX, and SSE and CMOV count only together
    // with MMX. The pixel class in the high byte is kept, and the new class takes effect at the
    // next selection.
    if (featureWord & kCpu3DNow)
        cpuClass = CpuClass3DNow;
    else if (featureWord & kCpuMmx)
        cpuClass = (featureWord & kCpuSse)    ? CpuClassSse
                   : (featureWord & kCpuCmov) ? CpuClassMmxCmov
                                              : CpuClassMmx;
    else if (featureWord & kCpuFpu)
        cpuClass = CpuClassFpu;
    else
        cpuClass = CpuClassNoFpu;
    selectionKey = (selectionKey & 0xFF00) | cpuClass;
}

void CSoftRasterizer::SelectSpanRoutine(uint32_t m, uint32_t k) {
    // The warp rasteriser records its choice in the same fields, so equal keys prove nothing
    // unless this class made the selection.
    if (SpanGlobals.selectionOwner == kSelectionBySoft && m == SpanGlobals.modeKey && k == SpanGlobals.selectionKey)
        return;
    const SpanRoutineRecord *registry = SpanRegistry();
    uint32_t request = m & ~ModeAutoAffine;
    // A mode with both bits of 0x6 but no depth format bit gets the current one: 0x6 becomes 0x106
    // while zFormatWord is 0x106. A mode that names a format keeps it.
    if ((request & 0x1FC6) == 0x6)
        request |= zFormatWord;
    const SpanRoutineRecord *found = nullptr;
    auto search = [&](size_t from, uint32_t key) {
        for (size_t i = from; i < kSpanRegistrySize; ++i) {
            const SpanRoutineRecord &r = registry[i];
            // A record fits when its mode is equal apart from the auto-affine bit and it supports
            // every bit of the key. The first fit wins, so registry order decides between several.
            if ((r.modeKey & ~ModeAutoAffine) == request && (r.cpuFlags & key) == key)
                return &r;
        }
        return static_cast<const SpanRoutineRecord *>(nullptr);
    };
    if ((request & kModeRequiredCapabilities & ~capabilities) != 0) {
        found = &registry[0];
    } else {
        found = search(spanIndex[k & 0xFF], k);
        if (found == nullptr) {
            // Nothing serves this CPU class, so the search starts again from the top with class 1
            // and the same pixel class. If that fails too, the first record stands in.
            k = (k & 0xFF00) | 1;
            found = search(0, k);
        }
        if (found == nullptr)
            found = &registry[0];
    }
    Publish(*found);
    SpanGlobals.selectionKey = k;
    // The auto-affine bit survives only if the caller asked for it and the chosen record has it,
    // since DrawPolygon acts on this published value.
    SpanGlobals.modeKey = request | (m & found->modeKey & ModeAutoAffine);
    SpanGlobals.selectionOwner = kSelectionBySoft;
    currentRecord = found;
}

void CSoftRasterizer::SetMode(uint32_t modeKey) {
    SelectSpanRoutine(modeKey, selectionKey);
}

// Translates the depth format bits chosen for the modes into a pixel format, so that a z-buffer
// can be made to match. An unknown word leaves the caller's format untouched.
CPixelFormat &CSoftRasterizer::GetZBufferFormat(CPixelFormat &format) const {
    switch (zFormatWord) {
    case 0x86:
    case 0x806:
    case 0x1006:
        format.SetFromCode(kFormatZ16);
        break;
    case 0x106:
        format.SetFromCode(kFormatZ32);
        break;
    case 0x206:
        format.SetFromCode(kFormatD16);
        break;
    case 0x406:
        format.SetFromCode(kFormatD32);
        break;
    default:
        break;
    }
    return format;
}

// Switches the routines alone; callers must set modeKey and selectionKey themselves to keep them
// in step.
void CSoftRasterizer::Publish(const SpanRoutineRecord &record) {
    SpanGlobals.drawRoutine = record.drawRoutine;
    SpanGlobals.setupRoutine = record.setupRoutine;
    SpanGlobals.spanRoutine = record.spanRoutine;
    SpanGlobals.routineName = record.name;
}
