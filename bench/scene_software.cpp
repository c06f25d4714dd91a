// Projected shadows in software: ten casters of 500 triangles each, per iteration each one's
// set-up (light camera fitted, ground outline built), its silhouette drawn from the light into its
// 128 x 128 depth map, and its outline filled on the 256 x 256 shadow texture by the shadow spans
// against a warm shadow depth map. Counter: the ratio to one 800 x 600 16-bit frame memcpy
// measured in the same run (target at most 20), microseconds per caster, and how many texels the
// shadows darkened and silhouette cells the first caster's map holds.
#include "bench/bench_clock.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/data_roots.h"
#include "framework/ini_file.h"
#include "geometry/camera.h"
#include "geometry/mesh_object.h"
#include "geometry/mesh_geometry.h"
#include "geometry/model_db.h"
#include "gfx2d/primitives.h"
#include "gfx2d/surface.h"
#include "host/clock.h"
#include "media/sound_flags.h"
#include "platform/display_format.h"
#include "platform/display_setup.h"
#include "raster/coverage_mask.h"
#include "scene3d/projected_shadow.h"
#include "scene3d/scene3d.h"
#include "tools/demo_entities.h"
#include "tools/demo_prologue.h"
#include "tools/mkdemo.h"
#include "warp/warp_view.h"
#include "world/dec_man.h"
#include "world/level_world.h"
#include "world/tracker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr size_t kFrameBytes = size_t(800) * 600 * 2;
constexpr int kCasters = 10;
constexpr int kColumns = 25;
constexpr int kRows = 10;

// A standing panel of 500 triangles, 1 unit wide and 2 tall, its foot at the origin (y down).
CModelMesh MakeCaster() {
    DbMeshNode node;
    node.name = "caster";
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c) {
            const float x = -0.5f + static_cast<float>(c) / kColumns;
            const float y = -2.0f * static_cast<float>(r) / kRows;
            node.vertices.push_back(Vec3(x, y, 0.1f * x * x));
        }
    auto at = [](int r, int c) { return static_cast<uint16_t>(r * (kColumns + 1) + c); };
    auto triangle = [&](uint16_t a, uint16_t b, uint16_t c) {
        const Vec3 &pa = node.vertices[a], &pb = node.vertices[b], &pc = node.vertices[c];
        const Vec3 e1 = pb - pa, e2 = pc - pa;
        Vec3 n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        n = n * (1.0f / std::sqrt(n.LengthSquared()));
        for (uint16_t i : {a, b, c}) {
            node.faceIndices.push_back(i);
            node.cornerColours.push_back(0xFFFFFFFF);
            node.cornerNormals.push_back(n);
        }
        node.uvs.insert(node.uvs.end(), {Vec2(), Vec2(), Vec2()});
        node.facePlanes.push_back({n, Vec3::Dot(n, pa)});
    };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            triangle(at(r, c), at(r + 1, c), at(r, c + 1));
            triangle(at(r + 1, c), at(r + 1, c + 1), at(r, c + 1));
        }
    node.vertexCount = static_cast<uint32_t>(node.vertices.size());
    node.faceCount = static_cast<uint32_t>(node.facePlanes.size());
    node.cornerCount = static_cast<uint32_t>(node.faceIndices.size());
    node.materialNames = {"caster"};
    node.faceMaterials.assign(node.faceCount, 0);
    node.materialFaceCounts = {static_cast<uint16_t>(node.faceCount)};
    CBoundingBox &box = node.transform;
    box.centre = Vec3(0, -1.0f, 0.0f);
    box.axes[0] = Vec3(1, 0, 0);
    box.axes[1] = Vec3(0, 1, 0);
    box.axes[2] = Vec3(0, 0, 1);
    box.extents[0] = 0.5f;
    box.extents[1] = 1.0f;
    // As deep as wide: the ground around the foot, where the shadow falls, is inside the outline.
    box.extents[2] = 0.5f;
    box.radius = std::sqrt(0.25f + 1.0f + 0.25f);
    CModelMesh mesh;
    CompileMeshGeometry(node, mesh, 0x12);
    return mesh;
}

