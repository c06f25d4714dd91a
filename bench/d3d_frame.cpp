// A frame of the demo's opening on the display with the 3D device (the warp drawn as device
// triangles, "[Warp] Soft=0") against the same frame on the software display: the real program on
// a fresh demo installation, headless at a fixed step, run for a short and a long stretch on
// each display; a frame's cost is the difference of the two runs' processor time (the program's
// own, user and system) over the difference of their frame counts, so start-up and the first
// frames cancel out. Counters: the device frame as a ratio to the software frame (target at most
// 2), each display's milliseconds per frame, and the device frame in warm frame copies
// (x_warm_copy, the unit every benchmark shares). The programs are the release build's, beside
// this benchmark's folder.
#include "bench_clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kShortRun = 100;
constexpr int kLongRun = 400;

fs::path BuildFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// Runs the program in the folder and returns its processor seconds; -1 when it failed.
double RunSeconds(const std::vector<std::string> &args, const fs::path &cwd, const std::string &runtime) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Demo {
    fs::path folder;
    fs::path software, device;
    bool ok = false;

    Demo() {
        folder = fs::temp_directory_path() / ("tbo_bench_d3d_" + std::to_string(getpid()));
        fs::create_directories(folder / "rt");
        const fs::path build = BuildFolder();
        software = folder / "software";
        if (RunSeconds({(build / "tbotool").string(), "mkdemo", software.string()}, build,
                       (folder / "rt").string()) < 0)
            return;
        device = folder / "device";
        fs::copy(software, device, fs::copy_options::recursive);
        const fs::path ini = device / "System" / "TAMBOATH.INI";
        std::ifstream in(ini, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text = std::regex_replace(text, std::regex("Driver=software"), "Driver=display");
        text = std::regex_replace(text, std::regex("\\[Warp\\](\r?\n)Soft=1"), "[Warp]$1Soft=0");
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
        ok = true;
    }
    ~Demo() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Processor seconds per frame of the installation's opening.
    double FrameSeconds(const fs::path &install, int run) const {
        const fs::path build = BuildFolder();
        auto once = [&](int frames) {
            const fs::path config = folder / ("config" + std::to_string(run) + "_" + std::to_string(frames));
            return RunSeconds({(build / "tamboath").string(), "--install", install.string(), "--config-dir",
                               config.string(), "--headless", "--fixed-step", "33", "--frames",
                               std::to_string(frames)},
                              build, (folder / "rt").string());
        };
        const double shortRun = once(kShortRun), longRun = once(kLongRun);
        if (shortRun < 0 || longRun < 0)
            return -1.0;
        return (longRun - shortRun) / (kLongRun - kShortRun);
    }
};

void BM_DeviceFrameAgainstSoftwareFrame(benchmark::State &state) {
    static Demo demo;
    if (!demo.ok) {
        state.SkipWithError("the demo installation could not be written");
        return;
    }
    std::vector<double> ratios, software, device;
    int run = 0;
    for (auto _ : state) {
        const double s = demo.FrameSeconds(demo.software, run++);
        const double d = demo.FrameSeconds(demo.device, run++);
        if (s <= 0 || d <= 0) {
            state.SkipWithError("the program failed");
            return;
        }
        software.push_back(s);
        device.push_back(d);
        ratios.push_back(d / s);
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["ratio"] = median(ratios);
    state.counters["software_ms"] = median(software) * 1000.0;
    state.counters["device_ms"] = median(device) * 1000.0;
    ReportWarmCopyRatio(state, median(device));
}

BENCHMARK(BM_DeviceFrameAgainstSoftwareFrame)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace
