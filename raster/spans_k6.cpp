// The K6-3D spans: start values and perspective blocks in paired floats with the reciprocal
// estimate, texture words stepped two pixels at a time, and the colour operations of the Pentium II
// paletted spans for both texel formats (16-bit texels shaded by arithmetic). A FastPerspective span
// corrects every 32 pixels while it draws, so it has no length limit: a block's end sample lies one
// pixel past its last pixel, the remainder's on its own last pixel.
#include "raster/3dnow_emulation.h"
#include "raster/k6_family.h"
#include "raster/k6_texel16_blocks.h"
#include "raster/span_registry.h"
#include "raster/spans_p2_colour.h"

#include <array>

namespace {

// (n, n) and (1/n, 1/n) for n = 0 to 63, 1/0 stored as 0; read with the remainder length minus one.
struct K6RemainderTables {
    std::array<PackedFloat2, 64> count{};
    std::array<PackedFloat2, 64> reciprocal{};
    constexpr K6RemainderTables() {
        for (int n = 0; n < 64; ++n) {
            const float value = static_cast<float>(n);
            // The division runs in double and rounds once to float. Entry 0 is set apart because
            // 1.0 / 0 would not be a constant expression.
            const float inverse = n == 0 ? 0.0f : static_cast<float>(1.0 / n);
            count[n] = {value, value};
            reciprocal[n] = {inverse, inverse};
        }
    }
};
constexpr K6RemainderTables kK6Remainder;

// Texture coordinate to texture word, times 64. The shift is done unsigned so that negative
// coordinates and overflow wrap modulo 2^32: -1 becomes 0xFFFFFFC0.
uint32_t Word(int32_t value) {
    return static_cast<uint32_t>(value) << 6;
}

template <bool paletted, bool depth, bool perspective, PackedOp op, bool f555>
void K6SpanBody(int32_t xStart, int32_t xEnd, const ScanEdge &left) {
    const SpanGlobalsRecord &g = SpanGlobals;
    const int32_t n = xEnd - xStart;
    // Distance from the left edge to the sample point of the first pixel: xStart = 10 and left.x =
    // 10.25 give 0.75. Every start value below is the edge value plus d times its gradient.
    const float d = static_cast<float>(xStart + 1) - left.x;
    const PackedFloat2 ds{d, d};
    const PixelSource src = CurrentPixelSource(paletted);
    uint32_t z = 0;
    if constexpr (depth) {
        const float start = left.w + d * g.dWdx;
        // Perspective spans hold w as a fraction, scaled here by 2^31 to the integer depth; affine
        // spans hold w in depth units already.
        z = static_cast<uint32_t>(Pf2id(perspective ? start * 2147483648.0f : start));
    }
    int32_t i0 = 0;
    if constexpr (OpShaded(op))
        i0 = Pf2id(left.intensity + d * g.dIdx);
    // Both row pointers are advanced by xStart, so the positions given to draw count from the
    // span's first pixel, not from the row's.
    PixelRun<paletted, depth, op, f555> run{
        src,
        reinterpret_cast<uint16_t *>(g.targetRow) + xStart,
        depth ? reinterpret_cast<uint32_t *>(g.zRow) + xStart : nullptr,
        z,
        static_cast<uint32_t>(g.zStep),
        IntensityLanes(i0, g.intensityStep, static_cast<int32_t>(g.intensityStep2 & 0xFFFF))};
    // 16-bit texels under an opaque operation go eight pixels at a time, their depth and lanes
    // carried from one perspective segment to the next; the pixels past the last whole group (the
    // span's end) go pair by pair from the state the groups left.
    constexpr bool kBlocks = !paletted && depth && OpWritesDepth(op);
    K6Texel16Blocks<op, f555> blocks(src, run.target, run.cells, run.z, run.zStep, run.lanes.lane0,
                                     run.lanes.lane1, run.lanes.pairStep);
    bool inBlocks = kBlocks && n >= 8 && K6Texel16Blocks<op, f555>::Usable(src, run.lanes.pairStep);
    // Draws count pixels from position `from`. With 20 pixels in block mode, two groups cover 16,
    // then run.Draw takes 4 from position from + 16 with u and v moved on by 16 steps.
    auto draw = [&](int32_t from, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
        if (kBlocks && inBlocks) {
            const int32_t groups = count >> 3;
            if (groups > 0)
                blocks.Groups(groups, u, v, du, dv);
            // Depth and lanes stay inside blocks here, ready for the next segment; run is not
            // brought up to date. That holds because only a span's last draw can have a count that
            // is not a multiple of eight.
            if ((count & 7) == 0)
                return;
            // Must come before run.Draw, which continues from the depth and lanes written back
            // here.
            blocks.Finish(run.z, run.lanes.lane0, run.lanes.lane1);
            inBlocks = false;
            const uint32_t drawn = static_cast<uint32_t>(groups) * 8;
            run.Draw(from + groups * 8, count & 7, u + drawn * du, v + drawn * dv, du, dv);
            return;
        }
        run.Draw(from, count, u, v, du, dv);
    };
    const PackedFloat2 gradients{g.dUdx, g.dVdx};
    PackedFloat2 uv = Pfadd({left.u, left.v}, Pfmul(ds, gradients));

    if constexpr (!perspective) {
        const PackedInt2 start = Pf2id(uv);
        // uvStep packs the U step in its low 32 bits and the V step in its high 32. Both go in
        // without Word, unlike the start values.
        draw(0, n, Word(start.lo), Word(start.hi), static_cast<uint32_t>(g.uvStep),
                 static_cast<uint32_t>(g.uvStep >> 32));
        return;
    }
    float zs = left.w + d * g.dWdx;
    PackedFloat2 sample = Pfmul(uv, Pfrcp(PackedFloat2{zs, zs}));
    PackedInt2 words = Pf2id(sample);
    int32_t at = 0;
    const PackedFloat2 gradients32{g.dUdx32, g.dVdx32};
    for (int32_t block = 0; block < (n >> 5); ++block) {
        // u, v and w are linear across the screen, so they are stepped by addition and only the
        // quotient is taken anew at each block end.
        zs += g.dWdx32;
        uv = Pfadd(uv, gradients32);
        const PackedFloat2 end = Pfmul(uv, Pfrcp(PackedFloat2{zs, zs}));
        const PackedInt2 delta = Pf2id(Pfsub(end, sample));
        // The shift rounds down: a delta of 100 steps by 3, one of -100 by -4. The error ends with
        // the block, as the next one restarts from its own converted sample.
        draw(at, 32, Word(words.lo), Word(words.hi), Word(delta.lo >> 5), Word(delta.hi >> 5));
        at += 32;
        sample = end;
        words = Pf2id(end);
    }
    const int32_t m = n & 31;
    if (m == 0)
        return;
    // One pixel has no interval to step over, so the second reciprocal is skipped.
    if (m == 1) {
        draw(at, 1, Word(words.lo), Word(words.hi), 0, 0);
        return;
    }
    // m pixels span m - 1 intervals. For n = 70, two blocks leave m = 6: the end sample lies 5
    // pixels on and the difference is multiplied by 1/5.
    const PackedFloat2 offset = kK6Remainder.count[m - 1];
    const float zEnd = zs + offset.lo * g.dWdx;
    const PackedFloat2 end = Pfmul(Pfadd(uv, Pfmul(offset, gradients)), Pfrcp(PackedFloat2{zEnd, zEnd}));
    const PackedInt2 steps = Pf2id(Pfmul(Pfsub(end, sample), kK6Remainder.reciprocal[m - 1]));
    draw(at, m, Word(words.lo), Word(words.hi), Word(steps.lo), Word(steps.hi));
}

template <bool paletted, bool depth, bool perspective, PackedOp op>
void K6Span(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *) {
    // Reversed spans must stop here: with n = -1, n & 31 is 31 and the perspective body would draw
    // 31 pixels.
    if (xStart >= xEnd)
        return;
    // The target format is tested on each call, so a routine chosen by key serves both layouts.
    if (TargetIs555())
        K6SpanBody<paletted, depth, perspective, op, true>(xStart, xEnd, *left);
    else
        K6SpanBody<paletted, depth, perspective, op, false>(xStart, xEnd, *left);
}

template <PackedOp op> SpanRoutine PickK6(bool paletted, bool depth, bool perspective) {
    // One bit per flag: paletted and perspective without depth is 4 | 1 = 5.
    const int kind = (paletted ? 4 : 0) | (depth ? 2 : 0) | (perspective ? 1 : 0);
    switch (kind) {
    case 0:
        return &K6Span<false, false, false, op>;
    case 1:
        return &K6Span<false, false, true, op>;
    case 2:
        return &K6Span<false, true, false, op>;
    case 3:
        return &K6Span<false, true, true, op>;
    case 4:
        return &K6Span<true, false, false, op>;
    case 5:
        return &K6Span<true, false, true, op>;
    case 6:
        return &K6Span<true, true, false, op>;
    default:
        return &K6Span<true, true, true, op>;
    }
}

} // namespace

