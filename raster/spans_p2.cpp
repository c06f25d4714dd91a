// The z-buffered paletted spans of the Pentium II and MMX records: the depth test first, then the
// index fetch, the key test on the index, the colour from the palette block's plain row or its
// shade row, the colour operation and, for the four opaque operations, the depth write.
// FastPerspective spans divide exactly once per 32 pixels and step affinely in between.
#include "raster/mmx_family.h"
#include "raster/p2_family.h"
#include "raster/span_registry.h"
#include "raster/spans_p2_colour.h"

#include <algorithm>
#include <array>

#include <emmintrin.h>

namespace {

// The remainder of a FastPerspective span: its end sample's offset and the reciprocal of it.
struct RemainderTables {
    std::array<float, 33> offset{};
    // The entry for one pixel is 0 because its offset is 0 and has no reciprocal. For m = 5 the
    // offset is 4 and the reciprocal 0.25.
    std::array<float, 33> reciprocal{};
    constexpr RemainderTables() {
        for (int m = 1; m <= 32; ++m) {
            offset[m] = static_cast<float>(m - 1);
            reciprocal[m] = m >= 2 ? static_cast<float>(1.0 / (m - 1)) : 0.0f;
        }
    }
};
constexpr RemainderTables kRemainder;

// Depth and lanes live in run and carry on from one Draw to the next, while the texture
// coordinates restart at each 32-pixel segment. PixelRun keeps a reference to src, so src has to
// outlive it.
template <PackedOp op, bool perspective, bool f555, bool inBlocks>
void SpanBody(int32_t xStart, int32_t xEnd, const ScanEdge &left) {
    const SpanGlobalsRecord &g = SpanGlobals;
    const int32_t n = xEnd - xStart;
    // Every edge value is moved by this distance before use. With left.x at 9.25 and xStart at 9,
    // d is 0.75 and u starts at left.u + 0.75 * dUdx.
    const double d = static_cast<double>(xStart + 1) - left.x;
    const PixelSource src = CurrentPixelSource(true);
    uint32_t z;
    if constexpr (perspective) {
        const float start = static_cast<float>(left.w + d * g.dWdx);
        // In perspective spans w doubles as the depth, scaled by 2^31: a w of 0.5 becomes
        // 1073741824. Affine spans take w as a depth value already and only truncate it.
        z = static_cast<uint32_t>(TruncToInt32(static_cast<double>(start) * 2147483648.0));
    } else {
        z = static_cast<uint32_t>(TruncToInt32(left.w + d * g.dWdx));
    }
    int32_t i0 = 0;
    if constexpr (OpShaded(op))
        i0 = TruncToInt32(left.intensity + d * g.dIdx);
    PixelRun<true, true, op, f555, inBlocks> run{
        src,
        reinterpret_cast<uint16_t *>(g.targetRow) + xStart,
        reinterpret_cast<uint32_t *>(g.zRow) + xStart,
        z,
        static_cast<uint32_t>(g.zStep),
        IntensityLanes(i0, g.intensityStep, static_cast<int32_t>(g.intensityStep2 & 0xFFFF))};

    if constexpr (!perspective) {
        const uint32_t u = static_cast<uint32_t>(TruncToInt32(left.u + d * g.dUdx)) << 6;
        const uint32_t v = static_cast<uint32_t>(TruncToInt32(left.v + d * g.dVdx)) << 6;
        // uvStep packs both affine steps, u in the low 32 bits and v in the high 32.
        run.Draw(0, n, u, v, static_cast<uint32_t>(g.uvStep), static_cast<uint32_t>(g.uvStep >> 32));
        return;
    }
    double zs = left.w + d * g.dWdx;
    double us = left.u + d * g.dUdx;
    double vs = left.v + d * g.dVdx;
    double w = 1.0 / zs;
    int32_t su = TruncToInt32(us * w);
    int32_t sv = TruncToInt32(vs * w);
    int32_t full = 0;
    int32_t last = n;
    // The remainder always keeps 1 to 32 pixels, so it is a valid index into kRemainder. A span of
    // 70 gives full = 2 and last = 6, but 64 gives full = 1 and last = 32.
    if (n > 32) {
        full = n >> 5;
        last = n & 31;
        if (last == 0) {
            --full;
            last = 32;
        }
    }
    // Segment starts past the table's 128 entries are computed all the same; only the table is
    // limited, so a span longer than any clip allows still draws every pixel and writes no further.
    SpanGlobals.segmentTable[0][0] = su;
    SpanGlobals.segmentTable[0][1] = sv;
    // The remainder's steps, from the samples after the last whole segment.
    auto remainder = [&](uint32_t &du, uint32_t &dv) {
        du = 0;
        dv = 0;
        if (last > 1) {
            const double startU = us * w;
            const double startV = vs * w;
            // The end sample is the last pixel itself, not the one after it: six pixels have an
            // offset of 5 and five steps between them.
            const double offset = kRemainder.offset[last];
            const double we = 1.0 / (zs + offset * g.dWdx);
            const double endU = (us + offset * g.dUdx) * we;
            const double endV = (vs + offset * g.dVdx) * we;
            du = static_cast<uint32_t>(TruncToInt32((endU - startU) * kRemainder.reciprocal[last])) << 6;
            dv = static_cast<uint32_t>(TruncToInt32((endV - startV) * kRemainder.reciprocal[last])) << 6;
        }
    };
    // Each call moves the shared zs, us, vs and w on by 32 pixels, so calls must come once per
    // segment and in order.
    auto segmentEnd = [&](int32_t k, int32_t &eu, int32_t &ev) {
        zs += g.dWdx32;
        us += g.dUdx32;
        vs += g.dVdx32;
        w = 1.0 / zs;
        eu = TruncToInt32Fast(us * w);
        ev = TruncToInt32Fast(vs * w);
        if (k + 1 < kSegmentTableSize) {
            SpanGlobals.segmentTable[k + 1][0] = eu;
            SpanGlobals.segmentTable[k + 1][1] = ev;
        }
    };
    auto step = [](int32_t from, int32_t to) {
        // Both ends are shifted before the subtraction, so 31 to 32 gives a step of 64, although
        // the difference of 1 shifted by 5 would give 0. The unsigned shifts still suit falling
        // coordinates: 0 to -32 wraps to 0xFFFFFFC0, which is -64.
        return ((static_cast<uint32_t>(to) >> 5) - (static_cast<uint32_t>(from) >> 5)) << 6;
    };
    if constexpr (inBlocks && OpDrawsBlocks(op)) {
        // Decided before any state moves, so a texture or intensity step that blocks cannot take
        // falls through to the loop below with everything still at the span's start.
        if (PalettedOpaqueBlocks<op>::Usable(src, run.lanes.pairStep)) {
            // The operations drawn in blocks keep one block state across every segment. The
            // segments' divisions are done a batch ahead of the drawing, so that their latency
            // does not hold up each segment's first pixels; the pairs after the last whole group
            // of eight go through the run.
            PalettedOpaqueBlocks<op> blocks(src, run.target, run.cells, run.z, run.zStep, run.lanes.lane0,
                                            run.lanes.lane1, run.lanes.pairStep);
            constexpr int32_t kBatch = 16;
            // Each segment's end sample [u, v], converted as a pair.
            alignas(16) int64_t ends[kBatch + 1];
            __m128i from = _mm_unpacklo_epi32(_mm_cvtsi32_si128(su), _mm_cvtsi32_si128(sv));
            __m128d uv = _mm_set_pd(vs, us);
            const __m128d uvStep = _mm_set_pd(g.dVdx32, g.dUdx32);
            const double zStep32 = g.dWdx32; // read once: the table stores could alias it
            for (int32_t first = 0; first < full; first += kBatch) {
                // With full = 20 the batches hold 16 and 4 segments.
                const int32_t count = std::min(kBatch, full - first);
                for (int32_t k = 0; k < count; ++k) {
                    zs += zStep32;
                    uv = _mm_add_pd(uv, uvStep);
                    w = 1.0 / zs;
                    const __m128i end = _mm_cvttpd_epi32(_mm_mul_pd(uv, _mm_set1_pd(w)));
                    _mm_storel_epi64(reinterpret_cast<__m128i *>(ends + k + 1), end);
                    if (first + k + 1 < kSegmentTableSize)
                        _mm_storel_epi64(reinterpret_cast<__m128i *>(SpanGlobals.segmentTable[first + k + 1]), end);
                }
                // The empty asm makes the compiler treat the array as changed, so the drawing loop
                // loads the ends from memory.
                asm("" : "+m"(ends));
                for (int32_t k = 0; k < count; ++k) {
                    const __m128i to = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(ends + k + 1));
                    blocks.StartSegment(from, to);
                    // Asked before Groups, which advances the levels this reads. Four groups are
                    // the segment's 32 pixels; a null row means that they need more than one shade
                    // row.
                    const uint16_t *oneRow = OpShaded(op) ? blocks.SegmentRow(4) : nullptr;
                    if (oneRow)
                        blocks.template Groups<true>(4, oneRow);
                    else
                        blocks.Groups(4);
                    from = to;
                }
            }
            // The remainder lambda reads the scalars, so the vector's coordinates must go back
            // into them first. zs and w were advanced in place.
            us = _mm_cvtsd_f64(uv);
            vs = _mm_cvtsd_f64(_mm_unpackhi_pd(uv, uv));
            su = _mm_cvtsi128_si32(from);
            sv = _mm_cvtsi128_si32(_mm_shuffle_epi32(from, _MM_SHUFFLE(1, 1, 1, 1)));
            uint32_t du, dv;
            remainder(du, dv);
            const uint32_t u = static_cast<uint32_t>(su) << 6, v = static_cast<uint32_t>(sv) << 6;
            blocks.Start(u, du, v, dv);
            // For last = 13, one group draws 8 pixels and the run draws the other 5.
            const int32_t groups = last >> 3;
            blocks.Groups(groups);
            const int32_t done = groups * 8;
            if (done == last)
                return;
            // The run still holds the state of the span's first pixel, so depth and lanes are
            // taken over from the blocks before it draws.
            run.z = blocks.Depth();
            if constexpr (OpShaded(op)) {
                run.lanes.lane0 = blocks.Lane0();
                run.lanes.lane1 = blocks.Lane1();
            }
            const uint32_t moved = static_cast<uint32_t>(done);
            // With full = 2 and done = 8 this starts at pixel 72. The start is always a multiple
            // of eight, so lane 0 still falls on an even pixel.
            run.Draw(full * 32 + done, last - done, u + moved * du, v + moved * dv, du, dv);
            return;
        }
    }
    int32_t at = 0;
    for (int32_t k = 0; k < full; ++k) {
        int32_t eu, ev;
        // The end comes first because the step across this segment depends on it; it then serves
        // as the next segment's start.
        segmentEnd(k, eu, ev);
        run.Draw(at, 32, static_cast<uint32_t>(su) << 6, static_cast<uint32_t>(sv) << 6, step(su, eu),
                 step(sv, ev));
        at += 32;
        su = eu;
        sv = ev;
    }
    uint32_t du, dv;
    remainder(du, dv);
    run.Draw(at, last, static_cast<uint32_t>(su) << 6, static_cast<uint32_t>(sv) << 6, du, dv);
}

