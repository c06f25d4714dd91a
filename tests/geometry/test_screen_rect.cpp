/*
 * Tests the screen rectangles computed for boxes and for view regions. Every view starts from
 * SetUpView, so a point projects to 100 * x / z and 100 * y / z and the expected pixels can be
 * worked out by hand. Box corners are taken from the box's frame into the view, edges crossing the
 * near plane are cut there, and the bounds are truncated and widened by one pixel. The remaining
 * tests map one view's rectangle into another and intersect two views, including pairs that share
 * nothing.
 */
#include "geometry/frame.h"
#include "geometry/quaternion.h"
#include "geometry/screen_rect.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// A view at the world origin looking along +z: focal scale 100, centre (0, 0), near 1, and a
// viewport from -1000 to 1000 both ways.
void SetUpView(CCameraView &view) {
    // The horizontal bounds come last, right before left, unlike CIntRect, which takes left, top,
    // right, bottom.
    view.SetViewportRect(-1000, 1000, 1000, -1000);
    view.SetFocalScales(100, 100);
    view.SetCentre(0, 0);
    view.SetNear(1);
}

CBoundingBox AxisBoxAt(const Vec3 &centre, float hx, float hy, float hz) {
    CBoundingBox box;
    box.centre = centre;
    box.axes[0] = Vec3(1, 0, 0);
    box.axes[1] = Vec3(0, 1, 0);
    box.axes[2] = Vec3(0, 0, 1);
    box.extents[0] = hx;
    box.extents[1] = hy;
    box.extents[2] = hz;
    // Half the box's diagonal, so a sphere of this radius about the centre reaches the corners;
    // extents of 1, 1 and 2 give about 2.45.
    box.radius = std::sqrt(hx * hx + hy * hy + hz * hz);
    return box;
}

