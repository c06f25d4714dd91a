// The sound library's mixing cost: 32 voices playing at once (16 in 2D, 8 in 3D positioned by the
// device, 8 in 3D computed by the library as pan and volume) mixed into ten seconds of output in
// pieces of 1024 frames, as the audio callback pulls them. Stated as output frames per second, and
// as a ratio to one copy of those ten seconds of output measured in the same run.
#include "bench_clock.h"

#include "media/soundlib/sound_manager.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Times two sound managers mixing looping synthetic tones into one stereo buffer. One manager
// plays the 2D voices and the device-positioned 3D voices, the other the 3D voices it computes in
// software. Both are opened and given their voices before the clock starts, then each piece is
// mixed from both devices and summed with saturation inside the timed span. The mean time of a
// pass gives the frame rate and the copy ratios.
constexpr size_t kRate = 22050;
constexpr size_t kSeconds = 10;
constexpr size_t kPiece = 1024;
constexpr size_t kOutputFrames = kRate * kSeconds;

// One second of a tone, mono 16-bit, that each voice loops.
struct Tone {
    uint32_t frames = uint32_t(kRate);
    double hertz = 220.0;
    static int32_t Info(const char *, uint32_t *size, uint32_t *rate, uint32_t *bits, uint32_t *channels,
                        void *user) {
        *size = static_cast<Tone *>(user)->frames * 2;
        *rate = uint32_t(kRate);
        *bits = 16;
        *channels = 1;
        return 1;
    }
    // `count` is in bytes, so half as many 16-bit samples are written. Phase starts at zero on
    // each call; a whole number of hertz over one second ends on a full cycle, so the loop joins
    // without a click. At amplitude 800, 32 unamplified voices sum to at most 25600, inside the
    // 16-bit range.
    static int32_t Read(void *destination, uint32_t count, void *user) {
        auto *self = static_cast<Tone *>(user);
        auto *out = static_cast<int16_t *>(destination);
        for (uint32_t i = 0; i < count / 2; ++i)
            out[i] = int16_t(800.0 * std::sin(2.0 * M_PI * self->hertz * double(i) / double(kRate)));
        return 1;
    }
    static int32_t Close(void *) { return 1; }
};

struct Library {
    CSoundManager manager;
    std::vector<std::unique_ptr<SoundRecord>> sounds;
    std::vector<Tone> tones;
    std::vector<Sound3DParams> params;

    // The null device with hardware 3D (index 0) or without (index 1).
    bool Open(int32_t device, uint32_t flags) {
        return manager.Open(kSoundLibraryVersion, 1) == 1 &&
               manager.OpenDevice(host::HeadlessSoundWindow(), manager.GetDevice(device), flags) == 1;
    }
    // May be called again on the same library: new voices are appended after the earlier ones.
    void Play(int count, bool in3D) {
        for (int i = 0; i < count; ++i) {
            // `sounds` has not grown yet, so its size is this tone's index: the first gets 110 Hz,
            // the next 130 Hz.
            tones.push_back(Tone{uint32_t(kRate), 110.0 + 20.0 * double(sounds.size())});
            sounds.push_back(std::make_unique<SoundRecord>());
        }
        // Room kept in advance, so that adding an entry does not move those whose addresses
        // earlier voices were given.
        params.reserve(64);
        for (int i = 0; i < count; ++i) {
            // Index among all voices: with 16 present and 8 added, k runs from 16 to 23.
            const size_t k = sounds.size() - size_t(count) + size_t(i);
            manager.LoadSoundUser("tone", sounds[k].get(), Tone::Info, Tone::Read, Tone::Close, &tones[k], 0);
            int32_t instance = 0;
            // The first value steps by 25 from -100 and wraps: i = 8 gives 100, i = 9 gives -76.
            manager.SetPlayParams((i * 25) % 201 - 100, 60 + i, 0, 0);
            if (in3D) {
                params.emplace_back();
                Sound3DParams &p = params.back();
                manager.Init3DParams(&p);
                manager.Set3DMinDistance(&p, 1.0f);
                manager.Set3DMaxDistance(&p, 100.0f);
                // With eight voices x runs from -4 to 3, so distances from the origin lie between
                // 3 and 5, within the minimum and maximum set above.
                manager.Set3DPosition(&p, float(i) - 4.0f, 0.0f, 3.0f);
                manager.PlaySound3D(sounds[k].get(), &p, kSndPlayLoop, &instance);
            } else {
                manager.PlaySound2D(sounds[k].get(), kSndPlayLoop | kSndPlayWithParams, &instance);
            }
        }
    }
};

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
    // Element 7 of 15 is the median, so a few interrupted copies do not shift the result.
    std::nth_element(runs.begin(), runs.begin() + 7, runs.end());
    return runs[7];
}

void BM_MixThirtyTwoVoices(benchmark::State &state) {
    Library hardware, software;
    if (!hardware.Open(0, kSndOpen3D) || !software.Open(1, kSndOpen3D | kSndOpenSoftware3D)) {
        state.SkipWithError("the null sound devices do not open");
        return;
    }
    hardware.Play(16, false);
    hardware.Play(8, true);
    software.Play(8, true);
    host::SoundDevice *a = hardware.manager.GetHostDevice();
    host::SoundDevice *b = software.manager.GetHostDevice();
    std::vector<int16_t> output(kOutputFrames * 2), piece(kPiece * 2);
    const double unit = WarmFrameCopySeconds();
    const double copy = MedianCopySeconds(output.size() * sizeof(int16_t));
    double seconds = 0.0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        for (size_t at = 0; at < kOutputFrames; at += kPiece) {
            // 220500 frames make 215 full pieces and a last one of 340.
            const size_t frames = std::min(kPiece, kOutputFrames - at);
            int16_t *out = output.data() + at * 2;
            a->MixInto(out, frames);
            b->MixInto(piece.data(), frames);
            // Summed in 32 bits and clamped, as 30000 + 5000 would otherwise wrap instead of
            // stopping at 32767. This loop is part of the time measured.
            for (size_t i = 0; i < frames * 2; ++i)
                out[i] = int16_t(std::clamp(int32_t(out[i]) + piece[i], -32768, 32767));
        }
        seconds += ThreadSeconds() - begin;
        benchmark::DoNotOptimize(output.data());
    }
    const double perRun = seconds / double(state.iterations());
    state.counters["frames_per_s"] = double(kOutputFrames) / perRun;
    state.counters["x_output_copy"] = copy > 0.0 ? perRun / copy : 0.0;
    ReportWarmCopyRatio(state, perRun, unit);
}
BENCHMARK(BM_MixThirtyTwoVoices)->Unit(benchmark::kMillisecond);

} // namespace
