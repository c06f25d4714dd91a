#pragma once
// The face planes of a convex polytope given as a point cloud, normals pointing inward, for the
// point-inside test of the decor's boxes and trigger volumes (PointInPolytope, geo_query.h).
#include "geometry/geo_query.h"
#include "geometry/vec3.h"

#include <span>

// Replaces the content of planes with one plane per distinct face of the points' convex
// hull, in the hull's face order; coplanar hull triangles give one plane. A point set that yields
// no plane at all (no points, a hull that could not be built, or only faces without area) gives
// two opposite planes that no point satisfies, so the volume holds nothing rather than everything.
void BuildPolytopePlanes(std::span<const Vec3> points, PolytopePlaneList &planes);
