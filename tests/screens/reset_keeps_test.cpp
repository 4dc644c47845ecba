// RESET PROGRESS clears the progress, not what the player bought or chose: the NO ADS purchase
// and the sound switch keep their values (in memory and in the file), everything else goes, and
// the consent is asked again.
#include <gtest/gtest.h>

#include <optional>

#include "content/scenes.h"
#include "content/screens.h"
#include "platform/prefs.h"
#include "progress/keys.h"
#include "support/scene_fixture.h"

namespace {

using scenes_test::Game;

TEST(ProgressReset, KeepsTheNoAdsPurchaseAndTheSoundSwitch) {
  struct Case {
    const char* name;
    std::optional<int> remove_ads, sound_on;  // empty: never stored
  };
  const Case cases[] = {
      {"ads removed, sound off", 1, 0},
      {"ads shown, sound on", 0, 1},
      {"neither ever set", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    content::RegisterScenes(g.e());
    g.prefs().SetInt(keys::kPrivacy, 1);
    if (c.remove_ads) g.prefs().SetInt(keys::kRemoveAds, *c.remove_ads);
    if (c.sound_on) g.prefs().SetInt(keys::kSoundOn, *c.sound_on);
    g.prefs().SetFloat(keys::kLevelReward, 12.5f);
    g.e().LoadScene("GamePlay");
    g.Run(20);
    g.e().LoadScene("MainMenu");
    g.Run(1);
    ASSERT_TRUE(g.prefs().HasKey(keys::kCoinsTotal));
    ASSERT_TRUE(g.Press("BtnReset"));
    ASSERT_TRUE(g.Press("BtnResetYes"));
    // What the file holds, read as the next launch reads it.
    g.Restart();
    for (std::string_view key : {keys::kCoinsTotal, keys::kOncePrefs, keys::kLevelNo,
                                 keys::kDiggerManCount, keys::kCurrentDigTargets, keys::kPrivacy,
                                 keys::kLevel, keys::kAwayClock, keys::kLevelReward})
      EXPECT_FALSE(g.prefs().HasKey(key)) << key;
    EXPECT_EQ(g.prefs().HasKey(keys::kRemoveAds), c.remove_ads.has_value());
    EXPECT_EQ(g.prefs().HasKey(keys::kSoundOn), c.sound_on.has_value());
    EXPECT_EQ(g.prefs().GetInt(keys::kRemoveAds, -1), c.remove_ads.value_or(-1));
    EXPECT_EQ(g.prefs().GetInt(keys::kSoundOn, -1), c.sound_on.value_or(-1));
    // Started over: the consent is asked again.
    content::RegisterScenes(g.e());
    g.e().LoadScene(0);
    g.Run(10);
    EXPECT_EQ(g.scene(), content::kPrivacyScene);
    engine::GameObject* panel = g.e().Find("pnPrivacy");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeSelf());
  }
}

}  // namespace
