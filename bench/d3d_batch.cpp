// The 3D device's triangle batch filled with polygons of one material until its list is full, then
// flushed without a device: a triangle list of 65,535 vertices written by fans of 3, 4 and 8
// vertices. Counters: the ratio to the warm frame copy (bench/bench_clock.h), and nanoseconds per
// committed vertex.
#include "bench/bench_clock.h"
#include "platform/directx_state.h"
#include "scene3d/d3d_triangle_batch.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <vector>

namespace {

void BM_BatchFans(benchmark::State &state) {
    const int fan = static_cast<int>(state.range(0));
    host::D3DDeviceObject *saved = D3DDevice;
    D3DDevice = nullptr;
    CD3DTriangleBatch batch;
    batch.useCurrentColour = 1;
    batch.SetColour(0xFF808080u);
    // Whole fans that fit in one list, so that each run is one list and one flush.
    const uint32_t perFan = 3u * static_cast<uint32_t>(fan - 2);
    const int fans = static_cast<int>(CD3DTriangleBatch::kCapacity / perFan);
    const double unit = WarmFrameCopySeconds();
    double seconds = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        batch.Clear();
        for (int f = 0; f < fans; ++f) {
            batch.BeginFan();
            for (int k = 0; k < fan; ++k) {
                batch.SetTexCoords(Vec2(0.5f, 0.25f));
                batch.AddVertex(static_cast<float>(k), static_cast<float>(f), 0.5f, 0.5f);
            }
        }
        benchmark::DoNotOptimize(batch.vertices.get());
        batch.Flush();
        seconds += ThreadSeconds() - begin;
        ++runs;
    }
    D3DDevice = saved;
    const double perRun = seconds / static_cast<double>(runs);
    ReportWarmCopyRatio(state, perRun, unit);
    state.counters["ns_per_vertex"] = perRun * 1e9 / (static_cast<double>(fans) * fan);
}
BENCHMARK(BM_BatchFans)->Arg(3)->Arg(4)->Arg(8);

} // namespace
