#pragma once
// The benchmarks time the thread's processor time: on a shared machine the wall clock also counts
// whatever time other programs hold the core, which no ratio measured in the same run cancels.
//
// Every benchmark states its cost in one unit, the warm frame copy: one copy of an 800 x 600 16-bit
// frame between two buffers that the copies before it left in the cache. A copy timed once right
// after a drawing finds the caches full of the drawing's frame and depth and costs up to six times
// as much, so a ratio to it says little and differs from file to file; the warm copy is the same
// figure in every benchmark of a run.
#include "framework/clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline constexpr size_t kWarmCopyFrameBytes = size_t(800) * 600 * 2;

// The counter every benchmark reports its ratio to the unit under.
inline constexpr const char *kWarmCopyCounter = "x_warm_copy";

// One warm frame copy in thread processor time: the median of nine batches of forty back-to-back
// copies (two frames nearly fill a core's second-level cache, so a batch now and then runs at the
// next level's speed; the median leaves those out). Measured anew at each call, so that each
// benchmark's unit is taken under the load its own figures were.
inline double WarmFrameCopySeconds() {
    std::vector<uint8_t> from(kWarmCopyFrameBytes, 1), to(kWarmCopyFrameBytes);
    auto once = [&] {
        std::memcpy(to.data(), from.data(), kWarmCopyFrameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    };
    once();
    once();
    constexpr int kBatches = 9;
    constexpr int kRuns = 40;
    std::vector<double> batches;
    for (int b = 0; b < kBatches; ++b) {
        const double begin = ThreadSeconds();
        for (int i = 0; i < kRuns; ++i)
            once();
        batches.push_back((ThreadSeconds() - begin) / kRuns);
    }
    std::nth_element(batches.begin(), batches.begin() + kBatches / 2, batches.end());
    return batches[kBatches / 2];
}

// Reports seconds per run as a ratio to the warm frame copy, and the unit itself in microseconds.
inline void ReportWarmCopyRatio(benchmark::State &state, double secondsPerRun, double unitSeconds) {
    state.counters[kWarmCopyCounter] = unitSeconds > 0.0 ? secondsPerRun / unitSeconds : 0.0;
    state.counters["copy_us"] = unitSeconds * 1e6;
}
inline void ReportWarmCopyRatio(benchmark::State &state, double secondsPerRun) {
    ReportWarmCopyRatio(state, secondsPerRun, WarmFrameCopySeconds());
}

// Runs a manually timed benchmark: each iteration's time is what `measure` returns. Returns the
// mean seconds of a run.
template <typename Measure> double TimeManualRuns(benchmark::State &state, Measure measure) {
    double total = 0.0;
    for (auto _ : state) {
        const double seconds = measure();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    return total / double(state.iterations());
}

// TBO_BENCH_FEATURES=HEX runs the benchmarks that measure "this machine's own" processor family
// with that feature word instead of the detected one, as `--cpu-features` does for the game: a
// family can be measured as it runs on a processor it was not detected on. Applied once, before
// any benchmark runs (the detection of this file's clock.h include has run by then).
static const bool kBenchFeaturesForced = [] {
    const char *word = std::getenv("TBO_BENCH_FEATURES");
    if (!word || !*word)
        return false;
    char *end = nullptr;
    const unsigned long value = std::strtoul(word, &end, 16);
    if (*end)
        return false;
    ForceProcessorFeatures(static_cast<uint32_t>(value));
    return true;
}();
