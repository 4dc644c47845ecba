// The browser page's rules that need no browser: the canvas's pixels, the safe area from the
// page's insets, where a touch lands, and which keys the page hands the game.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frontend/held_keys.h"
#include "frontend/page_geometry.h"

namespace {

using frontend::CanvasSize;
using frontend::CssInsets;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PageCanvas, DevicePixelsForTheCssSize) {
  struct Case {
    double css_w, css_h, dpr;
    int w, h;
  } cases[] = {
      {390, 844, 2, 780, 1688},          // a phone at two device pixels
      {390, 844, 3, 1170, 2532},         // and at three
      {392.7, 844.4, 2.75, 1080, 2322},  // fractional ratio: whole pixels, rounded
      {360, 640, 0, 360, 640},           // a ratio of 0: one device pixel per CSS pixel
      {360, 640, -2, 360, 640},
      {360, 640, kNaN, 360, 640},
      {0, 640, 2, 0, 1280},  // no layout yet
      {kNaN, 640, 2, 0, 1280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.css_w << "x" << c.css_h << " at " << c.dpr);
    const CanvasSize s = frontend::CanvasPixels(c.css_w, c.css_h, c.dpr);
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
  }
}

TEST(PageSafeArea, InsetsBecomeTheUisRectangleFromTheLowerLeft) {
  const CanvasSize phone{780, 1688};  // 390 x 844 CSS px at 2
  struct Case {
    const char* name;
    CssInsets in;
    engine::Rect want;
  } cases[] = {
      {"no insets", {}, {0, 0, 780, 1688}},
      // A notch at the top and a home bar at the bottom: the bottom inset lifts the area.
      {"notch and home bar", {47, 0, 34, 0}, {0, 68, 780, 1688 - 94 - 68}},
      {"landscape sides", {0, 44, 21, 44}, {88, 42, 780 - 176, 1688 - 42}},
      {"nonsense counts as none", {-10, kNaN, kNaN, -3}, {0, 0, 780, 1688}},
      // More inset than canvas: an empty area where the two meet, never a negative one.
      {"insets larger than the canvas", {0, 500, 0, 300}, {780 * 3.0f / 8.0f, 0, 0, 1688}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::Rect r = frontend::SafeArea(c.in, 2, phone);
    EXPECT_FLOAT_EQ(r.x, c.want.x);
    EXPECT_FLOAT_EQ(r.y, c.want.y);
    EXPECT_FLOAT_EQ(r.width, c.want.width);
    EXPECT_FLOAT_EQ(r.height, c.want.height);
    EXPECT_GE(r.width, 0);
    EXPECT_GE(r.height, 0);
  }
}

TEST(PageTouch, CssPointsLandOnWindowPixelsCountedFromTheBottom) {
  const CanvasSize phone{1170, 2532};  // 390 x 844 at 3
  struct Case {
    double x, y;
    float want_x, want_y;
  } cases[] = {
      {0, 0, 0, 2532},        // top-left corner
      {390, 844, 1170, 0},    // bottom-right corner
      {195, 422, 585, 1266},  // the middle
      {10.5, 800.25, 31.5, 131.25},
  };
  for (const Case& c : cases) {
    const engine::Vec2 p = frontend::WindowPoint(c.x, c.y, 3, phone);
    EXPECT_FLOAT_EQ(p.x, c.want_x) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(p.y, c.want_y) << c.x << "," << c.y;
  }
  // A ratio the browser did not give counts as 1, as for the canvas's size.
  const engine::Vec2 p = frontend::WindowPoint(20, 30, 0, {360, 640});
  EXPECT_FLOAT_EQ(p.x, 20);
  EXPECT_FLOAT_EQ(p.y, 610);
}

TEST(PageKeys, OnlyTheGamesKeysAreTaken) {
  struct Case {
    const char* code;
    bool taken;
    engine::Key key;
  } cases[] = {
      {"Space", true, engine::Key::kSpace},
      {"KeyW", true, engine::Key::kW},
      {"KeyS", true, engine::Key::kS},
      {"ArrowUp", true, engine::Key::kUp},
      {"ArrowDown", true, engine::Key::kDown},
      {"Escape", true, engine::Key::kEscape},
      // The browser's own keys stay the browser's.
      {"F5", false, {}},
      {"KeyR", false, {}},
      {"Tab", false, {}},
      {"keyw", false, {}},
      {"", false, {}},
      {"Escape ", false, {}},
  };
  for (const Case& c : cases) {
    const auto k = frontend::KeyFromDomCode(c.code);
    EXPECT_EQ(k.has_value(), c.taken) << "'" << c.code << "'";
    if (k && c.taken) {
      EXPECT_EQ(*k, c.key) << c.code;
    }
  }
}

TEST(HeldKeys, TheVerticalAxisAndTheBackTap) {
  frontend::HeldKeys keys;
  engine::Input in;
  auto press = [&](engine::Key k, bool held, bool repeat = false) {
    keys.Set(k, held, repeat, in);
    keys.Apply(in);
  };
  press(engine::Key::kW, true);
  EXPECT_TRUE(in.GetKey(engine::Key::kW));
  EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 1);
  press(engine::Key::kDown, true);  // both ways at once: standing
  EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 0);
  press(engine::Key::kW, false);
  EXPECT_FALSE(in.GetKey(engine::Key::kW));
  EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), -1);
  press(engine::Key::kDown, false);
  EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 0);

  // Escape: held while down, and one back tap a press, not one per keyboard repeat.
  press(engine::Key::kEscape, true);
  EXPECT_TRUE(in.GetKey(engine::Key::kEscape));
  EXPECT_TRUE(in.GetKeyDown(engine::Key::kEscape));
  in.EndFrame();
  press(engine::Key::kEscape, true, true);
  EXPECT_FALSE(in.GetKeyDown(engine::Key::kEscape));
  press(engine::Key::kEscape, false);
  EXPECT_FALSE(in.GetKey(engine::Key::kEscape));
  EXPECT_FALSE(in.GetKeyDown(engine::Key::kEscape));
  // Other keys never tap.
  press(engine::Key::kSpace, true);
  EXPECT_TRUE(in.GetKey(engine::Key::kSpace));
  EXPECT_FALSE(in.GetKeyDown(engine::Key::kSpace));
}

}  // namespace
