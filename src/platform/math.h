// Small vector, rotation and colour types shared by the engine and the game.
// Units: metres for positions, degrees for Euler angles. Euler angles follow the usual
// game-engine order: a rotation applies Z first, then X, then Y.
#pragma once

#include <cmath>

namespace engine {

struct Vec2 {
  float x = 0, y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;

  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
  Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
  friend bool operator==(const Vec3&, const Vec3&) = default;

  float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
  Vec3 Cross(const Vec3& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  float SqrLength() const { return Dot(*this); }
  float Length() const { return std::sqrt(SqrLength()); }
  Vec3 Scaled(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
  static Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

// Screen or UI rectangle: lower-left corner and size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static Quat AxisAngle(const Vec3& axis, float degrees);
  static Quat FromEuler(const Vec3& degrees);
  Vec3 ToEuler() const;  // each angle in [0, 360)
  // Defined here, not in math.cpp: every transform read goes through these, many times a frame.
  Quat operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vec3 Rotate(const Vec3& v) const {
    const Vec3 u{x, y, z};
    const Vec3 t = u.Cross(v) * 2.0f;
    return v + t * w + u.Cross(t);
  }
  Quat Inverse() const { return {-x, -y, -z, w}; }
  Quat Normalized() const {
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n == 0) return {};
    return {x / n, y / n, z / n, w / n};
  }
};

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Wraps an angle into [0, 360).
float WrapDegrees(float a);
// The signed difference b - a the short way round, in (-180, 180].
float DeltaAngle(float a, float b);

}  // namespace engine
