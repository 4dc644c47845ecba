// The LANGUAGE and DISPLAY screens on the real play scene: each choice is stored under its own
// key, applied at once (the HUD's amounts written again in the notation chosen), held at the
// next launch and through a progress reset; the device's language is the game's until the
// player chooses one; the model's texts stay English whatever is shown.
#include <gtest/gtest.h>

#include <string>

#include "content/scenes.h"
#include "hud/hud_view.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "progress/preferences.h"
#include "screens/display_settings.h"
#include "support/scene_fixture.h"

namespace {

struct Play : scenes_test::Game {
  explicit Play(std::vector<std::string> locales = {}) : locales_(std::move(locales)) { Launch(); }
  void Launch() {
    content::RegisterScenes(e());
    e().display().hostLocales = locales_;
    ApplyDisplaySettings(e());
    prefs().SetInt(keys::kPrivacy, 1);
    prefs().SetInt(keys::kLevel, 1);
    e().LoadScene("GamePlay");
    Run(3);
  }
  void Relaunch() {
    Restart();
    Launch();
  }
  void Tap(const char* op) {
    ASSERT_TRUE(Press(op)) << op;
    Run(0.5);
  }
  void OpenScreen(const char* op) {
    Tap("BtnPause");
    Tap("SettingBtn");
    Tap(op);
  }
  // What the player reads of a text (the frontend draws this), beside what the model holds.
  std::string Shown(engine::Text* t) { return e().display().Shown(t->text); }
  Economy& eco() { return Economy::Instance(e()); }
  HudView& view() { return *eco().gameObject().GetComponent<HudView>(); }
  engine::Text* Balance() { return view().coinsTxt; }
  engine::Text* Level() { return view().levelTxt; }

 private:
  std::vector<std::string> locales_;
};

TEST(DisplaySettings, TheDevicesLanguageUntilThePlayerChoosesAnother) {
  Play g({"de_DE", "en_GB"});
  EXPECT_EQ(g.e().display().language(), "de");
  const std::string level = g.Level()->text;
  ASSERT_EQ(level.rfind("Level No. ", 0), 0u) << "the model stays English: " << level;
  const std::string number = level.substr(std::string("Level No. ").size());
  EXPECT_EQ(g.Shown(g.Level()), "Stufe " + number);
  EXPECT_FALSE(g.prefs().HasKey(keys::kLanguage));

  g.OpenScreen("OpenLanguage");
  g.Tap("ChooseSpanish");
  EXPECT_EQ(g.prefs().GetInt(keys::kLanguage, -1), 2);
  EXPECT_EQ(g.Shown(g.Level()), "Nivel " + number) << "at once";
  g.Relaunch();
  EXPECT_EQ(g.e().display().language(), "es") << "the choice outlives the device's";
  g.OpenScreen("OpenLanguage");
  g.Tap("ChooseDevice");
  EXPECT_EQ(g.e().display().language(), "de");
  g.Tap("ChooseEnglish");
  EXPECT_EQ(g.Shown(g.Level()), level);
}

TEST(DisplaySettings, NotationAndSwitchesAreStoredAppliedAndKept) {
  Play g;
  g.prefs().SetFloat(keys::kCoinsTotal, 1234567.0f);
  g.Run(0.5);
  g.eco().UpdateTextValues();
  EXPECT_EQ(g.Balance()->text, "$ 1.23M");
  g.OpenScreen("OpenDisplay");
  struct Step {
    const char* op;
    std::string_view key;
    int stored;
    const char* balance;
  } steps[] = {{"NextNotation", keys::kNotation, 1, "$ 1,234,567"},
               {"NextNotation", keys::kNotation, 2, "$ 1.23e6"},
               {"NextNotation", keys::kNotation, 0, "$ 1.23M"},
               {"ToggleLargeText", keys::kLargeText, 1, "$ 1.23M"},
               {"TogglePalette", keys::kSafePalette, 1, "$ 1.23M"},
               {"ToggleMotion", keys::kReducedMotion, 1, "$ 1.23M"},
               {"NextNotation", keys::kNotation, 1, "$ 1,234,567"}};
  for (const Step& s : steps) {
    g.Tap(s.op);
    EXPECT_EQ(g.prefs().GetInt(s.key, -1), s.stored) << s.op;
    EXPECT_EQ(g.Balance()->text, s.balance) << s.op;
  }
  const engine::Display& d = g.e().display();
  EXPECT_GE(d.textScale, 1.3f);
  EXPECT_TRUE(d.safePalette && d.reducedMotion);
  EXPECT_FALSE(d.haptics) << "no vibration where the host has none";
  EXPECT_EQ(g.ButtonFor("ToggleHaptics")->gameObject().GetComponentInChildren<engine::Text>()->text,
            "VIBRATION: NONE HERE");

  // A reset of progress keeps the player's settings, as it keeps the sound switch.
  Preferences::Instance(g.e()).Reset();
  g.Relaunch();
  EXPECT_EQ(g.prefs().GetInt(keys::kNotation, -1), 1);
  EXPECT_GE(g.e().display().textScale, 1.3f);
  EXPECT_TRUE(g.e().display().safePalette && g.e().display().reducedMotion);
  EXPECT_EQ(g.Balance()->text.rfind("$ ", 0), 0u);
}

}  // namespace
