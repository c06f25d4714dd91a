#pragma once
// Point, segment, plane, sphere, face and box questions for the collision, trigger and shadow
// code. Pure functions in single precision: they allocate nothing and keep no state.
#include "geometry/bounding_box.h"
#include "geometry/vec3.h"

#include <cstdint>
#include <list>

class CMeshGeometry;

// A plane n·x = distance; a point x is in front of it when n·x − distance > 0.
struct GeoPlane {
    Vec3 normal;
    float distance = 0.0f;
};

// The planes of a convex volume, normals pointing inward.
using PolytopePlaneList = std::list<GeoPlane>;

// Bits of CollisionHit::flags, and of the flags argument of the collide functions, where they
// choose what may count as a hit (only the first four bits are meaningful there).
enum : uint32_t {
    kHitFront = 0x01,  // the query point is on the front side of the face or box
    kHitBack = 0x02,   // on the back side
    kHitEdge = 0x04,   // the contact is on an edge
    kHitFace = 0x08,   // the contact is inside a face
    kHitInside = 0x20, // the sphere centre is inside the box
};

// flags 0: no hit, and point is the query's own first point (sphere centre or segment start).
struct CollisionHit {
    Vec3 point;
    uint32_t flags = 0;
};

// hit 1: the line or segment meets the plane at point; 0: no hit, point is the first end.
struct PlaneHit {
    Vec3 point;
    uint8_t hit = 0;
};

// a and b must differ.
Vec3 ClosestPointOnLine(const Vec3 &p, const Vec3 &a, const Vec3 &b);
Vec3 ClosestPointOnSegment(const Vec3 &p, const Vec3 &a, const Vec3 &b);
// The normal need not be unit; a zero normal gives p.
Vec3 ProjectPointOnPlane(const Vec3 &p, const Vec3 &n, float d);
// A line within 0.001 of parallel (|(b − a)·n| ≤ 0.001) does not hit. The hit is not limited to
// the segment.
PlaneHit IntersectLinePlane(const Vec3 &a, const Vec3 &b, const Vec3 &n, float d);
// Only a segment whose ends lie strictly on both sides of the plane hits.
PlaneHit IntersectSegmentPlane(const Vec3 &a, const Vec3 &b, const Vec3 &n, float d);

// Face f of a compiled mesh that carries edge planes (compiled for collision). A centre within
// edgeTolerance of an edge plane (or outside it) is handled as an edge contact.
CollisionHit CollideSphereFace(const Vec3 &c, float r, const CMeshGeometry &mesh, uint16_t f, uint32_t flags,
                               float edgeTolerance);
CollisionHit CollideSegmentFace(const Vec3 &a, const Vec3 &b, const CMeshGeometry &mesh, uint16_t f,
                                uint32_t flags);
// A centre inside the box gives kHitInside whatever the flags.
CollisionHit CollideSphereBox(const Vec3 &c, float r, const CBoundingBox &box, uint32_t flags);

// Touching spheres do not overlap.
bool SpheresOverlap(const Vec3 &c1, float r1, const Vec3 &c2, float r2);
// Separating-axis test without tolerance; a segment that only touches the box may go either way.
bool SegmentOverlapsBox(const Vec3 &a, const Vec3 &b, const Vec3 &boxMin, const Vec3 &boxMax);
// A point on a plane is inside; an empty list holds every point.
bool PointInPolytope(const Vec3 &p, const PolytopePlaneList &planes);