void ExpectRect(const CIntRect &r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST(ScreenRect, BoxInsideTheViewGivesItsTruncatedBoundsWidenedByOnePixel) {
    CCameraView view;
    SetUpView(view);
    // Flat at z = 10: x from 1.07 to 2.02 and y from 0.35 to 0.75 project to 10.7 .. 20.2 and
    // 3.5 .. 7.5.
    const CBoundingBox box = AxisBoxAt(Vec3(1.545f, 0.55f, 10), 0.475f, 0.2f, 0);
    const COptIntRect r = GetBoxScreenRect(view, CFrame3D::WorldFrame(), box);
    ASSERT_TRUE(r.valid);
    // 10.7 and 20.2 truncate to 10 and 20, then widen to 9 and 21; 3.5 and 7.5 become 3 and 7,
    // then 2 and 8.
    ExpectRect(r, 9, 2, 21, 8);
}

TEST(ScreenRect, BoxToTheLeftTruncatesTowardZero) {
    CCameraView view;
    SetUpView(view);
    // x from -2.02 to -1.07: -20.2 .. -10.7 truncate to -20 .. -10.
    const CBoundingBox box = AxisBoxAt(Vec3(-1.545f, 0.55f, 10), 0.475f, 0.2f, 0);
    const COptIntRect r = GetBoxScreenRect(view, CFrame3D::WorldFrame(), box);
    ASSERT_TRUE(r.valid);
    // Rounding down instead would give -22 here and -10 on the right.
    EXPECT_EQ(r.left, -21);
    EXPECT_EQ(r.right, -9);
}

TEST(ScreenRect, BoxBehindTheCameraHasNoRectangle) {
    CCameraView view;
    SetUpView(view);
    const COptIntRect r = GetBoxScreenRect(view, CFrame3D::WorldFrame(), AxisBoxAt(Vec3(0, 0, -10), 1, 1, 1));
    EXPECT_FALSE(r.valid);
    // A rejected box leaves the rectangle zeroed, so valid has to be checked before the rectangle
    // is used.
    ExpectRect(r, 0, 0, 0, 0);
    EXPECT_EQ(GetBoxScreenRectDepth(view, CFrame3D::WorldFrame(), AxisBoxAt(Vec3(0, 0, -10), 1, 1, 1)).valid,
              0);
}

TEST(ScreenRect, BoxCrossingTheNearPlaneTakesItsEdgeCuts) {
    CCameraView view;
    SetUpView(view);
    // Corners at z = 2 project to +-50; the edges cut at z = 1 reach +-100.
    const CBoundingBox box = AxisBoxAt(Vec3(0, 0, 1), 1, 1, 1);
    const COptIntRect r = GetBoxScreenRect(view, CFrame3D::WorldFrame(), box);
    ASSERT_TRUE(r.valid);
    ExpectRect(r, -101, -101, 101, 101);
    const BoxScreenRectDepth d = GetBoxScreenRectDepth(view, CFrame3D::WorldFrame(), box);
    ASSERT_EQ(d.valid, 1);
    ExpectRect(d.rect, -101, -101, 101, 101);
    // The depth comes from the cut points at z = 1, not from the corners at z = 2, which would
    // give 0.5.
    EXPECT_EQ(d.depth, 1.0f);
}

TEST(ScreenRect, DepthIsTheNearestCornersInverseDepth) {
    CCameraView view;
    SetUpView(view);
    const BoxScreenRectDepth d =
        GetBoxScreenRectDepth(view, CFrame3D::WorldFrame(), AxisBoxAt(Vec3(0, 0, 10), 1, 1, 2));
    ASSERT_EQ(d.valid, 1);
    // The box spans z = 8 to 12. Depth is a reciprocal, so the nearest corner has the largest
    // value.
    EXPECT_FLOAT_EQ(d.depth, 1.0f / 8.0f);
    ExpectRect(d.rect, -13, -13, 13, 13); // +-1 / 8 * 100 = +-12.5
}

TEST(ScreenRect, BoxIsTakenFromItsOwnFrame) {
    CCameraView view;
    SetUpView(view);
    CFrame3D frame = CFrame3D::CFrame3DInParent(CFrame3D::WorldFrame(), Vec3(0, 0, 10), Quaternion(), 1.0f);
    // The same box as in the first test, but with its z offset of 10 moved into the frame.
    // Ignoring the frame would leave it at z = 0, in front of the near plane.
    const COptIntRect r = GetBoxScreenRect(view, &frame, AxisBoxAt(Vec3(1.545f, 0.55f, 0), 0.475f, 0.2f, 0));
    ASSERT_TRUE(r.valid);
    ExpectRect(r, 9, 2, 21, 8);
}

TEST(ScreenRect, ClipEdgeAtNearWidensByTheCutPoint) {
    CCameraView view;
    SetUpView(view);
    FloatScreenRect rect;
    // The edge runs from z = 0 to z = 2 and meets z = 1 halfway, at (1, 0, 1), which projects to
    // (100, 0). Minimum and maximum are equal afterwards, so a new rectangle must start empty
    // rather than at zero.
    ClipEdgeAtNear(view, rect, Vec3(1, -2, 0), Vec3(1, 2, 2));
    EXPECT_FLOAT_EQ(rect.minX, 100.0f);
    EXPECT_FLOAT_EQ(rect.maxX, 100.0f);
    EXPECT_FLOAT_EQ(rect.minY, 0.0f);
    EXPECT_FLOAT_EQ(rect.maxY, 0.0f);
}

TEST(ScreenRect, ViewRectSeenByTheSameViewComesBackWidened) {
    CCameraView a, b;
    SetUpView(a);
    SetUpView(b);
    const CIntRect r = ProjectViewRect(a, b, CIntRect(-50, -40, 60, 70));
    // The tolerance allows for truncation: a bound that returns as -49.999 instead of -50 ends one
    // pixel further in.
    EXPECT_NEAR(r.left, -51, 1);
    EXPECT_NEAR(r.top, -41, 1);
    EXPECT_NEAR(r.right, 61, 1);
    EXPECT_NEAR(r.bottom, 71, 1);
}

TEST(ScreenRect, ViewRectBehindTheTargetIsAllZero) {
    CCameraView a, b;
    SetUpView(a);
    SetUpView(b);
    a.frame.SetOrientation(CFrame3D::WorldFrame(),
                           Quaternion::FromAxisAngle(Vec3(0, 1, 0), std::numbers::pi_v<float>));
    // The result has no valid flag, so four zeros are the only sign that nothing was visible.
    ExpectRect(ProjectViewRect(a, b, CIntRect(-50, -40, 60, 70)), 0, 0, 0, 0);
}

TEST(ScreenRect, ViewRectHalfBehindTheTargetIsCutAtItsNearPlane) {
    CCameraView a, b;
    SetUpView(a);
    SetUpView(b);
    // Turned a quarter turn: the source rectangle's right side lies ahead of the target, its left
    // side behind. The cut edges reach the target's near plane far off to one side.
    a.frame.SetOrientation(CFrame3D::WorldFrame(),
                           Quaternion::FromAxisAngle(Vec3(0, 1, 0), std::numbers::pi_v<float> / 2));
    // A half-width of 1000 at focal scale 100 puts the view's edges about 84 degrees off its axis,
    // so the two views still share space after a quarter turn.
    const CIntRect full = ProjectViewRect(a, b, CIntRect(-1000, -1000, 1000, 1000));
    EXPECT_FALSE(full == CIntRect(0, 0, 0, 0));
    EXPECT_LT(full.left, full.right);
    EXPECT_LT(full.top, full.bottom);
}

TEST(ScreenRect, OverlapOfTwoEqualViewsIsTheViewport) {
    CCameraView p, q;
    SetUpView(p);
    SetUpView(q);
    const COptIntRect r = ViewOverlapRect(p, q);
    ASSERT_TRUE(r.valid);
    // Exactly the viewport, without the extra pixel that ProjectViewRect adds, so the overlap is
    // clipped to it.
    ExpectRect(r, -1000, -1000, 1000, 1000);
}

TEST(ScreenRect, ViewsFacingApartHaveNoOverlap) {
    CCameraView p, q;
    SetUpView(p);
    SetUpView(q);
    q.frame.SetOrientation(CFrame3D::WorldFrame(),
                           Quaternion::FromAxisAngle(Vec3(0, 1, 0), std::numbers::pi_v<float>));
    const COptIntRect r = ViewOverlapRect(p, q);
    EXPECT_FALSE(r.valid);
    ExpectRect(r, 0, 0, 0, 0);
}

TEST(ScreenRect, ViewsSeeingApartRegionsHaveNoOverlap) {
    CCameraView p, q;
    SetUpView(p);
    SetUpView(q);
    // q's viewport lies far right of everything p's view maps onto.
    q.SetViewportRect(-1000, 1000, 900000, 800000);
    q.SetFocalScales(100, 100);
    EXPECT_FALSE(ViewOverlapRect(p, q).valid);
}

} // namespace
