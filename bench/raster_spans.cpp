// The software rasteriser on a whole 800 x 600 16-bit frame: two triangles through DrawPolygon
// (draw, set-up and spans) per processor class and mode key, beside the warm frame copy (the
// unit of every benchmark, bench/bench_clock.h) and a plain 16.16 affine span loop over a 256 x 256
// texture (no engine code: the honest floor). The counters are ratios to those two, measured in the
// same run. Targets for the portable family: the linear
// texture key at most 1.5 times the affine loop; the z-buffered perspective keyed Gouraud key at
// most 3 times.
#include "bench/bench_clock.h"
#include "framework/clock.h"
#include "gfx2d/surface.h"
#include "raster/depth_shadow.h"
#include "raster/mmx_family.h"
#include "raster/p2_family.h"
#include "raster/portable_family.h"
#include "raster/soft_rasterizer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

// The switch of the family's wide paths (raster/draw_mmx.cpp), for the narrow path's figures.
extern bool gMmxWideShortSpans;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTexture = 256;

std::vector<uint16_t> &Texels() {
    static std::vector<uint16_t> texels = [] {
        std::vector<uint16_t> t(size_t(kTexture) * kTexture);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = uint16_t(i * 2654435761u >> 11);
        return t;
    }();
    return texels;
}

// Every pixel of the frame from the texture stretched over it, 16.16 fixed point. Kept out of
// line: inlined, the compiler shaped the loop differently in each caller (0.19 ms beside a frame,
// 0.28 ms alone), so the two timings measured two different loops.
[[gnu::noinline]] void AffineFrame(uint16_t *frame) {
    const uint16_t *texels = Texels().data();
    const uint32_t du = (kTexture << 16) / kWidth, dv = (kTexture << 16) / kHeight;
    uint32_t v = 0;
    for (int y = 0; y < kHeight; ++y, v += dv) {
        uint16_t *row = frame + size_t(y) * kWidth;
        const uint16_t *texelRow = texels + ((v >> 16) & (kTexture - 1)) * kTexture;
        uint32_t u = 0;
        for (int x = 0; x < kWidth; ++x, u += du)
            row[x] = texelRow[(u >> 16) & (kTexture - 1)];
    }
    benchmark::DoNotOptimize(frame);
    benchmark::ClobberMemory();
}

void BM_WarmFrameCopy(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(WarmFrameCopySeconds());
    ReportWarmCopyRatio(state, WarmFrameCopySeconds());
}
BENCHMARK(BM_WarmFrameCopy)->Iterations(3);

void BM_AffineReference(benchmark::State &state) {
    std::vector<uint16_t> frame(size_t(kWidth) * kHeight);
    double seconds = 0.0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        AffineFrame(frame.data());
        seconds += ThreadSeconds() - begin;
    }
    ReportWarmCopyRatio(state, seconds / double(state.iterations()));
}
BENCHMARK(BM_AffineReference);

CPixelFormat FormatOf(uint32_t code) {
    CPixelFormat f;
    f.SetFromCode(code);
    return f;
}

