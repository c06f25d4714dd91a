// The geometry pipeline's portable steps, each reported as a ratio to the warm frame copy
// (x_warm_copy, bench/bench_clock.h), and the z pyramid's test members.
#include "bench/bench_clock.h"
#include "framework/clock.h"
#include "geometry/camera_view.h"
#include "geometry/mesh_geometry.h"
#include "scene3d/geometry_pipeline.h"
#include "scene3d/z_pyramid.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace {

// A unit sphere of 64 rings of 32 vertices (2,048) and its first 4,000 faces, turned outward.
CMeshGeometry MakeSphere() {
    // The unit sphere serves every benchmark here as a mesh built by hand: positions, faces with
    // planes, a bounding box and one normal per vertex. No vertex is split, so one index names a
    // vertex's position, its render vertex and its normal.
    CMeshGeometry m;
    const int rings = 64, segments = 32;
    std::vector<Vec3> p;
    for (int r = 0; r < rings; ++r) {
        // The half step keeps the rings off the poles: the first lies at about 0.025 radians, not
        // 0. At a pole all 32 vertices would coincide, and a face with two equal corners has a
        // zero normal, which the normalisation below would divide by.
        const float theta = 3.14159265f * (float(r) + 0.5f) / float(rings);
        for (int s = 0; s < segments; ++s) {
            const float phi = 6.2831853f * float(s) / float(segments);
            p.push_back(
                Vec3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)));
        }
    }
    m.vertexCount = uint32_t(p.size());
    for (const Vec3 &v : p)
        m.positions.PushBack(v);
    // One zero position follows the last vertex. vertexCount was taken before it and stays 2,048,
    // so loops bounded by the count do not reach it.
    m.positions.PushBack(Vec3());
    // The 63 bands of 32 quads would give 4,032 triangles. The cap drops the last 32, so the
    // sphere stays open along half of its last band.
    for (int r = 0; r + 1 < rings && m.faceCount < 4000; ++r)
        for (int s = 0; s < segments && m.faceCount < 4000; ++s) {
            // The modulo closes each ring: for r = 2 and s = 31, a is 95 and b wraps to 64, with c
            // = 127 and d = 96 on the next ring.
            const uint16_t a = uint16_t(r * segments + s), b = uint16_t(r * segments + (s + 1) % segments);
            const uint16_t c = uint16_t(a + segments), d = uint16_t(b + segments);
            for (auto t : {std::array<uint16_t, 3>{a, b, c}, std::array<uint16_t, 3>{b, d, c}}) {
                if (m.faceCount == 4000)
                    break;
                const Vec3 e1 = p[t[1]] - p[t[0]], e2 = p[t[2]] - p[t[0]];
                Vec3 n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
                // The sphere is centred on the origin, so a corner's position is also its outward
                // direction. A negative product means the face is wound inward: swapping two
                // corners and negating the normal together keeps winding and plane in agreement.
                if (Vec3::Dot(n, p[t[0]]) < 0.0f) {
                    std::swap(t[1], t[2]);
                    n = n * -1.0f;
                }
                n = n * (1.0f / std::sqrt(n.LengthSquared()));
                for (uint16_t i : t) {
                    m.indices.PushBack(i);
                    m.cornerRenderVertex.PushBack(i);
                    m.cornerNormalIndex.PushBack(i);
                }
                // With a unit normal the plane's distance is its true distance from the origin, a
                // little under 1 for these faces.
                m.facePlanes.PushBack(DbPlane{n, Vec3::Dot(n, p[t[0]])});
                ++m.faceCount;
            }
        }
    m.indices.PushBack(kMeshIndexTerminator);
    m.cornerNormalIndex.PushBack(kMeshIndexTerminator);
    // The radius reaches the corners of the box with half extents of 1, not just the sphere's
    // surface.
    m.box.radius = std::sqrt(3.0f);
    m.box.axes[0] = Vec3(1, 0, 0);
    m.box.axes[1] = Vec3(0, 1, 0);
    m.box.axes[2] = Vec3(0, 0, 1);
    m.box.extents[0] = m.box.extents[1] = m.box.extents[2] = 1.0f;
    m.renderVertexCount = m.renderNormalCount = m.vertexCount;
    // The render vertices map one to one onto the vertices. On a unit sphere the position is
    // already the unit normal, so it is copied as it is.
    for (uint32_t i = 0; i < m.vertexCount; ++i) {
        m.renderVertexPosition.PushBack(uint16_t(i));
        m.renderVertexNormal.PushBack(uint16_t(i));
        RenderNormal n;
        n.x = p[i].x;
        n.y = p[i].y;
        n.z = p[i].z;
        m.renderNormals.PushBack(n);
    }
    m.materialGroupCount = 1;
    m.materialFaceCounts.PushBack(uint16_t(m.faceCount));
    m.materialRenderCounts.PushBack(uint16_t(m.vertexCount));
    return m;
}

