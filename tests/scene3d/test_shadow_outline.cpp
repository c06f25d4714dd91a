// The projected shadow's geometry: angles and order around the pivot, the turn test, the outline
// hull, the light camera's fitting and the outline built into the shadow mask.
#include "scene3d/projected_shadow.h"

#include "geometry/screen_rect.h"
#include "raster/coverage_mask.h"
#include "raster/raster_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Follows a projected shadow from single points to finished spans. The small functions come first:
// the angle around a pivot, the ordering built on it and the turn test, which together support the
// hull. CProjectedShadow is then tested in its two steps, FitCamera aiming the light camera at the
// box and BuildShadowOutline turning the box's corners into a hull drawn in a coverage mask. The
// last test checks the values that SetShadowSpanProjection leaves in the global SpanGlobals, by
// carrying map pixels into the light's view and comparing them with the same path through the
// frames.
struct AngleCase {
    float x, y, angle;
};

class ShadowAngle : public ::testing::TestWithParam<AngleCase> {};

// Angles run from 0 up to, but not including, 2 pi. The origin has no direction and gets -1, which
// is below every real angle.
TEST_P(ShadowAngle, QuartersAndTheOrigin) {
    const AngleCase c = GetParam();
    EXPECT_FLOAT_EQ(ShadowPointAngle(c.x, c.y), c.angle);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShadowAngle,
                         ::testing::Values(AngleCase{0, 1, 1.5707964f}, AngleCase{0, -1, 4.712389f},
                                           AngleCase{0, 0, -1.0f}, AngleCase{1, 0, 0.0f},
                                           AngleCase{1, 1, 0.78539819f}, AngleCase{-1, 1, 2.3561945f},
                                           AngleCase{-1, -1, 3.9269908f}, AngleCase{1, -1, 5.4977875f}));

// Seen from the pivot, (20, 10) is at angle 0 and (10, 20) at pi / 2, so the first wins. (12, 12)
// and (15, 15) share pi / 4, and squared distances of 8 and 50 decide. Equal points compare false,
// as a sort's strict ordering requires.
TEST(ShadowOrder, SmallerAngleFirstThenNearer) {
    const CIntPoint pivot{10, 10};
    EXPECT_TRUE(CompareShadowPoints({20, 10}, {10, 20}, pivot));
    EXPECT_FALSE(CompareShadowPoints({10, 20}, {20, 10}, pivot));
    EXPECT_TRUE(CompareShadowPoints({12, 12}, {15, 15}, pivot));
    EXPECT_FALSE(CompareShadowPoints({15, 15}, {12, 12}, pivot));
    EXPECT_FALSE(CompareShadowPoints({15, 15}, {15, 15}, pivot));
}

// The point p is classified against the directed line from a to b, and turn is the expected code.
struct TurnCase {
    CIntPoint p, a, b;
    int32_t turn;
};

class ShadowTurnTable : public ::testing::TestWithParam<TurnCase> {};

// For the line (0, 0) to (10, 0) the cross product (b - a) x (p - a) is 50 for p (0, 5), code 0,
// and -50 for p (0, -5), code 1. When it is 0 the position along the line picks the code, except
// that p equal to a, or a equal to b, gives 1.
TEST_P(ShadowTurnTable, SidesAndCollinearPlaces) {
    const TurnCase c = GetParam();
    EXPECT_EQ(ShadowTurn(c.p, c.a, c.b), c.turn);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShadowTurnTable,
                         ::testing::Values(TurnCase{{0, 5}, {0, 0}, {10, 0}, 0},   // left, y down
                                           TurnCase{{0, -5}, {0, 0}, {10, 0}, 1},  // right
                                           TurnCase{{-5, 0}, {0, 0}, {10, 0}, 2},  // behind a
                                           TurnCase{{20, 0}, {0, 0}, {10, 0}, 3},  // beyond b
                                           TurnCase{{5, 0}, {0, 0}, {10, 0}, 4},   // between
                                           TurnCase{{10, 0}, {0, 0}, {10, 0}, 6},  // at b
                                           TurnCase{{0, 0}, {0, 0}, {10, 0}, 1},   // zero length
                                           TurnCase{{3, 3}, {1, 1}, {1, 1}, 1}));  // degenerate line

