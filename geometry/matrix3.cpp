/*
 * Builds rotation matrices from an axis and angle, from a unit quaternion, or from a viewing
 * direction with an up hint.
 */
#include "geometry/matrix3.h"

#include "geometry/quaternion.h"

#include <cmath>

namespace {

Vec3 Cross(const Vec3 &a, const Vec3 &b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

} // namespace

// Rodrigues' formula. A quarter turn about +z gives m10 = 1 and m00 = 0, so +x goes to +y.
Matrix3 Matrix3::FromAxisAngle(const Vec3 &axis, float angle) {
    const Vec3 n = axis * (1.0f / std::sqrt(axis.LengthSquared()));
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float x = n.x, y = n.y, z = n.z;
    return Matrix3(c + t * x * x, t * x * y - z * s, t * x * z + y * s, //
                   t * x * y + z * s, c + t * y * y, t * y * z - x * s, //
                   t * x * z - y * s, t * y * z + x * s, c + t * z * z);
}

Matrix3 Matrix3::FromQuaternion(const Quaternion &q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return Matrix3(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y),
                   2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x),
                   2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
}

Matrix3 Matrix3::LookRotation(const Vec3 &direction, const Vec3 &up) {
    const Vec3 d = direction * (1.0f / std::sqrt(direction.LengthSquared()));
    Vec3 s = Cross(d, up);
    // A short cross product means up is almost parallel to d and gives no usable sideways
    // direction. An up of (0, 1, 0) is then replaced by (1, 0, 0).
    if (s.x * s.x + s.y * s.y + s.z * s.z < 1e-5f)
        s = Cross(d, Vec3(up.y, up.z, up.x));
    s = s * (1.0f / std::sqrt(s.LengthSquared()));
    // d and s are perpendicular unit vectors, so v needs no normalising. It points away from up,
    // and s × v = d makes this a rotation without mirroring.
    const Vec3 v = Cross(d, s);
    return Matrix3(s.x, v.x, d.x, s.y, v.y, d.y, s.z, v.z, d.z);
}
