// The UI model's rules that do not need a window: how a canvas scales to the screen.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/ui.h"

namespace {

TEST(CanvasScale, BlendsWidthAndHeightRatios) {
  struct Case {
    float w, h, match, scale;
  } cases[] = {
      {540, 960, 0.5f, 0.5f},     // the reference shape at half size
      {1080, 960, 0, 1.0f},       // follows the width
      {1080, 960, 1, 0.5f},       // follows the height
      {1080, 1080, 0.5f, 0.75f},  // halfway in log space: sqrt(1 * 0.5625)
  };
  for (const Case& c : cases) {
    engine::Engine e;
    auto& canvas = e.CreateObject("C").AddComponent<engine::Canvas>();
    canvas.referenceResolution = {1080, 1920};
    canvas.matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas.ScaleFor(c.w, c.h), c.scale, 1e-4f)
        << c.w << "x" << c.h << " match " << c.match;
  }
}

}  // namespace
