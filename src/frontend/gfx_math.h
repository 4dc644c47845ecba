// Column-major 4x4 matrices for the renderer. The world is the engine's: x right, y up, z
// forward; view space is GL's, looking down -z, so the view matrix mirrors z.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/math.h"

namespace frontend {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
        r.at(row, c) = s;
      }
    return r;
  }
  // Applies to a point; returns clip-space x, y, z and w.
  void Apply(const engine::Vec3& p, float out[4]) const {
    for (int row = 0; row < 4; ++row)
      out[row] = at(row, 0) * p.x + at(row, 1) * p.y + at(row, 2) * p.z + at(row, 3);
  }
};

// Looks from `eye` along the rotation's forward (+z), its up (+y) up on screen.
inline Mat4 ViewMatrix(const engine::Vec3& eye, const engine::Quat& rot) {
  const engine::Vec3 right = rot.Rotate({1, 0, 0});
  const engine::Vec3 up = rot.Rotate({0, 1, 0});
  const engine::Vec3 fwd = rot.Rotate({0, 0, 1});
  Mat4 v;
  const engine::Vec3 rows[3] = {right, up, -fwd};
  for (int r = 0; r < 3; ++r) {
    v.at(r, 0) = rows[r].x;
    v.at(r, 1) = rows[r].y;
    v.at(r, 2) = rows[r].z;
    v.at(r, 3) = -rows[r].Dot(eye);
  }
  return v;
}

inline Mat4 Perspective(float fov_y_degrees, float aspect, float near_clip, float far_clip) {
  const float f = 1.0f / std::tan(fov_y_degrees * engine::kDegToRad * 0.5f);
  Mat4 p;
  p.at(0, 0) = f / aspect;
  p.at(1, 1) = f;
  p.at(2, 2) = (far_clip + near_clip) / (near_clip - far_clip);
  p.at(2, 3) = 2 * far_clip * near_clip / (near_clip - far_clip);
  p.at(3, 2) = -1;
  p.at(3, 3) = 0;
  return p;
}

inline Mat4 Ortho(float l, float r, float b, float t, float n, float f) {
  Mat4 o;
  o.at(0, 0) = 2 / (r - l);
  o.at(1, 1) = 2 / (t - b);
  o.at(2, 2) = -2 / (f - n);
  o.at(0, 3) = -(r + l) / (r - l);
  o.at(1, 3) = -(t + b) / (t - b);
  o.at(2, 3) = -(f + n) / (f - n);
  return o;
}

// The sky's gradient starts a little below the horizon; under that it is the clear colour, so
// only the rows above need the sky drawn. Given the camera's axes and half-view tangents,
// returns the lowest NDC y (-1 to 1) at which a ray at or above `elevation` (the sine of its
// angle over the horizon) can meet the screen, a row early to be safe; 1 when none can.
inline float SkyBottomNdc(const engine::Vec3& fwd, const engine::Vec3& right,
                          const engine::Vec3& up, float tan_x, float tan_y, float elevation) {
  constexpr int kRows = 64, kColumns = 8;
  auto reaches = [&](float y) {
    for (int c = 0; c <= kColumns; ++c) {
      const float x = -1.0f + 2.0f * static_cast<float>(c) / kColumns;
      const engine::Vec3 d = fwd + right * (x * tan_x) + up * (y * tan_y);
      const float len = d.Length();
      if (len > 0 && d.y >= elevation * len) return true;
    }
    return false;
  };
  for (int r = 0; r <= kRows; ++r) {
    const float y = -1.0f + 2.0f * static_cast<float>(r) / kRows;
    if (reaches(y)) return r == 0 ? -1.0f : y - 2.0f * 2.0f / kRows;
  }
  return 1.0f;
}

// Tile i of n across 0..1: neighbours overlap by `overlap` of a tile so that no pixel falls
// between them, while the first and last end exactly where the whole does, so that its edges
// stay where they were.
inline void TileSpan(int i, int n, float overlap, float& lo, float& hi) {
  const float w = 1.0f / static_cast<float>(n), pad = 0.5f * overlap * w;
  lo = i == 0 ? 0.0f : static_cast<float>(i) * w - pad;
  hi = i == n - 1 ? 1.0f : static_cast<float>(i + 1) * w + pad;
}

// A rectangle in window pixels, y up.
struct ScreenRect {
  float x0, y0, x1, y1;
  bool Contains(const ScreenRect& o) const {
    return x0 <= o.x0 && o.x1 <= x1 && y0 <= o.y0 && o.y1 <= y1;
  }
};

// What a sphere can cover of a width x height window seen through `view_proj`: the bounds of
// its bounding box's corners on screen. False when any corner lies at or behind the eye, where
// a projection says nothing.
inline bool SphereOnScreen(const Mat4& view_proj, const engine::Vec3& c, float radius, float width,
                           float height, ScreenRect& out) {
  out = {1e30f, 1e30f, -1e30f, -1e30f};
  for (int k = 0; k < 8; ++k) {
    const engine::Vec3 p{c.x + (k & 1 ? radius : -radius), c.y + (k & 2 ? radius : -radius),
                         c.z + (k & 4 ? radius : -radius)};
    float q[4];
    view_proj.Apply(p, q);
    if (q[3] <= 1e-4f) return false;
    const float x = (q[0] / q[3] * 0.5f + 0.5f) * width, y = (q[1] / q[3] * 0.5f + 0.5f) * height;
    out.x0 = std::min(out.x0, x), out.x1 = std::max(out.x1, x);
    out.y0 = std::min(out.y0, y), out.y1 = std::max(out.y1, y);
  }
  return true;
}

}  // namespace frontend
