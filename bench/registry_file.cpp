// The registry reads of a run (the settings the start-up, the launch and the game read, each one a
// key opened and a value queried) on a registry file of a few lines, on files of 30,000 and
// 300,000 more lines, and on files holding one more key of 20,000 and 100,000 levels (40 and 200 KB
// on one line), in thread processor time.
//
// BM_RegistryReads: the file loaded already (the run has read one setting), the remaining reads.
//   x_plain is the ratio to the same reads on the plain file, measured in the same benchmark: the
//   lookups must not grow with the file.
// BM_RegistryRunFromCold: the same reads where the file was never read: the first one reads it.
//   x_file_read is the ratio to reading the file's bytes into memory once, so the line states what
//   the parse costs beyond the unavoidable read; x_plain as above. The two deep keys' x_file_read
//   must be alike: a key costs in proportion to its length, not to its length squared.
// BM_RegistryReadsAfterAWrite: the reads right after a value was written: while the file is too
//   young for its time stamps to tell a later change apart, each read compares its bytes.
// x_warm_copy is the ratio to the warm frame copy (bench/bench_clock.h).
#include "host/registry_file.h"
#include "bench/bench_clock.h"
#include "framework/registry.h"
#include "host/options.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char kCompany[] = "Zarn";
const char kProduct[] = "Tamber's Oath";

struct Setting {
    const char *section;
    const char *name;
    bool text;
};

// What a run reads from the registry, in the order it reads it.
const Setting kRunReads[] = {
    {"Current profile", "user", false},
    {"Options", "sound drv", true},
    {"Options", "sound invert", false},
    {"Options", "FastVoices", false},
    {"Current profile", "FVInstalled", false},
    {"Options", "display drv", true},
    {"Options", "display size", false},
    {"Options", "display accel", false},
    {"Options", "display shadow", false},
    {"Options", "warp cache", false},
    {"Profile01", "Side", false},
    {"Options", "display drv", true},
    {"Current profile", "user", false},
    {"Options", "language", true},
};

const char kPlainFile[] = "; tamboath registry: the current user's keys\n"
                          "\n[software]\n\n[software\\Zarn]\n\n[software\\Zarn\\Tamber's Oath]\n"
                          "\n[software\\Zarn\\Tamber's Oath\\Options]\n"
                          "\"display drv\"=sz:\"display\"\n\"display size\"=dword:00000001\n"
                          "\"display accel\"=dword:00000000\n\"display shadow\"=dword:00000001\n"
                          "\"warp cache\"=dword:00000001\n\"sound drv\"=sz:\"_none_\"\n"
                          "\"sound invert\"=dword:00000000\n"
                          "\n[software\\Zarn\\Tamber's Oath\\Current profile]\n\"user\"=dword:00000001\n"
                          "\n[software\\Zarn\\Tamber's Oath\\Profile01]\n\"Side\"=dword:00000000\n";

enum Variant { kPlain, kManyValues, kManyKeys, kVeryManyValues, kDeepKey, kVeryDeepKey, kVariants };
const char *const kVariantNames[] = {"plain",         "30000 values",          "30000 keys",
                                     "300000 values", "key 20000 levels deep", "key 100000 levels deep"};

std::string VariantText(int variant) {
    std::string text = kPlainFile;
    char line[128];
    switch (variant) {
    case kManyValues:
    case kVeryManyValues: {
        // Values the run never asks for, in the key it asks most.
        const int count = variant == kManyValues ? 30000 : 300000;
        text += "\n[software\\Zarn\\Tamber's Oath\\Options]\n";
        for (int i = 0; i < count; ++i) {
            std::snprintf(line, sizeof line, "\"recent %06d\"=dword:%08x\n", i, i);
            text += line;
        }
        break;
    }
    case kManyKeys:
        for (int i = 0; i < 30000; ++i) {
            std::snprintf(line, sizeof line, "\n[software\\Other\\Key %06d]\n\"v\"=dword:%08x\n", i, i);
            text += line;
        }
        break;
    case kDeepKey:
    case kVeryDeepKey: {
        // [a\a\...\x]: one key, none of the levels above it written.
        const int levels = variant == kDeepKey ? 20000 : 100000;
        text += "\n[a";
        for (int i = 2; i < levels; ++i)
            text += "\\a";
        text += "\\x]\n\"v\"=dword:00000001\n";
        break;
    }
    default:
        break;
    }
    return text;
}

