// Projected shadows in software: ten casters of 500 triangles each, per iteration each one's
// set-up (light camera fitted, ground outline built), its silhouette drawn from the light into its
// 128 x 128 depth map, and its outline filled on the 256 x 256 shadow texture by the shadow spans
// against a warm shadow depth map. Counter: the ratio to one 800 x 600 16-bit frame memcpy
// measured in the same run (target at most 20), microseconds per caster, and how many texels the
// shadows darkened and silhouette cells the first caster's map holds.
#include "entities/entite.h"
#include "geometry/mesh_object.h"
#include "geometry/mesh_geometry.h"
#include "geometry/model_db.h"
#include "gfx2d/primitives.h"
#include "gfx2d/surface.h"
#include "raster/coverage_mask.h"
#include "scene3d/projected_shadow.h"
#include "scene3d/scene3d.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// The thread's processor time: on a shared machine the wall clock also counts other programs.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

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
