/*
 * Works on flat float arrays with three values per corner. The two polyline functions walk the
 * same legs, one adding them up and the other using up a distance. InsideFootprint depends on the
 * corner order that FootprintCorners writes, and FollowSurfacePoint moves and turns an object
 * through its Transform.
 */
#include "platform/nav_geometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

float Dist(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

float PolylineLength(const float* from, const float* corners, int n) {
  float d = 0;
  const float* prev = from;
  for (int i = 0; i < n; ++i) {
    d += Dist(prev, corners + i * 3);
    prev = corners + i * 3;
  }
  return d;
}

// Uses up dist leg by leg: with legs of 3 and 4 and dist 5, the first leaves 2, so the point lies
// halfway along the second.
void PointAlong(const float* from, const float* corners, int n, float dist, float* out) {
  const float* prev = from;
  std::copy(from, from + 3, out);
  for (int i = 0; i < n; ++i) {
    const float* c = corners + i * 3;
    const float len = Dist(prev, c);
    // For a dist of zero or more, a zero-length leg fails this test, so the division below never
    // sees zero.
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

void FootprintCorners(const Transform& t, float grow, float* corners) {
  const Vec3 c = t.position();
  const Vec3 s = t.localScale();
  const float hx = std::fabs(s.x) * 0.5f + grow;
  const float hz = std::fabs(s.z) * 0.5f + grow;
  const Vec3 ax = t.rotation().Rotate({1, 0, 0});
  float dx = ax.x, dz = ax.z;
  const float len = std::sqrt(dx * dx + dz * dz);
  // Tilt shortens the flattened x axis, so it is scaled back to length 1; a vertical one has no
  // heading and falls back to world x.
  if (len > 1e-6f) {
    dx /= len;
    dz /= len;
  } else {
    dx = 1;
    dz = 0;
  }
  // Local x axis (dx, dz), local z axis (-dz, dx).
  const float lx[4] = {-hx, -hx, hx, hx};
  const float lz[4] = {-hz, hz, hz, -hz};
  for (int i = 0; i < 4; ++i) {
    corners[i * 3 + 0] = c.x + lx[i] * dx - lz[i] * dz;
    corners[i * 3 + 1] = c.y;
    corners[i * 3 + 2] = c.z + lx[i] * dz + lz[i] * dx;
  }
}

bool InsideFootprint(const float* corners, float x, float z, float margin) {
  // The corners run (-,-), (-,+), (+,+), (+,-): test against both local axes.
  const float* a = corners;
  const float* b = corners + 3;  // along local z
  const float* d = corners + 9;  // along local x
  const float ex = d[0] - a[0], ez = d[2] - a[2];
  const float fx = b[0] - a[0], fz = b[2] - a[2];
  const float lx = std::sqrt(ex * ex + ez * ez), lz = std::sqrt(fx * fx + fz * fz);
  const float px = x - a[0], pz = z - a[2];
  // Distance from corner a along the edge, in world units: an edge of 4 with margin 0.5 accepts
  // -0.5 to 4.5.
  const float u = lx > 0 ? (px * ex + pz * ez) / lx : 0;
  const float v = lz > 0 ? (px * fx + pz * fz) / lz : 0;
  return u >= -margin && u <= lx + margin && v >= -margin && v <= lz + margin;
}

Vec3 FollowSurfacePoint(Transform& t, const Vec3& point, float base_offset, const Vec3& velocity,
                        float angular_speed, float dt) {
  t.set_position(point + Vec3{0, base_offset, 0});
  const Vec3 written = t.position();
  const Vec3& v = velocity;
  // Below about 0.0001 units per second across the ground the heading means nothing, so the yaw
  // stays.
  if (dt <= 0 || v.x * v.x + v.z * v.z < 1e-8f) return written;
  const Vec3 e = t.eulerAngles();
  // Yaw 0 faces +z and 90 faces +x, hence x comes first.
  const float want = std::atan2(v.x, v.z) / kDegToRad;
  const float delta = DeltaAngle(e.y, want);
  if (std::fabs(delta) < 1e-3f) return written;
  // At 120 degrees per second and dt 0.1 the limit is 12, so a turn from 350 to 10 covers 12 of
  // its 20 degrees.
  const float max_turn = std::max(angular_speed, 0.0f) * dt;
  const float turn = std::fabs(delta) <= max_turn ? delta : std::copysign(max_turn, delta);
  t.set_eulerAngles({e.x, e.y + turn, e.z});
  return written;
}

}  // namespace engine
