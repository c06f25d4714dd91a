/*
 * Runs the demo twice on one input, once untouched and once with chosen .wav files overwritten by
 * silence, and hands back both mixes. Both installations are prepared before either process
 * starts, the runs then go side by side, and the mixes are read only once both have ended with
 * code 0. A failed assertion returns early and leaves `runs` as the caller passed it.
 */
#include "silenced_demo.h"

#include "e2e_util.h"
#include "support/demo_cache.h"
#include "tools/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>

namespace e2e {

void RunWithAndWithoutSounds(const std::string &name, const std::vector<std::string> &sounds,
                             const std::string &input, int frames, SilencedRuns &runs) {
    namespace fs = std::filesystem;
    const std::string dir = MakeTempDir(name);
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/quiet", error)) << error;
    size_t silenced = 0;
    for (const auto &entry : fs::recursive_directory_iterator(dir + "/quiet")) {
        const fs::path &path = entry.path();
        if (!entry.is_regular_file() || path.extension() != ".wav" ||
            std::find(sounds.begin(), sounds.end(), path.stem().string()) == sounds.end())
            continue;
        // As many 16-bit samples of silence as the sound held.
        const std::vector<int16_t> silence((fs::file_size(path) - 44) / 2);
        ASSERT_TRUE(tools::WriteWav16(path.string(), tools::WavFormat{}, silence)) << path;
        ++silenced;
    }
    // The count is of files rewritten, so a name that matches no file stops the test here instead
    // of giving two runs that sound alike.
    ASSERT_EQ(silenced, sounds.size()) << "the sounds to silence are not all in the demo";
    const std::string inputFile = dir + "/run.input";
    if (!input.empty())
        std::ofstream(inputFile) << input;
    std::vector<std::future<RunResult>> done;
    for (const char *install : {"/demo", "/quiet"}) {
        const std::string base = dir + install;
        std::vector<std::string> args = {
            "--install",  base,          "--config-dir",         base + "_config",
            "--headless", "--frames",    std::to_string(frames), "--fixed-step",
            "33",         "--sound-out", base + ".wav"};
        if (!input.empty()) {
            args.push_back("--input");
            args.push_back(inputFile);
        }
        // `args` is copied into the task because the loop's own vector may be gone before the new
        // thread reads it.
        done.push_back(std::async(std::launch::async, [args] { return Run(TAMBOATH_BIN, args); }));
    }
    for (auto &run : done) {
        const RunResult r = run.get();
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    runs.heard = WavSamples(ReadFile(dir + "/demo.wav"));
    runs.quiet = WavSamples(ReadFile(dir + "/quiet.wav"));
}

} // namespace e2e