// One config folder per variant, written once per run into a temporary folder removed at the end.
struct Files {
    Files() {
        std::random_device random;
        folder = fs::temp_directory_path() /
                 ("tbo_bench_registry_" + std::to_string(random()) + "_" + std::to_string(random()));
        for (int v = 0; v < kVariants; ++v) {
            dirs[v] = (folder / std::to_string(v)).string();
            fs::create_directories(dirs[v]);
            std::ofstream(dirs[v] + "/registry.ini", std::ios::binary) << VariantText(v);
        }
        fs::create_directories(folder / "other");
        other = (folder / "other").string();
        // A registry file is written by an earlier session: old enough for its time stamps to tell
        // any later change apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::string dirs[kVariants];
    std::string other;
};

const Files &TheFiles() {
    static const Files files;
    return files;
}

void ReadAll() {
    char text[256];
    for (const Setting &s : kRunReads) {
        if (s.text)
            ReadRegistryString(kCompany, kProduct, s.section, s.name, text, sizeof text, "");
        else
            benchmark::DoNotOptimize(ReadRegistryInt(kCompany, kProduct, s.section, s.name, 0));
    }
}

void UseFolder(const std::string &dir) {
    host::GetOptions().configDir = dir;
}

// The reads with the file loaded.
double LoadedReadsSeconds(int variant) {
    UseFolder(TheFiles().dirs[variant]);
    ReadRegistryInt(kCompany, kProduct, "Current profile", "user", 0);
    const double begin = ThreadSeconds();
    ReadAll();
    return ThreadSeconds() - begin;
}

// The reads where another file was read last.
double ColdReadsSeconds(int variant) {
    UseFolder(TheFiles().other);
    ReadRegistryInt(kCompany, kProduct, "Current profile", "user", 0);
    UseFolder(TheFiles().dirs[variant]);
    const double begin = ThreadSeconds();
    ReadAll();
    return ThreadSeconds() - begin;
}

double FileReadSeconds(int variant) {
    const double begin = ThreadSeconds();
    std::ifstream in(TheFiles().dirs[variant] + "/registry.ini", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(bytes.data());
    return ThreadSeconds() - begin;
}

double Median(double (*measure)(int), int variant) {
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(measure(variant));
    std::nth_element(runs.begin(), runs.begin() + 2, runs.end());
    return runs[2];
}

// Times `measure` on the benchmark's variant, reported as ratios to a warm frame copy and to the
// same measure on the plain file. Returns the mean seconds of a run.
double TimeVariant(benchmark::State &state, double (*measure)(int)) {
    const int variant = int(state.range(0));
    const std::string saved = host::GetOptions().configDir;
    const double unit = WarmFrameCopySeconds();
    const double plain = Median(measure, kPlain);
    const double perRun = TimeManualRuns(state, [&] { return measure(variant); });
    ReportWarmCopyRatio(state, perRun, unit);
    state.counters["x_plain"] = plain > 0.0 ? perRun / plain : 0.0;
    state.SetLabel(kVariantNames[variant]);
    host::GetOptions().configDir = saved;
    return perRun;
}

void BM_RegistryReads(benchmark::State &state) {
    TimeVariant(state, LoadedReadsSeconds);
}
BENCHMARK(BM_RegistryReads)->DenseRange(0, kVariants - 1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RegistryRunFromCold(benchmark::State &state) {
    const double fileRead = Median(FileReadSeconds, int(state.range(0)));
    const double perRun = TimeVariant(state, ColdReadsSeconds);
    state.counters["x_file_read"] = fileRead > 0.0 ? perRun / fileRead : 0.0;
}
BENCHMARK(BM_RegistryRunFromCold)
    ->DenseRange(0, kVariants - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Writes one value the run does not read (the file stays as large), then times the reads.
double AfterAWriteSeconds(int variant) {
    UseFolder(TheFiles().dirs[variant]);
    static int counter = 0;
    WriteRegistryInt(kCompany, kProduct, "Options", "last write", ++counter & 1);
    const double begin = ThreadSeconds();
    ReadAll();
    return ThreadSeconds() - begin;
}

void BM_RegistryReadsAfterAWrite(benchmark::State &state) {
    TimeVariant(state, AfterAWriteSeconds);
}
BENCHMARK(BM_RegistryReadsAfterAWrite)
    ->DenseRange(0, kVariants - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
