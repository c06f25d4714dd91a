// The warp view's passes on a whole 800 x 600 r5g6b5 frame, 76 degrees across, in thread processor
// time; the counter x_warm_copy is the ratio to the warm frame copy (bench/bench_clock.h). The colour
// pass at a new orientation every call (the spans), at the same orientation again (the gather
// table), bilinear, the depth pass into the view's own z-buffer under a full mask, and the cube's
// 3D-device pass on the reference device without a target (the pass's own cost: transforms, the
// batch, the device's call recording); also the frame that makes the table, and the colour and
// depth passes of a level view at a new heading every call (-1/6, -1/7). Targets: new
// orientation at most 20 (30 for the portable family), same orientation 8, bilinear 60, depth 25.
#include "warp/warp_view.h"
#include "bench/bench_clock.h"
#include "framework/clock.h"
#include "framework/data_roots.h"
#include "geometry/camera_view.h"
#include "geometry/frame.h"
#include "geometry/quaternion.h"
#include "host/device3d.h"
#include "platform/dd_surface.h"
#include "platform/directx_state.h"
#include "scene3d/d3d_triangle_batch.h"
#include "tools/warp_writer.h"
#include "warp/warp_cube.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr float kPi = 3.14159265358979f;

enum Pass { kNewOrientation, kSameOrientation, kBilinear, kDepthOwn, kDirect3D, kTableMade, kLevel, kLevelDepthOwn };

// Orientations spread over the sphere, each with its own roll.
std::vector<Quaternion> Orientations(size_t count) {
    std::mt19937 random(1999);
    std::normal_distribution<float> normal;
    std::vector<Quaternion> out;
    for (size_t i = 0; i < count; ++i) {
        const Vec3 direction(normal(random), normal(random), normal(random));
        const Vec3 up(normal(random), normal(random), normal(random));
        out.push_back(Quaternion::LookRotation(direction, up));
    }
    return out;
}

// Level orientations, as a walking view looks: any heading, a small pitch, no roll.
std::vector<Quaternion> LevelOrientations(size_t count) {
    std::mt19937 random(2001);
    std::uniform_real_distribution<float> heading(-kPi, kPi), pitch(-0.25f, 0.25f);
    std::vector<Quaternion> out;
    for (size_t i = 0; i < count; ++i) {
        const float h = heading(random), p = pitch(random);
        const Vec3 direction(std::sin(h) * std::cos(p), std::sin(p), std::cos(h) * std::cos(p));
        out.push_back(Quaternion::LookRotation(direction, Vec3(0.0f, 1.0f, 0.0f)));
    }
    return out;
}

void Aim(CCameraView &camera, const Quaternion &q) {
    camera.SetCentre(kWidth * 0.5f, kHeight * 0.5f);
    camera.SetViewportRect(0, kHeight - 1, kWidth - 1, 0);
    camera.SetFieldOfView(76.0f * kPi / 180.0f, kWidth, kHeight, kWidth, kHeight);
    camera.frame.SetOrientation(CFrame3D::WorldFrame(), q);
}

// A warp folder under the temporary directory, made as the data root for the run.
class WarpFolder {
public:
    WarpFolder() {
        path_ =
            std::filesystem::temp_directory_path() / ("tbo_bench_warp_view_" + std::to_string(::getpid()));
        std::string error;
        ok_ = tools::WriteFlatWarp((path_ / "Warps").string(), "Hall01", 0.0f, 0.0f, 0.0f, error);
        SetBigFileMode(false);
        ClearDataRoots();
        AddDataRoot((path_.string() + "/").c_str());
    }
    ~WarpFolder() {
        ClearDataRoots();
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    bool Ok() const { return ok_; }

private:
    std::filesystem::path path_;
    bool ok_ = false;
};

// A view of the whole frame whose faces hold texels that differ from their neighbours.
std::unique_ptr<CWarpView> MakeView(CCameraView &camera, uint8_t filter) {
    const CIntRect rect(0, 0, kWidth - 1, kHeight - 1);
    auto view =
        std::make_unique<CWarpView>("Warps\\", CPixelFormat::FromCode(168), 1, filter, &rect, 512, 512);
    if (!view->SelectWarp("Hall01", camera))
        return nullptr;
    view->RefreshFaces();
    view->LockFaces();
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < 512; ++y) {
            auto *colour = reinterpret_cast<uint16_t *>(view->faceTexturePointers[face]->Row(y));
            auto *depth = reinterpret_cast<uint32_t *>(view->depthCopies[face].Row(y));
            for (int x = 0; x < 512; ++x) {
                colour[x] = static_cast<uint16_t>((x * 31 + y * 17 + face * 4099) ^ (x << 5));
                depth[x] = (0x8000u + static_cast<uint32_t>(x + y + face)) << 16;
            }
        }
    view->UnlockFaces();
    view->depthMask.AddRect(rect);
    return view;
}

