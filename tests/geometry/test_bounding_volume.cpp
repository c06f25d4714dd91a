/*
 * Checks the boxes built around points: plain axis-aligned bounds, a box carried from one frame to
 * another, the bounds of a skinned mesh and a fitted oriented box, with the eigenvector routine
 * JacobiEigen3 tested by itself. For a skinned mesh, consecutive runs of positions belong to
 * consecutive bones, and each run is moved by its bone into a reference frame before the bounds
 * are taken. Two tests redo that work one point at a time and demand exactly equal floats, so a
 * change in the order of the arithmetic can fail them even where the box is still right within
 * rounding.
 */
#include "geometry/bounding_volume.h"
#include "geometry/frame.h"
#include "geometry/mesh_geometry.h"
#include "geometry/mesh_object.h"
#include "geometry/quaternion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr float kMax = std::numeric_limits<float>::max();

// With a tolerance of 0 this demands equal values, though 0 and -0 still count as equal.
void ExpectVec(const Vec3 &v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// The minimum starts at the largest float and the maximum at its negative, so the first ordinary
// point replaces both. Callers must expect a minimum above the maximum when there are no points.
TEST(BoundingVolume, BoundsOfNoPointsAreTheInvertedEmptyBox) {
    const AxisBox box = PointBounds({});
    EXPECT_EQ(box.minimum.x, kMax);
    EXPECT_EQ(box.minimum.y, kMax);
    EXPECT_EQ(box.minimum.z, kMax);
    EXPECT_EQ(box.maximum.x, -kMax);
    EXPECT_EQ(box.maximum.y, -kMax);
    EXPECT_EQ(box.maximum.z, -kMax);
}

TEST(BoundingVolume, BoundsOfOnePointHaveNoSize) {
    const std::vector<Vec3> points = {Vec3(1, -2, 3)};
    const AxisBox box = PointBounds(points);
    ExpectVec(box.minimum, 1, -2, 3, 0);
    ExpectVec(box.maximum, 1, -2, 3, 0);
}

// The frame is moved, turned and scaled by 2, yet going from it to itself must cancel all of that,
// leaving only rounding error.
TEST(BoundingVolume, TransformBoxIntoItsOwnFrameKeepsTheBox) {
    CFrame3D frame = CFrame3D::CFrame3DInParent(CFrame3D::WorldFrame(), Vec3(3, 4, 5),
                                                Quaternion::FromAxisAngle(Vec3(1, 2, 3), 0.7f), 2.0f);
    const AxisBox box{Vec3(-1, -2, -3), Vec3(1, 0.5f, 2)};
    const AxisBox out = TransformBox(&frame, &frame, box);
    ExpectVec(out.minimum, -1, -2, -3, 1e-5f);
    ExpectVec(out.maximum, 1, 0.5f, 2, 1e-5f);
}

// A unit cube turned by 45 degrees about y reaches half its face diagonal, about 0.707, in x and
// z, while y keeps 0.5. With the centre at x = 10, the box runs from about 9.293 to 10.707 in x.
TEST(BoundingVolume, TransformBoxFromARotatedFrameGrowsToHoldTheCorners) {
    CFrame3D rotated = CFrame3D::CFrame3DInParent(
        CFrame3D::WorldFrame(), Vec3(10, 0, 0),
        Quaternion::FromAxisAngle(Vec3(0, 1, 0), std::numbers::pi_v<float> / 4), 1.0f);
    const AxisBox out = TransformBox(CFrame3D::WorldFrame(), &rotated,
                                     AxisBox{Vec3(-0.5f, -0.5f, -0.5f), Vec3(0.5f, 0.5f, 0.5f)});
    const float h = std::sqrt(2.0f) / 2;
    ExpectVec(out.minimum, 10 - h, -0.5f, -h, 1e-5f);
    ExpectVec(out.maximum, 10 + h, 0.5f, h, 1e-5f);
}

// Three bones under one root and a mesh that starts empty. The bone named "empty" stands far out
// at x = 100, so a vertex wrongly given to it would stretch the box visibly.
class SkinnedBoundsTest : public ::testing::Test {
protected:
    SkinnedBoundsTest() {
        AddBone("hip", Vec3(10, 0, 0), 1.0f);
        AddBone("empty", Vec3(100, 0, 0), 1.0f);
        AddBone("head", Vec3(0, 20, 0), 2.0f);
    }

    // The frame is parented to the root inside bones_, so positions and turns are relative to that
    // root. Bones are matched with vertex runs by the order in which they are added here.
    void AddBone(const char *name, const Vec3 &position, float scale, const Quaternion &turn = Quaternion()) {
        CNamedFrame &bone = bones_.frames.emplace_back();
        bone.name = name;
        bone.frame = CFrame3D::CFrame3DInParent(&bones_.root, position, turn, scale);
    }

    // counts[i] is the length of bone i's run, and the runs follow each other in positions. The
    // vertex count comes from the positions and not from the sum of the counts, which lets a test
    // pass counts that claim too much.
    void SetRuns(const std::vector<Vec3> &positions, const std::vector<uint16_t> &counts) {
        mesh_.positions.Assign(positions.data(), positions.size());
        mesh_.boneVertexCounts.Assign(counts.data(), counts.size());
        mesh_.vertexCount = static_cast<uint32_t>(positions.size());
    }

    CBoneFrameList bones_;
    CMeshGeometry mesh_;
};

// The hip moves its two points to x = 11 and x = 9. The head takes the third, doubles it and lifts
// it to (0, 20, 6). The bounds are therefore 0 to 11, 0 to 20 and 0 to 6, with centre (5.5, 10,
// 3).
TEST_F(SkinnedBoundsTest, BonesWithoutVerticesAreSkippedAndTheRunsKeepTheirBones) {
    SetRuns({Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 0, 3)}, {2, 0, 1});
    const CBoundingBox box = ComputeBoundingBox(CFrame3D::WorldFrame(), bones_, mesh_);
    ExpectVec(box.centre, 5.5f, 10, 3);
    EXPECT_NEAR(box.extents[0], 5.5f, 1e-5f);
    EXPECT_NEAR(box.extents[1], 10, 1e-5f);
    EXPECT_NEAR(box.extents[2], 3, 1e-5f);
    ExpectVec(box.axes[0], 1, 0, 0, 0);
    ExpectVec(box.axes[1], 0, 1, 0, 0);
    ExpectVec(box.axes[2], 0, 0, 1, 0);
    EXPECT_NEAR(box.radius, std::sqrt(5.5f * 5.5f + 100 + 9), 1e-4f);
}

