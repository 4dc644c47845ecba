// The page's world resolution follows the pace of its drawn frames: down in steps while frames
// are slow, back up when they have room, never below the renderer's floor, and deaf to hitches.
#include <gtest/gtest.h>

#include "frontend/renderer.h"
#include "frontend/world_scale.h"

namespace {

using frontend::WorldScaleGovernor;

// Feeds `windows` full windows of frames `ms` apart; returns the scale after them.
float Feed(WorldScaleGovernor& g, double ms, int windows) {
  float s = g.scale();
  for (int i = 0; i < windows * WorldScaleGovernor::kWindow; ++i) s = g.Frame(ms);
  return s;
}

TEST(WorldScaleGovernor, FollowsThePace) {
  struct Case {
    const char* name;
    double ms;
    int windows;
    float want;
  } cases[] = {
      {"60 fps: full resolution", 1000.0 / 60, 3, 1.0f},
      {"between the marks: stays", 1000.0 / 36, 5, 1.0f},
      {"25 fps: one step down a window", 40, 2, 0.8f},
      {"10 fps for long: down to the floor, no further", 100, 20, frontend::kMinWorldScale},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldScaleGovernor g;
    EXPECT_NEAR(Feed(g, c.ms, c.windows), c.want, 1e-4);
  }
}

TEST(WorldScaleGovernor, ComesBackUpWhenFramesHaveRoom) {
  WorldScaleGovernor g;
  Feed(g, 50, 3);
  EXPECT_NEAR(g.scale(), 0.7f, 1e-4);
  // Only a part of a window: no judgement yet.
  for (int i = 0; i < WorldScaleGovernor::kWindow - 1; ++i) g.Frame(1000.0 / 60);
  EXPECT_NEAR(g.scale(), 0.7f, 1e-4);
  EXPECT_NEAR(Feed(g, 1000.0 / 60, 5), 1.0f, 1e-4);
}

TEST(WorldScaleGovernor, HitchesAndNonsenseAreNotThePace) {
  WorldScaleGovernor g;
  // A hidden page or a long hitch between fast frames: the fast frames decide.
  for (int i = 0; i < 5 * WorldScaleGovernor::kWindow; ++i) {
    g.Frame(1000.0 / 60);
    g.Frame(i % 7 == 0 ? 5000.0 : 0.0);
    g.Frame(-3);
  }
  EXPECT_FLOAT_EQ(g.scale(), 1.0f);
}

TEST(WorldScaleGovernor, APinnedScaleStays) {
  WorldScaleGovernor g;
  g.Pin(1);
  EXPECT_FLOAT_EQ(Feed(g, 100, 10), 1.0f);
  g.Pin(0.1f);  // below the floor: the floor
  EXPECT_FLOAT_EQ(g.scale(), frontend::kMinWorldScale);
  EXPECT_FLOAT_EQ(Feed(g, 5, 10), frontend::kMinWorldScale);
}

}  // namespace

namespace {

// The desktop's and the page's choice of scale: the governor only where the resolution follows
// the frame rate, the battery saver's ceiling over either, a pinned scale over both.
TEST(ChooseWorldScale, FollowsTheSwitches) {
  struct Case {
    const char* name;
    bool adaptive, saver, pin;
    float want;
  } cases[] = {
      {"neither: full resolution however slow", false, false, false, 1.0f},
      {"adaptive: the governor steps down", true, false, false, 0.8f},
      {"saver alone: its ceiling", false, true, false, frontend::kSaverWorldScale},
      {"both: the lower of the two", true, true, false, frontend::kSaverWorldScale},
      {"pinned: the pin, whatever the switches", true, true, true, 0.9f},
  };
  for (const Case& c : cases) {
    WorldScaleGovernor g;
    if (c.pin) g.Pin(0.9f);
    float s = 0;
    for (int i = 0; i < 2 * WorldScaleGovernor::kWindow; ++i)
      s = frontend::ChooseWorldScale(g, c.adaptive, c.saver, 40);  // 25 frames a second
    EXPECT_FLOAT_EQ(s, c.want) << c.name;
  }
}

TEST(ChooseWorldScale, TheSaverDrawsEveryOtherTickOfA60HzDisplay) {
  EXPECT_FALSE(frontend::SaverFrameDue(1000.0 / 60));
  EXPECT_TRUE(frontend::SaverFrameDue(2000.0 / 60));
  EXPECT_TRUE(frontend::SaverFrameDue(2000.0 / 60 - 1)) << "a tick a hair early still counts";
  EXPECT_FALSE(frontend::SaverFrameDue(1000.0 / 144 * 3));
}

}  // namespace
