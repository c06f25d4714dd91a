// The warp rasteriser on a whole 800 x 600 16-bit frame: one oblique face polygon through the
// selected draw routine (draw, set-up and spans) per processor family and pass. The counter
// x_warm_copy is its ratio to the warm frame copy (bench/bench_clock.h). Targets, set against a
// copy timed right after each drawing (which finds the caches full of the frame and costs several
// warm copies, so against the warm unit the same work reads higher): word families at most 16,
// the x87 family 24, the portable one 30, bilinear 50, 32-bit depth 20. The last pass draws the
// 16-bit depth under a coverage clip of figure-sized rectangles, as the device display draws the
// background's depth under the entities: many short spans, one per touched run of blocks.
#include "bench/bench_clock.h"
#include "framework/clock.h"
#include "gfx2d/surface.h"
#include "raster/coverage_mask.h"
#include "warp/warp_rasterizer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFace = 512;

CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

std::unique_ptr<CMipSurface> Surface(int32_t w, int32_t h, uint32_t code) {
    auto s = std::make_unique<CMipSurface>();
    s->Create(w, h, Format(code));
    s->Lock(0);
    return s;
}

enum Pass { kColour, kFiltered, kDepth32, kDepth16, kDepth16Masked };

// A face seen obliquely, overhanging the frame on every side so that every pixel is drawn.
void EmitFace() {
    const float corners[4][5] = {{-60.0f, -40.0f, 1.0f, 0.002f, 0.002f},
                                 {880.0f, -90.0f, 0.35f, 0.998f, 0.002f},
                                 {860.0f, 690.0f, 0.4f, 0.998f, 0.998f},
                                 {-90.0f, 640.0f, 0.9f, 0.002f, 0.998f}};
    vertexCursor = screenVertices;
    for (const auto &c : corners) {
        *vertexCursor = ScreenVertex{};
        vertexCursor->x = c[0];
        vertexCursor->y = c[1];
        vertexCursor->w = c[2];
        vertexCursor->u = c[3];
        vertexCursor->v = c[4];
        ++vertexCursor;
    }
}

void WarpFrame(benchmark::State &state) {
    const uint32_t features = static_cast<uint32_t>(state.range(0));
    const Pass pass = static_cast<Pass>(state.range(1));
    const uint32_t saved = gProcessorFeatures;
    ForceProcessorFeatures(features);
    CWarpRasterizer r;
    ForceProcessorFeatures(saved);
    auto target = Surface(kWidth, kHeight, 138);
    auto z32 = Surface(kWidth, kHeight, 168);
    auto z16 = Surface(kWidth, kHeight, 166);
    auto colourFace = Surface(kFace, kFace, 138);
    auto depthFace = Surface(kFace, kFace, 168);
    for (int y = 0; y < kFace; ++y)
        for (int x = 0; x < kFace; ++x) {
            reinterpret_cast<uint16_t *>(colourFace->Row(y))[x] =
                static_cast<uint16_t>((x * 31 + y * 17) ^ (x << 5));
            reinterpret_cast<uint32_t *>(depthFace->Row(y))[x] = (0x8000u + static_cast<uint32_t>(x + y))
                                                                 << 16;
        }
    const bool colour = pass == kColour || pass == kFiltered;
    const bool depth16 = pass == kDepth16 || pass == kDepth16Masked;
    r.SetTarget(colour ? target.get() : nullptr);
    r.SetZBuffer(colour ? nullptr : (depth16 ? z16.get() : z32.get()));
    CCoverageMask mask;
    if (pass == kDepth16Masked) {
        // Forty figures of 24 to 66 pixels across and 50 to 130 high, at unaligned places.
        mask.Resize(kWidth, kHeight);
        for (int k = 0; k < 40; ++k) {
            const int x = (k * 197 + 13) % (kWidth - 70), y = (k * 113 + 7) % (kHeight - 140);
            mask.AddRect(CIntRect(x, y, x + 23 + (k * 7) % 43, y + 49 + (k * 31) % 81));
        }
        r.SetCoverageClip(mask);
    } else {
        r.SetClipRect(CIntRect(0, 0, kWidth - 1, kHeight - 1));
    }
    r.BeginDraw();
    r.SetColourFace(colour ? colourFace.get() : nullptr);
    r.SetDepthFace(colour ? nullptr : depthFace.get());
    const float unit = std::ldexp(1.0f, -r.textureShift);
    SpanGlobals.warp.a32 = SpanGlobals.warp.a16 = 1.0e-8f * unit;
    SpanGlobals.warp.b32 = SpanGlobals.warp.b16 = 1.0e-8f * unit;
    SpanGlobals.warp.c32 = SpanGlobals.warp.c16 = 1.0f / 60000.0f;
    r.SelectWarpSpan(kWarpModeWord | (pass == kFiltered ? kWarpModeBilinear : 0));
    state.SetLabel(SpanGlobals.routineName);
    const double copy = WarmFrameCopySeconds();
    double seconds = 0.0;
    for (auto _ : state) {
        EmitFace();
        const double begin = ThreadSeconds();
        SpanGlobals.drawRoutine();
        benchmark::ClobberMemory();
        seconds += ThreadSeconds() - begin;
    }
    r.EndDraw();
    ReportWarmCopyRatio(state, seconds / double(state.iterations()), copy);
}

void Families(benchmark::internal::Benchmark *b) {
    const int64_t words[] = {0x0, 0x1, 0x800001, 0x808001, 0x80800001, 0x80808001, 0x04808001};
    for (int64_t w : words)
        for (int64_t pass : {kColour, kFiltered, kDepth32, kDepth16})
            b->Args({w, pass});
    for (int64_t w : {0x808001, 0x04808001})
        b->Args({w, kDepth16Masked});
}

BENCHMARK(WarpFrame)->Apply(Families)->Unit(benchmark::kMillisecond);

} // namespace
