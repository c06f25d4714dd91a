/*
 * Tests the view volume of a camera: how focal scales, depth terms and edge planes follow from its
 * settings, and how points, spheres and boxes are projected and classified. projectionKind selects
 * the formulas; it is a plain field, so it has to be set before the setters whose results depend
 * on it. The clip calls answer with bits: 0x01 left, 0x02 top, 0x04 right, 0x08 bottom, 0x10 near
 * and 0x20 far, and 0x40 for a sphere or box wholly outside.
 */
#include "geometry/camera_view.h"
#include "geometry/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <tuple>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

CFrame3D *World() {
    return CFrame3D::WorldFrame();
}

void ExpectVec(const Vec3 &v, const Vec3 &e, float tol) {
    EXPECT_NEAR(v.x, e.x, tol);
    EXPECT_NEAR(v.y, e.y, tol);
    EXPECT_NEAR(v.z, e.z, tol);
}

// The 640 x 480 view with its viewport and centre set as a scene camera sets them.
void SetScreen(CCameraView &view) {
    view.SetCentre(320.0f, 240.0f);
    view.SetViewportRect(0, 479, 639, 0);
}

TEST(CameraView, DefaultsAreSeventySixDegreesOverSixHundredFortyPixels) {
    CCameraView view;
    const float focal = 640.0f / (2.0f * std::tan(38.0f * kPi / 180.0f));
    EXPECT_NEAR(view.focalX, focal, 1e-3f);
    EXPECT_NEAR(view.focalX, 409.6f, 0.05f);
    EXPECT_EQ(view.focalY, view.focalX);
    EXPECT_EQ(view.width, 640);
    EXPECT_EQ(view.height, 480);
    EXPECT_EQ(view.aspectX, 4);
    EXPECT_EQ(view.aspectY, 3);
    EXPECT_EQ(view.nearDist, 1.0f);
    EXPECT_EQ(view.farDist, 32000.0f);
    EXPECT_EQ(view.projectionKind, 1);
    EXPECT_NEAR(view.depthA, 1.0000313f, 2e-7f);
    EXPECT_EQ(view.depthB, view.depthA);
    EXPECT_NEAR(view.invFocalX, 1.0f / focal, 1e-8f);
    EXPECT_TRUE(view.name.empty());
    EXPECT_EQ(view.frame.parent, World());
}

// Near 0.5 is raised to 1. Near 2 gives depthA = far / (far - near) = 32000 / 31998 and depthB =
// near * depthA, so both terms have to be recomputed when near changes.
TEST(CameraView, NearIsNeverBelowOne) {
    CCameraView view;
    view.SetNear(0.5f);
    EXPECT_EQ(view.nearDist, 1.0f);
    view.SetNear(2.0f);
    EXPECT_EQ(view.nearDist, 2.0f);
    EXPECT_NEAR(view.depthA, 32000.0f / 31998.0f, 1e-6f);
    EXPECT_NEAR(view.depthB, 2.0f * view.depthA, 1e-6f);
}

TEST(CameraView, SetFarKeepsTheSettingAndRecomputesDepth) {
    CCameraView view;
    view.SetFar(1000.0f);
    EXPECT_EQ(view.farDist, 1000.0f);
    EXPECT_EQ(view.farSetting, 1000.0f);
    float v[4];
    SetScreen(view);
    // Depth is depthA - depthB / z. With near 1 and far 1000 both terms are 1000 / 999, which
    // gives 0 at z = 1 and 1.001001 - 0.001001 = 1 at z = 1000. The fourth value is 1 / z.
    view.ProjectVertex(v, Vec3(0, 0, 1.0f));
    EXPECT_NEAR(v[2], 0.0f, 1e-6f); // the near plane is depth 0
    view.ProjectVertex(v, Vec3(0, 0, 1000.0f));
    EXPECT_NEAR(v[2], 1.0f, 1e-6f); // the far plane is depth 1
    EXPECT_NEAR(v[3], 0.001f, 1e-9f);
}