template <PackedOp op, bool perspective, bool inBlocks>
void Zi32Texture8Span(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *) {
    if (xStart >= xEnd)
        return;
    // The layout is read for each span, so a routine already picked follows a change of pixel
    // layout.
    if (TargetIs555())
        SpanBody<op, perspective, true, inBlocks>(xStart, xEnd, *left);
    else
        SpanBody<op, perspective, false, inBlocks>(xStart, xEnd, *left);
}

template <PackedOp op> SpanRoutine Pick(bool perspective, MmxSpanForm form) {
    // The form only sets inBlocks. Operations that do not draw in blocks take the same path either
    // way.
    if (form == MmxSpanForm::Scalar)
        return perspective ? &Zi32Texture8Span<op, true, false> : &Zi32Texture8Span<op, false, false>;
    return perspective ? &Zi32Texture8Span<op, true, true> : &Zi32Texture8Span<op, false, true>;
}

} // namespace

SpanRoutine P2Zi32Texture8SpanForKey(uint32_t modeKey) {
    return P2Zi32Texture8SpanForKey(modeKey, MmxSpanForm::Packed);
}

SpanRoutine P2Zi32Texture8SpanForKey(uint32_t modeKey, MmxSpanForm form) {
    const uint32_t key = modeKey & ~ModeAutoAffine;
    // With the operation bits removed, the rest must match exactly, so one unexpected bit yields
    // null. Key 0x30810E leaves 0x20810E, a perspective span, and its 0x100000 bit selects
    // Gouraud.
    const uint32_t kind = key & ~0x1E500000u;
    const bool perspective = kind == 0x20810Eu;
    if (kind != 0x810Eu && !perspective)
        return nullptr;
    PackedOp op;
    // Combinations of operation bits without an entry, such as 0x6000000, are refused here.
    if (!PackedOpOfKey(key, op))
        return nullptr;
    // Turns the run-time operation into a template argument, so that the pixel loops carry no
    // switch.
    switch (op) {
    case PackedOp::Plain:
        return Pick<PackedOp::Plain>(perspective, form);
    case PackedOp::Opacity:
        return Pick<PackedOp::Opacity>(perspective, form);
    case PackedOp::Gouraud:
        return Pick<PackedOp::Gouraud>(perspective, form);
    case PackedOp::OpacityGouraud:
        return Pick<PackedOp::OpacityGouraud>(perspective, form);
    case PackedOp::Add:
        return Pick<PackedOp::Add>(perspective, form);
    case PackedOp::AddGouraud:
        return Pick<PackedOp::AddGouraud>(perspective, form);
    case PackedOp::SrcSubDest:
        return Pick<PackedOp::SrcSubDest>(perspective, form);
    case PackedOp::DestSubSrc:
        return Pick<PackedOp::DestSubSrc>(perspective, form);
    case PackedOp::AddVar:
        return Pick<PackedOp::AddVar>(perspective, form);
    case PackedOp::SrcSubDestVar:
        return Pick<PackedOp::SrcSubDestVar>(perspective, form);
    case PackedOp::DestSubSrcVar:
        return Pick<PackedOp::DestSubSrcVar>(perspective, form);
    case PackedOp::VarGouraud:
        return Pick<PackedOp::VarGouraud>(perspective, form);
    case PackedOp::VarOpacityGouraud:
        return Pick<PackedOp::VarOpacityGouraud>(perspective, form);
    }
    return nullptr;
}