// The world bounds of the test above are shifted down by 10 in y and then doubled, since the
// reference has scale 0.5. So y runs from -20 to 20, and the centre becomes (11, 0, 6).
TEST_F(SkinnedBoundsTest, BoxIsExpressedInTheReferenceFrame) {
    SetRuns({Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 0, 3)}, {2, 0, 1});
    CFrame3D reference =
        CFrame3D::CFrame3DInParent(CFrame3D::WorldFrame(), Vec3(0, 10, 0), Quaternion(), 0.5f);
    const CBoundingBox box = ComputeBoundingBox(&reference, bones_, mesh_);
    ExpectVec(box.centre, 11, 0, 6, 1e-4f);
    EXPECT_NEAR(box.extents[1], 20, 1e-4f);
}

// The hip claims five vertices but only one exists, which lands at (11, 0, 0); the head's seven
// find nothing left. The box is that one point with no size.
TEST_F(SkinnedBoundsTest, CountsBeyondThePositionsAreCutShort) {
    SetRuns({Vec3(1, 0, 0)}, {5, 0, 7});
    const CBoundingBox box = ComputeBoundingBox(CFrame3D::WorldFrame(), bones_, mesh_);
    ExpectVec(box.centre, 11, 0, 0);
    EXPECT_EQ(box.extents[0], 0.0f);
}

