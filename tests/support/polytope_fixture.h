#pragma once
// Volumes for the tests of triggers and camera zones.
#include "geometry/polytope_planes.h"

#include <vector>

namespace test_support {

// The planes of the unit box (-1 .. 1 on every axis): a volume that the frame it is given scales
// and places.
inline PolytopePlaneList UnitBoxPlanes() {
    std::vector<Vec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
    PolytopePlaneList planes;
    BuildPolytopePlanes(corners, planes);
    return planes;
}

} // namespace test_support
