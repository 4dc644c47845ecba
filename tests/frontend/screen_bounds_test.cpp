// What a sphere can cover on screen: the world behind a solid panel is left out on its strength,
// so the bounds must hold every pixel the sphere can reach, and say nothing for a sphere that
// reaches the eye's plane.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/gfx_math.h"

namespace {

using engine::Quat;
using engine::Vec3;

TEST(SphereOnScreen, BoundsHoldEveryPointOfTheSphere) {
  constexpr float kW = 540, kH = 960;
  const Vec3 eye{0, 12, -18};
  const Quat rot = Quat::FromEuler({35, 10, 0});
  const frontend::Mat4 vp =
      frontend::Perspective(50, kW / kH, 0.3f, 400) * frontend::ViewMatrix(eye, rot);
  struct Case {
    const char* name;
    Vec3 centre;
    float radius;
  };
  const Case cases[] = {
      {"ahead, small", {0, 0, 5}, 0.5f},
      {"ahead, large", {2, 1, 8}, 4},
      {"off to the side", {-9, 0, 2}, 1},
      {"far", {5, 0, 120}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frontend::ScreenRect on{};
    ASSERT_TRUE(frontend::SphereOnScreen(vp, c.centre, c.radius, kW, kH, on));
    EXPECT_LT(on.x0, on.x1);
    EXPECT_LT(on.y0, on.y1);
    for (int i = 0; i <= 24; ++i)
      for (int j = 0; j < 48; ++j) {
        const float th = 3.14159265f * static_cast<float>(i) / 24;
        const float ph = 6.2831853f * static_cast<float>(j) / 48;
        const Vec3 p =
            c.centre +
            Vec3{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)} * c.radius;
        float q[4];
        vp.Apply(p, q);
        ASSERT_GT(q[3], 0);
        const float x = (q[0] / q[3] * 0.5f + 0.5f) * kW, y = (q[1] / q[3] * 0.5f + 0.5f) * kH;
        EXPECT_GE(x, on.x0 - 1e-3f);
        EXPECT_LE(x, on.x1 + 1e-3f);
        EXPECT_GE(y, on.y0 - 1e-3f);
        EXPECT_LE(y, on.y1 + 1e-3f);
      }
  }
  // Reaching the eye, or behind it: no bounds.
  frontend::ScreenRect on{};
  EXPECT_FALSE(frontend::SphereOnScreen(vp, eye + rot.Rotate({0, 0, 0.2f}), 0.5f, kW, kH, on));
  EXPECT_FALSE(frontend::SphereOnScreen(vp, eye - rot.Rotate({0, 0, 10}), 1, kW, kH, on));
}

TEST(ScreenRect, ContainsOnlyWhatLiesWhollyInside) {
  const frontend::ScreenRect panel{60, 250, 480, 700};
  EXPECT_TRUE(panel.Contains({100, 300, 200, 400}));
  EXPECT_TRUE(panel.Contains(panel));
  EXPECT_FALSE(panel.Contains({50, 300, 200, 400}));   // out at the left
  EXPECT_FALSE(panel.Contains({100, 300, 200, 701}));  // out at the top
  EXPECT_FALSE(panel.Contains({0, 0, 540, 960}));      // round it
}

}  // namespace
