/*
 * Answers geometric queries on points, lines, planes, spheres and boxes without keeping state. A
 * plane is the set of points p where dot(n, p) equals d. Hit queries that fail return flags of 0
 * together with one of the input points, so callers must check the flags before using the point.
 * The sphere-box test builds on SpheresOverlap and ClosestPointOnSegment, the segment-plane test
 * on IntersectLinePlane.
 */
#include "geometry/geo_query.h"

#include "geometry/geo_vector_ops.h"

#include <cmath>

Vec3 ClosestPointOnLine(const Vec3 &p, const Vec3 &a, const Vec3 &b) {
    // w runs from b to a, but it enters the result twice, so its sign cancels. The points a and b
    // must differ, since their squared distance is the divisor.
    const Vec3 w = a - b;
    return a + w * (Vec3::Dot(w, p - a) / w.LengthSquared());
}

Vec3 ClosestPointOnSegment(const Vec3 &p, const Vec3 &a, const Vec3 &b) {
    const Vec3 ab = b - a;
    const float length = geo_detail::Length(ab);
    if (length == 0.0f)
        return a;
    const Vec3 u = ab / length;
    // u has length 1, so t is a distance from a, and clamping it to 0..length moves points beyond
    // an end onto that end.
    float t = Vec3::Dot(p - a, u);
    if (t < 0.0f)
        t = 0.0f;
    else if (t > length)
        t = length;
    return a + u * t;
}

Vec3 ProjectPointOnPlane(const Vec3 &p, const Vec3 &n, float d) {
    const float nn = Vec3::Dot(n, n);
    if (nn == 0.0f)
        return p;
    // Dividing by nn allows a normal of any other length: n = (0, 0, 2) with d = 4 is the plane z
    // = 2, and a point at z = 5 moves by 2 · 1.5 onto it.
    return p - n * ((Vec3::Dot(n, p) - d) / nn);
}

PlaneHit IntersectLinePlane(const Vec3 &a, const Vec3 &b, const Vec3 &n, float d) {
    const Vec3 ab = b - a;
    const float k = Vec3::Dot(ab, n);
    // k grows with the lengths of ab and n, so very short segments are rejected too, not just
    // parallel ones.
    if (std::fabs(k) <= 0.001f)
        return PlaneHit{a, 0};
    // t is not limited to 0..1, so the hit may lie beyond a or b.
    const float t = (d - Vec3::Dot(a, n)) / k;
    return PlaneHit{a + ab * t, 1};
}

PlaneHit IntersectSegmentPlane(const Vec3 &a, const Vec3 &b, const Vec3 &n, float d) {
    // The sign change is strict: an end exactly on the plane gives a product of 0 and no hit.
    if ((Vec3::Dot(a, n) - d) * (Vec3::Dot(b, n) - d) < 0.0f)
        return IntersectLinePlane(a, b, n, d);
    return PlaneHit{a, 0};
}