// The display aspect divides by real ratios: 800 x 600 shown at 16:9 stretches y by 0.75.
TEST(CameraView, FocalYFollowsTheViewportAgainstTheDisplayAspect) {
    CCameraView view;
    view.SetFieldOfView(1.0f, 800, 600, 16, 9);
    EXPECT_NEAR(view.focalX, 800.0f / (2.0f * std::tan(0.5f)), 1e-3f);
    EXPECT_NEAR(view.focalY, view.focalX * 0.75f, 1e-3f);
    view.SetFieldOfView(0.5f, -1, 0, 0, 0); // keeps size and aspect
    EXPECT_EQ(view.width, 800);
    EXPECT_EQ(view.aspectX, 16);
    EXPECT_NEAR(view.focalY, view.focalX * 0.75f, 1e-3f);
    view.SetWidth(400);
    EXPECT_NEAR(view.focalX, 400.0f / (2.0f * std::tan(0.25f)), 1e-3f);
}

TEST(CameraView, ParallelFocalIsPerUnitAndOtherKindsKeepTheirScales) {
    CCameraView view;
    // The kind goes in first, because SetFieldOfView picks its formula by it: 1 / (2 tan 0.5),
    // about 0.915, without the width of 640 that kind 1 multiplies in.
    view.projectionKind = 2;
    view.SetFieldOfView(1.0f, 640, 480, 4, 3);
    EXPECT_NEAR(view.focalX, 1.0f / (2.0f * std::tan(0.5f)), 1e-6f);
    view.projectionKind = 8;
    view.SetFocalScales(3.0f, 5.0f);
    view.SetWidth(100);
    EXPECT_EQ(view.focalX, 3.0f);
    EXPECT_EQ(view.focalY, 5.0f);
}

TEST(CameraView, PerspectiveEdgesAreTheViewportWidenedByOnePixel) {
    CCameraView view;
    SetScreen(view);
    // The left edge is pixel 0 less 1, less the centre 320, which makes -321. The right edge is
    // 639 plus 1, less 320, which makes 320.
    EXPECT_NEAR(view.edgeLeft, -321.0f / view.focalX, 1e-6f);
    EXPECT_NEAR(view.edgeRight, 320.0f / view.focalX, 1e-6f);
    EXPECT_NEAR(view.edgeTop, -241.0f / view.focalY, 1e-6f);
    EXPECT_NEAR(view.edgeBottom, 240.0f / view.focalY, 1e-6f);
    EXPECT_NEAR(view.leftPlane.LengthSquared(), 1.0f, 1e-6f);
    EXPECT_EQ(view.leftPlane.y, 0.0f);
    EXPECT_EQ(view.topPlane.x, 0.0f);
}

struct PointCase {
    std::string name;
    Vec3 p;
    uint32_t flags;
};

class CameraViewPoint : public testing::TestWithParam<PointCase> {};

TEST_P(CameraViewPoint, ClassifiesAgainstTheViewVolume) {
    CCameraView view;
    SetScreen(view);
    EXPECT_EQ(view.ClipPoint(GetParam().p), GetParam().flags);
}

// Edges at depth 10: x from 10·(-321/f) to 10·(320/f), y from 10·(-241/f) to 10·(240/f).
const float kF = 640.0f / (2.0f * std::tan(38.0f * kPi / 180.0f));

// At depth 10 the left edge is at -3210 / 409.6, about -7.84, and the right one at 7.81; the cases
// step 0.01 away from them. A point collects the bit of each plane it fails: (-100, 100, 0.5)
// gives 0x10 + 0x08 + 0x01 = 0x19. y grows downward, so negative y is above.
INSTANTIATE_TEST_SUITE_P(Table, CameraViewPoint,
                         testing::Values(PointCase{"OnTheAxis", Vec3(0, 0, 10), 0x00},
                                         PointCase{"NearerThanNear", Vec3(0, 0, 0.5f), 0x10},
                                         PointCase{"BeyondFar", Vec3(0, 0, 40000), 0x20},
                                         PointCase{"JustLeft", Vec3(-3210.0f / kF - 0.01f, 0, 10), 0x01},
                                         PointCase{"JustInsideLeft", Vec3(-3210.0f / kF + 0.01f, 0, 10),
                                                   0x00},
                                         PointCase{"JustRight", Vec3(3200.0f / kF + 0.01f, 0, 10), 0x04},
                                         PointCase{"JustAbove", Vec3(0, -2410.0f / kF - 0.01f, 10), 0x02},
                                         PointCase{"JustBelow", Vec3(0, 2400.0f / kF + 0.01f, 10), 0x08},
                                         PointCase{"NearAndLeftAndBelow", Vec3(-100, 100, 0.5f), 0x19}),
                         [](const auto &info) { return info.param.name; });