// The hull starts at (10, 20) although that corner is passed second: it has the smallest y and, of
// the two corners on that row, the smaller x.
TEST(ShadowHull, RectangleCornersGiveFourPoints) {
    const std::vector<CIntPoint> hull = ShadowOutlineHull({{10, 40}, {10, 20}, {50, 20}, {50, 40}});
    ASSERT_EQ(hull.size(), 4u);
    EXPECT_EQ(hull[0].x, 10);
    EXPECT_EQ(hull[0].y, 20);
    // Around in order, each turn to the same side.
    for (size_t k = 0; k < hull.size(); ++k)
        EXPECT_EQ(ShadowTurn(hull[(k + 2) % 4], hull[k], hull[(k + 1) % 4]), 0) << k;
}

TEST(ShadowHull, InnerPointsAndDuplicatesAreDropped) {
    // (50, 50) lies in the same direction from (0, 0) as the corner (100, 100), so it ties on
    // angle and must still go. One duplicate repeats that far corner, the other the starting point
    // itself.
    const std::vector<CIntPoint> hull =
        ShadowOutlineHull({{0, 0}, {100, 0}, {50, 50}, {100, 100}, {0, 100}, {100, 100}, {30, 60}, {0, 0}});
    ASSERT_EQ(hull.size(), 4u);
}

// Having three or more points is not enough. Input that encloses no area must give an empty list
// and not a two-point line.
TEST(ShadowHull, TooFewOrCollinearPointsGiveNoOutline) {
    EXPECT_TRUE(ShadowOutlineHull({}).empty());
    EXPECT_TRUE(ShadowOutlineHull({{0, 0}, {5, 5}}).empty());
    EXPECT_TRUE(ShadowOutlineHull({{0, 0}, {5, 5}, {10, 10}}).empty());
    EXPECT_TRUE(ShadowOutlineHull({{0, 0}, {5, 5}, {10, 10}, {20, 20}}).empty());
    EXPECT_TRUE(ShadowOutlineHull({{7, 7}, {7, 7}, {7, 7}, {7, 7}}).empty());
    // A box of no width: its four corners are two points twice.
    EXPECT_TRUE(ShadowOutlineHull({{10, 40}, {10, 20}, {10, 20}, {10, 40}}).empty());
}

// An axis-aligned cube with the given half side. Its radius reaches the corners, so the bounding
// sphere holds the whole box.
CBoundingBox UnitBox(float half) {
    CBoundingBox box;
    box.axes[0] = Vec3(1, 0, 0);
    box.axes[1] = Vec3(0, 1, 0);
    box.axes[2] = Vec3(0, 0, 1);
    box.extents[0] = box.extents[1] = box.extents[2] = half;
    box.radius = half * std::sqrt(3.0f);
    return box;
}

void SetUpLightCamera(CCameraView &camera) {
    // A field of view of pi / 9, or 20 degrees. Half of it, pi / 18, returns in the distances
    // expected below.
    camera.SetFieldOfView(3.14159265f / 9.0f, 128, 128, 128, 128);
    camera.SetNear(1.0f);
    camera.SetFar(1000.0f);
    camera.SetCentre(64.0f, 64.0f);
    camera.SetViewportRect(0, 127, 127, 0);
}

class ProjectedShadowFit : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpLightCamera(light);
        // The light starts about 49 units from the box, so the distance checked afterwards can
        // only come from the fit.
        light.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, 50.0f, 0.0f));
        shadow.lightCamera = &light;
        shadow.box = UnitBox(1.0f);
        shadow.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(3.0f, 1.0f, 4.0f));
    }

    CCameraView light;
    CProjectedShadow shadow;
};

