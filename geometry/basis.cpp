#include "geometry/basis.h"

#include <cmath>

namespace {

Vec3 Cross(const Vec3 &a, const Vec3 &b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

} // namespace

void BuildBasisFromDirection(Matrix3 &out, const Vec3 &direction, const Vec3 &up) {
    Vec3 f = direction.Normalized();
    Vec3 u = up.Normalized();
    Vec3 side = Cross(f, u);
    if (!(side.LengthSquared() > 0.0f)) {
        // Any axis that is not along u gives a side vector perpendicular to it.
        Vec3 axis = std::fabs(u.x) < 0.5f ? Vec3(1.0f, 0.0f, 0.0f) : Vec3(0.0f, 0.0f, 1.0f);
        side = Cross(axis, u);
    }
    Vec3 r = side.Normalized();
    Vec3 t = Cross(r, u * -1.0f).Normalized();
    out = Matrix3(r.x, u.x, t.x, r.y, u.y, t.y, r.z, u.z, t.z);
}
