// The game's whole frame on the demo: a demo installation written into a temporary folder by the
// demo writer, then `tamboath --install DEMO --headless --fixed-step 33` run to frame 100 and to
// frame 600 in child processes (pinned where this process is: they inherit its processor mask).
// The difference of their processor times (user and system, every thread) over 500 is one frame
// of the opening, frames 101-600, with the camera moving as it does there; start-up and loading
// cancel out. Each pair runs three times (TBO_BENCH_FRAME_RUNS=N for another count) and the
// median is kept. Counters: the ratio to the warm frame copy (target at most 40), microseconds per
// frame, and the runs' spread. TBO_BENCH_FEATURES=HEX is passed on as `--cpu-features HEX`;
// TBO_BENCH_GAME=PATH runs another build of the game (an older copy, to compare two builds under
// the same load).
#include "bench/bench_clock.h"
#include "tools/mkdemo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kFirstFrames = 100;
constexpr int kLastFrames = 600;

// Runs the game to `frames` and answers its processor time in seconds, or a negative value when it
// did not end well.
double RunGame(const fs::path &root, int frames, int run) {
    const std::string install = (root / "demo").string();
    const std::string config = (root / ("config_" + std::to_string(run) + "_" + std::to_string(frames))).string();
    const std::string runtime = (root / "runtime").string();
    const char *other = std::getenv("TBO_BENCH_GAME");
    const std::string game = other && *other ? other : TAMBOATH_BIN;
    std::vector<std::string> args = {game, "--install", install, "--config-dir", config,
                                     "--headless", "--frames", std::to_string(frames), "--fixed-step", "33"};
    if (const char *word = std::getenv("TBO_BENCH_FEATURES"); word && *word) {
        args.push_back("--cpu-features");
        args.push_back(word);
    }
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1.0;
    if (child == 0) {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_GameFrame(benchmark::State &state) {
    const fs::path root = fs::temp_directory_path() / ("tbo_bench_game_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "runtime");
    std::string error;
    if (!tools::MakeDemo((root / "demo").string(), error)) {
        state.SkipWithError(("the demo is not written: " + error).c_str());
        return;
    }
    int runs = 3;
    if (const char *asked = std::getenv("TBO_BENCH_FRAME_RUNS"); asked && std::atoi(asked) > 0)
        runs = std::atoi(asked);
    std::vector<double> frames;
    bool failed = false;
    for (auto _ : state) {
        for (int run = 0; run < runs && !failed; ++run) {
            const double first = RunGame(root, kFirstFrames, run);
            const double last = RunGame(root, kLastFrames, run);
            if (first < 0.0 || last < 0.0)
                failed = true;
            else
                frames.push_back((last - first) / (kLastFrames - kFirstFrames));
        }
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (failed || frames.empty()) {
        state.SkipWithError("the game did not run to its last frame");
        return;
    }
    std::sort(frames.begin(), frames.end());
    const double median = frames[frames.size() / 2];
    ReportWarmCopyRatio(state, median);
    state.counters["us_per_frame"] = median * 1e6;
    state.counters["us_min"] = frames.front() * 1e6;
    state.counters["us_max"] = frames.back() * 1e6;
}
BENCHMARK(BM_GameFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
