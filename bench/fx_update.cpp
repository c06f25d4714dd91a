// The effects' share of a frame: one update of the effects manager holding 100 playing instances
// of the demo's two-part autonomous glow (one descriptor shared by 100 ids). Instances that finish
// are started again between updates, outside the measured time, so that every update plays 100.
// The counter frame_share is one update's time as a share of a 33 ms frame (target: below 0.05).
#include "bench/bench_clock.h"
#include "framework/data_roots.h"
#include "fx/fx_effet.h"
#include "fx/fx_man.h"
#include "tools/demo_effects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int32_t kInstances = 100;
constexpr double kFrameSeconds = 0.033;

void BM_FXManUpdateHundredGlows(benchmark::State &state) {
    namespace fs = std::filesystem;
    const fs::path root =
        fs::temp_directory_path() /
        ("tbo_bench_fx_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string error;
    if (!tools::WriteDemoEffects((root / "Effects").string(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SetBigFileMode(false);
    ClearDataRoots();
    AddDataRoot((root.string() + "\\").c_str());
    {
        CFXMan manager(nullptr, "Effects\\");
        for (int32_t id = 1; id <= kInstances; ++id) {
            manager.RegisterFX(id, "glow", 0, 100);
            if (!manager.LoadFXAtBox(id, nullptr, 0) || !manager.StartFX(id)) {
                state.SkipWithError("the demo glow does not load");
                break;
            }
        }
        const double unit = WarmFrameCopySeconds();
        double seconds = 0.0;
        for (auto _ : state) {
            for (int32_t id = 1; id <= kInstances; ++id)
                if (manager.IsFXDone(id))
                    manager.StartFX(id);
            const double begin = ThreadSeconds();
            manager.Update(1.0 / 30.0);
            seconds += ThreadSeconds() - begin;
        }
        // How many parts the last update played, to show that the instances keep running.
        int32_t active = 0;
        for (CNamedObject *node = manager.Effets.GetHead(); node; node = node->next)
            for (const CFXEffet::Instance &instance : static_cast<CFXEffet *>(node)->Autonomes)
                for (CFXAutonome *part : instance.Parts)
                    active += part->Active;
        state.counters["active_parts"] = active;
        state.counters["frame_share"] =
            state.iterations() ? seconds / static_cast<double>(state.iterations()) / kFrameSeconds : 0.0;
        if (state.iterations())
            ReportWarmCopyRatio(state, seconds / static_cast<double>(state.iterations()), unit);
    }
    ClearDataRoots();
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(BM_FXManUpdateHundredGlows);

} // namespace