TEST_F(ProjectedShadowFit, LightLooksAtTheBoxFromWhereItStoodAndFillsTheMap) {
    shadow.FitCamera();
    const Vec3 centre(3.0f, 1.0f, 4.0f);
    const Vec3 eye = WorldPosition(&light.frame);
    const Vec3 toBox = centre - eye;
    const float distance = std::sqrt(toBox.LengthSquared());
    // At radius / sin(half angle) the bounding sphere just touches the sides of the view: sqrt(3)
    // / sin(10 degrees) is about 9.97.
    EXPECT_NEAR(distance, std::sqrt(3.0f) / std::sin(3.14159265f / 18.0f), 1e-3f);
    // The box's centre lies on the view axis.
    const Vec3 local = light.frame.PointFromWorld(centre);
    EXPECT_NEAR(local.x, 0.0f, 1e-3f);
    EXPECT_NEAR(local.y, 0.0f, 1e-3f);
    EXPECT_GT(local.z, 0.0f);
    // The widened focal scales bring the box's rectangle out toward the map's edges.
    const COptIntRect seen = GetBoxScreenRect(light, &shadow.frame, shadow.box);
    ASSERT_TRUE(seen.valid);
    // Only the smaller of the left and right margins is tested, and it may be up to 8 of the map's
    // 128 columns.
    EXPECT_LE(std::min(seen.left, 128 - seen.right), 8);
}

// The projected rectangle has no size here, so a scale obtained by dividing by its width or height
// would be infinite. With the radius taken as 1 the distance is 1 / sin(10 degrees), about 5.76.
TEST_F(ProjectedShadowFit, ABoxSeenAsAPointLeavesTheFocalScalesFinite) {
    shadow.box = UnitBox(0.0f);
    shadow.box.radius = 0.0f;
    // A radius of exactly 0 is taken as 1: the camera stands back as for a unit sphere.
    shadow.FitCamera();
    EXPECT_TRUE(std::isfinite(light.focalX));
    EXPECT_TRUE(std::isfinite(light.focalY));
    EXPECT_GT(light.focalX, 0.0f);
    const float distance = std::sqrt((Vec3(3.0f, 1.0f, 4.0f) - WorldPosition(&light.frame)).LengthSquared());
    EXPECT_NEAR(distance, 1.0f / std::sin(3.14159265f / 18.0f), 1e-3f);
}

TEST(ProjectedShadowOutline, BoxSeenByTheMapViewGivesItsRectangleInTheMask) {
    CCameraView light;
    SetUpLightCamera(light);
    CCameraView map;
    map.SetFieldOfView(0.42222f * 3.14159265f, 256, 256, 256, 256);
    map.SetCentre(128.0f, 128.0f);
    map.SetViewportRect(0, 255, 255, 0);
    CMipSurface texture;
    texture.Create(256, 256, CPixelFormat::FromCode(166));
    CProjectedShadow shadow;
    shadow.lightCamera = &light;
    shadow.mapCamera = &map;
    shadow.shadowTexture = &texture;
    shadow.box = UnitBox(1.0f);
    shadow.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, 0.0f, 20.0f));
    CCoverageMask mask;
    // The mask has the size of the shadow texture and of the map view, so the rows it touches
    // compare directly with the screen rectangle.
    mask.Resize(256, 256);

    shadow.BuildShadowOutline(mask);
    const COptIntRect seen = GetBoxScreenRect(map, &shadow.frame, shadow.box);
    ASSERT_TRUE(seen.valid);
    ASSERT_EQ(shadow.outline.size(), 4u);
    // The outline begins at the top left corner because the hull starts from the smallest y, then
    // the smallest x.
    EXPECT_EQ(shadow.outline[0].x, seen.left);
    EXPECT_EQ(shadow.outline[0].y, seen.top);
    EXPECT_EQ(mask.touchedFirstRow, seen.top);
    EXPECT_EQ(mask.touchedLastRow, seen.bottom);

    // Wholly off the texture: nothing.
    mask.Clear();
    shadow.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(400.0f, 0.0f, 20.0f));
    shadow.BuildShadowOutline(mask);
    EXPECT_TRUE(shadow.outline.empty());
    EXPECT_EQ(mask.dirty, 0);
}

} // namespace

