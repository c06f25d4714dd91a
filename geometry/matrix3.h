#pragma once
// 3×3 rotation matrices in row-major order, acting on column vectors (v' = M·v).
#include "geometry/vec3.h"

struct Quaternion;

struct Matrix3 {
    float m00 = 1.0f, m01 = 0.0f, m02 = 0.0f;
    float m10 = 0.0f, m11 = 1.0f, m12 = 0.0f;
    float m20 = 0.0f, m21 = 0.0f, m22 = 1.0f;

    // The identity.
    Matrix3() = default;
    Matrix3(float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21, float a22)
        : m00(a00), m01(a01), m02(a02), m10(a10), m11(a11), m12(a12), m20(a20), m21(a21), m22(a22) {}

    // The axis is normalised here, without a zero test.
    static Matrix3 FromAxisAngle(const Vec3 &axis, float angle);
    // q is taken as unit.
    static Matrix3 FromQuaternion(const Quaternion &q);
    // Columns s, v, d: local +z goes onto the direction. An up vector (nearly) parallel to the
    // direction is replaced by its components turned one place.
    static Matrix3 LookRotation(const Vec3 &direction, const Vec3 &up);

    Vec3 operator*(const Vec3 &v) const {
        return Vec3(m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                    m20 * v.x + m21 * v.y + m22 * v.z);
    }
};

static_assert(std::is_trivially_copyable_v<Matrix3> && sizeof(Matrix3) == 36);
