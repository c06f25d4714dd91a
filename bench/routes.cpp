// Route planning as a character's walk asks for it: the A* search from one corner of a 30 x 30
// grid of waypoints, each linked both ways to its four neighbours, to the opposite corner. The
// counter frame_share is one planning's time as a share of a 33 ms frame (target: below 0.05).
#include "bench/bench_clock.h"
#include "world/waypoints.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kSide = 30;
constexpr float kSpacing = 10.0f;
constexpr double kFrameSeconds = 0.033;

std::string Name(int x, int z) {
    char name[32];
    std::snprintf(name, sizeof name, "pp_%02d_%02d", x, z);
    return name;
}

void BuildGrid(CWaypointGraph &graph) {
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x) {
            auto waypoint = std::make_unique<CWaypoint>();
            waypoint->name = Name(x, z);
            waypoint->position = Vec3(x * kSpacing, 0.0f, z * kSpacing);
            graph.InsertWaypoint(std::move(waypoint));
        }
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x) {
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto &step : steps) {
                const int nx = x + step[0];
                const int nz = z + step[1];
                if (nx >= 0 && nx < kSide && nz >= 0 && nz < kSide)
                    graph.InsertLink(Name(x, z), Name(nx, nz), kSpacing);
            }
        }
}

void BM_FindPathCornerToCorner(benchmark::State &state) {
    CWaypointGraph graph;
    BuildGrid(graph);
    const std::string start = Name(0, 0);
    const std::string goal = Name(kSide - 1, kSide - 1);
    const double unit = WarmFrameCopySeconds();
    double seconds = 0.0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        const bool found = graph.FindPath(start, goal);
        seconds += ThreadSeconds() - begin;
        benchmark::DoNotOptimize(found);
    }
    state.counters["frame_share"] = seconds / static_cast<double>(state.iterations()) / kFrameSeconds;
    ReportWarmCopyRatio(state, seconds / static_cast<double>(state.iterations()), unit);
}
BENCHMARK(BM_FindPathCornerToCorner);

} // namespace
