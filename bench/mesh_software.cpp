// One textured, lit rigid mesh of 1,500 triangles drawn in software per iteration: transform,
// binding, texture coordinates, lighting, the variant, the rasteriser's spans, on an 800 x 600 565
// target with a warm 32-bit z-buffer. The mesh covers a twentieth of the frame; its material is
// colour-keyed with a 16-bit texture, which with Gouraud and the depth test asks for the key
// 0x70010E. Counters: the ratio to the warm frame copy (bench/bench_clock.h; target at most 12)
// and nanoseconds per triangle. The machine's own processor class and form, then the portable ones
// forced.
#include "bench/bench_clock.h"
#include "framework/clock.h"
#include "geometry/light.h"
#include "geometry/mesh_object.h"
#include "gfx2d/surface.h"
#include "meshdraw/software/soft_draw_options.h"
#include "raster/soft_rasterizer.h"
#include "scene3d/geometry_pipeline.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstring>
#include <vector>

// Off: the MMX family's short spans without the wide extensions (raster/draw_mmx.cpp).
extern bool gMmxWideShortSpans;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kColumns = 25;
constexpr int kRows = 30;
constexpr int kTriangles = 2 * kColumns * kRows;

CPixelFormat FormatOf(uint32_t code) {
    CPixelFormat f;
    f.SetFromCode(code);
    return f;
}

// A grid facing the eye, 4 x 3.75 units: at distance 10 and focal scale 400 it covers 160 x 150
// pixels, a twentieth of the frame. Slightly bent so that the light varies across it.
CModelMesh MakeGrid() {
    DbMeshNode node;
    node.name = "grid";
    const float w = 4.0f, h = 3.75f;
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c) {
            const float x = -0.5f * w + w * static_cast<float>(c) / kColumns;
            const float y = -0.5f * h + h * static_cast<float>(r) / kRows;
            node.vertices.push_back(Vec3(x, y, 0.05f * (x * x + y * y)));
        }
    auto at = [](int r, int c) { return static_cast<uint16_t>(r * (kColumns + 1) + c); };
    auto triangle = [&](uint16_t a, uint16_t b, uint16_t c, Vec2 ua, Vec2 ub, Vec2 uc) {
        const Vec3 &pa = node.vertices[a], &pb = node.vertices[b], &pc = node.vertices[c];
        const Vec3 e1 = pb - pa, e2 = pc - pa;
        Vec3 n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        n = n * (1.0f / std::sqrt(n.LengthSquared()));
        for (uint16_t i : {a, b, c}) {
            node.faceIndices.push_back(i);
            node.cornerColours.push_back(0xFFFFFFFF);
            node.cornerNormals.push_back(n);
        }
        node.uvs.insert(node.uvs.end(), {ua, ub, uc});
        node.facePlanes.push_back({n, Vec3::Dot(n, pa)});
    };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const Vec2 u00(c / 8.0f, r / 8.0f), u01(c / 8.0f, (r + 1) / 8.0f), u10((c + 1) / 8.0f, r / 8.0f),
                u11((c + 1) / 8.0f, (r + 1) / 8.0f);
            triangle(at(r, c), at(r + 1, c), at(r, c + 1), u00, u01, u10);
            triangle(at(r + 1, c), at(r + 1, c + 1), at(r, c + 1), u01, u11, u10);
        }
    node.vertexCount = static_cast<uint32_t>(node.vertices.size());
    node.faceCount = static_cast<uint32_t>(node.facePlanes.size());
    node.cornerCount = static_cast<uint32_t>(node.faceIndices.size());
    node.materialNames = {"grid"};
    node.faceMaterials.assign(node.faceCount, 0);
    node.materialFaceCounts = {static_cast<uint16_t>(node.faceCount)};
    CBoundingBox &box = node.transform;
    box.centre = Vec3(0, 0, 0.2f);
    box.axes[0] = Vec3(1, 0, 0);
    box.axes[1] = Vec3(0, 1, 0);
    box.axes[2] = Vec3(0, 0, 1);
    box.extents[0] = 0.5f * w;
    box.extents[1] = 0.5f * h;
    box.extents[2] = 0.25f;
    box.radius = std::sqrt(box.extents[0] * box.extents[0] + box.extents[1] * box.extents[1] +
                           box.extents[2] * box.extents[2]);
    CModelMesh mesh;
    CompileMeshGeometry(node, mesh, 0x12);
    return mesh;
}

