#pragma once
// Small vector helpers shared by the geometric query, bounding-volume and hull sources. Private
// to geometry/.
#include "geometry/bounding_box.h"
#include "geometry/bounding_volume.h"
#include "geometry/vec3.h"

#include <cmath>
#include <limits>

namespace geo_detail {

constexpr float kFloatMax = std::numeric_limits<float>::max();

inline Vec3 Cross(const Vec3 &a, const Vec3 &b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline float Length(const Vec3 &v) {
    return std::sqrt(v.LengthSquared());
}

// The oriented box along the coordinate axes that an axis-aligned box is.
inline CBoundingBox AxisAlignedBoundingBox(const AxisBox &b) {
    CBoundingBox out;
    out.centre = (b.minimum + b.maximum) * 0.5f;
    out.axes[0] = Vec3(1.0f, 0.0f, 0.0f);
    out.axes[1] = Vec3(0.0f, 1.0f, 0.0f);
    out.axes[2] = Vec3(0.0f, 0.0f, 1.0f);
    const Vec3 half = (b.maximum - b.minimum) * 0.5f;
    out.extents[0] = half.x;
    out.extents[1] = half.y;
    out.extents[2] = half.z;
    out.radius = Length(half);
    return out;
}

} // namespace geo_detail