struct SphereCase {
    std::string name;
    Vec3 c;
    float r;
    uint32_t flags;
};

class CameraViewSphere : public testing::TestWithParam<SphereCase> {};

TEST_P(CameraViewSphere, ClassifiesAgainstTheViewVolume) {
    CCameraView view;
    SetScreen(view);
    EXPECT_EQ(view.ClipSphere(GetParam().c, GetParam().r), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraViewSphere,
    testing::Values(SphereCase{"CrossingNear", Vec3(0, 0, 0.95f), 0.1f, 0x10},
                    SphereCase{"WhollyNearerThanNear", Vec3(0, 0, 0.95f), 0.04f, 0x40},
                    SphereCase{"HugeAroundTheAxis", Vec3(0, 0, 100), 1000.0f, 0x1F},
                    SphereCase{"FarToTheLeft", Vec3(-1000, 0, 100), 1.0f, 0x40},
                    SphereCase{"Inside", Vec3(0, 0, 100), 1.0f, 0x00},
                    SphereCase{"CrossingFar", Vec3(0, 0, 31999.5f), 1.0f, 0x20},
                    SphereCase{"CentreBeyondFarTouching", Vec3(0, 0, 32000.5f), 1.0f, 0x20},
                    SphereCase{"WhollyBeyondFar", Vec3(0, 0, 32002), 1.0f, 0x40},
                    SphereCase{"NearerThanNearReachingPastFar", Vec3(0, 0, 0.5f), 40000.0f, 0x3F},
                    SphereCase{"CrossingTheRightSide", Vec3(3200.0f / kF, 0, 10), 0.5f, 0x04}),
    [](const auto &info) { return info.param.name; });

// Builds a box along the coordinate axes whose extents are half sizes. The radius reaches from the
// centre to the corners; parallel views use it in place of the extents.
CBoundingBox AxisBox(const Vec3 &centre, float ex, float ey, float ez) {
    CBoundingBox box;
    box.centre = centre;
    box.axes[0] = Vec3(1, 0, 0);
    box.axes[1] = Vec3(0, 1, 0);
    box.axes[2] = Vec3(0, 0, 1);
    box.extents[0] = ex;
    box.extents[1] = ey;
    box.extents[2] = ez;
    box.radius = std::sqrt(ex * ex + ey * ey + ez * ez);
    return box;
}

// The box spans z from -39999.5 to 40000.5, past both planes, around a centre nearer than near. A
// clear 0x20 is therefore no proof that a box ends before the far plane.
TEST(CameraViewBox, NearerThanNearReachingPastFarIsNearButNeverFar) {
    CCameraView view;
    SetScreen(view);
    const CBoundingBox box = AxisBox(Vec3(0, 0, 0.5f), 0.01f, 0.01f, 40000.0f);
    CFrameTransform identity;
    const uint32_t flags = view.ClipBox(identity, box);
    EXPECT_EQ(flags & 0x10u, 0x10u);
    EXPECT_EQ(flags & 0x20u, 0u);
    EXPECT_EQ(flags & 0x40u, 0u);
    // The sphere of the same centre and radius gets both.
    EXPECT_EQ(view.ClipSphere(box.centre, 40000.0f) & 0x30u, 0x30u);
}

struct BoxCase {
    std::string name;
    Vec3 c;
    Vec3 extents;
    uint32_t flags;
};

class CameraViewBox : public testing::TestWithParam<BoxCase> {};

TEST_P(CameraViewBox, ClassifiesByAbsoluteSumExtents) {
    CCameraView view;
    SetScreen(view);
    const BoxCase &c = GetParam();
    CFrameTransform identity;
    EXPECT_EQ(view.ClipBox(identity, AxisBox(c.c, c.extents.x, c.extents.y, c.extents.z)), c.flags);
}

// The box reaches its extent to both sides of the centre: 2 - 1.5 = 0.5 crosses near, while 0.5 +
// 0.2 = 0.7 never gets to it and gives 0x40. CrossingTop puts its centre on the top edge itself,
// -241 / 409.6 * 50, about -29.4 at depth 50.
INSTANTIATE_TEST_SUITE_P(
    Table, CameraViewBox,
    testing::Values(BoxCase{"Inside", Vec3(0, 0, 50), Vec3(1, 1, 1), 0x00},
                    BoxCase{"WhollyNearerThanNear", Vec3(0, 0, 0.5f), Vec3(0.1f, 0.1f, 0.2f), 0x40},
                    BoxCase{"CrossingNear", Vec3(0, 0, 2), Vec3(0.1f, 0.1f, 1.5f), 0x10},
                    BoxCase{"CrossingFar", Vec3(0, 0, 31990), Vec3(1, 1, 20), 0x20},
                    BoxCase{"WhollyBeyondFar", Vec3(0, 0, 32100), Vec3(1, 1, 20), 0x40},
                    BoxCase{"WhollyLeft", Vec3(-500, 0, 50), Vec3(1, 1, 1), 0x40},
                    BoxCase{"CrossingTop", Vec3(0, -2410.0f / kF * 5.0f, 50), Vec3(1, 1, 1), 0x02}),
    [](const auto &info) { return info.param.name; });

// The same box placed by a frame, tested through the frames or through the transform between them,
// gets the same flags.
TEST(CameraViewBox, FrameAndTransformFormsAgree) {
    CCameraView view;
    SetScreen(view);
    view.frame.SetPosition(World(), Vec3(10, -5, 3));
    view.frame.SetOrientation(World(), Quaternion::FromAxisAngle(Vec3(0, 1, 0), 0.4f));
    CFrame3D boxFrame = CFrame3D::CFrame3DInParent(World(), Vec3(0, 0, 0), Quaternion(), 1.0f);
    const CBoundingBox box = AxisBox(Vec3(0.5f, 0, 0), 1.0f, 2.0f, 0.5f);
    const Vec3 positions[] = {Vec3(20, -5, 60), Vec3(10, -5, 4),   Vec3(-60, -5, 40),
                              Vec3(10, 12, 30), Vec3(10, -5, -20), Vec3(112, -5, 60)};
    std::set<uint32_t> seen;
    for (const Vec3 &p : positions) {
        boxFrame.SetPosition(World(), p);
        boxFrame.SetOrientation(World(), Quaternion::FromAxisAngle(Vec3(1, 1, 0), 0.7f));
        boxFrame.SetScale(World(), 1.5f);
        CFrameTransform t;
        // Set after the box frame has its position, turn and scale; a transform taken earlier
        // would describe the old placement.
        t.Set(&view.frame, &boxFrame, 7);
        const uint32_t flags = view.ClipBoxInFrame(&boxFrame, box);
        EXPECT_EQ(flags, view.ClipBox(t, box)) << p.x << " " << p.y << " " << p.z;
        seen.insert(flags);
    }
    EXPECT_GE(seen.size(), 4u); // the placements reach inside, outside and across several planes
}

TEST(CameraViewBox, ParallelViewsTestTheBoxAsItsSphere) {
    CCameraView view;
    view.projectionKind = 2;
    view.SetFieldOfView(1.0f, 640, 480, 4, 3);
    SetScreen(view);
    CFrameTransform identity;
    CBoundingBox box = AxisBox(Vec3(0, 0, 0.95f), 0.0f, 0.0f, 0.0f);
    box.radius = 0.0f; // a zero radius counts as 1
    EXPECT_EQ(view.ClipBox(identity, box), view.ClipSphere(box.centre, 1.0f));
    // With radius 1 the sphere reaches from -0.05 to 1.95 and crosses near. With a true radius of
    // 0 it would lie at 0.95, wholly nearer than near, and would not count as crossing.
    EXPECT_EQ(view.ClipBox(identity, box), 0x10u);
    CFrame3D boxFrame = CFrame3D::CFrame3DInParent(World(), Vec3(0, 0, 0), Quaternion(), 2.0f);
    box.radius = 0.04f;
    // The frame's scale of 2 acts on centre and radius alike: 0.95 becomes 1.9 and 0.04 becomes
    // 0.08.
    EXPECT_EQ(view.ClipBoxInFrame(&boxFrame, box), view.ClipSphere(Vec3(0, 0, 1.9f), 0.08f));
}

struct RoundTripCase {
    int32_t kind;
    Vec3 p;
};

class CameraViewRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Project fills s and also returns the screen point, which goes straight into Unproject. The
// tolerance is wide because float rounding grows with the size of the coordinates, up to 900 here.
TEST_P(CameraViewRoundTrip, UnprojectUndoesProject) {
    CCameraView view;
    view.projectionKind = GetParam().kind;
    view.SetFieldOfView(1.2f, 640, 480, 4, 3);
    SetScreen(view);
    Vec3 s;
    Vec3 back;
    view.Unproject(back, view.Project(s, GetParam().p));
    ExpectVec(back, GetParam().p, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraViewRoundTrip,
                         testing::Values(RoundTripCase{1, Vec3(0, 0, 10)}, RoundTripCase{1, Vec3(-3, 7, 25)},
                                         RoundTripCase{1, Vec3(120, -80, 900)},
                                         RoundTripCase{2, Vec3(0.2f, -0.1f, 4)},
                                         RoundTripCase{2, Vec3(-0.5f, 0.3f, 300)}));

TEST(CameraView, OtherKindsProjectAndUnprojectToZero) {
    CCameraView view;
    view.projectionKind = 3;
    // The output starts at 1, so a call that leaves it untouched fails.
    Vec3 out(1, 1, 1);
    ExpectVec(view.Project(out, Vec3(1, 2, 3)), Vec3(0, 0, 0), 0.0f);
    out = Vec3(1, 1, 1);
    ExpectVec(view.Unproject(out, Vec3(1, 2, 3)), Vec3(0, 0, 0), 0.0f);
    // At z = 0.5 a view of kind 1 would set 0x10; kind 3 sets no bit, which reads the same as
    // wholly inside.
    EXPECT_EQ(view.ClipPoint(Vec3(0, 0, 0.5f)), 0u);
    EXPECT_EQ(view.ClipSphere(Vec3(0, 0, 0.5f), 0.1f), 0u);
    CFrameTransform identity;
    EXPECT_EQ(view.ClipBox(identity, AxisBox(Vec3(0, 0, 0.5f), 0.1f, 0.1f, 0.1f)), 0u);
}

TEST(CameraView, ProjectVertexUsesThePerspectiveFormulaWhateverTheKind) {
    CCameraView view;
    SetScreen(view);
    // Changing the field alone recomputes nothing, so focalX is still the perspective 409.6 and x
    // comes to 2 * 409.6 / 4 + 320, about 524.8.
    view.projectionKind = 2;
    float v[4];
    view.ProjectVertex(v, Vec3(2, -1, 4));
    EXPECT_NEAR(v[0], 2 * view.focalX / 4 + 320, 1e-3f);
    EXPECT_NEAR(v[1], -1 * view.focalY / 4 + 240, 1e-3f);
    EXPECT_NEAR(v[2], view.depthA - view.depthB / 4, 1e-6f);
    EXPECT_EQ(v[3], 0.25f);
}

// Kinds 4 and 8 carry a point to the plane z = 0 along its line toward the eye point, so every
// point of that line lands on one screen position.
TEST(CameraView, EyeProjectionsFollowTheLineTowardTheEye) {
    for (int32_t kind : {4, 8}) {
        CCameraView view;
        view.projectionKind = kind;
        view.eyeX = 2.0f;
        view.eyeY = -1.0f;
        view.eyeZ = -10.0f;
        // Comes after the kind and eyeZ, since kind 4 works the far distance out from both: -10 -
        // 500 = -510.
        view.SetFar(500.0f);
        view.SetFocalScales(10.0f, 10.0f);
        SetScreen(view);
        const Vec3 eye(2, -1, -10);
        const Vec3 p(6, 3, 30);
        // The eye is 10 behind the plane and p is 30 beyond it, so the line crosses a quarter of
        // the way along: (2, -1) + (4, 4) / 4 = (3, 0), which lands at x = 320 + 10 * 3 = 350.
        const Vec3 onPlane = eye + (p - eye) * (10.0f / 40.0f);
        Vec3 a, b;
        view.Project(a, p);
        // z is a hair above 0 and not 0, because Project writes 1 / z as the third value.
        view.Project(b, Vec3(onPlane.x, onPlane.y, 0.0001f));
        EXPECT_NEAR(a.x, b.x, 1e-2f);
        EXPECT_NEAR(a.y, b.y, 1e-2f);
        EXPECT_NEAR(a.x, 320 + 10 * onPlane.x, 1e-3f);
        EXPECT_FLOAT_EQ(a.z, 1.0f / 30.0f);
        // Kind 4 measures far back from the eye; kind 8 keeps it.
        EXPECT_EQ(view.farDist, kind == 4 ? -10.0f - 500.0f : 500.0f);
    }
}

// The side planes of kinds 4 and 8 bound the cone from the eye point through the viewport's
// rectangle on the plane z = 0; the eye stands on the +z side of that plane.
TEST(CameraView, EyeProjectionPlanesBoundTheConeThroughTheViewport) {
    CCameraView view;
    view.projectionKind = 8;
    view.eyeZ = 100.0f;
    view.SetFocalScales(2.0f, 2.0f);
    view.SetFar(1000.0f);
    SetScreen(view); // on the plane z = 0 the viewport spans x -160..159.5, y -120..119.5
    CFrameTransform identity;
    // Halfway to the eye the left side is at x = -80.
    EXPECT_EQ(view.ClipBox(identity, AxisBox(Vec3(0, 0, 50), 1, 1, 1)), 0x00u);
    // The side planes close in toward the eye at z = 100, so at z = 50 the half width of 160 has
    // shrunk to 80. A box from -91 to -89 is wholly outside, while one around -80 straddles the
    // plane.
    EXPECT_EQ(view.ClipBox(identity, AxisBox(Vec3(-90, 0, 50), 1, 1, 1)), 0x40u);
    EXPECT_EQ(view.ClipBox(identity, AxisBox(Vec3(-70, 0, 50), 1, 1, 1)), 0x00u);
    EXPECT_EQ(view.ClipBox(identity, AxisBox(Vec3(-80, 0, 50), 1, 1, 1)), 0x01u);
    EXPECT_EQ(view.ClipPoint(Vec3(-90, 0, 50)), 0x01u);
    EXPECT_EQ(view.ClipPoint(Vec3(-70, 0, 50)), 0x00u);
    EXPECT_EQ(view.ClipPoint(Vec3(0, 150, 50)), 0x08u);
    // Spheres are not classified for these kinds.
    EXPECT_EQ(view.ClipSphere(Vec3(-1000, 0, 50), 1.0f), 0x00u);
}

TEST(CameraView, CopyKeepsEveryValueAndPlacesItsFrameLikeTheOriginal) {
    CFrame3D parent = CFrame3D::CFrame3DInParent(World(), Vec3(1, 2, 3), Quaternion(), 1.0f);
    CCameraView view;
    SetScreen(view);
    view.name = "shadow";
    view.eyeZ = 4.0f;
    view.SetFar(777.0f);
    view.frame.SetParent(&parent, 0);
    view.frame.SetPosition(&parent, Vec3(0, 0, 5));
    CFrame3D child = CFrame3D::CFrame3DInParent(&view.frame, Vec3(), Quaternion(), 1.0f);
    CCameraView copy(view);
    EXPECT_EQ(copy.name, "shadow");
    EXPECT_EQ(copy.eyeZ, 4.0f);
    EXPECT_EQ(copy.farSetting, 777.0f);
    EXPECT_EQ(copy.focalX, view.focalX);
    EXPECT_EQ(copy.viewRight, 639);
    EXPECT_EQ(copy.frame.parent, &parent);
    ExpectVec(copy.frame.localPosition, Vec3(0, 0, 5), 0.0f);
    // The copy shares the parent but not the children: child stays with the original frame.
    EXPECT_EQ(copy.frame.firstChild, nullptr);
    EXPECT_EQ(child.parent, &view.frame);
}

} // namespace
