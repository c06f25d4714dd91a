/*
 * Checks ConvexHull3D on shapes whose triangle count is known in advance, and JitterHullPoints
 * against offsets worked out from the same random generator. Hull triangles hold indexes into the
 * input array, so the tests look corners up there and compare triangles as sorted triples, which
 * leaves the winding unchecked. The generator behind EngineSrand and EngineRand is shared state,
 * so the order of seeding and drawing matters in the tests that touch it.
 */
#include "framework/random.h"
#include "geometry/convex_hull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

namespace {

// Bits 0, 1 and 2 of k choose the signs of x, y and z: k = 5 gives (1, -1, 1). The corners take
// indexes 0 to 7.
std::vector<Vec3> CubeCorners() {
    std::vector<Vec3> points;
    for (int k = 0; k < 8; ++k)
        points.emplace_back((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f);
    return points;
}

// Sorting makes two triangles with the same corners equal whatever corner they start from and
// whichever way they turn.
std::array<uint32_t, 3> Sorted(const HullTriangle &t) {
    std::array<uint32_t, 3> s = {t.index[0], t.index[1], t.index[2]};
    std::sort(s.begin(), s.end());
    return s;
}

TEST(ConvexHull, CubeCornersGiveTwelveTrianglesOnItsFaces) {
    const std::vector<Vec3> cube = CubeCorners();
    const std::vector<HullTriangle> hull = ConvexHull3D(cube);
    ASSERT_EQ(hull.size(), 12u);
    std::set<std::array<uint32_t, 3>> distinct;
    int perFace[6] = {0, 0, 0, 0, 0, 0};
    for (const HullTriangle &t : hull) {
        distinct.insert(Sorted(t));
        const Vec3 &a = cube[t.index[0]], &b = cube[t.index[1]], &c = cube[t.index[2]];
        // The three corners share one coordinate: the triangle lies on a face of the cube.
        int face = -1;
        // Exact comparison holds because the corners are looked up in the unjittered input, where
        // each coordinate is exactly 1 or -1.
        if (a.x == b.x && b.x == c.x)
            face = a.x < 0 ? 0 : 1;
        else if (a.y == b.y && b.y == c.y)
            face = a.y < 0 ? 2 : 3;
        else if (a.z == b.z && b.z == c.z)
            face = a.z < 0 ? 4 : 5;
        // Must stop the test here: a face of -1 would index before the start of perFace.
        ASSERT_GE(face, 0);
        ++perFace[face];
    }
    // Twelve entries could still hide a repeated triangle; the set would then be smaller.
    EXPECT_EQ(distinct.size(), 12u);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(perFace[f], 2) << "face " << f;
}

TEST(ConvexHull, FourPointsGiveFourTriangles) {
    const std::vector<Vec3> points = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    const std::vector<HullTriangle> hull = ConvexHull3D(points);
    ASSERT_EQ(hull.size(), 4u);
    std::set<std::array<uint32_t, 3>> distinct;
    for (const HullTriangle &t : hull)
        distinct.insert(Sorted(t));
    EXPECT_EQ(distinct.size(), 4u);
}

TEST(ConvexHull, InteriorPointsAreLeftOut) {
    std::vector<Vec3> points = CubeCorners();
    // Appended after the corners, these get indexes 8 and 9, so an index below 8 proves a corner.
    points.emplace_back(0.1f, 0.2f, -0.3f);
    points.emplace_back(0.0f, 0.0f, 0.0f);
    const std::vector<HullTriangle> hull = ConvexHull3D(points);
    EXPECT_EQ(hull.size(), 12u);
    for (const HullTriangle &t : hull)
        for (const uint32_t i : t.index)
            EXPECT_LT(i, 8u);
}

TEST(ConvexHull, SameInputGivesTheSameTrianglesWhateverTheGeneratorDidBefore) {
    const std::vector<Vec3> cube = CubeCorners();
    const std::vector<HullTriangle> first = ConvexHull3D(cube);
    EngineSrand(12345);
    for (int i = 0; i < 17; ++i)
        EngineRand();
    EXPECT_EQ(ConvexHull3D(cube), first);
}

TEST(ConvexHull, JitterIsAFractionOfTheBoxDrawnFromTheReseededGenerator) {
    // Box size 2: epsilon 0.00002. Each coordinate moves by (0.5 - r / 32767) epsilon, r the next
    // draw after reseeding with 367; a division in integers would move every coordinate alike.
    const std::vector<Vec3> points = {Vec3(0, 0, 0), Vec3(2, 2, 2)};
    // Draws are consumed as x, y, z of point 0, then of point 1. JitterHullPoints reseeds by
    // itself, so taking the six draws beforehand does not shift its sequence.
    EngineSrand(367);
    double expected[6];
    for (double &e : expected)
        e = (0.5 - EngineRand() / 32767.0) * 0.00002;
    const std::vector<HullPoint> jittered = JitterHullPoints(points);
    ASSERT_EQ(jittered.size(), 2u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_DOUBLE_EQ(jittered[0].v[c], expected[c]);
        EXPECT_DOUBLE_EQ(jittered[1].v[c], 2.0 + expected[3 + c]);
    }
    EXPECT_NE(jittered[0].v[0], jittered[0].v[1]);
    EXPECT_NE(expected[0], 0.5 * 0.00002);
}

TEST(ConvexHull, ACavityOfMoreThanTheLimitGivesNoTriangles) {
    // Points on a sphere, then one far outside that sees a third of them at once.
    std::vector<Vec3> points;
    const int n = 1500;
    const float golden = std::numbers::pi_v<float> * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < n; ++i) {
        // The half step keeps y off 1 and -1, so r stays above zero: for i = 0 and n = 1500, y is
        // about 0.9993.
        const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / n;
        const float r = std::sqrt(1.0f - y * y);
        points.emplace_back(r * std::cos(golden * i), y, r * std::sin(golden * i));
    }
    bool failed = false;
    EXPECT_FALSE(ConvexHull3D(points, &failed).empty());
    EXPECT_FALSE(failed);
    // From distance 3 the visible cap is x > 1/3, which is (1 - 1/3) / 2 = 1/3 of the sphere, or
    // about 500 points.
    points.emplace_back(3.0f, 0.0f, 0.0f);
    EXPECT_TRUE(ConvexHull3D(points, &failed).empty());
    EXPECT_TRUE(failed);
}

TEST(ConvexHull, PointsOnASphereAllBecomeHullVertices) {
    // A closed triangulated surface over V vertices has 2V - 4 triangles.
    std::vector<Vec3> points;
    const int n = 300;
    const float golden = std::numbers::pi_v<float> * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < n; ++i) {
        const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / n;
        const float r = std::sqrt(1.0f - y * y);
        points.emplace_back(r * std::cos(golden * i), y, r * std::sin(golden * i));
    }
    // For 300 points this is 596; a point left inside the hull would lower the count by two.
    EXPECT_EQ(ConvexHull3D(points).size(), static_cast<size_t>(2 * n - 4));
}

} // namespace
