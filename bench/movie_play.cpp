// A 640 x 480 movie played through the whole player: the read-ahead thread, the state thread with
// its queues, the codec on the presentation thread and a frame callback that blits each frame
// scaled onto an 800 x 600 back buffer. Pacing is off (a frame rate no decoding reaches, no frame
// dropped), so the movie plays as fast as the path allows.
//
// The work runs on the player's threads, so it is timed in processor time of the whole process,
// per frame; x_warm_copy is its ratio to the warm frame copy (bench/bench_clock.h), to be read
// beside bench_vkm_decode's BM_VkmDeltaFrameShown (the same frames decoded and shown on one
// thread). frames_per_s is the wall-clock rate.
//
// BM_MoviePacedProcessorTime plays a 10 s movie at its own pace (15 frames a second) and reports
// the processor seconds the process spent per second of movie (cpu_per_s): the player's waits must
// not hold a core.
#include "bench/bench_clock.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/display_device.h"
#include "host/window_events.h"
#include "media/video/vkm_player.h"
#include "tools/vkm_writer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Noise, then the same picture with a square moved over it, frame after frame.
tools::VkmMovie NoiseMovie(uint32_t frames) {
    tools::VkmMovie movie;
    movie.width = kWidth;
    movie.height = kHeight;
    std::vector<uint32_t> base(size_t(kWidth) * kHeight);
    uint32_t seed = 76;
    for (uint32_t &p : base) {
        seed = seed * 1664525u + 1013904223u;
        p = seed >> 8 & 0xFFFFFF;
    }
    movie.frames.push_back(base);
    for (uint32_t k = 1; k < frames; ++k) {
        std::vector<uint32_t> pixels = base;
        const uint32_t x0 = 100 + (k * 13) % 400, y0 = 100 + (k * 7) % 300;
        for (uint32_t y = y0; y < y0 + 64; ++y)
            for (uint32_t x = x0; x < x0 + 64; ++x)
                pixels[size_t(y) * kWidth + x] = 0xE0B030;
        movie.frames.push_back(std::move(pixels));
    }
    return movie;
}

host::DDSurfaceObject *gBackBuffer = nullptr;
std::atomic<bool> gFinished{false};

int Finished(CWindowRecord *, int32_t, int32_t, void *) {
    gFinished = true;
    return 0;
}
int Nothing(CWindowRecord *, int32_t, int32_t, void *) {
    return 0;
}
int Frame(CWindowRecord *, int32_t, int32_t, void *record) {
    const auto *r = static_cast<const CVkmNotifyRecord *>(record);
    const host::BltRect whole{0, 0, 800, 600};
    gBackBuffer->Blt(&whole, r->frame, nullptr, host::DDBLT_WAIT, nullptr);
    return 0;
}

struct Stage {
    std::string path;
    host::DDrawObject *directDraw = nullptr;
    explicit Stage(uint32_t frames) {
        host::ResetAppWindowForTests();
        host::GetDisplay().Open(800, 600);
        path = (std::filesystem::temp_directory_path() / ("bench_movie_" + std::to_string(::getpid()) + ".vkm"))
                   .string();
        std::string error;
        tools::WriteVkmMovie(path, NoiseMovie(frames), error);
        host::DirectDrawCreate(nullptr, &directDraw);
        host::DDSURFACEDESC2 desc;
        desc.flags = host::DDSD_CAPS | host::DDSD_WIDTH | host::DDSD_HEIGHT | host::DDSD_PIXELFORMAT;
        desc.width = 800;
        desc.height = 600;
        desc.caps = host::DDSCAPS_OFFSCREENPLAIN | host::DDSCAPS_SYSTEMMEMORY;
        desc.pixelFormat.flags = host::DDPF_RGB;
        desc.pixelFormat.bitCount = 16;
        desc.pixelFormat.redMask = 0xF800;
        desc.pixelFormat.greenMask = 0x7E0;
        desc.pixelFormat.blueMask = 0x1F;
        directDraw->CreateSurface(desc, &gBackBuffer);
    }
    ~Stage() {
        if (gBackBuffer)
            gBackBuffer->Release();
        gBackBuffer = nullptr;
        if (directDraw)
            directDraw->Release();
        std::filesystem::remove(path);
        host::GetDisplay().Close();
        host::ResetAppWindowForTests();
    }
    // Plays the movie to its end; false when it did not start.
    bool Play(float frameRate) {
        CVkmSettings settings;
        settings.frameRate = frameRate;
        settings.dropLateFrames = 0;
        CVkmPlayParams params;
        params.instance = this;
        params.messageId = 0x8000;
        CVkmPlayer player;
        player.ApplySettings(&settings);
        player.SetCallbacks(Finished, Nothing, Frame, Nothing);
        gFinished = false;
        if (player.PlayFile(path.c_str(), &params) != 0)
            return false;
        while (!gFinished.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        player.WaitAndClose();
        return true;
    }
};

void BM_MovieUnpaced(benchmark::State &state) {
    constexpr uint32_t kFrames = 60;
    Stage stage(kFrames);
    if (!gBackBuffer || !stage.Play(1e6f))
        return state.SkipWithError("the movie does not play");
    const double unit = WarmFrameCopySeconds();
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state) {
        const double c0 = ProcessSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        stage.Play(1e6f);
        const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        const double c = ProcessSeconds() - c0;
        cpu += c;
        wall += w;
        state.SetIterationTime(c / kFrames);
    }
    const double perFrame = cpu / double(state.iterations()) / kFrames;
    ReportWarmCopyRatio(state, perFrame, unit);
    state.counters["frames_per_s"] = wall > 0 ? double(state.iterations()) * kFrames / wall : 0.0;
}
BENCHMARK(BM_MovieUnpaced)->UseManualTime()->Iterations(5);

void BM_MoviePacedProcessorTime(benchmark::State &state) {
    constexpr uint32_t kFrames = 150; // 10 s at 15 frames a second
    Stage stage(kFrames);
    for (auto _ : state) {
        const double c0 = ProcessSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        if (!stage.Play(15.0f))
            return state.SkipWithError("the movie does not play");
        const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        const double c = ProcessSeconds() - c0;
        state.SetIterationTime(w);
        state.counters["cpu_s"] = c;
        state.counters["cpu_per_s"] = w > 0 ? c / w : 0.0;
    }
}
BENCHMARK(BM_MoviePacedProcessorTime)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
