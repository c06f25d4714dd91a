// Movie decoding: a 640 x 480 key frame (mostly literals) and a delta frame (mostly copies from the
// picture before) decoded through the codec bridge into a 565 frame surface, then scaled onto an
// 800 x 600 back buffer, in thread processor time; and the codec alone. The counter x_warm_copy
// is the ratio to the warm frame copy (bench/bench_clock.h); frames_per_s the frames a second;
// mpixels_per_s the codec's rate alone.
#include "bench/bench_clock.h"
#include "extlibs/kx6/kx6_frame.h"
#include "media/video/vkm_codec.h"
#include "media/video/vkm_display.h"
#include "tools/kx6_encoder.h"
#include "tools/vkm_writer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;

// Noise of few colours: runs are rare, so the key frame is nearly all literals.
std::vector<uint32_t> NoisePicture() {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    uint32_t seed = 76;
    for (uint32_t &p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = seed >> 8 & 0xFFFFFF;
    }
    return pixels;
}

// The same picture with a 64-pixel square moved over it.
std::vector<uint32_t> MovedSquare(const std::vector<uint32_t> &base) {
    std::vector<uint32_t> pixels = base;
    for (uint32_t y = 200; y < 264; ++y)
        for (uint32_t x = 300; x < 364; ++x)
            pixels[size_t(y) * kWidth + x] = 0xE0B030;
    return pixels;
}

struct Bench {
    CVkmDisplay display;
    CVkmSurfacePool pool;
    host::DDSurfaceObject *backBuffer = nullptr;
    std::string key, delta;
    bool ready = false;

    Bench() {
        const std::vector<uint32_t> first = NoisePicture();
        key = tools::EncodeKx6Frame(kWidth, kHeight, first);
        delta = tools::EncodeKx6InterFrame(kWidth, kHeight, MovedSquare(first), first);
        display.Init();
        host::DDPIXELFORMAT format;
        format.flags = host::DDPF_RGB;
        format.bitCount = 16;
        format.redMask = 0xF800;
        format.greenMask = 0x7E0;
        format.blueMask = 0x1F;
        if (display.SetDirectDraw(nullptr) || display.SetDirectDraw2(nullptr) || display.SetPixelFormat(&format) ||
            pool.Create(display, 2, kWidth, kHeight))
            return;
        tools::VkmMovie movie;
        movie.width = kWidth;
        movie.height = kHeight;
        const std::string header = tools::BuildVkmMovie(movie).substr(0, kVkmHeaderSize);
        VkmHeader h;
        std::memcpy(h.bytes, header.data(), kVkmHeaderSize);
        h.bytes[10] = kHeight & 0xFF;
        h.bytes[11] = kHeight >> 8;
        if (LoadVkmCodec(h, 16, true) != 0)
            return;
        host::DDSURFACEDESC2 desc;
        desc.flags = host::DDSD_CAPS | host::DDSD_WIDTH | host::DDSD_HEIGHT | host::DDSD_PIXELFORMAT;
        desc.width = 800;
        desc.height = 600;
        desc.caps = host::DDSCAPS_OFFSCREENPLAIN | host::DDSCAPS_SYSTEMMEMORY;
        desc.pixelFormat = format;
        ready = display.directDraw->CreateSurface(desc, &backBuffer) == 0;
    }
    ~Bench() {
        if (backBuffer)
            backBuffer->Release();
        UnloadVkmCodec();
        pool.Release();
        display.Close();
    }
    // Decodes and shows one frame as the player's frame callback would.
    void Frame(const std::string &frame) {
        pool.DecodeFrame(reinterpret_cast<const uint8_t *>(frame.data()), frame.size(), kWidth, kHeight, 16);
        const host::BltRect whole{0, 0, 800, 600};
        backBuffer->Blt(&whole, pool.CurrentSurface(), nullptr, host::DDBLT_WAIT, nullptr);
        pool.Advance();
    }
};

template <class Work> void Measure(benchmark::State &state, Work work) {
    const double unit = WarmFrameCopySeconds();
    work();
    double total = 0.0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        work();
        benchmark::ClobberMemory();
        const double w = ThreadSeconds() - begin;
        total += w;
        state.SetIterationTime(w);
    }
    const double perRun = total / double(state.iterations());
    ReportWarmCopyRatio(state, perRun, unit);
    state.counters["frames_per_s"] = perRun > 0 ? 1.0 / perRun : 0.0;
    state.counters["mpixels_per_s"] = perRun > 0 ? kWidth * kHeight / perRun / 1e6 : 0.0;
}

void BM_VkmKeyFrameShown(benchmark::State &state) {
    Bench bench;
    if (!bench.ready)
        return state.SkipWithError("no codec");
    Measure(state, [&] { bench.Frame(bench.key); });
}
BENCHMARK(BM_VkmKeyFrameShown)->UseManualTime();

void BM_VkmDeltaFrameShown(benchmark::State &state) {
    Bench bench;
    if (!bench.ready)
        return state.SkipWithError("no codec");
    bench.Frame(bench.key);
    // The delta applies to whichever picture is previous: it copies nearly all of it.
    Measure(state, [&] { bench.Frame(bench.delta); });
}
BENCHMARK(BM_VkmDeltaFrameShown)->UseManualTime();

void BM_VkmCodecAlone(benchmark::State &state) {
    const std::string key = tools::EncodeKx6Frame(kWidth, kHeight, NoisePicture());
    std::vector<uint8_t> previous(size_t(kWidth) * kHeight * 2), current(previous.size());
    Measure(state, [&] {
        kx6::DecodeFrame(reinterpret_cast<const uint8_t *>(key.data()), previous.data(), current.data(), kWidth,
                         kHeight, 16);
    });
}
BENCHMARK(BM_VkmCodecAlone)->UseManualTime();

} // namespace