namespace {

// Where the shadow spans take the map view's pixel (x, y) at depth w: light x, y and z as the
// published functions give them.
Vec3 LightPointOf(float x, float y, float w) {
    // Reads the shared record that SetShadowSpanProjection fills, so that call has to come first,
    // and a later one replaces its values.
    const SpanGlobalsRecord &g = SpanGlobals;
    const float a = g.shadowARow0 + y * g.shadowAStepY + x * g.shadowAStepX;
    const float b = g.shadowBRow0 + y * g.shadowBStepY + x * g.shadowBStepX;
    const float c = g.shadowCRow0 + y * g.shadowCStepY + x * g.shadowCStepX;
    // This is the light's depth. It is linear in w, as the two numerators below are, and the
    // division comes last, so p must not be 0.
    const float p = g.shadowP0 + w * c;
    return Vec3((g.shadowQ0 + w * a) / p + g.shadowCentreU, (g.shadowR0 + w * b) / p + g.shadowCentreV, p);
}

TEST(ShadowSpanProjection, CarriesMapPixelsIntoTheLightViewsPixels) {
    CCameraView map;
    map.SetFieldOfView(1.2f, 256, 256, 256, 256);
    map.SetCentre(128.0f, 128.0f);
    map.SetViewportRect(0, 255, 255, 0);
    CCameraView light;
    SetUpLightCamera(light);
    CSoftRasterizer rasterizer;
    CMipSurface depthMap;
    depthMap.Create(128, 128, CPixelFormat::FromCode(166));
    rasterizer.texture = &depthMap;

    // The same place and axes: depth kept, pixels scaled about the centres.
    SetShadowSpanProjection(rasterizer, 0, map, light);
    // With both cameras in one place the depth cancels out, and only the ratio of the focal scales
    // is left. It is about 1.94, so 10 columns right of the map's centre become about 19.4 right
    // of the light's.
    Vec3 p = LightPointOf(128.0f + 10.0f, 128.0f - 20.0f, 7.0f);
    EXPECT_NEAR(p.z, 7.0f, 1e-4f);
    EXPECT_NEAR(p.x, 64.0f + 10.0f * light.focalX * map.invFocalX, 1e-3f);
    EXPECT_NEAR(p.y, 64.0f - 20.0f * light.focalY * map.invFocalY, 1e-3f);
    // The depth map's size of 128 less the light's centre at 64.
    EXPECT_FLOAT_EQ(SpanGlobals.shadowSlope2, 128.0f - 64.0f);

    // A light standing elsewhere: the map's world point lands where the light projects it.
    light.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(3.0f, -20.0f, 2.0f));
    light.frame.SetOrientation(CFrame3D::WorldFrame(), Quaternion::FromAxisAngle(Vec3(1, 0, 0), -1.2f));
    map.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, -4.0f, -12.0f));
    map.frame.SetOrientation(CFrame3D::WorldFrame(), Quaternion::FromAxisAngle(Vec3(1, 0, 0), -0.3f));
    SetShadowSpanProjection(rasterizer, 0, map, light);
    const float x = 150.0f, y = 90.0f, w = 15.0f;
    // Builds the expected result without SpanGlobals: the pixel is undone to a point at depth 15
    // in the map's view, then taken to the world and on into the light's frame.
    const Vec3 world = map.frame.PointToWorld(Vec3((x - 128.0f) * map.invFocalX * w, (y - 128.0f) * map.invFocalY * w, w));
    const Vec3 inLight = light.frame.PointFromWorld(world);
    p = LightPointOf(x, y, w);
    EXPECT_NEAR(p.z, inLight.z, 1e-3f);
    // The pixel tolerance is wider than the depth one because the focal scale, about 363 here,
    // magnifies rounding errors.
    EXPECT_NEAR(p.x, 64.0f + light.focalX * inLight.x / inLight.z, 1e-2f);
    EXPECT_NEAR(p.y, 64.0f + light.focalY * inLight.y / inLight.z, 1e-2f);
}

} // namespace
