/*
 * Turns the triangles of a point cloud's convex hull into unit planes n·p = d, merging triangles
 * that lie in one plane. Each triangle's normal comes from a cross product, is turned toward the
 * mean of the points, normalised, and compared with the planes kept so far. When no plane
 * survives, a contradictory pair takes their place.
 */
#include "geometry/polytope_planes.h"

#include "geometry/convex_hull.h"
#include "geometry/geo_vector_ops.h"

#include <cmath>

namespace {

// Two hull faces closer than this in normal (squared distance) and offset are one face.
constexpr float kSameNormal = 0.001f;
constexpr float kSameOffset = 0.001f;
constexpr float kDegenerateNormal = 1e-6f;

bool IsKept(const PolytopePlaneList &planes, const Vec3 &n, float d) {
    for (const GeoPlane &kept : planes)
        if ((kept.normal - n).LengthSquared() < kSameNormal && std::fabs(d - kept.distance) < kSameOffset)
            return true;
    return false;
}

} // namespace

void BuildPolytopePlanes(std::span<const Vec3> points, PolytopePlaneList &planes) {
    planes.clear();
    if (!points.empty()) {
        Vec3 sum;
        for (const Vec3 &p : points)
            sum = sum + p;
        const Vec3 centroid = sum * (1.0f / static_cast<float>(points.size()));

        for (const HullTriangle &face : ConvexHull3D(points)) {
            const Vec3 &p0 = points[face.index[0]];
            const Vec3 &p1 = points[face.index[1]];
            const Vec3 &p2 = points[face.index[2]];
            Vec3 n = geo_detail::Cross(p1 - p0, p2 - p0);
            // The mean of the points lies within the hull, so a negative product means the normal
            // points outward. The test makes the winding of the hull's triangles irrelevant.
            if (Vec3::Dot(centroid - p0, n) < 0.0f)
                n = n * -1.0f;
            const float length = geo_detail::Length(n);
            // The length is twice the triangle's area, so slivers are dropped before the division
            // by it.
            if (length <= kDegenerateNormal)
                continue;
            n = n * (1.0f / length);
            const float d = Vec3::Dot(n, p0);
            if (!IsKept(planes, n, d))
                planes.push_back(GeoPlane{n, d});
        }
    }
    if (planes.empty()) {
        // x >= 1 and -x >= 1 together hold no point.
        planes.push_back(GeoPlane{Vec3(1.0f, 0.0f, 0.0f), 1.0f});
        planes.push_back(GeoPlane{Vec3(-1.0f, 0.0f, 0.0f), 1.0f});
    }
}