void WarpView(benchmark::State &state) {
    const int64_t features = state.range(0);
    const Pass pass = static_cast<Pass>(state.range(1));
    const uint32_t saved = gProcessorFeatures;
    if (features >= 0)
        ForceProcessorFeatures(static_cast<uint32_t>(features));
    WarpFolder folder;
    const bool level = pass == kLevel || pass == kLevelDepthOwn;
    const std::vector<Quaternion> orientations = level ? LevelOrientations(64) : Orientations(64);
    CCameraView camera;
    Aim(camera, orientations[0]);
    std::unique_ptr<CWarpView> view = folder.Ok() ? MakeView(camera, pass == kBilinear ? 1 : 0) : nullptr;
    if (!view) {
        ForceProcessorFeatures(saved);
        state.SkipWithError("cannot make the warp view");
        return;
    }
    CMipSurface target;
    target.Create(kWidth, kHeight, CPixelFormat::FromCode(138));

    // The 3D-device pass: the cube alone on a device without a target, made anew now and then so
    // that its recording stays small.
    CWarpCube cube;
    cube.Init(512);
    CD3DTriangleBatch batch;
    uint32_t savedZ[2] = {};
    cube.batch = &batch;
    cube.savedZStates = savedZ;
    CDirectDrawSurface textures[6];
    CDirectDrawSurface *texturePointers[6] = {&textures[0], &textures[1], &textures[2],
                                              &textures[3], &textures[4], &textures[5]};
    std::unique_ptr<host::D3DDeviceObject> device;
    host::D3DDeviceObject *savedDevice = D3DDevice;

    const double unit = WarmFrameCopySeconds();
    double seconds = 0.0;
    size_t i = 0;
    for (auto _ : state) {
        if (pass == kNewOrientation || level)
            Aim(camera, orientations[i % orientations.size()]);
        if (pass == kTableMade) {
            // A new orientation drawn once untimed: the timed draw makes the table and gathers.
            Aim(camera, orientations[i % orientations.size()]);
            view->DrawSoftware(camera, &target);
        }
        if (pass == kDirect3D && i % 256 == 0) {
            device = std::make_unique<host::D3DDeviceObject>();
            D3DDevice = device.get();
        }
        ++i;
        const double begin = ThreadSeconds();
        switch (pass) {
        case kNewOrientation:
        case kLevel:
        case kSameOrientation:
        case kTableMade:
        case kBilinear:
            view->DrawSoftware(camera, &target);
            break;
        case kDepthOwn:
        case kLevelDepthOwn:
            view->DrawDepthOwn(camera);
            break;
        case kDirect3D:
            device->BeginScene();
            cube.DrawDirect3D(camera, texturePointers);
            device->EndScene();
            break;
        }
        benchmark::ClobberMemory();
        seconds += ThreadSeconds() - begin;
    }
    D3DDevice = savedDevice;
    state.SetLabel(pass == kDirect3D         ? "device pass"
                   : SpanGlobals.routineName ? SpanGlobals.routineName
                                             : "");
    ReportWarmCopyRatio(state, seconds / double(state.iterations()), unit);
    view.reset();
    ForceProcessorFeatures(saved);
}

void Passes(benchmark::internal::Benchmark *b) {
    // -1: this machine's own processor class; 0: the portable family.
    b->Args({-1, kNewOrientation});
    b->Args({0, kNewOrientation});
    b->Args({-1, kSameOrientation});
    b->Args({0, kSameOrientation});
    b->Args({-1, kTableMade});
    b->Args({-1, kBilinear});
    b->Args({-1, kDepthOwn});
    b->Args({-1, kDirect3D});
    // A level view at a new heading every call (the opening's camera): colour, then depth.
    b->Args({-1, kLevel});
    b->Args({-1, kLevelDepthOwn});
}

BENCHMARK(WarpView)->Apply(Passes)->Unit(benchmark::kMicrosecond);

} // namespace