// SetRuns is not called, so there are no positions and no counts. The result must be all zeros and
// not the inverted box that PointBounds gives for no points.
TEST_F(SkinnedBoundsTest, AMeshWithoutBoundVerticesGivesAZeroBox) {
    const CBoundingBox box = ComputeBoundingBox(CFrame3D::WorldFrame(), bones_, mesh_);
    ExpectVec(box.centre, 0, 0, 0, 0);
    EXPECT_EQ(box.radius, 0.0f);
    EXPECT_EQ(box.extents[0], 0.0f);
}

// Turned and scaled bones and points all over: the box holds, bound for bound, the very floats
// each bone's transform gives its points one by one.
TEST_F(SkinnedBoundsTest, EveryBoundIsTheExactCoordinateOfOneTransformedPoint) {
    // The constructor's bones are cleared first, because runs go to bones by index and the counts
    // below are meant for these three.
    bones_.frames.clear();
    AddBone("a", Vec3(1.5f, -2.25f, 3.0f), 1.3f, Quaternion::FromAxisAngle(Vec3(1, 2, 3), 0.7f));
    AddBone("b", Vec3(-7.0f, 0.125f, 2.0f), 0.7f, Quaternion::FromAxisAngle(Vec3(-2, 1, 0.5f), 2.1f));
    AddBone("c", Vec3(0.3f, 9.0f, -4.0f), 1.0f, Quaternion::FromAxisAngle(Vec3(0, 0, 1), -1.3f));
    std::vector<Vec3> positions;
    uint32_t state = 12345;
    auto next = [&] {
        // A fixed seed makes the points the same on every run. The unsigned product wraps at 32
        // bits; the upper 24 bits, centred on zero and divided by 65536, give values from -128 to
        // just under 128 that a float holds exactly.
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(state >> 8) - (1 << 23)) / 65536.0f;
    };
    for (int i = 0; i < 97; ++i)
        positions.emplace_back(next(), next(), next());
    // The runs add up to the 97 points. The same three numbers are repeated in counts below and
    // must be changed together with these.
    SetRuns(positions, {40, 31, 26});
    CFrame3D reference = CFrame3D::CFrame3DInParent(CFrame3D::WorldFrame(), Vec3(0.5f, 1, -2),
                                                    Quaternion::FromAxisAngle(Vec3(0, 1, 0), 0.4f), 0.9f);
    const CBoundingBox box = ComputeBoundingBox(&reference, bones_, mesh_);

    // The expected result is built point by point: each bone's transform into the reference is set
    // once and applied to its own run, with start moving on by the run's length.
    std::vector<Vec3> moved;
    const uint16_t counts[3] = {40, 31, 26};
    std::size_t start = 0;
    int b = 0;
    for (CNamedFrame &bone : bones_.frames) {
        CFrameTransform t;
        t.Set(&reference, &bone.frame, 7);
        for (std::size_t i = start; i < start + counts[b]; ++i)
            moved.push_back(t.matrix * positions[i] + t.translation);
        start += counts[b++];
    }
    const AxisBox bounds = PointBounds(moved);
    // Half size and centre are written in this form because the comparisons below are exact; an
    // equal formula that rounds differently could fail them.
    const Vec3 half = (bounds.maximum - bounds.minimum) * 0.5f;
    const Vec3 centre = (bounds.maximum + bounds.minimum) * 0.5f;
    EXPECT_EQ(box.centre.x, centre.x);
    EXPECT_EQ(box.centre.y, centre.y);
    EXPECT_EQ(box.centre.z, centre.z);
    EXPECT_EQ(box.extents[0], half.x);
    EXPECT_EQ(box.extents[1], half.y);
    EXPECT_EQ(box.extents[2], half.z);
}

