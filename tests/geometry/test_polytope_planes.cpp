/*
 * Checks that BuildPolytopePlanes turns a point cloud into the planes of its convex hull, merging
 * nearly equal faces, and that PointInPolytope agrees with the result. Each test fills a list,
 * then examines the planes, the points they hold, or both. Input without a usable hull has to give
 * a non-empty list that rejects points, since an intersection of no half-spaces would be all of
 * space.
 */
#include "geometry/polytope_planes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

namespace {

// Bits 0, 1 and 2 of k pick the signs of x, y and z, so k = 5 gives (1, -1, 1).
std::vector<Vec3> CubeCorners() {
    std::vector<Vec3> points;
    for (int k = 0; k < 8; ++k)
        points.emplace_back((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f);
    return points;
}

TEST(PolytopePlanes, CubeGivesSixInwardPlanes) {
    PolytopePlaneList planes;
    BuildPolytopePlanes(CubeCorners(), planes);
    ASSERT_EQ(planes.size(), 6u);
    // Counts planes by axis and by the sign of the normal; one in each slot proves six different
    // faces, which the list size alone would not.
    int seen[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    for (const GeoPlane &p : planes) {
        EXPECT_FLOAT_EQ(p.distance, -1.0f);
        const float c[3] = {p.normal.x, p.normal.y, p.normal.z};
        int axis = -1;
        for (int k = 0; k < 3; ++k)
            if (std::fabs(c[k]) == 1.0f)
                axis = k;
        ASSERT_GE(axis, 0);
        for (int k = 0; k < 3; ++k) {
            if (k != axis) {
                EXPECT_EQ(c[k], 0.0f);
            }
        }
        ++seen[axis][c[axis] > 0 ? 1 : 0];
    }
    for (auto &axis : seen) {
        EXPECT_EQ(axis[0], 1);
        EXPECT_EQ(axis[1], 1);
    }
    EXPECT_TRUE(PointInPolytope(Vec3(0, 0, 0), planes));
    // A corner lies on three of the planes, so the boundary counts as inside.
    EXPECT_TRUE(PointInPolytope(Vec3(1, 1, -1), planes));
    EXPECT_FALSE(PointInPolytope(Vec3(2, 0, 0), planes));
}

// A box from (-1, -1, 0) to (1, 1, 1) whose top corners (1, -1) and (-1, 1) are raised by delta:
// its top is two triangles folded along that ridge, their normals apart by the squared distance
// 2 delta^2 / (1 + delta^2 / 2), at the same offset.
std::vector<Vec3> FoldedTopBox(float squaredNormalDistance) {
    // The formula above solved for delta, with s the squared distance: delta^2 = s / (2 - s / 2),
    // so s = 0.0009 gives a delta of about 0.0212. It needs s below 4.
    const float delta = std::sqrt(squaredNormalDistance / (2.0f - squaredNormalDistance / 2.0f));
    return {Vec3(-1, -1, 0), Vec3(1, -1, 0),         Vec3(1, 1, 0), Vec3(-1, 1, 0),
            Vec3(-1, -1, 1), Vec3(1, -1, 1 + delta), Vec3(1, 1, 1), Vec3(-1, 1, 1 + delta)};
}

// The two inputs lie either side of a squared distance of 0.001. Four sides, the bottom and one
// merged top make six planes; a top kept as two makes seven.
TEST(PolytopePlanes, NearlyParallelFacesAtOneOffsetMergeBelowTheTolerance) {
    PolytopePlaneList merged;
    BuildPolytopePlanes(FoldedTopBox(0.0009f), merged);
    EXPECT_EQ(merged.size(), 6u);
    PolytopePlaneList apart;
    BuildPolytopePlanes(FoldedTopBox(0.0011f), apart);
    EXPECT_EQ(apart.size(), 7u);
}

TEST(PolytopePlanes, NoTwoKeptPlanesAreWithinTheTolerances) {
    std::vector<Vec3> points;
    const int n = 120;
    const float golden = std::numbers::pi_v<float> * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < n; ++i) {
        // The added half keeps y off the poles, so r never reaches zero and the points stay
        // distinct.
        const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / n;
        const float r = std::sqrt(1.0f - y * y);
        points.emplace_back(r * std::cos(golden * i), y, r * std::sin(golden * i));
    }
    PolytopePlaneList planes;
    BuildPolytopePlanes(points, planes);
    // With only a few planes, the pairwise check below could pass for lack of anything to compare.
    EXPECT_GT(planes.size(), 100u);
    for (auto a = planes.begin(); a != planes.end(); ++a)
        for (auto b = std::next(a); b != planes.end(); ++b)
            EXPECT_FALSE((a->normal - b->normal).LengthSquared() < 0.001f &&
                         std::fabs(a->distance - b->distance) < 0.001f);
    EXPECT_TRUE(PointInPolytope(Vec3(0, 0, 0), planes));
    EXPECT_FALSE(PointInPolytope(Vec3(0, 1.01f, 0), planes));
}

TEST(PolytopePlanes, NoPointsGiveAVolumeThatHoldsNothing) {
    PolytopePlaneList planes;
    BuildPolytopePlanes({}, planes);
    EXPECT_FALSE(planes.empty());
    EXPECT_FALSE(PointInPolytope(Vec3(0, 0, 0), planes));
    EXPECT_FALSE(PointInPolytope(Vec3(1, 0, 0), planes));
    EXPECT_FALSE(PointInPolytope(Vec3(-1, 0, 0), planes));
}

TEST(PolytopePlanes, AFailedHullGivesAVolumeThatHoldsNothing) {
    // Points on a sphere and one far outside: the hull gives up, and the volume must not then
    // hold every point.
    std::vector<Vec3> points;
    const int n = 1500;
    const float golden = std::numbers::pi_v<float> * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < n; ++i) {
        const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / n;
        const float r = std::sqrt(1.0f - y * y);
        points.emplace_back(r * std::cos(golden * i), y, r * std::sin(golden * i));
    }
    points.emplace_back(3.0f, 0.0f, 0.0f);
    PolytopePlaneList planes;
    BuildPolytopePlanes(points, planes);
    EXPECT_FALSE(planes.empty());
    // Both points lie inside the true hull, so a partial set of planes that still held them would
    // fail here.
    EXPECT_FALSE(PointInPolytope(Vec3(0, 0, 0), planes));
    EXPECT_FALSE(PointInPolytope(Vec3(1, 0, 0), planes));
}

TEST(PolytopePlanes, BuildingReplacesWhatTheListHeld) {
    // No face of the cube lies at distance 5, so this plane would make a seventh if it stayed.
    PolytopePlaneList planes = {GeoPlane{Vec3(0, 1, 0), 5}};
    BuildPolytopePlanes(CubeCorners(), planes);
    EXPECT_EQ(planes.size(), 6u);
    EXPECT_TRUE(PointInPolytope(Vec3(0, 0, 0), planes));
}

} // namespace