void SetUpView(CCameraView &view) {
    view.SetViewportRect(0, 599, 799, 0);
    view.SetCentre(400.0f, 300.0f);
    view.SetFocalScales(400.0f, 400.0f);
    view.SetNear(1.0f);
    view.SetFar(1000.0f);
    view.UpdateFrustum();
}

// Only the body's thread time is summed, and the warm copy is measured once before the loop. The
// division waits until the loop has ended, when the iteration count is final.
template <class Body> void Timed(benchmark::State &state, Body body) {
    const double unit = WarmFrameCopySeconds();
    double seconds = 0.0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        body();
        seconds += ThreadSeconds() - begin;
    }
    ReportWarmCopyRatio(state, seconds / double(state.iterations()), unit);
}

// The packed blocks of four that the rigid SSE form reads, as the mesh compile makes them.
void AddBlocks(CMeshGeometry &m) {
    // Both counts round up to whole blocks of four: 5 vertices need 2 blocks, 2,048 need 512.
    const uint32_t v = m.vertexCount, f = m.faceCount, data = (v + 3) / 4, groups = (f + 3) / 4;
    // The position blocks are padded to an even number and one closing block is added: 3 data
    // blocks give 5 in all, 512 give 513.
    m.positionBlocks.AssignZero(data + (data & 1) + 1);
    for (uint32_t j = 0; j < data + (data & 1); ++j)
        for (uint32_t lane = 0; lane < 4; ++lane) {
            // Lanes past the last vertex repeat it, and a padding block repeats vertex 0, so every
            // lane holds a real position. With 5 vertices, block 1 holds vertex 4 four times.
            const Vec3 &p = m.positions[j < data ? std::min(4 * j + lane, v - 1) : 0];
            m.positionBlocks[j].x[lane] = p.x;
            m.positionBlocks[j].y[lane] = p.y;
            m.positionBlocks[j].z[lane] = p.z;
        }
    // The closing block has every bit of its x lanes set, which no finite coordinate has.
    std::memset(m.positionBlocks[data + (data & 1)].x, 0xFF, sizeof m.positionBlocks[0].x);
    m.planeBlocks.AssignZero(groups + 1);
    for (uint32_t j = 0; j < groups; ++j)
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const DbPlane &p = m.facePlanes[std::min(4 * j + lane, f - 1)];
            m.planeBlocks[j].nx[lane] = p.normal.x;
            m.planeBlocks[j].ny[lane] = p.normal.y;
            m.planeBlocks[j].nz[lane] = p.normal.z;
            // Lanes past the last face take a distance near the largest float, which no ordinary
            // point reaches along the normal. The sphere's 4,000 faces fill their 1,000 groups
            // exactly and need none.
            m.planeBlocks[j].d[lane] = 4 * j + lane < f ? p.distance : 3.0e38f;
        }
    std::memset(m.planeBlocks[groups].nx, 0xFF, sizeof m.planeBlocks[0].nx);
}

// One row per processor form (the feature word is the argument): portable, P6, 3DNow!, SSE. The
// sphere lies wholly inside the view.
void BM_TransformSphere(benchmark::State &state) {
    // The feature word is global, so it is put back at the end; otherwise the forced form would
    // carry over into later benchmarks.
    const uint32_t saved = gProcessorFeatures;
    ForceProcessorFeatures(uint32_t(state.range(0)));
    CMeshGeometry sphere = MakeSphere();
    AddBlocks(sphere);
    CCameraView view;
    SetUpView(view);
    CFrame3D object;
    object.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 10));
    CGeometryPipeline pipe(2048, 4096, 0);
    Timed(state, [&] { benchmark::DoNotOptimize(pipe.TransformMesh(view, object, sphere, PIPE_TRANSFORM)); });
    // The rate is taken over the benchmark's own measured time, which includes the clock reads in
    // Timed, not over the sum Timed keeps.
    state.counters["vertices_per_s"] = benchmark::Counter(
        double(sphere.vertexCount) * double(state.iterations()), benchmark::Counter::kIsRate);
    ForceProcessorFeatures(saved);
}
BENCHMARK(BM_TransformSphere)->Arg(0)->Arg(0x808000)->Arg(0x80800000)->Arg(0x2C08000);

