// The display driver's whole-surface work on 800 x 600 16-bit surfaces: ClearDirectDrawSurface of
// an unlocked surface (the driver's colour fill) and a whole-surface copy blit. The counter
// vs_memcpy is one operation's time over one frame memcpy of the same size measured in the same
// run (target: at most 2; the work is memory-bound, more is overhead of the host).
#include "platform/dd_surface.h"
#include "platform/direct_draw.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 2;

double SecondsPerFrameMemcpy() {
    static const double seconds = [] {
        std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
        constexpr int kRuns = 200;
        auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kRuns; ++i) {
            from[size_t(i)] = uint8_t(i);
            std::memcpy(to.data(), from.data(), kFrameBytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / kRuns;
    }();
    return seconds;
}

void OpenDriver() {
    if (!DirectDraw)
        CDirectDraw::Driver(*CDirectDraw::EnumDrivers());
}

template <typename Work> void Measure(benchmark::State &state, Work work) {
    double seconds = 0.0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        work();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    state.counters["vs_memcpy"] = seconds / double(state.iterations()) / SecondsPerFrameMemcpy();
}

void BM_FrameMemcpy(benchmark::State &state) {
    std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kFrameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameMemcpy);

void BM_ClearDirectDrawSurface(benchmark::State &state) {
    OpenDriver();
    CDirectDrawSurface surface;
    surface.Initialize(kWidth, kHeight, CPixelFormat().SetFromCode(138), 0);
    uint8_t red = 0;
    Measure(state, [&] { ClearDirectDrawSurface(surface, ColourARGB(red++, 0x40, 0x80, 0xFF)); });
}
BENCHMARK(BM_ClearDirectDrawSurface);

void BM_WholeSurfaceBlit(benchmark::State &state) {
    OpenDriver();
    CDirectDrawSurface from, to;
    from.Initialize(kWidth, kHeight, CPixelFormat().SetFromCode(138), 0);
    to.Initialize(kWidth, kHeight, CPixelFormat().SetFromCode(138), 0);
    ClearDirectDrawSurface(from, ColourARGB(0x10, 0x20, 0x30, 0xFF));
    Measure(state, [&] { to.surface->Blt(from.surface, host::DDBLT_WAIT, nullptr); });
}
BENCHMARK(BM_WholeSurfaceBlit);

} // namespace
