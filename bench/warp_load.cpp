// Warp loading: the depth reduction of one 512 x 512 "z32" face by each processor family, the
// decoding of the demo's packed hall warp from memory, and a level's first selection of a warp in
// a view made anew, in thread processor time. The counter
// x_warm_copy is the ratio to the warm frame copy (bench/bench_clock.h); x_bytes_copy the ratio to a
// warm copy of the bytes the work reads or writes (the reduction's source, the decoder's output).
#include "bench/bench_clock.h"
#include "framework/clock.h"
#include "framework/data_roots.h"
#include "geometry/camera_view.h"
#include "geometry/frame.h"
#include "geometry/quaternion.h"
#include "geometry/model_db_reader.h"
#include "tools/db_writer.h"
#include "tools/demo_decor.h"
#include "tools/demo_warps.h"
#include "tools/vkm_writer.h"
#include "tools/warp_writer.h"
#include "warp/warp.h"
#include "warp/warp_surfaces.h"
#include "warp/warp_view.h"
#include "warp/warp_zconvert.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <vector>

namespace {

CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

// A warm copy of `bytes`, measured as the frame unit is: the median of nine batches.
double WarmCopySeconds(size_t bytes) {
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    auto once = [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    };
    once();
    std::vector<double> batches;
    for (int b = 0; b < 9; ++b) {
        const double begin = ThreadSeconds();
        for (int i = 0; i < 10; ++i)
            once();
        batches.push_back((ThreadSeconds() - begin) / 10);
    }
    std::nth_element(batches.begin(), batches.begin() + 4, batches.end());
    return batches[4];
}

// Times `work`; reports its time against the warm frame copy and a warm copy of `bytes`.
template <class Work> void AgainstMemcpy(benchmark::State &state, size_t bytes, Work work) {
    const double unit = WarmFrameCopySeconds();
    const double bytesCopy = WarmCopySeconds(bytes);
    work();
    double workTime = 0.0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        work();
        benchmark::ClobberMemory();
        const double w = ThreadSeconds() - begin;
        workTime += w;
        state.SetIterationTime(w);
    }
    const double perRun = workTime / double(state.iterations());
    ReportWarmCopyRatio(state, perRun, unit);
    state.counters["x_bytes_copy"] = bytesCopy > 0 ? perRun / bytesCopy : 0.0;
}

void BM_ConvertWarpZBuffer(benchmark::State &state) {
    const uint32_t saved = gProcessorFeatures;
    ForceProcessorFeatures(static_cast<uint32_t>(state.range(0)));
    CMipSurface source, base;
    source.Create(512, 512, Format(168));
    base.Create(128, 128, Format(166));
    uint32_t seed = 7;
    for (int32_t y = 0; y < 512; ++y)
        for (int32_t x = 0; x < 512; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t v = seed >> 1;
            std::memcpy(source.Row(y) + x * 4, &v, 4);
        }
    AgainstMemcpy(state, 512 * 512 * 4, [&] { ConvertWarpZBuffer(base, source); });
    ForceProcessorFeatures(saved);
}
BENCHMARK(BM_ConvertWarpZBuffer)
    ->Arg(0)
    ->Arg(kCpuMmx)
    ->Arg(kCpuMmx | kCpuMmxExt)
    ->ArgName("features")
    ->UseManualTime();

void BM_DecodePackedHall(benchmark::State &state) {
    // hall02 as the demo makes it, read into memory once.
    CModelDbContent hall;
    std::istringstream model(tools::BuildDbFile(tools::DemoHallModel()), std::ios::binary);
    LoadModelDatabase(model, hall);
    Vec3 centre;
    tools::FindModelCamera(hall, "C02", centre);
    tools::VkmOptions options;
    for (int face : {1, 3, 5})
        options.depth[face] = tools::VkmDepthKind::Grid8;
    const std::string bytes = tools::BuildVkmFile(tools::RenderModelWarp(hall, centre), options);
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "tbo_bench_warp";
    std::filesystem::create_directories(root);
    std::ofstream(root / "hall02.vkm", std::ios::binary) << bytes;
    ClearDataRoots();
    AddDataRoot((root.string() + "/").c_str());
    CWarpSurfaces surfaces(Format(138), Format(168));
    CWarp warp("hall02", surfaces.facePointers, surfaces.depthPointers, surfaces.pyramids, "", Format(138),
               Format(168), 512, 512);
    if (!warp.LoadPacked()) {
        state.SkipWithError("hall02 does not load");
        return;
    }
    // What decoding writes: six faces of 16-bit colour and 32-bit depth.
    AgainstMemcpy(state, 6u * 512 * 512 * 6, [&] {
        warp.state = 2;
        benchmark::DoNotOptimize(warp.DecodePacked());
    });
    ClearDataRoots();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_DecodePackedHall)->UseManualTime()->Unit(benchmark::kMillisecond);

// What a level's start costs the view: the view made anew (its surfaces), the warp's first
// selection (the load), then four frames of a still camera looking down at the floor as the demo's
// does (the refresh, the spans, the table made, the table gathered), each with the depth pass under
// a full mask, and the view's release. Large blocks are kept out of the heap so that every run gets
// fresh memory and pays its first touches, as a level's start does.
void BM_FirstSelection(benchmark::State &state) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "tbo_bench_warp_first";
    std::string error;
    if (!tools::WriteFlatWarp((root / "Warps").string(), "Hall01", 0.0f, 0.0f, 0.0f, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SetBigFileMode(false);
    ClearDataRoots();
    AddDataRoot((root.string() + "/").c_str());
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    constexpr int kWidth = 800, kHeight = 600;
    CCameraView camera;
    camera.SetCentre(kWidth * 0.5f, kHeight * 0.5f);
    camera.SetViewportRect(0, kHeight - 1, kWidth - 1, 0);
    camera.SetFieldOfView(76.0f * 3.14159265f / 180.0f, kWidth, kHeight, kWidth, kHeight);
    camera.frame.SetOrientation(CFrame3D::WorldFrame(),
                                Quaternion::LookRotation(Vec3(0.0f, -0.6f, 1.0f), Vec3(0.0f, -1.0f, 0.0f)));
    CMipSurface target;
    target.Create(kWidth, kHeight, Format(138));
    AgainstMemcpy(state, static_cast<size_t>(kWidth) * kHeight * 2, [&] {
        const CIntRect rect(0, 0, kWidth - 1, kHeight - 1);
        auto view = std::make_unique<CWarpView>("Warps\\", Format(168), 1, 0, &rect, 512, 512);
        if (!view->SelectWarp("Hall01", camera))
            return;
        view->depthMask.AddRect(rect);
        for (int frame = 0; frame < 4; ++frame) {
            if (view->DrawSoftware(camera, &target))
                view->DrawSoftware(camera, &target);
            view->DrawDepth(camera, nullptr);
        }
        benchmark::DoNotOptimize(target.data);
    });
    ClearDataRoots();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_FirstSelection)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
