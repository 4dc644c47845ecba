// The game's settings and links on the real scenes: the store pages through the mediator, the
// privacy policy, the sound switch, the confirmed removal of adverts, and the back button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "content/scenes.h"
#include "content/screens.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "screens/policy_reader.h"
#include "support/scene_fixture.h"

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
  Tavlin::Ads& ads = Tavlin::Ads::Instance(g.e());
  EXPECT_EQ(g.opened, (std::vector<std::string>{ads.storeAppPage + ads.GP_Bundle_Id,
                                                ads.storeDeveloperPageByName}));
  for (const std::string& url : g.opened) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
}

// PRIVACY POLICY shows the game's own text wherever the player meets it (the consent screen,
// the main menu, the play scene's settings): a panel of pages in the game where the host has no
// site (the desktop), the site's page beside a browser page, and a publisher's own address only
// where one is set. It opens nothing that does not exist.
TEST(Settings, ThePrivacyPolicyIsTheGamesOwnText) {
  struct Place {
    const char* name;
    std::function<void(RealGame&)> reach;
    const char* op;
    bool back;  // the back button closes the panel
  } places[] = {
      {"consent", [](RealGame& g) { g.e().LoadScene(0), g.Run(0.5); }, "VisitPolicy", false},
      {"main menu", [](RealGame& g) { g.Open("MainMenu"); }, "Open", true},
      {"play settings",
       [](RealGame& g) { g.Open("GamePlay"), g.Tap("BtnPause"), g.Tap("SettingBtn"); }, "Open",
       true},
  };
  const auto& pages = content::PrivacyPages();
  ASSERT_GE(pages.size(), 3u);
  const auto press = [](RealGame& g, const char* name) {
    engine::GameObject* o = g.Object(name);
    ASSERT_TRUE(o && o->activeInHierarchy()) << name;
    ASSERT_TRUE(o->GetComponent<engine::Button>()->Press()) << name;
    g.Run(0.1);
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    {
      RealGame g;
      p.reach(g);
      g.Tap(p.op);
      EXPECT_TRUE(g.opened.empty()) << g.opened.front();
      ASSERT_TRUE(g.Showing("pnPolicyText"));
      auto* reader = g.Object("PolicyReader")->GetComponent<PolicyReader>();
      EXPECT_EQ(reader->heading->text, pages[0].heading);
      EXPECT_EQ(reader->body->text, pages[0].body);
      EXPECT_FALSE(g.Showing("BtnPolicyBack"));
      for (size_t i = 1; i < pages.size(); ++i) {
        press(g, "BtnPolicyNext");
        EXPECT_EQ(reader->heading->text, pages[i].heading);
        EXPECT_EQ(reader->pageNumber->text,
                  std::to_string(i + 1) + " / " + std::to_string(pages.size()));
      }
      EXPECT_FALSE(g.Showing("BtnPolicyNext")) << "the last page";
      press(g, "BtnPolicyBack");
      EXPECT_EQ(reader->heading->text, pages[pages.size() - 2].heading);
      if (p.back) {
        g.Back();
        EXPECT_FALSE(g.Showing("pnPolicyText")) << "the back button closes it";
        g.Tap(p.op);
        EXPECT_EQ(reader->heading->text, pages[0].heading) << "opened again at the start";
      }
      press(g, "BtnPolicyClose");
      EXPECT_FALSE(g.Showing("pnPolicyText"));
      EXPECT_FALSE(g.Errors());
    }
    {
      // A browser page: the site's own page, beside the game.
      RealGame g;
      std::vector<std::string> site;
      g.e().app().set_site_opener([&site](const std::string& page) {
        site.push_back(page);
        return true;
      });
      p.reach(g);
      g.Tap(p.op);
      EXPECT_EQ(site, std::vector<std::string>{"privacy.html"});
      EXPECT_FALSE(g.Showing("pnPolicyText"));
    }
    {
      // A publisher's own page, where one is set.
      RealGame g;
      p.reach(g);
      g.Object("PolicyReader")->GetComponent<PolicyReader>()->url = "https://publisher.test/p";
      g.Tap(p.op);
      EXPECT_EQ(g.opened, std::vector<std::string>{"https://publisher.test/p"});
      EXPECT_FALSE(g.Showing("pnPolicyText"));
    }
  }
}

// The site's privacy page (web/site/privacy.html) says what the game's panel says, page by
// page and paragraph by paragraph.
TEST(Settings, TheSitesPrivacyPageSaysWhatTheGameSays) {
  const std::filesystem::path html =
      std::filesystem::path(__FILE__).parent_path() / "../../web/site/privacy.html";
  std::ifstream in(html);
  ASSERT_TRUE(in) << html;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& page : content::PrivacyPages()) {
    EXPECT_NE(text.find("<h2>" + page.heading + "</h2>"), std::string::npos) << page.heading;
    size_t at = 0;
    while (at <= page.body.size()) {
      size_t end = page.body.find("\n\n", at);
      if (end == std::string::npos) end = page.body.size();
      const std::string para = page.body.substr(at, end - at);
      EXPECT_NE(text.find("<p>" + para + "</p>"), std::string::npos) << para;
      at = end + 2;
    }
  }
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
  EXPECT_FALSE(Tavlin::Ads::Instance(g.e()).AdsRemoved());
  g.Tap("BtnRemoveAds");
  g.Tap("BtnRemoveAdsYes");
  EXPECT_FALSE(g.Showing("dailRemoveAds"));
  EXPECT_TRUE(Tavlin::Ads::Instance(g.e()).AdsRemoved());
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
  EXPECT_TRUE(Tavlin::Ads::Instance(g.e()).AdsRemoved());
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
  const float coins = Economy::Instance(g.e()).coinsTotal;
  g.Back();
  EXPECT_FALSE(g.Showing("pnLevelComplete"));
  EXPECT_EQ(Economy::Instance(g.e()).levelNo, 2);
  EXPECT_GE(Economy::Instance(g.e()).coinsTotal, coins + 1.5f);
}

}  // namespace