struct Scene {
    explicit Scene(uint32_t features) : pipeline(4096, 4096, 8) {
        ForceProcessorFeatures(features);
        target.Create(kWidth, kHeight, FormatOf(138));
        target.Lock(0);
        z.Create(kWidth, kHeight, FormatOf(168));
        z.Lock(0);
        texture.surface.Create(64, 64, FormatOf(138));
        auto *texels = reinterpret_cast<uint16_t *>(texture.surface.data);
        for (int i = 0; i < 64 * 64; ++i)
            texels[i] = static_cast<uint16_t>((i * 2654435761u) >> 16) | 0x0821;
        material.name = "grid";
        material.colourA = ColourRGBA(1, 1, 1, 1);
        material.colourC = ColourRGBA(0.2f, 0.2f, 0.2f, 1);
        material.flags = MAT_COLOUR_KEY;
        material.texture = &texture;
        mesh = MakeGrid();
        mesh.materials = {&material};
        view.projectionKind = kProjectionPerspective;
        view.SetViewportRect(0, kHeight - 1, kWidth - 1, 0);
        view.SetCentre(400.0f, 300.0f);
        view.SetFocalScales(400.0f, 400.0f);
        view.SetNear(1.0f);
        view.SetFar(1000.0f);
        view.UpdateFrustum();
        view.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, -10));
        object.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 0));
        light.flags = LIGHT_DIRECTIONAL;
        light.colour2 = ColourRGBA(1, 1, 1, 1);
        light.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, -10));
        pipeline.AddLight(&light);
        rasterizer.SetCpuClass(features);
        rasterizer.SetTarget(&target);
        rasterizer.SetZBuffer(&z);
        rasterizer.SetClipRect(CIntRect(0, 0, kWidth - 1, kHeight - 1));
        options.depthTest = 1;
        pipeline.rasterizer = &rasterizer;
        pipeline.drawOptions = &options;
    }
    void Draw() {
        rasterizer.BeginDraw();
        pipeline.RenderMeshSoftware(view, object, mesh, 0x4700000, 0);
        rasterizer.EndDraw();
    }

    CMipSurface target, z;
    CModelTexture texture;
    CModelMaterial material;
    CModelMesh mesh;
    CCameraView view;
    CFrame3D object;
    GLightDesc light;
    CSoftRasterizer rasterizer;
    CSoftDrawOptions options;
    CGeometryPipeline pipeline;
};

void RunRenderMesh(benchmark::State &state, uint32_t features) {
    const uint32_t saved = gProcessorFeatures;
    Scene scene(features);
    scene.Draw(); // warms the z-buffer and selects the routine
    const uint32_t key = SpanGlobals.modeKey;
    const double unit = WarmFrameCopySeconds();
    double seconds = 0.0;
    int64_t runs = 0;
    const double drawBefore = scene.pipeline.drawTime, lightingBefore = scene.pipeline.lightingTime;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        scene.Draw();
        seconds += ThreadSeconds() - begin;
        ++runs;
    }
    const double perRun = runs ? seconds / static_cast<double>(runs) : 0.0;
    ReportWarmCopyRatio(state, perRun, unit);
    state.counters["ns_per_triangle"] = perRun * 1e9 / kTriangles;
    // Shares of the variant (with the spans) and of the lighting in the whole.
    if (seconds > 0.0) {
        state.counters["draw_share"] = (scene.pipeline.drawTime - drawBefore) / seconds;
        state.counters["lighting_share"] = (scene.pipeline.lightingTime - lightingBefore) / seconds;
    }
    state.counters["key"] = static_cast<double>(key);
    state.counters["drawn"] = static_cast<double>(scene.pipeline.facesDrawn) / static_cast<double>(runs + 1);
    ForceProcessorFeatures(saved);
}

void BM_RenderMesh(benchmark::State &state) {
    RunRenderMesh(state, gProcessorFeatures);
}
void BM_RenderMeshPortable(benchmark::State &state) {
    RunRenderMesh(state, 0);
}
// The machine's own class without the wide extensions' short spans, as a processor without them
// draws.
void BM_RenderMeshNarrow(benchmark::State &state) {
    gMmxWideShortSpans = false;
    RunRenderMesh(state, gProcessorFeatures);
    gMmxWideShortSpans = true;
}

BENCHMARK(BM_RenderMesh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderMeshPortable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderMeshNarrow)->Unit(benchmark::kMicrosecond);

} // namespace
