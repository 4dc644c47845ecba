// The GRAPHICS screen on the real play scene: pressed through from the pause dialog, its two
// switches stored and shown, the host's default for the world's resolution, the back button.
#include <gtest/gtest.h>

#include <string>

#include "content/scenes.h"
#include "progress/keys.h"
#include "screens/graphics_setting.h"
#include "support/scene_fixture.h"

namespace {

struct GraphicsGame : scenes_test::Game {
  GraphicsGame() { content::RegisterScenes(e()); }
  void Tap(const char* op) {
    ASSERT_TRUE(Press(op)) << op;
    Run(0.5);
  }
  bool Showing(const char* name) {
    for (auto& o : e().objects())
      if (o->name() == name && o->activeInHierarchy()) return true;
    return false;
  }
  std::string Label(const char* op) {
    return ButtonFor(op)->gameObject().GetComponentInChildren<engine::Text>()->text;
  }
  void OpenScreen() {
    e().LoadScene("GamePlay");
    Run(0.5);
    Tap("BtnPause");
    Tap("SettingBtn");
    Tap("OpenGraphics");
  }
};

TEST(GraphicsScreen, SwitchesAreStoredShownAndReadByTheHosts) {
  GraphicsGame g;
  g.OpenScreen();
  ASSERT_TRUE(g.Showing("pnGraphics"));
  EXPECT_EQ(g.Label("ToggleAdaptiveResolution"), "RESOLUTION: FULL") << "off in the window";
  EXPECT_EQ(g.Label("ToggleBatterySaver"), "BATTERY SAVER: OFF");
  GraphicsChoice c = GraphicsChoice::Read(g.e());
  EXPECT_FALSE(c.adaptive_resolution);
  EXPECT_FALSE(c.battery_saver);

  g.Tap("ToggleBatterySaver");
  EXPECT_EQ(g.Label("ToggleBatterySaver"), "BATTERY SAVER: ON");
  EXPECT_EQ(g.prefs().GetInt(keys::kBatterySaver, keys::kBatterySaverDefault), 1);
  g.Tap("ToggleAdaptiveResolution");
  EXPECT_EQ(g.Label("ToggleAdaptiveResolution"), "RESOLUTION: FOLLOWS SPEED");
  c = GraphicsChoice::Read(g.e());
  EXPECT_TRUE(c.adaptive_resolution);
  EXPECT_TRUE(c.battery_saver);

  g.Tap("ToggleBatterySaver");
  EXPECT_FALSE(GraphicsChoice::Read(g.e()).battery_saver);
  EXPECT_EQ(g.Label("ToggleBatterySaver"), "BATTERY SAVER: OFF");

  // DONE goes back to the settings it was opened from.
  g.Tap("CloseGraphics");
  EXPECT_FALSE(g.Showing("pnGraphics"));
  EXPECT_TRUE(g.Showing("pnSetting"));
}

// The page lets the world's resolution follow its frame rate unless the player says no; a
// stored choice wins over the host's default either way.
TEST(GraphicsScreen, TheHostsDefaultHoldsUntilThePlayerChooses) {
  GraphicsGame g;
  g.e().app().adaptiveResolutionByDefault = true;
  g.OpenScreen();
  EXPECT_TRUE(GraphicsChoice::Read(g.e()).adaptive_resolution);
  EXPECT_EQ(g.Label("ToggleAdaptiveResolution"), "RESOLUTION: FOLLOWS SPEED");
  g.Tap("ToggleAdaptiveResolution");
  EXPECT_FALSE(GraphicsChoice::Read(g.e()).adaptive_resolution);
  EXPECT_EQ(g.Label("ToggleAdaptiveResolution"), "RESOLUTION: FULL");
  g.e().app().adaptiveResolutionByDefault = false;
  g.Tap("ToggleAdaptiveResolution");
  EXPECT_TRUE(GraphicsChoice::Read(g.e()).adaptive_resolution);
}

TEST(GraphicsScreen, TheBackButtonClosesItFirst) {
  GraphicsGame g;
  g.OpenScreen();
  g.e().input().Tap(engine::Key::kEscape);
  g.Run(0.5);
  EXPECT_FALSE(g.Showing("pnGraphics"));
  EXPECT_TRUE(g.Showing("pnSetting"));
}

}  // namespace
