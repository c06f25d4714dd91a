/*
 * Checks closest-point, plane, sphere, segment and box queries on figures small enough to work out
 * by hand. The collision calls take a mask of accepted contacts and return flags for the contact
 * found, or 0 for a miss. In these cases bit 1 goes with the front side, 2 with the back, 4 with
 * an edge and 8 with a face. Most mesh tests share one large triangle, and the box tests share one
 * cube around the origin.
 */
#include "geometry/geo_query.h"
#include "geometry/mesh_geometry.h"

#include <gtest/gtest.h>

namespace {

void ExpectVec(const Vec3 &v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// One large triangle in the plane z = 0, front side toward +z. Edge 0 runs along y = -100.
CMeshGeometry LargeFace() {
    DbMeshNode node;
    node.name = "face";
    node.vertexCount = 3;
    node.faceCount = 1;
    node.cornerCount = 3;
    node.vertices = {Vec3(-100, -100, 0), Vec3(100, -100, 0), Vec3(0, 100, 0)};
    // Seen from +z this order runs anticlockwise: the edges (200, 0, 0) and (100, 200, 0) have a
    // cross product along +z, which sets the front side.
    node.faceIndices = {0, 1, 2};
    CMeshGeometry mesh;
    CompileMeshGeometry(node, mesh, kMeshCompileCollision);
    return mesh;
}

TEST(GeoQuery, ClosestPointOnSegmentClampsToTheEnds) {
    ExpectVec(ClosestPointOnSegment(Vec3(5, 1, 0), Vec3(0, 0, 0), Vec3(2, 0, 0)), 2, 0, 0);
    ExpectVec(ClosestPointOnSegment(Vec3(-5, 1, 0), Vec3(0, 0, 0), Vec3(2, 0, 0)), 0, 0, 0);
    ExpectVec(ClosestPointOnSegment(Vec3(1, 3, 0), Vec3(0, 0, 0), Vec3(2, 0, 0)), 1, 0, 0);
    // A segment of zero length has no direction to project on; its single point is the answer.
    ExpectVec(ClosestPointOnSegment(Vec3(1, 3, 0), Vec3(4, 4, 4), Vec3(4, 4, 4)), 4, 4, 4);
}

TEST(GeoQuery, ClosestPointOnLineIsNotClamped) {
    // The projection lies at 10 / 4 = 2.5 times the segment's length, and the line keeps it where
    // a segment would stop at 1.
    ExpectVec(ClosestPointOnLine(Vec3(5, 1, 0), Vec3(0, 0, 0), Vec3(2, 0, 0)), 5, 0, 0);
}

TEST(GeoQuery, ProjectionOntoAPlaneAcceptsANonUnitNormal) {
    // The plane is 2z = 6, so z = 3. The step along the normal is (14 - 6) / 4 = 2, dividing by
    // the squared length, and 7 - 2 * 2 = 3.
    ExpectVec(ProjectPointOnPlane(Vec3(1, 2, 7), Vec3(0, 0, 2), 6), 1, 2, 3);
    // A zero normal defines no plane, and the point comes back unchanged.
    ExpectVec(ProjectPointOnPlane(Vec3(1, 2, 7), Vec3(0, 0, 0), 6), 1, 2, 7);
}

TEST(GeoQuery, LineWithinTheParallelThresholdDoesNotHit) {
    const Vec3 n(0, 0, 1);
    // A rise of 0.001 along the normal still counts as parallel, while 0.0011 does not. On a miss
    // the returned point is the line's first point.
    const PlaneHit parallel = IntersectLinePlane(Vec3(1, 1, 0), Vec3(1, 1, 0.001f), n, 5);
    EXPECT_EQ(parallel.hit, 0);
    ExpectVec(parallel.point, 1, 1, 0);
    const PlaneHit steep = IntersectLinePlane(Vec3(1, 1, 0), Vec3(1, 1, 0.0011f), n, 5);
    EXPECT_EQ(steep.hit, 1);
    EXPECT_NEAR(steep.point.z, 5, 1e-3f); // far beyond b: the line is not limited
}

TEST(GeoQuery, SegmentWithAnEndOnThePlaneDoesNotCrossIt) {
    const Vec3 n(0, 1, 0);
    EXPECT_EQ(IntersectSegmentPlane(Vec3(0, 0, 0), Vec3(0, 2, 0), n, 0).hit, 0);
    EXPECT_EQ(IntersectSegmentPlane(Vec3(0, 3, 0), Vec3(0, 4, 0), n, 2).hit, 0);
    // The ends lie 3 below and 1 above the plane, so the crossing is at 3/4 of the way: -1 + 4 *
    // 0.75 = 2.
    const PlaneHit crossing = IntersectSegmentPlane(Vec3(0, -1, 0), Vec3(0, 3, 0), n, 2);
    EXPECT_EQ(crossing.hit, 1);
    ExpectVec(crossing.point, 0, 2, 0);
}

TEST(GeoQuery, SphereCentredOnTheFacePlaneDoesNotHit) {
    const CMeshGeometry mesh = LargeFace();
    // The sphere cuts the face, but a centre at distance 0 does not count as being in front of it.
    const CollisionHit hit = CollideSphereFace(Vec3(0, 0, 0), 1, mesh, 0, 9, 0.001f);
    EXPECT_EQ(hit.flags, 0u);
    ExpectVec(hit.point, 0, 0, 0);
}

TEST(GeoQuery, SphereAboveTheMiddleOfAFaceTouchesItsInside) {
    const CMeshGeometry mesh = LargeFace();
    const CollisionHit hit = CollideSphereFace(Vec3(0, -30, 0.5f), 1, mesh, 0, 9, 0.001f);
    EXPECT_EQ(hit.flags, 9u);
    // The contact point is the centre projected onto the face plane.
    ExpectVec(hit.point, 0, -30, 0);
}

TEST(GeoQuery, SphereBehindAFaceHitsOnlyWhenTheBackSideIsAllowed) {
    const CMeshGeometry mesh = LargeFace();
    EXPECT_EQ(CollideSphereFace(Vec3(0, -30, -0.5f), 1, mesh, 0, 9, 0.001f).flags, 0u);
    EXPECT_EQ(CollideSphereFace(Vec3(0, -30, -0.5f), 1, mesh, 0, 10, 0.001f).flags, 10u);
}

TEST(GeoQuery, SphereNearAnEdgeTakesTheEdgePath) {
    const CMeshGeometry mesh = LargeFace();
    // Inside the triangle, but within the tolerance of edge 0: no face contact.
    const Vec3 c(0, -99.9995f, 0.5f);
    EXPECT_EQ(CollideSphereFace(c, 1, mesh, 0, 9, 0.001f).flags, 0u);
    const CollisionHit edge = CollideSphereFace(c, 1, mesh, 0, 5, 0.001f);
    EXPECT_EQ(edge.flags, 5u);
    ExpectVec(edge.point, 0, -100, 0);
    // Without a tolerance the same centre is inside the face.
    EXPECT_EQ(CollideSphereFace(c, 1, mesh, 0, 9, 0.0f).flags, 9u);
}

TEST(GeoQuery, SphereBeyondAnEdgeMissesWhenTheEdgeIsOutOfReach) {
    const CMeshGeometry mesh = LargeFace();
    // The centre is 1.5 beyond the edge and 0.5 above it, about 1.58 away and more than the
    // radius. In the next case it is about 0.71 away and touches. The mask 13 accepts both faces
    // and edges, and the result names only the edge contact.
    EXPECT_EQ(CollideSphereFace(Vec3(0, -101.5f, 0.5f), 1, mesh, 0, 13, 0.001f).flags, 0u);
    EXPECT_EQ(CollideSphereFace(Vec3(0, -100.5f, 0.5f), 1, mesh, 0, 13, 0.001f).flags, 5u);
}

TEST(GeoQuery, SegmentStartingBehindAFaceHitsOnlyWithTheBackSideAllowed) {
    const CMeshGeometry mesh = LargeFace();
    EXPECT_EQ(CollideSegmentFace(Vec3(0, 0, -1), Vec3(0, 0, 3), mesh, 0, 9).flags, 0u);
    // Both sides are accepted, and the result names the one the segment started from. Bit 8 is set
    // in the result although the mask 3 does not contain it.
    const CollisionHit back = CollideSegmentFace(Vec3(0, 0, -1), Vec3(0, 0, 3), mesh, 0, 3);
    EXPECT_EQ(back.flags, 10u);
    ExpectVec(back.point, 0, 0, 0);
    const CollisionHit front = CollideSegmentFace(Vec3(0, 0, 3), Vec3(0, 0, -1), mesh, 0, 9);
    EXPECT_EQ(front.flags, 9u);
    ExpectVec(front.point, 0, 0, 0);
}

TEST(GeoQuery, SegmentThatMissesTheTriangleOrStopsShortDoesNotHit) {
    const CMeshGeometry mesh = LargeFace();
    // At y = 90 the triangle reaches only from x = -5 to 5, so the segment crosses the plane
    // outside it. The point returned for the miss is the segment's start.
    const CollisionHit outside = CollideSegmentFace(Vec3(90, 90, 1), Vec3(90, 90, -1), mesh, 0, 3);
    EXPECT_EQ(outside.flags, 0u);
    ExpectVec(outside.point, 90, 90, 1);
    EXPECT_EQ(CollideSegmentFace(Vec3(0, 0, 3), Vec3(0, 0, 1), mesh, 0, 3).flags, 0u);
}

CBoundingBox UnitBox() {
    CBoundingBox box;
    box.axes[0] = Vec3(1, 0, 0);
    box.axes[1] = Vec3(0, 1, 0);
    box.axes[2] = Vec3(0, 0, 1);
    // Extents are half sizes, so the box runs from -1 to 1 on each axis, and the radius below
    // reaches its corners.
    box.extents[0] = box.extents[1] = box.extents[2] = 1;
    box.radius = std::sqrt(3.0f);
    return box;
}

TEST(GeoQuery, CentreInsideABoxIsReportedWhateverTheFlags) {
    // The mask is 0, yet the contact is reported, with the centre itself as its point.
    const CollisionHit hit = CollideSphereBox(Vec3(0.5f, 0.2f, -0.3f), 1, UnitBox(), 0);
    EXPECT_EQ(hit.flags, 32u);
    ExpectVec(hit.point, 0.5f, 0.2f, -0.3f);
}

TEST(GeoQuery, CentreFacingABoxFaceHitsOnlyWithTheFaceBit) {
    const CollisionHit face = CollideSphereBox(Vec3(1.5f, 0.25f, 0), 1, UnitBox(), 9);
    EXPECT_EQ(face.flags, 9u);
    ExpectVec(face.point, 1, 0.25f, 0);
    // The centre is beyond one face only, so an edge-only mask finds nothing even though the
    // sphere reaches the box.
    EXPECT_EQ(CollideSphereBox(Vec3(1.5f, 0.25f, 0), 1, UnitBox(), 5).flags, 0u);
}

TEST(GeoQuery, CentreBeyondTwoBoxFacesMeetsTheirEdge) {
    // The nearest edge point is about 0.71 away, within the radius of 1. For the corner below the
    // distance is 0.4 * sqrt(3), about 0.69.
    const CollisionHit edge = CollideSphereBox(Vec3(1.5f, -1.5f, 0.25f), 1, UnitBox(), 5);
    EXPECT_EQ(edge.flags, 5u);
    ExpectVec(edge.point, 1, -1, 0.25f);
    EXPECT_EQ(CollideSphereBox(Vec3(1.5f, -1.5f, 0.25f), 1, UnitBox(), 9).flags, 0u);
    // Beyond three faces the edge's end, the corner, is the nearest point.
    const CollisionHit corner = CollideSphereBox(Vec3(1.4f, 1.4f, 1.4f), 1, UnitBox(), 5);
    EXPECT_EQ(corner.flags, 5u);
    ExpectVec(corner.point, 1, 1, 1);
}

TEST(GeoQuery, SphereOutOfReachOfABoxMisses) {
    EXPECT_EQ(CollideSphereBox(Vec3(2.5f, 0, 0), 1, UnitBox(), 15).flags, 0u);
    // The centre is 0.9 beyond each of two faces, but the edge between them is about 1.27 away, so
    // testing the axes one by one would wrongly report a hit.
    EXPECT_EQ(CollideSphereBox(Vec3(1.9f, 1.9f, 0), 1, UnitBox(), 15).flags, 0u);
}

TEST(GeoQuery, TouchingSpheresDoNotOverlap) {
    // The distance 3 equals the sum of the radii, so the comparison has to be strict.
    EXPECT_FALSE(SpheresOverlap(Vec3(0, 0, 0), 1, Vec3(3, 0, 0), 2));
    EXPECT_TRUE(SpheresOverlap(Vec3(0, 0, 0), 1, Vec3(2.9f, 0, 0), 2));
}

struct SegmentBoxCase {
    const char *name;
    Vec3 a;
    Vec3 b;
    bool overlaps;
};

class SegmentOverlapsBoxTest : public ::testing::TestWithParam<SegmentBoxCase> {};

TEST_P(SegmentOverlapsBoxTest, AgreesWithTheGeometry) {
    const SegmentBoxCase &c = GetParam();
    EXPECT_EQ(SegmentOverlapsBox(c.a, c.b, Vec3(-0.4f, -0.4f, -0.4f), Vec3(0.4f, 0.4f, 0.4f)), c.overlaps);
}

// PassingBesideACorner runs along x + y = 1, while the box's corner reaches only 0.4 + 0.4 = 0.8.
// The segment's range overlaps the box on each axis, so comparing ranges alone would not reject
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentOverlapsBoxTest,
    ::testing::Values(SegmentBoxCase{"BothBelowMinX", Vec3(-1, 0, 0), Vec3(-2, 5, 5), false},
                      SegmentBoxCase{"BothInside", Vec3(0.1f, 0, 0), Vec3(-0.1f, 0.2f, 0.3f), true},
                      SegmentBoxCase{"InsideToOutside", Vec3(0, 0, 0), Vec3(3, 2, 1), true},
                      SegmentBoxCase{"ThroughTheBox", Vec3(-3, -0.1f, 0.2f), Vec3(3, 0.1f, -0.2f), true},
                      SegmentBoxCase{"PassingBesideACorner", Vec3(2, -1, 0), Vec3(-1, 2, 0), false},
                      SegmentBoxCase{"StoppingShort", Vec3(3, 3, 3), Vec3(1, 1, 1), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GeoQuery, PointInPolytopeCountsThePlanesOwnPointsAsInside) {
    // With no planes there is none to fail, so any point is inside.
    EXPECT_TRUE(PointInPolytope(Vec3(100, 100, 100), PolytopePlaneList{}));
    // A point is inside where normal · p >= d. The first plane gives x >= 0, the second -x >= -2,
    // that is x <= 2, so the normals point into the slab.
    const PolytopePlaneList slab = {GeoPlane{Vec3(1, 0, 0), 0}, GeoPlane{Vec3(-1, 0, 0), -2}};
    EXPECT_TRUE(PointInPolytope(Vec3(0, 5, 5), slab));
    EXPECT_TRUE(PointInPolytope(Vec3(2, 5, 5), slab));
    EXPECT_FALSE(PointInPolytope(Vec3(2.01f, 0, 0), slab));
    EXPECT_FALSE(PointInPolytope(Vec3(-0.01f, 0, 0), slab));
}

} // namespace
