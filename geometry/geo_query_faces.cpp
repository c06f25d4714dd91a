// The sphere and segment tests against one face of a compiled mesh.
#include "geometry/geo_query.h"

#include "geometry/mesh_geometry.h"

#include <cmath>

namespace {

// Single-precision epsilon: how far outside an edge plane a segment's crossing may lie.
constexpr float kEdgeSlack = -1.1920929e-7f;

// Positive on the side the normal points to. Edge planes face into the triangle, so a negative
// value there means outside that edge.
float PlaneDistance(const DbPlane &plane, const Vec3 &p) {
    return Vec3::Dot(plane.normal, p) - plane.distance;
}

} // namespace

CollisionHit CollideSphereFace(const Vec3 &c, float r, const CMeshGeometry &mesh, uint16_t f, uint32_t flags,
                               float edgeTolerance) {
    const CollisionHit miss{c, 0};
    const DbPlane &face = mesh.facePlanes[f];
    const float h = PlaneDistance(face, c);
    // The flags open a window for h: front alone gives (0, r), both give (−r, r), neither gives an
    // empty one. The negated test below also turns a NaN distance into a miss.
    const float lower = (flags & kHitBack) ? -r : 0.0f;
    const float upper = (flags & kHitFront) ? r : 0.0f;
    if (!(lower < h && h < upper))
        return miss;
    const uint32_t side = h >= 0.0f ? kHitFront : kHitBack;

    const std::size_t first = 3 * static_cast<std::size_t>(f);
    for (std::size_t i = 0; i < 3; ++i) {
        const float e = PlaneDistance(mesh.edgePlanes[first + i], c);
        if (e >= edgeTolerance)
            continue;
        // Outside this edge (or too close to it to trust the face): only the edge can be touched.
        if ((flags & kHitEdge) && e * e + h * h < r * r) {
            // e² + h² is measured to the endless line through the edge, so it can pass for a
            // centre beyond a corner. The distance to the segment itself decides.
            const Vec3 &v0 = mesh.positions[mesh.indices[first + i]];
            const Vec3 &v1 = mesh.positions[mesh.indices[first + (i + 1) % 3]];
            const Vec3 q = ClosestPointOnSegment(c, v0, v1);
            if ((q - c).LengthSquared() < r * r)
                return CollisionHit{q, side | kHitEdge};
        }
        return miss;
    }
    if (!(flags & kHitFace))
        return miss;
    return CollisionHit{ProjectPointOnPlane(c, face.normal, face.distance), side | kHitFace};
}

CollisionHit CollideSegmentFace(const Vec3 &a, const Vec3 &b, const CMeshGeometry &mesh, uint16_t f,
                                uint32_t flags) {
    const CollisionHit miss{a, 0};
    const DbPlane &face = mesh.facePlanes[f];
    const float ha = PlaneDistance(face, a);
    const uint32_t side = ha > 0.0f ? (flags & kHitFront) : (flags & kHitBack);
    if (side == 0)
        return miss;
    const float hb = PlaneDistance(face, b);
    // Strictly opposite signs also keep hb − ha from being zero in the division below.
    if (!(ha * hb < 0.0f))
        return miss;
    // With ha = 3 and hb = −1 the factor is −1 / −4 = 0.25, so p lies a quarter of the way back
    // from b to a.
    const Vec3 p = b - (b - a) * (hb / (hb - ha));
    const std::size_t first = 3 * static_cast<std::size_t>(f);
    for (std::size_t i = 0; i < 3; ++i)
        if (PlaneDistance(mesh.edgePlanes[first + i], p) < kEdgeSlack)
            return miss;
    return CollisionHit{p, side | kHitFace};
}