CollisionHit CollideSphereBox(const Vec3 &c, float r, const CBoundingBox &box, uint32_t flags) {
    const CollisionHit miss{c, 0};
    if (!SpheresOverlap(c, r, box.centre, box.radius))
        return miss;
    const Vec3 d = c - box.centre;
    float along[3];
    float sign[3];
    int outside = -1;
    for (int i = 0; i < 3; ++i) {
        along[i] = Vec3::Dot(d, box.axes[i]);
        sign[i] = along[i] >= 0.0f ? 1.0f : -1.0f;
        const float alpha = std::fabs(along[i]);
        if (box.extents[i] < alpha - r)
            return miss;
        if (alpha > box.extents[i]) {
            outside = i;
            break;
        }
    }
    if (outside < 0)
        return CollisionHit{c, kHitInside};

    // The first loop stopped at axis i, so later axes are measured below for the first time;
    // earlier ones are already known to be within their extents.
    const int i = outside;
    for (int j = 0; j < 3; ++j) {
        if (j == i)
            continue;
        along[j] = Vec3::Dot(d, box.axes[j]);
        sign[j] = along[j] >= 0.0f ? 1.0f : -1.0f;
        if (std::fabs(along[j]) <= box.extents[j])
            continue;
        // Outside two slabs: only the edge between the two faces (or its end, a corner) is near.
        if (!(flags & kHitEdge) || std::fabs(along[j]) >= box.extents[j] + r)
            return miss;
        // The three axis indices sum to 3: i = 0 and j = 2 leave k = 1, the direction of the edge.
        const int k = 3 - i - j;
        const Vec3 e =
            box.centre + box.axes[i] * (sign[i] * box.extents[i]) + box.axes[j] * (sign[j] * box.extents[j]);
        const Vec3 half = box.axes[k] * box.extents[k];
        const Vec3 q = ClosestPointOnSegment(c, e - half, e + half);
        if ((c - q).LengthSquared() < r * r)
            return CollisionHit{q, kHitFront | kHitEdge};
        return miss;
    }

    if (!(flags & kHitFace))
        return miss;
    const Vec3 faceCentre = box.centre + box.axes[i] * (sign[i] * box.extents[i]);
    return CollisionHit{c - box.axes[i] * Vec3::Dot(c - faceCentre, box.axes[i]), kHitFront | kHitFace};
}

bool SpheresOverlap(const Vec3 &c1, float r1, const Vec3 &c2, float r2) {
    // Comparing squares avoids a square root; spheres that just touch do not overlap.
    const float sum = r1 + r2;
    return sum * sum - (c2 - c1).LengthSquared() > 0.0f;
}

namespace {

uint32_t OutCode(const Vec3 &p, const Vec3 &lo, const Vec3 &hi) {
    uint32_t code = 0;
    if (p.x < lo.x)
        code |= 1;
    if (p.x > hi.x)
        code |= 2;
    if (p.y < lo.y)
        code |= 4;
    if (p.y > hi.y)
        code |= 8;
    if (p.z < lo.z)
        code |= 16;
    if (p.z > hi.z)
        code |= 32;
    return code;
}

} // namespace

bool SegmentOverlapsBox(const Vec3 &a, const Vec3 &b, const Vec3 &boxMin, const Vec3 &boxMax) {
    const uint32_t codeA = OutCode(a, boxMin, boxMax);
    const uint32_t codeB = OutCode(b, boxMin, boxMax);
    // A shared bit means both ends lie beyond the same face, which settles the three box axes.
    if (codeA & codeB)
        return false;
    if ((codeA | codeB) == 0)
        return true;
    // Twice the usual midpoint offset, direction and size; the factors of two cancel out.
    const Vec3 m = (a + b) - (boxMin + boxMax);
    const Vec3 d = b - a;
    const Vec3 e = boxMax - boxMin;
    if (std::fabs(m.z * d.y - m.y * d.z) > std::fabs(e.y * d.z) + std::fabs(e.z * d.y))
        return false;
    if (std::fabs(d.z * m.x - m.z * d.x) > std::fabs(e.z * d.x) + std::fabs(d.z * e.x))
        return false;
    // Box 0..1, a = (-1, 0.5, 0.5), b = (0.5, 2, 0.5): m = (-1.5, 1.5, 0) and d = (1.5, 1.5, 0)
    // give 4.5 > 3, so the segment passes the corner.
    if (std::fabs(m.y * d.x - d.y * m.x) > std::fabs(e.y * d.x) + std::fabs(d.y * e.x))
        return false;
    if (std::fabs(Vec3::Dot(m, d)) >
        std::fabs(e.x * d.x) + std::fabs(e.y * d.y) + std::fabs(e.z * d.z) + d.LengthSquared())
        return false;
    return true;
}

bool PointInPolytope(const Vec3 &p, const PolytopePlaneList &planes) {
    // Normals point inwards; a point on a plane counts as inside, and an empty list contains every
    // point.
    for (const GeoPlane &plane : planes)
        if (Vec3::Dot(plane.normal, p) - plane.distance < 0.0f)
            return false;
    return true;
}
