#pragma once
// Rotation quaternions (x, y, z, w). Rotations act on column vectors: q maps v to q·v·q*, and
// the rotation a followed by b is the Hamilton product b·a.
#include "geometry/vec3.h"

struct Matrix3;

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The identity.
    Quaternion() = default;
    Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    void SetIdentity() {
        x = y = z = 0.0f;
        w = 1.0f;
    }

    // out = this·rhs. out may be this or rhs.
    Quaternion &Multiply(Quaternion &out, const Quaternion &rhs) const;
    // out = this*·rhs: the rotation rhs expressed relative to this. out may be this or rhs.
    Quaternion &ConjugateMul(Quaternion &out, const Quaternion &rhs) const;

    // q·v·q* and q*·v·q; q is taken as unit and not normalised.
    static Vec3 Rotate(const Quaternion &q, const Vec3 &v);
    static Vec3 RotateInverse(const Quaternion &q, const Vec3 &v);

    // The axis need not be unit; an axis shorter than 2^-23 gives the identity.
    static Quaternion FromAxisAngle(const Vec3 &axis, float angle);
    static Quaternion FromMatrix(const Matrix3 &m);
    static Quaternion LookRotation(const Vec3 &direction, const Vec3 &up);
    // Shortest-arc interpolation; the result is not renormalised. out may be a or b.
    static Quaternion &Slerp(Quaternion &out, const Quaternion &a, const Quaternion &b, float t);
};

static_assert(std::is_trivially_copyable_v<Quaternion> && sizeof(Quaternion) == 16);
