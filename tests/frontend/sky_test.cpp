// The sky is drawn only above the row SkyBottomNdc gives: below it every ray must be under the
// gradient's start (else the sky would show a seam of clear colour), and the strip should not
// start far lower than needed (else it pays for rows that cannot show sky).
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/gfx_math.h"
#include "frontend/renderer_shaders.h"

namespace {

using engine::Quat;
using engine::Vec3;

struct Camera {
  const char* name;
  Vec3 euler;  // degrees: pitch (down positive), yaw, roll
  float fov;   // vertical, degrees
  float aspect;
};

float Elevation(const Vec3& fwd, const Vec3& right, const Vec3& up, float tx, float ty, float x,
                float y) {
  const Vec3 d = fwd + right * (x * tx) + up * (y * ty);
  return d.y / d.Length();
}

TEST(SkyStrip, CoversEveryRowTheGradientReachesAndLittleMore) {
  const Camera cameras[] = {
      {"play view, pitched down", {35, 20, 0}, 60, 390.0f / 844.0f},
      {"level", {0, 0, 0}, 60, 390.0f / 844.0f},
      {"looking up", {-40, 0, 0}, 60, 16.0f / 9.0f},
      {"just under the horizon", {12, 90, 0}, 40, 9.0f / 16.0f},
      {"rolled", {20, 0, 25}, 60, 1.0f},
      {"wide, landscape", {25, 200, 0}, 90, 2.2f},
  };
  for (const Camera& c : cameras) {
    SCOPED_TRACE(c.name);
    const Quat q = Quat::FromEuler(c.euler);
    const Vec3 fwd = q.Rotate({0, 0, 1}), right = q.Rotate({1, 0, 0}), up = q.Rotate({0, 1, 0});
    const float ty = std::tan(c.fov * engine::kDegToRad * 0.5f), tx = ty * c.aspect;
    const float bottom = frontend::SkyBottomNdc(fwd, right, up, tx, ty, frontend::kSkyFrom);
    ASSERT_GE(bottom, -1.0f);
    ASSERT_LE(bottom, 1.0f);
    // Below the strip: nothing of the gradient, at any pixel of a fine grid.
    float lowest_sky = 2.0f;
    for (int i = 0; i <= 400; ++i)
      for (int j = 0; j <= 100; ++j) {
        const float y = -1.0f + 2.0f * static_cast<float>(i) / 400.0f;
        const float x = -1.0f + 2.0f * static_cast<float>(j) / 100.0f;
        const bool sky = Elevation(fwd, right, up, tx, ty, x, y) >= frontend::kSkyFrom;
        if (sky) lowest_sky = std::min(lowest_sky, y);
        if (y < bottom) {
          EXPECT_FALSE(sky) << "x " << x << " y " << y << " bottom " << bottom;
        }
      }
    if (lowest_sky <= 1.0f) {
      EXPECT_LT(lowest_sky - std::max(bottom, -1.0f), 0.2f) << "the strip starts too low";
    } else {
      EXPECT_EQ(bottom, 1.0f) << "no sky on screen, yet a strip";
    }
  }
}

TEST(SkyStrip, NoneWhenLookingStraightDown) {
  const Quat q = Quat::FromEuler({89.5f, 0, 0});
  const float ty = std::tan(30 * engine::kDegToRad);
  EXPECT_EQ(frontend::SkyBottomNdc(q.Rotate({0, 0, 1}), q.Rotate({1, 0, 0}), q.Rotate({0, 1, 0}),
                                   ty, ty, frontend::kSkyFrom),
            1.0f);
}

}  // namespace