// Runs long enough for four points a step, with coordinates that are not numbers (never a bound)
// and bounds of zero, whose sign must be that of the first zero met: each bound and the box built
// from them are the very floats of the points taken one by one.
TEST_F(SkinnedBoundsTest, RunsWithZeroBoundsAndPointsNotANumberGiveThePointByPointBox) {
    bones_.frames.clear();
    AddBone("a", Vec3(0, 0, 0), 1.0f);
    AddBone("b", Vec3(0.5f, -1.0f, 0), 1.0f, Quaternion::FromAxisAngle(Vec3(0, 0, 1), 0.3f));
    const float nan = std::nanf("");
    std::vector<Vec3> positions;
    // The first run mixes both signs of zero in x, beginning with a positive one, and its fifth
    // point has a z that is not a number.
    for (int i = 0; i < 11; ++i)
        positions.emplace_back(i % 3 == 0 ? 0.0f : -0.0f, static_cast<float>(i) * 0.5f,
                               i == 4 ? nan : -static_cast<float>(i));
    // Here the third point has an x that is not a number, so both runs contain a point with a
    // coordinate that must not become a bound.
    for (int i = 0; i < 9; ++i)
        positions.emplace_back(i == 2 ? nan : static_cast<float>(i) - 3.0f, 1.0f + static_cast<float>(i),
                               static_cast<float>(i) * 0.25f);
    // Neither length is a multiple of four: 11 leaves three points over and 9 leaves one, so the
    // points after the last full group of four are covered too.
    SetRuns(positions, {11, 9});
    const CBoundingBox box = ComputeBoundingBox(CFrame3D::WorldFrame(), bones_, mesh_);

    std::vector<Vec3> moved;
    std::size_t start = 0;
    const uint16_t counts[2] = {11, 9};
    int b = 0;
    for (CNamedFrame &bone : bones_.frames) {
        CFrameTransform t;
        t.Set(CFrame3D::WorldFrame(), &bone.frame, 7);
        for (std::size_t i = start; i < start + counts[b]; ++i)
            moved.push_back(t.matrix * positions[i] + t.translation);
        start += counts[b++];
    }
    const AxisBox bounds = PointBounds(moved);
    const Vec3 half = (bounds.maximum - bounds.minimum) * 0.5f;
    const Vec3 centre = (bounds.maximum + bounds.minimum) * 0.5f;
    const float got[6] = {box.centre.x, box.centre.y, box.centre.z, box.extents[0], box.extents[1], box.extents[2]};
    const float want[6] = {centre.x, centre.y, centre.z, half.x, half.y, half.z};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(got[k], want[k]) << k;
        // The equality above treats 0 and -0 as the same, so the sign is compared separately. A
        // bound that is not a number would already fail above, as it equals nothing, itself
        // included.
        EXPECT_EQ(std::signbit(got[k]), std::signbit(want[k])) << k;
    }
}

// The three low bits of k choose the side on each axis, so k = 0 to 7 gives every corner once. For
// k = 5 the corner lies on the positive side of axes 0 and 2 and the negative side of axis 1.
std::vector<Vec3> BoxCorners(const Vec3 &centre, const Vec3 axes[3], const float half[3]) {
    std::vector<Vec3> corners;
    for (int k = 0; k < 8; ++k)
        corners.push_back(centre + axes[0] * ((k & 1) ? half[0] : -half[0]) +
                          axes[1] * ((k & 2) ? half[1] : -half[1]) +
                          axes[2] * ((k & 4) ? half[2] : -half[2]));
    return corners;
}

