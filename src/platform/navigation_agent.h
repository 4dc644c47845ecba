// The per-agent rules the navigation's step follows on top of DetourCrowd, apart so that the
// tests check them without a crowd: measuring what is left along the crowd's corners, braking
// so that the agent can stop on its stopping point, the step that reaches that point, and
// turning towards the motion. Private to navigation.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

namespace engine::nav {

// Closer than this to the stopping point counts as there (metres).
inline constexpr float kArriveEpsilon = 0.01f;

inline float Dist(const float* a, const float* b) {
  const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Length of the polyline from `from` through `n` corners (x, y, z each).
inline float PolylineLength(const float* from, const float* corners, int n) {
  float d = 0;
  const float* prev = from;
  for (int i = 0; i < n; ++i) {
    d += Dist(prev, corners + i * 3);
    prev = corners + i * 3;
  }
  return d;
}

// The point `dist` along that polyline (its last corner when beyond, `from` with none).
inline void PointAlong(const float* from, const float* corners, int n, float dist, float* out) {
  const float* prev = from;
  std::copy(from, from + 3, out);
  for (int i = 0; i < n; ++i) {
    const float* c = corners + i * 3;
    const float len = Dist(prev, c);
    if (dist < len) {
      const float t = dist / len;
      for (int k = 0; k < 3; ++k) out[k] = prev[k] + (c[k] - prev[k]) * t;
      return;
    }
    dist -= len;
    prev = c;
  }
  if (n > 0) std::copy(corners + (n - 1) * 3, corners + n * 3, out);
}

// Whether the agent may be within braking reach of its stopping point this step, so that what
// is left must be known in full (a partial measure is a lower bound).
inline bool NearStop(float remaining, float stop, float speed, float accel, float dt) {
  return remaining - stop < speed * speed / (2 * accel) + speed * dt;
}

// This step's speed cap: never faster than what still stops at the stopping point (v <= sqrt(2 a
// d)), with `accel` > 0.
inline float BrakingCap(float speed, float accel, float remaining, float stop) {
  return std::min(speed, std::sqrt(2 * accel * std::max(remaining - stop, 0.0f)));
}

// Whether a step that moved `moved` from a point `before` away from the path's end reached or
// passed the stopping point `stop` short of that end.
inline bool ReachesStop(float before, float moved, float stop) {
  return before > stop && moved >= before - stop - kArriveEpsilon;
}

// The yaw (degrees) after turning from `yaw` towards the motion (vx, vz) at no more than
// `max_turn` degrees; none when standing still or already facing it (the object is left as is).
std::optional<float> TurnTowardsMotion(float yaw, float vx, float vz, float max_turn);

}  // namespace engine::nav
