// The display driver's whole-surface work on 800 x 600 16-bit surfaces: ClearDirectDrawSurface of
// an unlocked surface (the driver's colour fill) and a whole-surface copy blit (target: at most 2),
// a headless flip of a flip chain without screenshots followed by the next frame's lock of the
// back buffer, where the screen takes its copy of the flipped picture (target: at most 1.5), and
// the reference 3D device drawing one full-screen textured quad, perspective, point sampled
// (target: at most 60; a divide per pixel alone is about 26). The counter x_warm_copy is one
// operation's processor time over the warm frame copy (bench/bench_clock.h), the unit of every
// benchmark.
#include "bench/bench_clock.h"
#include "host/display.h"
#include "host/device3d.h"
#include "platform/dd_surface.h"
#include "platform/direct_draw.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

void OpenDriver() {
    if (!DirectDraw)
        CDirectDraw::Driver(*CDirectDraw::EnumDrivers());
}

template <typename Work> void Measure(benchmark::State &state, Work work) {
    const double unit = WarmFrameCopySeconds();
    double seconds = 0.0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        work();
        seconds += ThreadSeconds() - begin;
    }
    ReportWarmCopyRatio(state, seconds / double(state.iterations()), unit);
}

void BM_ClearDirectDrawSurface(benchmark::State &state) {
    OpenDriver();
    CDirectDrawSurface surface;
    surface.Initialize(kWidth, kHeight, CPixelFormat().SetFromCode(138), 0);
    uint8_t red = 0;
    Measure(state, [&] { ClearDirectDrawSurface(surface, ColourARGB(red++, 0x40, 0x80, 0xFF)); });
}
BENCHMARK(BM_ClearDirectDrawSurface);

void BM_WholeSurfaceBlit(benchmark::State &state) {
    OpenDriver();
    CDirectDrawSurface from, to;
    from.Initialize(kWidth, kHeight, CPixelFormat().SetFromCode(138), 0);
    to.Initialize(kWidth, kHeight, CPixelFormat().SetFromCode(138), 0);
    ClearDirectDrawSurface(from, ColourARGB(0x10, 0x20, 0x30, 0xFF));
    Measure(state, [&] { to.surface->Blt(from.surface, host::DDBLT_WAIT, nullptr); });
}
BENCHMARK(BM_WholeSurfaceBlit);

void BM_HeadlessFlip(benchmark::State &state) {
    OpenDriver();
    host::GetDisplay().Open(kWidth, kHeight);
    host::DDSURFACEDESC2 desc;
    desc.flags = host::DDSD_CAPS | host::DDSD_BACKBUFFERCOUNT;
    desc.caps = host::DDSCAPS_PRIMARYSURFACE | host::DDSCAPS_FLIP | host::DDSCAPS_COMPLEX;
    desc.backBufferCount = 1;
    host::DDSurfaceObject *primary = nullptr;
    if (DirectDraw->CreateSurface(desc, &primary) != host::DD_OK) {
        state.SkipWithError("no flip chain");
        return;
    }
    host::DDSurfaceObject *back = nullptr;
    if (primary->GetAttachedSurface(host::DDSCAPS_BACKBUFFER, &back) != host::DD_OK || !back) {
        state.SkipWithError("no back buffer");
        primary->Release();
        return;
    }
    // Headless, the screen copies the flipped picture only when it is read or the back buffer is
    // written next: the lock that begins the next frame pays for it, as in the game.
    host::DDSURFACEDESC2 locked;
    Measure(state, [&] {
        primary->Flip(nullptr, host::DDFLIP_WAIT);
        back->Lock(&locked, host::DDLOCK_WAIT);
        back->Unlock();
    });
    back->Release();
    primary->Release();
}
BENCHMARK(BM_HeadlessFlip);

void BM_ReferenceDeviceTexturedQuad(benchmark::State &state) {
    OpenDriver();
    host::DDSURFACEDESC2 desc;
    desc.flags = host::DDSD_CAPS | host::DDSD_WIDTH | host::DDSD_HEIGHT;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.caps = host::DDSCAPS_OFFSCREENPLAIN | host::DDSCAPS_3DDEVICE;
    host::DDSurfaceObject *target = nullptr, *texels = nullptr;
    DirectDraw->CreateSurface(desc, &target);
    desc.width = desc.height = 256;
    desc.caps = host::DDSCAPS_TEXTURE;
    DirectDraw->CreateSurface(desc, &texels);
    host::D3DObject *direct3d = nullptr;
    host::D3DDeviceObject *device = nullptr;
    host::D3DTextureObject *texture = nullptr;
    if (!target || !texels || DirectDraw->QueryDirect3D(&direct3d) != host::DD_OK ||
        direct3d->CreateDevice(host::kHalDeviceGuid, target, &device) != host::DD_OK ||
        texels->QueryTexture(&texture) != host::DD_OK) {
        state.SkipWithError("no device");
        return;
    }
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, host::D3DTSS_COLOROP, host::D3DTOP_SELECTARG1);
    // A floor seen at an angle: rhw falls from the bottom of the screen to its top.
    host::TLVertex v[4];
    const float x[4] = {0, kWidth, kWidth, 0}, y[4] = {0, 0, kHeight, kHeight};
    const float rhw[4] = {0.25f, 0.25f, 1.0f, 1.0f}, u[4] = {0, 4, 4, 0}, vv[4] = {0, 0, 4, 4};
    for (int i = 0; i < 4; ++i)
        v[i] = {x[i], y[i], 0.5f, rhw[i], 0xFFFFFFFF, 0, u[i], vv[i], 0, 0};
    host::TLVertex list[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
    Measure(state, [&] {
        device->DrawPrimitive(host::D3DPT_TRIANGLELIST, host::D3DFVF_TLVERTEX2, list, 6, 0);
        benchmark::ClobberMemory();
    });
    texture->Release();
    device->Release();
    direct3d->Release();
    texels->Release();
    target->Release();
}
BENCHMARK(BM_ReferenceDeviceTexturedQuad);

} // namespace