struct ShadowScene {
    ShadowScene() : scene(nullptr, nullptr, SHADOW_PROJECTED) {
        mesh = MakeCaster();
        texture.Create(256, 256, CPixelFormat::FromCode(140));
        depth.Create(256, 256, CPixelFormat::FromCode(168));
        mask.Resize(256, 256);
        scene.Default.SetFieldOfView(1.3f, 256, 256, 256, 256);
        scene.Default.SetCentre(128.0f, 128.0f);
        scene.Default.SetViewportRect(0, 255, 255, 0);
        scene.Default.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, -4.0f, -12.0f));
        scene.Default.frame.SetOrientation(CFrame3D::WorldFrame(),
                                           Quaternion::FromAxisAngle(Vec3(1, 0, 0), -0.3f));
        lightPosition = Vec3(2.0f, -30.0f, 8.0f);
        // The ground (y = 0) as the shadow map sees it: each cell 2^31 / z of the ground's point.
        depth.Lock(kSurfaceLockWrite, 0);
        const Vec3 eye = WorldPosition(&scene.Default.frame);
        for (int y = 0; y < 256; ++y) {
            auto *cells = reinterpret_cast<uint32_t *>(depth.Row(y));
            for (int x = 0; x < 256; ++x) {
                const Vec3 local((static_cast<float>(x) - 128.0f) * scene.Default.invFocalX,
                                 (static_cast<float>(y) - 128.0f) * scene.Default.invFocalY, 1.0f);
                const Vec3 along = scene.Default.frame.PointToWorld(local) - eye;
                const float t = along.y > 0.0f ? -eye.y / along.y : 0.0f;
                cells[x] = t > 1.0f ? static_cast<uint32_t>(2147483648.0 / t) : 0u;
            }
        }
        depth.Unlock();
        for (int k = 0; k < kCasters; ++k) {
            auto entity = std::make_unique<Entite>(nullptr, "caster", k, &model, nullptr, 0, 0, 100, 0.0f, 0.0f,
                                                   0.0f, -1, 0);
            const Vec3 at(-4.5f + static_cast<float>(k), 0.0f, static_cast<float>(k % 3));
            entity->rootFrame->SetPosition(CFrame3D::WorldFrame(), at);
            CNamedFrame &node = entity->meshFrames.frames.emplace_back();
            node.name = "caster";
            node.mesh = &mesh;
            node.frame.SetPosition(CFrame3D::WorldFrame(), at);
            casters.push_back(std::move(entity));
        }
    }

    void Draw() {
        mask.Clear();
        // White between frames, as the scene leaves it after applying it.
        ClearSurface(texture, ColourARGB(255, 255, 255, 255));
        for (auto &entity : casters) {
            scene.camShadows.frame.SetPosition(CFrame3D::WorldFrame(), lightPosition);
            entity->PrepareShadow(&scene.Default, &scene.camShadows, &texture, &depth, mask);
            CProjectedShadow &shadow = entity->projectedShadow;
            if (shadow.outline.empty())
                continue;
            scene.RenderEntitySilhouette(entity.get());
            shadow.colour = ColourARGB(151, 151, 151, 151);
            CSurfaceLockScope t(texture, kSurfaceLockWrite);
            CSurfaceLockScope d(depth, kSurfaceLockWrite);
            CSurfaceLockScope m(shadow.lightDepthMap, kSurfaceLockWrite);
            shadow.DrawOutline();
            ++drawn;
        }
    }

    CScene3D scene;
    CStaticMeshObject model{"caster", 3, 100, nullptr, 0, 0, 1, 0, 1, 0};
    CModelMesh mesh;
    CMipSurface texture;
    CMipSurface depth;
    CCoverageMask mask;
    Vec3 lightPosition;
    std::vector<std::unique_ptr<Entite>> casters;
    int64_t drawn = 0;
};

