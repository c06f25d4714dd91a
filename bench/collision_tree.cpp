// Collision-tree queries over a wavy ground grid, as the swept-sphere test and the line-of-sight
// test ask them, and the convex hull of a model-sized point cloud; each against the warm frame copy
// (x_warm_copy, bench/bench_clock.h).
#include "bench/bench_clock.h"
#include "geometry/collision_tree.h"
#include "geometry/convex_hull.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// An n by n grid of quads, two triangles each, with a gentle height field.
DbMeshNode Ground(int n) {
    DbMeshNode mesh;
    mesh.name = "ground";
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            mesh.vertices.emplace_back(static_cast<float>(x), 0.3f * std::sin(0.7f * x) * std::cos(0.5f * z),
                                       static_cast<float>(z));
    // Vertices are stored row by row, n + 1 to a row, so with n = 128 corner (3, 2) is 2 * 129 + 3
    // = 261. The 16-bit index limits n to 255, whose last corner is 65535; a larger grid would
    // wrap round to wrong vertices.
    const auto at = [n](int x, int z) { return static_cast<uint16_t>(z * (n + 1) + x); };
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // Both triangles share the diagonal from (x + 1, z) to (x, z + 1) and wind the same
            // way, so their normals point to the same side of the ground.
            mesh.faceIndices.insert(mesh.faceIndices.end(), {at(x, z), at(x + 1, z), at(x, z + 1)});
            mesh.faceIndices.insert(mesh.faceIndices.end(), {at(x + 1, z), at(x + 1, z + 1), at(x, z + 1)});
        }
    mesh.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    mesh.faceCount = static_cast<uint32_t>(mesh.faceIndices.size() / 3);
    mesh.cornerCount = static_cast<uint32_t>(mesh.faceIndices.size());
    return mesh;
}

void BM_BuildTree(benchmark::State &state) {
    const DbMeshNode mesh = Ground(static_cast<int>(state.range(0)));
    CollisionTreeRoot root;
    // The unit is taken before the clock starts, so its copies are not counted in the builds.
    const double unit = WarmFrameCopySeconds();
    const double begin = ThreadSeconds();
    for (auto _ : state)
        BuildCollisionTree(mesh, root, 1);
    ReportWarmCopyRatio(state, (ThreadSeconds() - begin) / static_cast<double>(state.iterations()), unit);
    // A grid of n has 2 * n * n faces, so the rate counts 2,048 faces a build for 32 and 32,768
    // for 128.
    state.SetItemsProcessed(state.iterations() * mesh.faceCount);
}
BENCHMARK(BM_BuildTree)->Arg(32)->Arg(128);

void BM_QueryBox(benchmark::State &state) {
    const DbMeshNode mesh = Ground(128);
    CollisionTreeRoot root;
    BuildCollisionTree(mesh, root, 1);
    CCollisionQuery query;
    float x = 0.0f;
    const double unit = WarmFrameCopySeconds();
    const double begin = ThreadSeconds();
    for (auto _ : state) {
        // The box slides along x so that successive queries differ. It wraps after passing 126, so
        // x stays below 126.38 and the far side, x + 1, stays inside the 128-wide grid.
        x = x > 126.0f ? 0.0f : x + 0.37f;
        query.QueryBox(root, AxisBox{Vec3(x, -1.5f, 60.0f), Vec3(x + 1.0f, 6.0f, 61.0f)});
        benchmark::DoNotOptimize(query.result.data());
    }
    ReportWarmCopyRatio(state, (ThreadSeconds() - begin) / static_cast<double>(state.iterations()), unit);
}
BENCHMARK(BM_QueryBox);

void BM_QuerySegment(benchmark::State &state) {
    const DbMeshNode mesh = Ground(128);
    CollisionTreeRoot root;
    BuildCollisionTree(mesh, root, 1);
    CCollisionQuery query;
    float x = 0.0f;
    const double unit = WarmFrameCopySeconds();
    const double begin = ThreadSeconds();
    for (auto _ : state) {
        x = x > 100.0f ? 0.0f : x + 0.37f;
        // The segment climbs through the ground, whose heights lie within 0.3 of zero: it reaches
        // -0.3 at z = 64.4 and 0.3 at z = 83.6. Its far end stays below x = 120.38, still over the
        // grid.
        query.QuerySegment(root, Vec3(x, -2.0f, 10.0f), Vec3(x + 20.0f, 0.5f, 90.0f));
        benchmark::DoNotOptimize(query.result.data());
    }
    ReportWarmCopyRatio(state, (ThreadSeconds() - begin) / static_cast<double>(state.iterations()), unit);
}
BENCHMARK(BM_QuerySegment);

void BM_ConvexHull(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Vec3> points;
    const float golden = 3.14159265f * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < n; ++i) {
        // The half step keeps y off the poles: with 64 points the first y is 0.984375, so r is
        // never zero. Turning by the golden angle spreads the points evenly over an ellipsoid,
        // where none lies inside the hull of the others.
        const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / n;
        const float r = std::sqrt(1.0f - y * y);
        points.emplace_back(r * std::cos(golden * i), 1.8f * y, 0.6f * r * std::sin(golden * i));
    }
    const double unit = WarmFrameCopySeconds();
    const double begin = ThreadSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvexHull3D(points).data());
    ReportWarmCopyRatio(state, (ThreadSeconds() - begin) / static_cast<double>(state.iterations()), unit);
}
BENCHMARK(BM_ConvexHull)->Arg(64)->Arg(256);

} // namespace
