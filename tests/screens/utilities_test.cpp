// The camera rigs, the safe-area pinning and the icon previews.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/camera_manager.h"
#include "platform/render.h"
#include "screens/icon_preview.h"
#include "screens/pin_to_safe_area.h"
#include "support/scene_fixture.h"

namespace {

using scenes_test::Game;

// The number of visits is independent of the number of rigs, so a case can go round the list more
// than once.
struct CameraCase {
  const char* name;
  std::vector<bool> parent_active;  // one rig under each parent
  std::vector<int> visits;          // the active rig after each ChangeCamera
};

class Cameras : public ::testing::TestWithParam<CameraCase> {};

TEST_P(Cameras, ChangeCameraSkipsRigsUnderInactiveParents) {
  const CameraCase& c = GetParam();
  Game g;
  CameraManager* cm = nullptr;
  g.Scene("S", [&](engine::Engine& e) {
    cm = &e.CreateObject("Cameras").AddComponent<CameraManager>();
    for (size_t i = 0; i < c.parent_active.size(); ++i) {
      auto& parent = e.CreateObject("Parent" + std::to_string(i));
      auto& rig = e.CreateObject("Rig" + std::to_string(i), &parent.transform());
      rig.AddComponent<engine::Camera>();
      // Switching the parent off leaves the rig's own activeSelf as it was. That lets the test
      // tell a rig that was not chosen from one whose parent is inactive.
      parent.SetActive(c.parent_active[i]);
      cm->cameras.push_back(&rig);
    }
    e.CreateObject("Button").AddComponent<engine::Button>().Bind(*cm, "ChangeCamera");
  });
  g.e().LoadScene(0);
  g.e().Step();
  // Collects every rig whose own switch is on. Comparing the result with a one-element list
  // therefore also proves that all the other rigs are off.
  auto active = [&] {
    std::vector<int> on;
    for (size_t i = 0; i < cm->cameras.size(); ++i)
      if (cm->cameras[i]->activeSelf()) on.push_back(static_cast<int>(i));
    return on;
  };
  // The first rig is on after the first step even where its parent is inactive, as in NoUsableRig;
  // parents matter only when the camera is changed.
  EXPECT_EQ(active(), std::vector<int>{0});
  for (int expected : c.visits) {
    ASSERT_TRUE(g.Press("ChangeCamera"));
    EXPECT_EQ(active(), std::vector<int>{expected});
    EXPECT_EQ(cm->current(), expected);
  }
}

// The search goes forward and wraps round. With the second parent inactive, it goes from 0 past 1
// to 2, then wraps to 0, then reaches 2 again. With one usable rig it comes back to where it
// began.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cameras,
    ::testing::Values(CameraCase{"ThreeSecondParentInactive", {true, false, true}, {2, 0, 2}},
                      CameraCase{"AllUsable", {true, true, true}, {1, 2, 0}},
                      CameraCase{"OneRig", {true}, {0, 0}},
                      // Nothing usable: the search ends and the current rig stays.
                      CameraCase{"NoUsableRig", {false, false}, {0, 0}},
                      CameraCase{"OnlyTheFirstUsable", {true, false, false}, {0}}),
    scenes_test::CaseName());

// The safe area is x, y, width and height in screen pixels, while the expected offsets are in the
// canvas's reference units.
struct SafeCase {
  const char* name;
  int width, height;
  engine::Rect safe;
  engine::Vec2 offset_min, offset_max;
};

class SafeArea : public ::testing::TestWithParam<SafeCase> {};

// A HUD canvas of 1080 x 1920 reference pixels stretched over the screen.
struct SafeGame : Game {
  engine::RectTransform* rect = nullptr;
  PinToSafeArea* pin = nullptr;
  SafeGame(int width, int height, engine::Rect safe) {
    // The screen is set up before the scene loads, so the first step already sees the case's size
    // and area.
    e().screen().SetSize(width, height);
    e().screen().safeArea = safe;
    Scene("S", [this](engine::Engine& en) {
      auto& hud = en.CreateObject("HUD");
      hud.AddComponent<engine::Canvas>();
      rect = &hud.AddComponent<engine::RectTransform>();
      // Starts with zero offsets on all sides, so whatever the tests read afterwards comes from
      // the pin.
      rect->SetStretch(0, 0, 0, 0);
      pin = &hud.AddComponent<PinToSafeArea>();
    });
    e().LoadScene(0);
    e().Step();
  }
};

// Crosswise means that the margin above the safe area lands in offsetMin.y and the margin below
// it, negated, in offsetMax.y. The left and right margins go to offsetMin.x and, negated,
// offsetMax.x.
TEST_P(SafeArea, EdgesInsetSidewaysByTheirOwnMarginAndUpAndDownCrosswise) {
  const SafeCase& c = GetParam();
  SafeGame g(c.width, c.height, c.safe);
  EXPECT_FLOAT_EQ(g.rect->offsetMin.x, c.offset_min.x);
  EXPECT_FLOAT_EQ(g.rect->offsetMin.y, c.offset_min.y);
  EXPECT_FLOAT_EQ(g.rect->offsetMax.x, c.offset_max.x);
  EXPECT_FLOAT_EQ(g.rect->offsetMax.y, c.offset_max.y);
}

