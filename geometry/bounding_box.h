#pragma once
// An oriented box: centre, bounding radius (the length of the half-extent vector), three unit
// axes and the half extent along each. Sixteen floats, the layout the model files store.
#include "geometry/vec3.h"

#include <type_traits>

struct CBoundingBox {
    Vec3 centre;
    float radius = 0.0f;
    Vec3 axes[3];
    float extents[3] = {0.0f, 0.0f, 0.0f};
};

static_assert(std::is_trivially_copyable_v<CBoundingBox> && sizeof(CBoundingBox) == 64);