double MemcpySeconds() {
    std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
    auto once = [&] {
        std::memcpy(to.data(), from.data(), kFrameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    };
    once();
    constexpr int kRuns = 200;
    const double begin = ThreadSeconds();
    for (int i = 0; i < kRuns; ++i)
        once();
    return (ThreadSeconds() - begin) / kRuns;
}

void BM_ProjectedShadows(benchmark::State &state) {
    ShadowScene scene;
    scene.Draw();
    const double memcpySeconds = MemcpySeconds();
    double seconds = 0.0;
    int64_t runs = 0;
    scene.drawn = 0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        scene.Draw();
        seconds += ThreadSeconds() - begin;
        ++runs;
    }
    const double perRun = runs ? seconds / static_cast<double>(runs) : 0.0;
    state.counters["x_memcpy"] = perRun / memcpySeconds;
    state.counters["us_per_caster"] = perRun * 1e6 / kCasters;
    // How much of the shadow texture the last iteration darkened, and how much of the silhouettes
    // the light depth maps hold: both must be well above 0 for the figure to mean anything.
    {
        CSurfaceLockScope lock(scene.texture, kSurfaceLockRead);
        const auto *texels = reinterpret_cast<const uint16_t *>(scene.texture.data);
        int64_t shaded = 0;
        for (int i = 0; i < 256 * 256; ++i)
            shaded += texels[i] != 0x0FFF;
        state.counters["shadow_texels"] = static_cast<double>(shaded);
        CMipSurface &map = scene.casters[0]->projectedShadow.lightDepthMap;
        CSurfaceLockScope mapLock(map, kSurfaceLockRead);
        const auto *cells = reinterpret_cast<const uint16_t *>(map.data);
        int64_t covered = 0;
        for (int i = 0; i < 128 * 128; ++i)
            covered += cells[i] != 0;
        state.counters["silhouette_cells"] = static_cast<double>(covered);
    }
    state.counters["casters_drawn"] = runs ? static_cast<double>(scene.drawn) / static_cast<double>(runs) : 0.0;
}
BENCHMARK(BM_ProjectedShadows)->Unit(benchmark::kMicrosecond);

} // namespace