void FullFrame(benchmark::State &state, uint32_t features, uint32_t key) {
    const uint32_t saved = gProcessorFeatures;
    ForceProcessorFeatures(features);
    CMipSurface target, z, texture;
    target.Create(kWidth, kHeight, FormatOf(138));
    z.Create(kWidth, kHeight, FormatOf((key & ModeZFormatField) == ModeZ16 ? 166 : 168));
    const bool paletted = (key & ModePalette) != 0;
    if (paletted) {
        texture.CreatePaletted(kTexture, kTexture, FormatOf(132), 256, 35, FormatOf(138));
        for (int i = 0; i < 256 * 35; ++i)
            reinterpret_cast<uint16_t *>(texture.palette.data)[i] = uint16_t(i * 40503u);
        for (int i = 0; i < kTexture * kTexture; ++i)
            texture.data[i] = uint8_t(Texels()[i]);
        texture.Lock(0);
    } else {
        texture.Create(kTexture, kTexture, FormatOf(138));
        std::memcpy(texture.data, Texels().data(), Texels().size() * 2);
    }
    CSoftRasterizer r;
    r.SetTarget(&target);
    r.SetZBuffer(&z);
    r.SetClipRect(CIntRect(0, 0, kWidth - 1, kHeight - 1));
    r.BeginDraw();
    r.SetTexture(&texture);
    if (paletted)
        r.SetPalette(&texture.palette);
    r.SetModulateColour(1.0f, 0.5f, 0.25f, 1.0f);
    r.SetMode(key);
    struct Corner {
        float x, y, u, v;
    };
    const Corner corners[4] = {{0, 0, 0, 0}, {kWidth, 0, 1, 0}, {kWidth, kHeight, 1, 1}, {0, kHeight, 0, 1}};
    auto triangle = [&](int a, int b, int c) {
        vertexCursor = screenVertices;
        for (int i : {a, b, c}) {
            r.SetVertexColour(ColourRGBA(1, 1, 0.9f, 1));
            vertexCursor->u = corners[i].u;
            vertexCursor->v = corners[i].v;
            r.EmitVertex(corners[i].x, corners[i].y, 0.0f, 0.5f);
        }
        r.DrawPolygon();
    };
    auto frame = [&] {
        triangle(0, 1, 2);
        triangle(0, 2, 3);
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    };
    // The affine loop runs beside every frame, so that the ratio holds under the same load; it
    // writes the very target the spans write, so both find the same warm buffer.
    uint16_t *affine = reinterpret_cast<uint16_t *>(target.data);
    frame(); // z and caches warm
    AffineFrame(affine);
    const double unit = WarmFrameCopySeconds();
    double seconds = 0.0, affineSeconds = 0.0;
    auto timed = [](auto work) {
        const double begin = ThreadSeconds();
        work();
        return ThreadSeconds() - begin;
    };
    for (auto _ : state) {
        seconds += timed(frame);
        state.PauseTiming();
        affineSeconds += timed([&] { AffineFrame(affine); });
        state.ResumeTiming();
    }
    ReportWarmCopyRatio(state, seconds / double(state.iterations()), unit);
    state.counters["vs_affine"] = seconds / affineSeconds;
    state.SetLabel(r.currentRecord ? SpanRecordName(*r.currentRecord) : "");
    ForceProcessorFeatures(saved);
}

const bool kRegistered = [] {
    const std::pair<uint32_t, int> classes[] = {
        {0, 1}, {0x800000, 4}, {0x808000, 8}, {0x80800000, 16}, {0x2800000, 32}};
    const uint32_t keys[] = {0x8, 0x70010E};
    for (auto [features, cpuClass] : classes)
        for (uint32_t key : keys) {
            char name[64];
            std::snprintf(name, sizeof name, "BM_FullFrame/%d/0x%X", cpuClass, key);
            benchmark::RegisterBenchmark(name, [features = features, key](benchmark::State &state) {
                FullFrame(state, features, key);
            })->Unit(benchmark::kMillisecond);
        }
    return true;
}();

// The MMX family's textured keys: the perspective texture row beside the two above, and one
// 800-pixel span of every key in its packed form and its scalar twin, so that the packed form is
// kept only where it is the faster.
const bool kMmxRegistered = [] {
    benchmark::RegisterBenchmark("BM_FullFrame/4/0x20000A", [](benchmark::State &state) {
        FullFrame(state, 0x800000, 0x20000A);
    })->Unit(benchmark::kMillisecond);
    return true;
}();

// The Pentium II family (class 32, this machine's everyday path) and the K6-3D family (class 16):
// the perspective texture row and the z-buffered perspective keyed Gouraud row of paletted texels.
const bool kPentiumIIRegistered = [] {
    for (auto [features, cpuClass] : {std::pair{0x2800000u, 32}, std::pair{0x80800000u, 16}})
        for (uint32_t key : {0x20000Au, 0x70810Eu}) {
            char name[64];
            std::snprintf(name, sizeof name, "BM_FullFrame/%d/0x%X", cpuClass, key);
            benchmark::RegisterBenchmark(name, [features = features, key](benchmark::State &state) {
                FullFrame(state, features, key);
            })->Unit(benchmark::kMillisecond);
        }
    return true;
}();

