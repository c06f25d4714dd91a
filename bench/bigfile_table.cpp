// Opening a big-file archive whose one folder holds 100,000 entries, its table written in ascending
// and in descending name order, in thread processor time. The counter x_warm_copy is the ratio to
// the warm frame copy (bench/bench_clock.h); x_ascending the ratio to opening the ascending table,
// measured in the same benchmark, so the descending line states what the table's order costs.
#include "bench/bench_clock.h"
#include "framework/bf_archive.h"
#include "tools/bf_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 100000;

// The two archives, written once per run into a temporary folder removed at the end.
struct Archives {
    Archives() {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() /
                 ("tbo_bench_bf_" + std::to_string(random()) + "_" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        std::vector<tools::BfNode> nodes;
        nodes.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "e%06d.dat", i);
            nodes.push_back(tools::BfNode{std::string(name), false, std::string(1, 'x'), {}});
        }
        for (int order = 0; order < 2; ++order) {
            if (order == 1)
                std::reverse(nodes.begin(), nodes.end());
            paths[order] = (folder / (order ? "descending.bf" : "ascending.bf")).string();
            std::string error;
            if (!tools::WriteBfArchive(paths[order], nodes, error))
                std::fprintf(stderr, "%s\n", error.c_str());
        }
    }
    ~Archives() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
    std::string paths[2];
};

const std::string &ArchivePath(bool descending) {
    static const Archives archives;
    return archives.paths[descending ? 1 : 0];
}

double OpenSeconds(bool descending) {
    CBfArchive archive(4);
    archive.Init(kBfVersion);
    const double begin = ThreadSeconds();
    const bool opened = archive.Open(ArchivePath(descending).c_str());
    const double seconds = ThreadSeconds() - begin;
    if (!opened || archive.GetFileCount() != uint32_t(kEntries))
        std::fprintf(stderr, "the %s archive did not open\n", descending ? "descending" : "ascending");
    return seconds;
}

// The median of five opens of the ascending table.
double AscendingSeconds() {
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(OpenSeconds(false));
    std::nth_element(runs.begin(), runs.begin() + 2, runs.end());
    return runs[2];
}

void BM_OpenArchiveTable(benchmark::State &state) {
    const bool descending = state.range(0) != 0;
    const double unit = WarmFrameCopySeconds();
    const double ascending = AscendingSeconds();
    const double perRun = TimeManualRuns(state, [&] { return OpenSeconds(descending); });
    ReportWarmCopyRatio(state, perRun, unit);
    state.counters["x_ascending"] = ascending > 0.0 ? perRun / ascending : 0.0;
    state.SetLabel(descending ? "descending" : "ascending");
}
BENCHMARK(BM_OpenArchiveTable)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
