// The game's settings and links on the real scenes: the store pages through the mediator, the
// privacy policy, the sound switch, the confirmed removal of adverts, and the back button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ads.h"
#include "content/scenes.h"
#include "content/screens.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "scene_fixture.h"

namespace {

using scenes_test::Game;

struct RealGame : Game {
  std::vector<std::string> opened;

  RealGame() { Register(); }
  void Relaunch() {
    Restart();
    Register();
  }
  void Register() {
    content::RegisterScenes(e());
    e().app().set_opener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  // Loads a scene and lets it settle past a freshly shown screen's guard against stray taps.
  void Open(const char* scene) {
    e().LoadScene(scene);
    Run(0.5);
  }
  // A press, then a moment for whatever it opened to take taps.
  void Tap(const char* op) {
    ASSERT_TRUE(Press(op)) << op;
    Run(0.5);
  }
  void Back() {
    e().input().Tap(engine::Key::kEscape);
    e().Step();
  }
  engine::GameObject* Object(const char* name) {
    engine::GameObject* o = nullptr;
    for (auto& obj : e().objects())
      if (obj->name() == name) o = obj.get();
    return o;
  }
  bool Showing(const char* name) {
    engine::GameObject* o = Object(name);
    return o && o->activeInHierarchy();
  }
};

TEST(Settings, LinksOpenTheirPagesByHttpsOnly) {
  RealGame g;
  g.Open("MainMenu");
  g.Tap("RateNow");
  g.Tap("MoreGames");
  g.Tap("Open");
  Tavlin::Ads& ads = *Tavlin::Ads::Instance;
  EXPECT_EQ(g.opened,
            (std::vector<std::string>{ads.storeAppPage + ads.GP_Bundle_Id,
                                      ads.storeDeveloperPageByName, content::kPrivacyPolicyUrl}));
  for (const std::string& url : g.opened) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  // The play scene's settings open the same privacy page.
  g.Open("GamePlay");
  g.Tap("BtnPause");
  g.Tap("SettingBtn");
  g.Tap("Open");
  EXPECT_EQ(g.opened.back(), content::kPrivacyPolicyUrl);
}

// The offer asks first; KEEP changes nothing, REMOVE switches adverts off for good through the
// mediator, and the offer is gone from then on, in the menu and in the play scene's settings.
TEST(Settings, AdvertsGoOnlyAfterTheConfirmation) {
  RealGame g;
  g.Open("MainMenu");
  g.Tap("BtnRemoveAds");
  EXPECT_TRUE(g.Showing("dailRemoveAds"));
  g.Tap("BtnRemoveAdsNo");
  EXPECT_FALSE(g.Showing("dailRemoveAds"));
  EXPECT_FALSE(Tavlin::Ads::Instance->AdsRemoved());
  g.Tap("BtnRemoveAds");
  g.Tap("BtnRemoveAdsYes");
  EXPECT_FALSE(g.Showing("dailRemoveAds"));
  EXPECT_TRUE(Tavlin::Ads::Instance->AdsRemoved());
  EXPECT_EQ(g.prefs().GetInt(keys::kRemoveAds, 0), 1);
  EXPECT_FALSE(g.Showing("BtnRemoveAds"));

  g.Relaunch();
  g.Open("MainMenu");
  EXPECT_FALSE(g.Showing("BtnRemoveAds"));
  g.Open("GamePlay");
  g.Tap("BtnPause");
  g.Tap("SettingBtn");
  EXPECT_TRUE(g.Showing("BtnSound"));
  EXPECT_FALSE(g.Showing("BtnRemoveAds"));
}

// In the play scene the question comes up over the settings it was asked from.
TEST(Settings, TheAdsQuestionShowsOverThePlaySettings) {
  RealGame g;
  g.Open("GamePlay");
  g.Tap("BtnPause");
  g.Tap("SettingBtn");
  g.Tap("BtnRemoveAds");
  engine::GameObject* ask = g.Object("dailRemoveAds");
  ASSERT_NE(ask, nullptr);
  EXPECT_TRUE(ask->GetComponent<engine::Dialog>()->shown());
  g.Tap("BtnRemoveAdsYes");
  EXPECT_TRUE(Tavlin::Ads::Instance->AdsRemoved());
  EXPECT_FALSE(g.Showing("BtnRemoveAds"));
  EXPECT_TRUE(g.Showing("pnSetting"));
}

// The switch silences every sound through the listener, keeps its own key (the settings
// object's "_sound" is left alone) and holds at the next launch, in every scene.
TEST(Settings, TheSoundSwitchIsSavedAndHeldEverywhere) {
  RealGame g;
  g.Open("MainMenu");
  EXPECT_EQ(g.e().audioListener().volume, 1.0f);
  g.Tap("ToggleSound");
  EXPECT_EQ(g.e().audioListener().volume, 0.0f);
  EXPECT_EQ(g.prefs().GetInt(keys::kSoundOn, keys::kSoundOnDefault), 0);
  EXPECT_EQ(g.prefs().GetInt(keys::kSound, 7), 7) << "the settings object's key is untouched";
  EXPECT_EQ(g.ButtonFor("ToggleSound")->gameObject().GetComponentInChildren<engine::Text>()->text,
            "SOUND: OFF");

  g.Relaunch();
  EXPECT_EQ(g.e().audioListener().volume, 1.0f);  // a new engine, before any scene
  g.Open("GamePlay");
  EXPECT_EQ(g.e().audioListener().volume, 0.0f);
  EXPECT_EQ(g.ButtonFor("ToggleSound")->gameObject().GetComponentInChildren<engine::Text>()->text,
            "SOUND: OFF");
  g.Tap("BtnPause");
  g.Tap("SettingBtn");
  g.Tap("ToggleSound");
  EXPECT_EQ(g.e().audioListener().volume, 1.0f);
  EXPECT_EQ(g.prefs().GetInt(keys::kSoundOn, keys::kSoundOnDefault), 1);
}

// The settings' control-mode buttons change nothing a player sees: one stays, as DONE.
TEST(Settings, OnlyOneWayOutOfTheSettingsShows) {
  RealGame g;
  g.Open("GamePlay");
  g.Tap("BtnPause");
  g.Tap("SettingBtn");
  EXPECT_TRUE(g.Showing("BtnSteering"));
  EXPECT_FALSE(g.Showing("BtnArrows"));
  EXPECT_FALSE(g.Showing("BtnAccelrometer"));
  g.Tap("Steering");
  EXPECT_FALSE(g.Showing("pnSetting"));
  // Back to the pause dialog they were opened from, and play stands under it.
  EXPECT_TRUE(g.Showing("dailPause"));
  EXPECT_EQ(g.e().time().timeScale(), 0.0f);
}

// The back button closes the topmost screen, or goes back one screen, or on the main menu asks
// whether to leave; in play it pauses, and on the reward panel it claims plainly.
TEST(BackButton, ClosesTheTopScreenOrGoesBackOne) {
  struct Case {
    const char* name;
    const char* scene;
    std::vector<const char*> before;         // presses first
    std::vector<const char*> shown, hidden;  // afterwards
  };
  const Case cases[] = {
      {"main menu asks to leave", "MainMenu", {}, {"dailExit"}, {"dailMainMenu"}},
      {"exit dialog", "MainMenu", {"BtnExit"}, {"dailMainMenu"}, {"dailExit"}},
      {"level selection", "MainMenu", {"BtnPlay"}, {"dailMainMenu"}, {"dailLevelSelection"}},
      {"reset question", "MainMenu", {"BtnReset"}, {"dailMainMenu"}, {"dailReset"}},
      {"ads question", "MainMenu", {"BtnRemoveAds"}, {"dailMainMenu"}, {"dailRemoveAds"}},
      {"play pauses", "GamePlay", {}, {"dailPause"}, {"dailGamePlay"}},
      {"pause resumes", "GamePlay", {"BtnPause"}, {"dailGamePlay"}, {"dailPause"}},
      {"settings close", "GamePlay", {"BtnPause", "SettingBtn"}, {"dailPause"}, {"pnSetting"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealGame g;
    g.Open(c.scene);
    for (const char* op : c.before) g.Tap(op);
    g.Back();
    for (const char* n : c.shown) EXPECT_TRUE(g.Showing(n)) << n;
    for (const char* n : c.hidden) EXPECT_FALSE(g.Showing(n)) << n;
    EXPECT_FALSE(g.e().app().quitRequested());
  }
}

TEST(BackButton, OnTheRewardPanelClaimsPlainly) {
  RealGame g;
  g.Open("GamePlay");
  g.Run(56);
  ASSERT_TRUE(g.Showing("pnLevelComplete"));
  const float coins = Economy::Instance->coinsTotal;
  g.Back();
  EXPECT_FALSE(g.Showing("pnLevelComplete"));
  EXPECT_EQ(Economy::Instance->levelNo, 2);
  EXPECT_GE(Economy::Instance->coinsTotal, coins + 1.5f);
}

}  // namespace
