#pragma once
// Three-component vectors for points, directions and per-axis values, and the two-component
// texture coordinate. Plain values: stored in key-frame, vertex and frame arrays and copied
// word by word, so they must stay trivially copyable.
#include <cmath>
#include <type_traits>

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static Vec3 Vec3Zero() { return Vec3(0.0f, 0.0f, 0.0f); }

    Vec3 operator+(const Vec3 &o) const { return Vec3(x + o.x, y + o.y, z + o.z); }
    Vec3 operator-(const Vec3 &o) const { return Vec3(x - o.x, y - o.y, z - o.z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    // Multiplies by the reciprocal; a zero divisor is the caller's fault.
    Vec3 operator/(float s) const {
        const float inv = 1.0f / s;
        return Vec3(x * inv, y * inv, z * inv);
    }

    // In place; returns this vector.
    Vec3 &Scale(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    float LengthSquared() const { return x * x + y * y + z * z; }
    // No zero test: a zero vector gives a non-finite result.
    Vec3 Normalized() const {
        const float inv = 1.0f / std::sqrt(LengthSquared());
        return Vec3(x * inv, y * inv, z * inv);
    }

    static Vec3 ScaleBy(float s, const Vec3 &v) { return Vec3(s * v.x, s * v.y, s * v.z); }
    // v times 1/s; no zero test.
    static Vec3 DivideBy(float s, const Vec3 &v) {
        const float inv = 1.0f / s;
        return Vec3(v.x * inv, v.y * inv, v.z * inv);
    }
    static float Dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
};

struct Vec2 {
    float u = 0.0f;
    float v = 0.0f;

    Vec2() = default;
    Vec2(float u_, float v_) : u(u_), v(v_) {}

    Vec2 operator+(const Vec2 &o) const { return Vec2(u + o.u, v + o.v); }
    Vec2 operator-(const Vec2 &o) const { return Vec2(u - o.u, v - o.v); }
    Vec2 operator*(float s) const { return Vec2(u * s, v * s); }
};

static_assert(std::is_trivially_copyable_v<Vec3> && sizeof(Vec3) == 12);
static_assert(std::is_trivially_copyable_v<Vec2> && sizeof(Vec2) == 8);
