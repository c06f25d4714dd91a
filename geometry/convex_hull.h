#pragma once
// The convex hull of a point cloud, as triangles of point numbers, built by Delaunay insertion
// under a large enclosing tetrahedron. Main thread only: it reseeds the process-wide generator
// (framework/random.h) on every call.
#include "geometry/vec3.h"

#include <cstdint>
#include <span>
#include <vector>

// Three numbers of points of the input list. Winding is not specified.
struct HullTriangle {
    uint32_t index[3] = {0, 0, 0};

    bool operator==(const HullTriangle &) const = default;
};

// A point in double precision, as the hull works on it.
struct HullPoint {
    double v[3] = {0.0, 0.0, 0.0};
};

// The most faces one point's cavity may gather; a point set that needs more gives no hull.
constexpr std::size_t kHullCavityLimit = 450;

// The same input always gives the same triangles. Fewer than four points in general position give
// a degenerate or empty list. An empty list also reports a cavity that grew past
// kHullCavityLimit; `failed`, when given, tells that case apart.
std::vector<HullTriangle> ConvexHull3D(std::span<const Vec3> points, bool *failed = nullptr);

// The points in double precision, each coordinate moved by up to half of 0.00001 times the largest
// size of the points' box, drawn from the generator after it is reseeded with 367. The move breaks
// coplanar and cospherical arrangements; it is the first step of ConvexHull3D.
std::vector<HullPoint> JitterHullPoints(std::span<const Vec3> points);
