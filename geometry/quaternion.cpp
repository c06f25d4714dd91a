/*
 * Computes rotation quaternions by Hamilton products, from an axis and angle or a matrix, and by
 * spherical interpolation. Composition and vector rotation both go through Product, with
 * conjugates formed by negating x, y and z in the call. No quaternion is normalised along the way,
 * so unit results depend on unit inputs.
 */
#include "geometry/quaternion.h"

#include "geometry/matrix3.h"

#include <cmath>

namespace {

// Hamilton product of (x1, y1, z1, w1) and (x2, y2, z2, w2).
Quaternion Product(float x1, float y1, float z1, float w1, const Quaternion &r) {
    return Quaternion(w1 * r.x + x1 * r.w + y1 * r.z - z1 * r.y, w1 * r.y - x1 * r.z + y1 * r.w + z1 * r.x,
                      w1 * r.z + x1 * r.y - y1 * r.x + z1 * r.w, w1 * r.w - x1 * r.x - y1 * r.y - z1 * r.z);
}

constexpr float kEpsilon = 1.1920929e-7f; // 2^-23

} // namespace

Quaternion &Quaternion::Multiply(Quaternion &out, const Quaternion &rhs) const {
    // The product is complete as a temporary before out is written, which is what lets out be this
    // or rhs.
    out = Product(x, y, z, w, rhs);
    return out;
}

Quaternion &Quaternion::ConjugateMul(Quaternion &out, const Quaternion &rhs) const {
    out = Product(-x, -y, -z, w, rhs);
    return out;
}

Vec3 Quaternion::Rotate(const Quaternion &q, const Vec3 &v) {
    // The vector travels as a quaternion with w = 0. For a unit q the final w is 0 again up to
    // rounding, so it is dropped.
    const Quaternion qv = Product(q.x, q.y, q.z, q.w, Quaternion(v.x, v.y, v.z, 0.0f));
    const Quaternion r = Product(qv.x, qv.y, qv.z, qv.w, Quaternion(-q.x, -q.y, -q.z, q.w));
    return Vec3(r.x, r.y, r.z);
}

Vec3 Quaternion::RotateInverse(const Quaternion &q, const Vec3 &v) {
    const Quaternion qv = Product(-q.x, -q.y, -q.z, q.w, Quaternion(v.x, v.y, v.z, 0.0f));
    const Quaternion r = Product(qv.x, qv.y, qv.z, qv.w, q);
    return Vec3(r.x, r.y, r.z);
}

Quaternion Quaternion::FromAxisAngle(const Vec3 &axis, float angle) {
    const float len = std::sqrt(axis.LengthSquared());
    if (len < kEpsilon)
        return Quaternion();
    const float h = angle * 0.5f;
    // Dividing by the length normalises the axis in the same step: axis (0, 0, 2) with angle pi
    // gives k = 0.5 and the quaternion (0, 0, 1, 0).
    const float k = std::sin(h) / len;
    return Quaternion(k * axis.x, k * axis.y, k * axis.z, std::cos(h));
}

Quaternion Quaternion::FromMatrix(const Matrix3 &m) {
    const float trace = m.m11 + m.m00 + m.m22;
    // For a rotation matrix the trace is 4w² - 1, so here r = 2|w| is above 1 and the division is
    // well conditioned.
    if (trace > 0.0f) {
        const float r = std::sqrt(trace + 1.0f);
        const float f = 0.5f / r;
        return Quaternion((m.m21 - m.m12) * f, (m.m02 - m.m20) * f, (m.m10 - m.m01) * f, 0.5f * r);
    }
    const float e[3][3] = {{m.m00, m.m01, m.m02}, {m.m10, m.m11, m.m12}, {m.m20, m.m21, m.m22}};
    static constexpr int kNext[3] = {1, 2, 0};
    // With a small w, the largest diagonal element picks the largest of x, y and z, which keeps r
    // away from zero. A half turn about z has the diagonal (-1, -1, 1): i = 2, r = 2, z = 1 and w
    // = 0.
    int i = 0;
    if (e[1][1] > e[0][0])
        i = 1;
    if (e[2][2] > e[i][i])
        i = 2;
    // j and k follow i cyclically, so one formula with one set of signs serves all three cases.
    const int j = kNext[i];
    const int k = kNext[j];
    const float r = std::sqrt(e[i][i] - (e[k][k] + e[j][j]) + 1.0f);
    const float f = 0.5f / r;
    float c[3];
    c[i] = 0.5f * r;
    c[j] = (e[i][j] + e[j][i]) * f;
    c[k] = (e[i][k] + e[k][i]) * f;
    return Quaternion(c[0], c[1], c[2], (e[k][j] - e[j][k]) * f);
}

Quaternion Quaternion::LookRotation(const Vec3 &direction, const Vec3 &up) {
    return FromMatrix(Matrix3::LookRotation(direction, up));
}

Quaternion &Quaternion::Slerp(Quaternion &out, const Quaternion &a, const Quaternion &b, float t) {
    float cosom = a.x * b.x + a.z * b.z + a.y * b.y + a.w * b.w;
    bool flip = false;
    // q and -q are the same rotation. A negative cosine means b is on the far side, so its weight
    // is negated below to take the shorter arc.
    if (cosom < 0.0f) {
        cosom = -cosom;
        flip = true;
    }
    float wa, wb;
    // Nearly equal inputs would bring sinom close to zero, so they get linear weights. That branch
    // also catches a cosine rounded above 1, for which acos has no result.
    if (1.0f - cosom > kEpsilon) {
        const float omega = std::acos(cosom);
        const float sinom = std::sin(omega);
        wa = std::sin((1.0f - t) * omega) / sinom;
        wb = std::sin(t * omega) / sinom;
    } else {
        wa = 1.0f - t;
        wb = t;
    }
    if (flip)
        wb = -wb;
    out = Quaternion(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
    return out;
}