// The demo's object pass: a demo installation written into a temporary folder, the prologue's
// area entered on the fully software display with the opening's cast standing where a new game
// puts them (the guide holding his staff), one whole frame rendered so that the target and its
// depth are warm, then per iteration DrawObjectsSoftware from the opening camera into the warp
// view's picture and z-buffer (both restored from the frame's copies between iterations, outside
// the timing). Counter: the ratio to one 800 x 600 16-bit frame memcpy in the same run (target at
// most 4), and how many pixels the pass changed.
namespace {

namespace fs = std::filesystem;

std::string DemoFolder(const std::string &root, const char *key) {
    char buffer[512];
    ReadIniString((root + "\\System\\TAMBOATH.INI").c_str(), "Paths", key, buffer, sizeof buffer, "");
    return std::string(buffer) + "\\";
}

struct DemoObjectScene {
    bool Open(std::string &error) {
        root = fs::temp_directory_path() / ("tbo_bench_demo_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        SetBigFileMode(false);
        ClearDataRoots();
        AddDataRoot((root.string() + "/").c_str());
        if (!tools::MakeDemo(root.string(), error))
            return false;
        SoundIsOpen = 0;
        host::SetTestClock([this] { return now; });
        if (!EnumDisplayDrivers() ||
            !OpenDisplayMode("software", 800, 600, false, "bench", 1, kDisplayTypePlain)) {
            error = "no software display";
            return false;
        }
        const std::string base = root.string();
        world = std::make_unique<CLevelWorld>(
            DemoFolder(base, "Script Decor").c_str(), DemoFolder(base, "Modules Decor").c_str(),
            DemoFolder(base, "Objets").c_str(), DemoFolder(base, "Warps").c_str(), DemoFolder(base, "Sound").c_str(),
            tools::kDemoEventScript, SHADOW_BLOB, 0, 0);
        if (!world->Init() || !world->LoadLandscape(tools::kDemoPrologueQuest, true)) {
            error = "the prologue's landscape does not load";
            return false;
        }
        ObjMan &objects = *world->objMan;
        // The opening's visible cast on their boxes, the guide's staff in his right hand.
        for (const auto &[id, box] : {std::pair<int32_t, int32_t>{425, 11}, {424, 16}, {427, 4}, {428, 3}, {429, 5}})
            if (!objects.AddPerso(id, box, tools::kDemoPrologueArea, -1)) {
                error = "character " + std::to_string(id) + " cannot be placed";
                return false;
            }
        if (!objects.AddObject(1194, -1, tools::kDemoPrologueArea) || !objects.AttachHeld(424, 1194, 1)) {
            error = "the guide's staff cannot be placed";
            return false;
        }
        // The opening's camera, aimed at the player as the tracker aims it.
        world->SetPlayer(425);
        world->SelectCamera(4, -1, false);
        world->SetTrackerTarget(425);
        world->AimCamera(false);
        for (int i = 0; i < 3; ++i) {
            now += 0.033;
            if (world->Update() < 0) {
                error = "the world does not update";
                return false;
            }
        }
        if (!world->tracker || !world->tracker->currentCamera) {
            error = "no opening camera";
            return false;
        }
        target.Create(800, 600, ScreenFormat);
        world->Render(&target, nullptr, 0);

        CScene3D &scene = *world->scene;
        GCamera &camera = *world->tracker->currentCamera;
        module = camera.owner;
        // The frame's view, as the scene sets it up from its projection area.
        view = std::make_unique<CCameraView>(camera.view);
        view->SetWidth(scene.projectionWidth);
        view->SetHeight(scene.projectionHeight);
        view->SetCentre(static_cast<float>(scene.projectionX + scene.projectionWidth / 2),
                       static_cast<float>(scene.projectionY + scene.projectionHeight / 2));
        view->SetViewportRect(scene.projectionY, scene.projectionY + scene.projectionHeight - 1,
                             scene.projectionX + scene.projectionWidth - 1, scene.projectionX);
        float strength = 0.0f;
        CFrame3D *light = nullptr;
        shadowLight = world->decMan->GetShadowViewFrame(module, light, strength) && light;
        if (shadowLight) {
            scene.camShadows.frame.SetPosition(CFrame3D::WorldFrame(), WorldPosition(light));
            scene.camShadows.frame.SetOrientation(CFrame3D::WorldFrame(), WorldOrientation(light));
        }
        // The frame up to its object pass: the background, the entities' visibility and shadow
        // records, the background's depth under their rectangles.
        CWarpView &warp = *world->warpView;
        warp.Draw(*view, &target);
        scene.PrepareEntities(*view, module, world->decMan->GetLumGroup(module), shadowLight, blobs);
        warp.DrawDepth(*view, nullptr);
        picture = &warp.ownPicture;
        depth = &warp.ownZBuffer;
        pictureCopy = Snapshot(*picture);
        depthCopy = Snapshot(*depth);
        return true;
    }

    ~DemoObjectScene() {
        blobs.Clear();
        world.reset();
        host::SetTestClock({});
        ClearDataRoots();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    static std::vector<uint8_t> Snapshot(CSurfaceDesc &surface) {
        CSurfaceLockScope lock(surface, kSurfaceLockRead);
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < surface.height; ++y) {
            const auto *row = static_cast<const uint8_t *>(surface.Row(y));
            bytes.insert(bytes.end(), row, row + size_t(surface.width) * (surface.format.bitCount / 8u));
        }
        return bytes;
    }
    static void Restore(CSurfaceDesc &surface, const std::vector<uint8_t> &bytes) {
        CSurfaceLockScope lock(surface, kSurfaceLockWrite);
        const size_t rowBytes = size_t(surface.width) * (surface.format.bitCount / 8u);
        for (int32_t y = 0; y < surface.height; ++y)
            std::memcpy(surface.Row(y), bytes.data() + size_t(y) * rowBytes, rowBytes);
    }

    void Draw() { world->scene->DrawObjectsSoftware(*view, picture, depth, module, shadowLight, blobs); }

    fs::path root;
    double now = 100.0;
    std::unique_ptr<CLevelWorld> world;
    CMipSurface target;
    std::unique_ptr<CCameraView> view;
    int32_t module = 0;
    bool shadowLight = false;
    CObjList blobs;
    CSurfaceDesc *picture = nullptr;
    CSurfaceDesc *depth = nullptr;
    std::vector<uint8_t> pictureCopy;
    std::vector<uint8_t> depthCopy;
};

void BM_DemoObjectPass(benchmark::State &state) {
    DemoObjectScene scene;
    std::string error;
    if (!scene.Open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double memcpySeconds = MemcpySeconds();
    double seconds = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        scene.Restore(*scene.picture, scene.pictureCopy);
        scene.Restore(*scene.depth, scene.depthCopy);
        const double begin = ThreadSeconds();
        scene.Draw();
        seconds += ThreadSeconds() - begin;
        ++runs;
    }
    const double perRun = runs ? seconds / static_cast<double>(runs) : 0.0;
    state.counters["x_memcpy"] = perRun / memcpySeconds;
    // The pass must draw something for the figure to mean anything.
    const std::vector<uint8_t> drawn = DemoObjectScene::Snapshot(*scene.picture);
    int64_t changed = 0;
    for (size_t i = 0; i + 1 < drawn.size(); i += 2)
        changed += drawn[i] != scene.pictureCopy[i] || drawn[i + 1] != scene.pictureCopy[i + 1];
    state.counters["pixels_drawn"] = static_cast<double>(changed);
}
BENCHMARK(BM_DemoObjectPass)->Unit(benchmark::kMicrosecond);

} // namespace