TEST(BoundingVolume, OrientedBoxRecoversARotatedBox) {
    const Quaternion q = Quaternion::FromAxisAngle(Vec3(0.3f, -1, 0.5f), 0.9f);
    const Vec3 axes[3] = {Quaternion::Rotate(q, Vec3(1, 0, 0)), Quaternion::Rotate(q, Vec3(0, 1, 0)),
                          Quaternion::Rotate(q, Vec3(0, 0, 1))};
    // The half extents differ, so an extent stored with the wrong axis is noticed. They also fix
    // the radius: the square root of 1 + 4 + 9 is that of 14.
    const float half[3] = {1, 2, 3};
    const Vec3 centre(5, -3, 2);
    const CBoundingBox box = ComputeOrientedBox(BoxCorners(centre, axes, half));

    ExpectVec(box.centre, 5, -3, 2, 1e-4f);
    // Each fitted axis is one of the box's axes (either sign) with that axis's half extent.
    bool used[3] = {false, false, false};
    // The fit may return the axes in another order or pointing the other way. An absolute dot
    // product near 1 finds the matching axis, and used makes sure that no two fitted axes match
    // the same one.
    for (int a = 0; a < 3; ++a) {
        int match = -1;
        for (int k = 0; k < 3; ++k)
            if (std::fabs(std::fabs(Vec3::Dot(box.axes[a], axes[k])) - 1.0f) < 1e-4f)
                match = k;
        ASSERT_GE(match, 0) << "axis " << a;
        EXPECT_FALSE(used[match]);
        used[match] = true;
        EXPECT_NEAR(box.extents[a], half[match], 1e-4f);
        EXPECT_NEAR(box.axes[a].LengthSquared(), 1.0f, 1e-5f);
    }
    EXPECT_NEAR(box.radius, std::sqrt(14.0f), 1e-4f);
}

TEST(BoundingVolume, OrientedBoxOfNoPointsIsAZeroBox) {
    const CBoundingBox box = ComputeOrientedBox({});
    ExpectVec(box.centre, 0, 0, 0, 0);
    EXPECT_EQ(box.radius, 0.0f);
    EXPECT_EQ(box.extents[0], 0.0f);
}

TEST(BoundingVolume, OrientedBoxOfPointsWithoutAHullFollowsTheCoordinateAxes) {
    // Two points span no volume: the hull has no area, and the box must stay finite.
    const std::vector<Vec3> points = {Vec3(0, 0, 0), Vec3(2, 4, 6)};
    const CBoundingBox box = ComputeOrientedBox(points);
    ExpectVec(box.centre, 1, 2, 3, 1e-5f);
    for (const float e : box.extents)
        EXPECT_TRUE(std::isfinite(e));
    EXPECT_TRUE(std::isfinite(box.radius));
    // The centre is the midpoint and the radius half the distance between the two points: half of
    // the square root of 4 + 16 + 36, which is the square root of 14.
    EXPECT_NEAR(box.radius, std::sqrt(14.0f), 1e-4f);
}

// There is nothing off the diagonal to remove, so the values must come back exactly and in their
// original order, 3, -1, 7, not sorted by size.
TEST(BoundingVolume, JacobiOfADiagonalMatrixKeepsTheIdentity) {
    const float m[3][3] = {{3, 0, 0}, {0, -1, 0}, {0, 0, 7}};
    const EigenResult r = JacobiEigen3(m);
    EXPECT_EQ(r.values[0], 3.0f);
    EXPECT_EQ(r.values[1], -1.0f);
    EXPECT_EQ(r.values[2], 7.0f);
    ExpectVec(r.rows[0], 1, 0, 0, 0);
    ExpectVec(r.rows[1], 0, 1, 0, 0);
    ExpectVec(r.rows[2], 0, 0, 1, 0);
}

// The matrix is symmetric. Each eigenvector is a column of the result, not one of its rows, and
// must satisfy m * v = value * v; the product is written out here from the matrix entries.
TEST(BoundingVolume, JacobiColumnsAreEigenvectors) {
    const float m[3][3] = {{4, 1, -2}, {1, 3, 0.5f}, {-2, 0.5f, 6}};
    const EigenResult r = JacobiEigen3(m);
    for (int k = 0; k < 3; ++k) {
        const Vec3 v = r.Column(k);
        const Vec3 mv(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                      m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                      m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
        ExpectVec(mv, v.x * r.values[k], v.y * r.values[k], v.z * r.values[k], 1e-4f);
        EXPECT_NEAR(v.LengthSquared(), 1.0f, 1e-5f);
    }
    // The eigenvalues of a matrix add up to the sum of its diagonal, here 4 + 3 + 6 = 13.
    EXPECT_NEAR(r.values[0] + r.values[1] + r.values[2], 13.0f, 1e-4f);
}

} // namespace
