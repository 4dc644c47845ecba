#include "platform/math.h"

#include <algorithm>

namespace engine {

Quat Quat::AxisAngle(const Vec3& axis, float degrees) {
  const float len = axis.Length();
  if (len == 0) return {};
  const float half = degrees * kDegToRad * 0.5f;
  const float s = std::sin(half) / len;
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quat Quat::FromEuler(const Vec3& e) {
  // Applied Z, then X, then Y: q = qy * qx * qz.
  return AxisAngle({0, 1, 0}, e.y) * AxisAngle({1, 0, 0}, e.x) * AxisAngle({0, 0, 1}, e.z);
}

Vec3 Quat::ToEuler() const {
  // Inverse of FromEuler for the Y-X-Z composition.
  const Quat q = Normalized();
  const float sinx = 2.0f * (q.w * q.x - q.y * q.z);
  float ex, ey, ez;
  if (std::fabs(sinx) >= 0.99999f) {
    // Gimbal lock: X at +-90 degrees; put the whole remaining turn into Y.
    ex = std::copysign(90.0f, sinx);
    ey = std::atan2(2.0f * (q.w * q.y - q.x * q.z), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) /
         kDegToRad;
    ez = 0;
  } else {
    ex = std::asin(sinx) / kDegToRad;
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) /
         kDegToRad;
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) /
         kDegToRad;
  }
  return {WrapDegrees(ex), WrapDegrees(ey), WrapDegrees(ez)};
}

float WrapDegrees(float a) {
  float r = std::fmod(a, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r = 0;
  // Snap values within rounding noise of a whole degree, so 90 reads 90 and not 89.99999.
  const float nearest = std::round(r);
  if (std::fabs(r - nearest) < 1e-4f) r = nearest == 360.0f ? 0.0f : nearest;
  return r;
}

float DeltaAngle(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

}  // namespace engine