// Depth-only into a 16-bit z-buffer, as the shadow pass draws a caster: classes 8, 16 and 32 at
// most 6 times the warm frame copy (class 8 is served by the portable record).
const bool kDepthOnlyRegistered = [] {
    for (auto [features, cpuClass] :
         {std::pair{0u, 1}, std::pair{0x800000u, 4}, std::pair{0x808000u, 8}, std::pair{0x80800000u, 16},
          std::pair{0x2800000u, 32}}) {
        char name[64];
        std::snprintf(name, sizeof name, "BM_FullFrame/%d/0x806", cpuClass);
        benchmark::RegisterBenchmark(name, [features = features](benchmark::State &state) {
            FullFrame(state, features, 0x806);
        })->Unit(benchmark::kMillisecond);
    }
    return true;
}();

// Each shadow span over a whole frame of scene depths against a 256 x 256 light map, row by row:
// per pixel one texel read and two divisions (or reciprocal estimates).
void ShadowFrame(benchmark::State &state, SpanRoutine span) {
    std::vector<uint16_t> frame(size_t(kWidth) * kHeight, 0x1234);
    std::vector<uint32_t> depth(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            depth[size_t(y) * kWidth + x] = uint32_t(2147483648.0 / (20.0 + 0.01 * x + 0.02 * y));
    SpanGlobalsRecord &g = SpanGlobals;
    g.texturePixels = reinterpret_cast<const uint8_t *>(Texels().data());
    g.texturePitch = kTexture;
    g.textureRowShift = 9; // 256 texels of 2 bytes
    g.textureWidth = g.textureHeight = kTexture;
    g.textureNegWidth = g.textureNegHeight = -kTexture;
    g.textureTexelBytes = 2;
    g.colourPixel = 0;
    // The light a little beside the camera, looking the same way; the frame spans the map.
    g.shadowAStepX = 200.0f / kWidth;
    g.shadowAStepY = 0.0f;
    g.shadowARow0 = -100.0f;
    g.shadowBStepX = 0.0f;
    g.shadowBStepY = 200.0f / kHeight;
    g.shadowBRow0 = -100.0f;
    g.shadowCStepX = g.shadowCStepY = 0.0f;
    g.shadowCRow0 = 1.0f;
    g.shadowP0 = 2.0f;
    g.shadowQ0 = 5.0f;
    g.shadowR0 = -3.0f;
    g.shadowCentreU = g.shadowCentreV = 128.0f;
    g.shadowSlope1 = g.shadowSlope3 = -128.0f;
    g.shadowSlope2 = g.shadowSlope4 = 128.0f;
    g.shadowBias = 158;
    auto frameOnce = [&] {
        for (int y = 0; y < kHeight; ++y) {
            g.targetRow = reinterpret_cast<uint8_t *>(frame.data() + size_t(y) * kWidth);
            g.zRow = reinterpret_cast<uint8_t *>(depth.data() + size_t(y) * kWidth);
            g.shadowA = g.shadowARow0 + float(y) * g.shadowAStepY;
            g.shadowB = g.shadowBRow0 + float(y) * g.shadowBStepY;
            g.shadowC = g.shadowCRow0;
            ScanEdge edge;
            span(0, kWidth, &edge, &edge);
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    };
    frameOnce();
    const double unit = WarmFrameCopySeconds();
    double seconds = 0.0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        frameOnce();
        seconds += ThreadSeconds() - begin;
    }
    ReportWarmCopyRatio(state, seconds / double(state.iterations()), unit);
    state.counters["ns_per_pixel"] = seconds / double(state.iterations()) / (double(kWidth) * kHeight) * 1e9;
}

const bool kShadowRegistered = [] {
    const std::pair<const char *, SpanRoutine> spans[] = {{"BM_ShadowSpan/ShadowFlatC", PortableSpanForKey(0x10117)},
                                                          {"BM_ShadowSpan/ShadowFlatPII", &SpanShadowFlatPII},
                                                          {"BM_ShadowSpan/ShadowFlatP!!!", &SpanShadowFlatSse},
                                                          {"BM_ShadowSpan/ShadowFlatK63D", &SpanShadowFlatK63D}};
    for (const auto &[name, span] : spans)
        benchmark::RegisterBenchmark(name, [span = span](benchmark::State &state) { ShadowFrame(state, span); })
            ->Unit(benchmark::kMillisecond);
    return true;
}();

// A span row's rasteriser: a one-row target and depth of `width` pixels, the texture set and the
// modulating colour given, the span globals pointing at the row as a triangle's set-up leaves them.
SpanGlobalsRecord &BeginSpanRow(CSoftRasterizer &r, CMipSurface &target, CMipSurface &z, CMipSurface &texture,
                                int width, float red, float green, float blue) {
    target.Create(width, 1, FormatOf(138));
    z.Create(width, 1, FormatOf(168));
    texture.Lock(0);
    r.SetTarget(&target);
    r.SetZBuffer(&z);
    r.SetClipRect(CIntRect(0, 0, width - 1, 0));
    r.BeginDraw();
    r.SetTexture(&texture);
    r.SetModulateColour(red, green, blue, 1.0f);
    SpanGlobalsRecord &g = SpanGlobals;
    g.targetRow = g.targetPixels;
    g.zRow = g.zPixels;
    return g;
}

// The steps over a 32-pixel segment from the steps per pixel.
void SetSegmentSteps(SpanGlobalsRecord &g) {
    g.dUdx32 = g.dUdx * 32.0f;
    g.dVdx32 = g.dVdx * 32.0f;
    g.dWdx32 = g.dWdx * 32.0f;
}

// The span of a key in one form: the MMX family's by default, or another family's lookup.
using SpanLookup = SpanRoutine (*)(uint32_t, MmxSpanForm);

void SpanOf(benchmark::State &state, uint32_t key, bool paletted, MmxSpanForm form,
            SpanLookup lookup = &MmxSpanForKey) {
    constexpr int kSpan = 800;
    CMipSurface target, z, texture;
    if (paletted) {
        texture.CreatePaletted(kTexture, kTexture, FormatOf(132), 256, 35, FormatOf(138));
        for (int i = 0; i < 256 * 35; ++i)
            reinterpret_cast<uint16_t *>(texture.palette.data)[i] = uint16_t(i * 40503u);
        for (int i = 0; i < kTexture * kTexture; ++i)
            texture.data[i] = uint8_t(i * 2654435761u >> 13);
    } else {
        texture.Create(kTexture, kTexture, FormatOf(138));
        std::memcpy(texture.data, Texels().data(), Texels().size() * 2);
    }
    CSoftRasterizer r;
    SpanGlobalsRecord &g = BeginSpanRow(r, target, z, texture, kSpan, 1.0f, 0.5f, 0.25f);
    g.colourKeyPixel = paletted ? 7 : Texels()[77];
    // A quarter texel to the right and a sixteenth down per pixel, slowly receding.
    g.dUdx = 0.75f * (1 << 10);
    g.dVdx = 0.0625f * (1 << 18);
    g.dWdx = -0.0002f;
    SetSegmentSteps(g);
    const uint32_t du = uint32_t(int32_t(g.dUdx)) << 6, dv = uint32_t(int32_t(g.dVdx)) << 6;
    g.uvStep = (uint64_t(dv) << 32) | du;
    g.dIdx = 20.0f;
    g.intensityStep = 20;
    g.intensityStep2 = 40 * 0x0001000100010001ull;
    g.zStep = -3;
    ScanEdge left;
    left.x = 0.5f;
    left.w = 0.9f;
    left.u = 3.0f * (1 << 10);
    left.v = 5.0f * (1 << 18);
    left.intensity = 12000.0f;
    const SpanRoutine span = lookup(key, form);
    const double unit = WarmFrameCopySeconds();
    const double begin = ThreadSeconds();
    for (auto _ : state) {
        ScanEdge edge = left;
        span(0, kSpan, &edge, &edge);
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
    ReportWarmCopyRatio(state, (ThreadSeconds() - begin) / double(state.iterations()), unit);
}

const bool kSpanRegistered = [] {
#define TBO_SPAN_ROWS(name, key, kind, perspective, op)                                                      \
    for (MmxSpanForm form : {MmxSpanForm::Packed, MmxSpanForm::Scalar}) {                                    \
        char label[64];                                                                                      \
        std::snprintf(label, sizeof label, "BM_Span/0x%X/%s", unsigned(key),                                 \
                      form == MmxSpanForm::Packed ? "simd" : "scalar");                                      \
        benchmark::RegisterBenchmark(label, [form](benchmark::State &state) {                                \
            SpanOf(state, key, MmxTexelKind::kind == MmxTexelKind::Texture8, form);                          \
        });                                                                                                  \
    }
    TBO_MMX_SPANS(TBO_SPAN_ROWS)
#undef TBO_SPAN_ROWS
    return true;
}();

// The characters' blob shadows: the keyed, shaded translucent paletted span over a 32 x 32 disc
// magnified about three times (a pixel steps a third of a texel), one row each of 1 to 40 pixels,
// at one intensity, slowly receding; the wide path for processors that have it against the eight
// pixel groups.
void BlobSpans(benchmark::State &state, bool wide) {
    constexpr int kRow = 64, kSide = 32;
    CMipSurface target, z, texture;
    texture.CreatePaletted(kSide, kSide, FormatOf(132), 256, 35, FormatOf(138));
    for (int i = 0; i < 256 * 35; ++i)
        reinterpret_cast<uint16_t *>(texture.palette.data)[i] = uint16_t(i * 40503u);
    // The key (index 0) outside the disc and in a dithered band toward its rim, 255 inside.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int dx = 2 * x + 1 - kSide, dy = 2 * y + 1 - kSide;
            const int d2 = dx * dx + dy * dy;
            texture.data[y * kSide + x] = d2 < 400 || (d2 < 1024 && (x + 2 * y) % 3 != 0) ? 255 : 0;
        }
    CSoftRasterizer r;
    SpanGlobalsRecord &g = BeginSpanRow(r, target, z, texture, kRow, 0.4f, 0.4f, 0.4f);
    g.colourKeyPixel = 0;
    g.dUdx = 0.33f * (1 << 16);
    g.dVdx = 0.05f * (1 << 21);
    g.dWdx = -0.0004f;
    SetSegmentSteps(g);
    g.dIdx = 0.0f;
    g.intensityStep = 0;
    g.intensityStep2 = 0;
    const SpanRoutine span = MmxSpanForKey(0x5070800Au, MmxSpanForm::Packed);
    const bool saved = gMmxWideShortSpans;
    gMmxWideShortSpans = wide;
    const double unit = WarmFrameCopySeconds();
    const double begin = ThreadSeconds();
    for (auto _ : state) {
        for (int n = 1; n <= 40; ++n) {
            ScanEdge left;
            left.x = 0.5f;
            left.w = 0.9f;
            left.u = (1.0f + 0.5f * n) * (1 << 16);
            left.v = (2.0f + 0.6f * n) * (1 << 21);
            left.intensity = 20000.0f;
            span(0, n, &left, &left);
        }
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
    ReportWarmCopyRatio(state, (ThreadSeconds() - begin) / double(state.iterations()), unit);
    gMmxWideShortSpans = saved;
}
BENCHMARK_CAPTURE(BlobSpans, wide, true);
BENCHMARK_CAPTURE(BlobSpans, sse2, false);

// The z-buffered paletted spans' opaque operations over one 800-pixel span (over cells they pass),
// eight pixels at a time against their pair-by-pair twin.
const bool kPalettedDepthSpanRegistered = [] {
    for (uint32_t key :
         {0x810Eu, 0x40810Eu, 0x10810Eu, 0x50810Eu, 0x4020810Eu, 0x4060810Eu, 0x4030810Eu, 0x4070810Eu})
        for (MmxSpanForm form : {MmxSpanForm::Packed, MmxSpanForm::Scalar}) {
            char label[64];
            std::snprintf(label, sizeof label, "BM_PalettedDepthSpan/0x%X/%s", unsigned(key),
                          form == MmxSpanForm::Packed ? "blocks" : "pairs");
            benchmark::RegisterBenchmark(label, [key, form](benchmark::State &state) {
                SpanOf(state, key, true, form, static_cast<SpanLookup>(&P2Zi32Texture8SpanForKey));
            });
        }
    return true;
}();

} // namespace
