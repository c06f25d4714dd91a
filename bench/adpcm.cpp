// The VDQ decoder's cost: 60 s of mono and of stereo 22050 Hz data decoded in chunks of 4 KiB of
// output, as a stream's refills take them. Stated as samples per second, as times real time, and
// as a ratio to a copy of the decoded output measured in the same run.
#include "bench_clock.h"

#include "media/codec/vdq_adpcm.h"
#include "tools/vdq_writer.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 22050;
constexpr size_t kSeconds = 60;
constexpr size_t kChunkBytes = 4096;

std::string File(bool stereo) {
    const size_t frames = size_t(kRate) * kSeconds;
    std::vector<int16_t> samples;
    samples.reserve(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        samples.push_back(int16_t(9000 * std::sin(2 * M_PI * 330 * t) + 3000 * std::sin(2 * M_PI * 1870 * t)));
        if (stereo)
            samples.push_back(int16_t(8000 * std::sin(2 * M_PI * 220 * t)));
    }
    return tools::EncodeVdq(samples, stereo, kRate);
}

double MedianCopySeconds(size_t bytes) {
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    std::vector<double> runs;
    for (int r = 0; r < 15; ++r) {
        const double begin = ThreadSeconds();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        runs.push_back(ThreadSeconds() - begin);
    }
    std::nth_element(runs.begin(), runs.begin() + 7, runs.end());
    return runs[7];
}

void BM_DecodeVdq(benchmark::State &state) {
    const bool stereo = state.range(0) != 0;
    Adpcm_Init(kAdpcmLibraryVersion);
    const std::string file = File(stereo);
    const int channels = stereo ? 2 : 1;
    const size_t chunkFrames = kChunkBytes / (2 * size_t(channels));
    std::vector<int16_t> output(size_t(kRate) * kSeconds * size_t(channels));
    const double unit = WarmFrameCopySeconds();
    const double copy = MedianCopySeconds(output.size() * sizeof(int16_t));
    double seconds = 0.0;
    for (auto _ : state) {
        AdpcmStreamData stream;
        const double begin = ThreadSeconds();
        Adpcm_OpenStream(file.data(), &stream);
        int16_t *write = output.data();
        while (stream.remaining > 0)
            Adpcm_DecodeStream(&write, &stream, int(chunkFrames), nullptr);
        seconds += ThreadSeconds() - begin;
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    const double perRun = seconds / double(state.iterations());
    state.counters["samples_per_s"] = double(output.size()) / perRun;
    state.counters["x_real_time"] = double(kSeconds) / perRun;
    state.counters["x_output_copy"] = copy > 0.0 ? perRun / copy : 0.0;
    ReportWarmCopyRatio(state, perRun, unit);
}
BENCHMARK(BM_DecodeVdq)->Arg(0)->Arg(1)->ArgName("stereo")->Unit(benchmark::kMillisecond);

} // namespace