SpanRoutine K6SpanForKey(uint32_t modeKey) {
    const uint32_t key = modeKey & ~ModeAutoAffine;
    // The bits cleared here don't affect the match below, though key keeps them for PackedOpOfKey.
    // What remains must equal a case exactly, so one unexpected bit yields nullptr.
    const uint32_t kind = key & ~0x1E500000u & ~ModePalette;
    bool depth = false;
    bool perspective = false;
    switch (kind) {
    case 0x8:
        break;
    case 0x20000A:
        perspective = true;
        break;
    case 0x10E:
        depth = true;
        break;
    case 0x20010E:
        depth = true;
        perspective = true;
        break;
    default:
        return nullptr;
    }
    const bool paletted = (key & ModePalette) != 0;
    // Left unset, and read only once PackedOpOfKey has returned true.
    PackedOp op;
    if (!PackedOpOfKey(key, op))
        return nullptr;
    switch (op) {
    case PackedOp::Plain:
        return PickK6<PackedOp::Plain>(paletted, depth, perspective);
    case PackedOp::Opacity:
        return PickK6<PackedOp::Opacity>(paletted, depth, perspective);
    case PackedOp::Gouraud:
        return PickK6<PackedOp::Gouraud>(paletted, depth, perspective);
    case PackedOp::OpacityGouraud:
        return PickK6<PackedOp::OpacityGouraud>(paletted, depth, perspective);
    case PackedOp::Add:
        return PickK6<PackedOp::Add>(paletted, depth, perspective);
    case PackedOp::AddGouraud:
        return PickK6<PackedOp::AddGouraud>(paletted, depth, perspective);
    case PackedOp::SrcSubDest:
        return PickK6<PackedOp::SrcSubDest>(paletted, depth, perspective);
    case PackedOp::DestSubSrc:
        return PickK6<PackedOp::DestSubSrc>(paletted, depth, perspective);
    case PackedOp::AddVar:
        return PickK6<PackedOp::AddVar>(paletted, depth, perspective);
    case PackedOp::SrcSubDestVar:
        return PickK6<PackedOp::SrcSubDestVar>(paletted, depth, perspective);
    case PackedOp::DestSubSrcVar:
        return PickK6<PackedOp::DestSubSrcVar>(paletted, depth, perspective);
    case PackedOp::VarGouraud:
        return PickK6<PackedOp::VarGouraud>(paletted, depth, perspective);
    case PackedOp::VarOpacityGouraud:
        return PickK6<PackedOp::VarOpacityGouraud>(paletted, depth, perspective);
    }
    // Reached only by an operation without a case above; the caller gets nullptr, as for an
    // unmatched key.
    return nullptr;
}