// The same sphere as a skinned mesh of three bones through the per-frame transform, portable and
// SSE rows.
void BM_TransformSkinned(benchmark::State &state) {
    const uint32_t saved = gProcessorFeatures;
    ForceProcessorFeatures(uint32_t(state.range(0)));
    CMeshGeometry sphere = MakeSphere();
    // The third bone takes the remainder, so the counts add up to the vertex count: 682 + 682 +
    // 684 = 2,048.
    const uint16_t third = uint16_t(sphere.vertexCount / 3);
    for (uint16_t n : {third, third, uint16_t(sphere.vertexCount - 2 * third)})
        sphere.boneVertexCounts.PushBack(n);
    CCameraView view;
    SetUpView(view);
    CMeshFrameList bones;
    for (int k = 0; k < 3; ++k) {
        bones.frames.emplace_back();
        bones.frames.back().frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0.01f * float(k), 0, 10));
    }
    CGeometryPipeline pipe(2048, 4096, 0);
    Timed(state, [&] {
        benchmark::DoNotOptimize(
            pipe.TransformMeshPerFrame(view, bones, sphere, PIPE_TRANSFORM | PIPE_DEFORMED));
    });
    ForceProcessorFeatures(saved);
}
BENCHMARK(BM_TransformSkinned)->Arg(0)->Arg(0x2C08000);

void BM_LightSphere(benchmark::State &state) {
    const uint32_t saved = gProcessorFeatures;
    ForceProcessorFeatures(0);
    const CMeshGeometry sphere = MakeSphere();
    CCameraView view;
    SetUpView(view);
    CFrame3D object;
    object.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 10));
    CGeometryPipeline pipe(2048, 4096, 16);
    CModelMaterial material;
    material.colourA = ColourRGBA(1.0f, 0.8f, 0.6f, 1.0f);
    material.colourC = ColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    pipe.materials = {&material};
    GLightDesc ambient, left, right;
    ambient.flags = LIGHT_AMBIENT;
    ambient.colour1 = ColourRGBA(0.2f, 0.2f, 0.2f, 1.0f);
    for (GLightDesc *l : {&left, &right}) {
        l->flags = LIGHT_POINT | LIGHT_RANGE;
        l->colour2 = ColourRGBA(0.7f, 0.7f, 0.7f, 1.0f);
        l->distance1 = 2.0f;
        l->distance2 = 20.0f;
    }
    left.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(-5, -2, 4));
    right.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(5, 2, 5));
    for (GLightDesc *l : {&ambient, &left, &right})
        pipe.AddLight(l);
    const uint32_t flags = PIPE_TRANSFORM | PIPE_LIGHTING;
    // The transform runs once outside the timing, so the loop measures only the light preparation
    // and the diffuse colours.
    pipe.TransformMesh(view, object, sphere, flags);
    Timed(state, [&] {
        pipe.PrepareLights(view, object, sphere, flags);
        benchmark::DoNotOptimize(pipe.ComputeDiffuse(view, object, sphere, flags));
    });
    ForceProcessorFeatures(saved);
}
BENCHMARK(BM_LightSphere);

using TestMember = bool (CZPyramid::*)(float, float, float, float, float) const;

void PyramidTest(benchmark::State &state, TestMember member) {
    // The fixed seed gives each of the four members the same depths and rectangles, so their rows
    // can be compared.
    std::mt19937 random(3);
    CZPyramid z;
    z.Init(128);
    z.SetScreenScale(512.0f, 512.0f);
    for (uint32_t i = 0; i < 128 * 128; ++i)
        z.Level0()[i] = uint16_t(2000 + random() % 3000);
    z.BuildMMX();
    struct Rect {
        float l, t, r, b, d;
    };
    std::vector<Rect> rects(10000);
    std::uniform_real_distribution<float> coordinate(0.0f, 511.0f), extent(0.0f, 120.0f), depth(0.0f, 0.2f);
    for (Rect &r : rects) {
        r.l = coordinate(random);
        r.t = coordinate(random);
        // Clamping keeps the rectangle on the 512-pixel screen and its right edge at or beyond its
        // left: 500 plus an extent of 40 becomes 511.
        r.r = std::min(r.l + extent(random), 511.0f);
        r.b = std::min(r.t + extent(random), 511.0f);
        r.d = depth(random);
    }
    Timed(state, [&] {
        // The sum makes every result count, so the compiler cannot drop the calls. One iteration
        // is all 10,000 tests, and the reported ratio is for that whole batch.
        int visible = 0;
        for (const Rect &r : rects)
            visible += (z.*member)(r.l, r.t, r.r, r.b, r.d);
        benchmark::DoNotOptimize(visible);
    });
}
BENCHMARK_CAPTURE(PyramidTest, Portable, &CZPyramid::ZPyramidOcclusionTest)->Name("BM_PyramidTest/Portable");
BENCHMARK_CAPTURE(PyramidTest, P6, &CZPyramid::ZPyramidOcclusionTestP6)->Name("BM_PyramidTest/P6");
BENCHMARK_CAPTURE(PyramidTest, K6, &CZPyramid::ZPyramidOcclusionTest3DNow)->Name("BM_PyramidTest/3DNow");
BENCHMARK_CAPTURE(PyramidTest, SSE, &CZPyramid::ZPyramidOcclusionTestSSE)->Name("BM_PyramidTest/SSE");

} // namespace
