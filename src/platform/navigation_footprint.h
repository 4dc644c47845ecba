// The corners of a box's footprint on the navigation surface: what the surface build cuts for
// each ground piece and obstacle.
#pragma once

#include <cmath>

#include "platform/object.h"

namespace engine {

// The four corners (x, y, z each) of the box's top or base, grown by `grow` on every side, in
// counter-clockwise order seen from above with +y up: (-,-), (-,+), (+,+), (+,-) of the local
// (x, z) axes.
inline void FootprintCorners(const Transform& t, float grow, float* corners) {
  const Vec3 c = t.position();
  const Vec3 s = t.localScale();
  const float hx = std::fabs(s.x) * 0.5f + grow;
  const float hz = std::fabs(s.z) * 0.5f + grow;
  // Only the turn about the vertical axis counts: the surface stays flat.
  const Vec3 ax = t.rotation().Rotate({1, 0, 0});
  float dx = ax.x, dz = ax.z;
  const float len = std::sqrt(dx * dx + dz * dz);
  if (len > 1e-6f) {
    dx /= len;
    dz /= len;
  } else {
    dx = 1;
    dz = 0;
  }
  const float lx[4] = {-hx, -hx, hx, hx};
  const float lz[4] = {-hz, hz, hz, -hz};
  for (int i = 0; i < 4; ++i) {
    corners[i * 3 + 0] = c.x + lx[i] * dx - lz[i] * dz;
    corners[i * 3 + 1] = c.y;
    corners[i * 3 + 2] = c.z + lx[i] * dz + lz[i] * dx;
  }
}

}  // namespace engine