// In AllFourSides the right margin is 1080 - 30 - 980 = 70 and the top one 1920 - 90 - 1790 = 40,
// giving {30, 40} and {-70, -90}. At half resolution the 60 pixels on top are scaled by 1080 / 540
// to 120 units.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeArea,
    ::testing::Values(
        SafeCase{"NoNotch", 1080, 1920, {0, 0, 1080, 1920}, {0, 0}, {0, 0}},
        SafeCase{"TopNotch", 1080, 1920, {0, 0, 1080, 1800}, {0, 120}, {0, 0}},
        SafeCase{"TopNotchHalfResolution", 540, 960, {0, 0, 540, 900}, {0, 120}, {0, 0}},
        SafeCase{"BottomBarOnly", 1080, 1920, {0, 50, 1080, 1870}, {0, 0}, {0, -50}},
        SafeCase{"AllFourSides", 1080, 1920, {30, 90, 980, 1790}, {30, 40}, {-70, -90}}),
    scenes_test::CaseName());

TEST(SafeArea, AppliedAgainOnlyWhenTheAreaChangesAndThenWithTheNarrowedWidth) {
  SafeGame g(1080, 1920, {0, 0, 1080, 1800});
  ASSERT_FLOAT_EQ(g.rect->offsetMin.y, 120);
  // Unchanged area: nothing is applied on later frames.
  g.rect->offsetMin = {5, 5};
  // The {5, 5} is a marker no pass would produce here; if it is still there after a second of
  // frames, the pin did not write again.
  g.Run(1);
  EXPECT_EQ(g.rect->offsetMin, (engine::Vec2{5, 5}));
  // Puts back what the pin had applied, so the steps below start from its own result.
  g.rect->offsetMin = {0, 120};

  // A turn of the device: the side insets now narrow the panel, and the next pass scales by
  // the width the earlier one left.
  g.e().screen().safeArea = {60, 0, 960, 1800};
  // The margins are 60 on the left and 1080 - 60 - 960 = 60 on the right. The panel is still 1080
  // wide when this pass reads it, so the scale is 1.
  g.e().Step();
  EXPECT_FLOAT_EQ(g.rect->offsetMin.x, 60);
  EXPECT_FLOAT_EQ(g.rect->offsetMax.x, -60);
  g.e().screen().safeArea = {60, 0, 960, 1700};
  g.e().Step();
  // The panel is now 1080 - 60 - 60 = 960 wide on a 1080 pixel screen. The left inset becomes
  // about 53.3, and the top one, 1920 - 1700 = 220 pixels, about 195.6.
  const float k = 960.0f / 1080.0f;
  EXPECT_FLOAT_EQ(g.rect->offsetMin.x, 60 * k);
  EXPECT_FLOAT_EQ(g.rect->offsetMin.y, 220 * k);
}

TEST(SafeArea, AnAllZeroAreaIsNeverApplied) {
  // If this area were applied, the margins would be the whole screen: offsetMin.y would become
  // 1920 and offsetMax.x -1080.
  SafeGame g(1080, 1920, {0, 0, 0, 0});
  g.Run(1);
  EXPECT_EQ(g.rect->offsetMin, (engine::Vec2{0, 0}));
  EXPECT_EQ(g.rect->offsetMax, (engine::Vec2{0, 0}));
}

struct IconCase {
  const char* name;
  std::vector<std::string> sprites;
};

class Icons : public ::testing::TestWithParam<IconCase> {};

TEST_P(Icons, OneNumberedImagePerSpriteInOrder) {
  const IconCase& c = GetParam();
  Game g;
  engine::GameObject* holder = nullptr;
  g.Scene("S", [&](engine::Engine& e) {
    holder = &e.CreateObject("Icons");
    // The holder stands away from the origin so that the position check below means something: an
    // icon that kept its local place instead would end up at {3, 4, 0}.
    holder->transform().set_position({3, 4, 0});
    holder->AddComponent<IconPreview>().icons = c.sprites;
  });
  // No step follows, so the icons must be made during the load itself, after the builder has
  // filled the list.
  g.e().LoadScene(0);
  const auto& kids = holder->transform().children();
  // Stops the test on a mismatch, since the loop uses the child's index to read c.sprites.
  ASSERT_EQ(kids.size(), c.sprites.size());
  for (size_t i = 0; i < kids.size(); ++i) {
    const engine::GameObject& icon = kids[i]->gameObject();
    EXPECT_EQ(icon.name(), "icon" + std::to_string(i));
    ASSERT_NE(icon.GetComponent<engine::RectTransform>(), nullptr);
    ASSERT_NE(icon.GetComponent<engine::Image>(), nullptr);
    EXPECT_EQ(icon.GetComponent<engine::Image>()->sprite, c.sprites[i]);
    // Made at the world origin, it keeps that place under its new parent.
    EXPECT_EQ(kids[i]->position(), (engine::Vec3{0, 0, 0}));
  }
}

// Twelve sprites take the numbering into two digits, up to "icon11"; the empty list must leave the
// holder without children.
INSTANTIATE_TEST_SUITE_P(Cases, Icons,
                         ::testing::Values(IconCase{"Empty", {}},
                                           IconCase{"Twelve",
                                                    {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                                     "j", "k", "l"}}),
                         scenes_test::CaseName());

}  // namespace
