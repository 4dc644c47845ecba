// The real scenes played by pointer and by the back button, as a player meets them: taps land at
// the centre of a button's rectangle in the UI dump, through the same hit test as a click. The
// pause stands after the settings, an advert's button is shown only where it can act, a second
// tap of a double tap never lands on the screen the first one opened, and Escape acts on the
// topmost thing on screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/ad_sandbox.h"
#include "ads/ad_sdk.h"
#include "content/scenes.h"
#include "frontend/ui_layout.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "progress/preferences.h"
#include "progress/town.h"
#include "session/ui_dump.h"
#include "support/dump_box.h"
#include "support/scene_fixture.h"

namespace {

using nlohmann::ordered_json;
using Box = test_support::DumpBox;

struct Player : scenes_test::Game {
  Player() {
    content::RegisterScenes(e());
    e().screen().SetSize(360, 640);
  }
  // The privacy policy accepted, so that adverts come as in a player's game.
  void Consent() { prefs().SetInt(keys::kPrivacy, 1); }
  void Play(double seconds) {
    prefs().SetInt(keys::kLevel, prefs().GetInt(keys::kLevel, 1));
    e().LoadScene("GamePlay");
    Run(seconds);
  }
  // Frames past the tap guard of whatever has just come up.
  void Settle() { Run(0.5); }

  // The dump's element for the shown button bound to `op`, or for the element named `op`.
  ordered_json Find(const std::string& op) {
    const ordered_json dump = session::UiDump(e());
    for (const auto& el : dump["elements"]) {
      if (el["name"] == op) return el;
      if (el["kind"] != "button") continue;
      for (const auto& o : el["operations"])
        if (o == op) return el;
    }
    return nullptr;
  }
  bool Shows(const std::string& op) { return !Find(op).is_null(); }
  // A click at window pixel (x, y) from the top-left, as the window and the page press.
  bool TapAt(double x, double y) {
    std::vector<frontend::UiItem> items;
    frontend::LayoutUi(e(), e().screen(), realNow(), items);
    return frontend::PressAt(items, static_cast<float>(x),
                             static_cast<float>(e().screen().height - y));
  }
  // Taps the centre of the shown button bound to `op`; fails the test when none shows.
  Box Tap(const std::string& op) {
    const ordered_json el = Find(op);
    EXPECT_FALSE(el.is_null()) << "no button on screen for " << op;
    if (el.is_null()) return {};
    const Box b = Box::Of(el);
    EXPECT_TRUE(TapAt(b.x + b.w / 2, b.y + b.h / 2)) << "the tap on " << op << " was not taken";
    return b;
  }
  void TapAndSettle(const std::string& op) {
    Tap(op);
    Settle();
  }
  void Escape() {
    e().input().Tap(engine::Key::kEscape);
    e().Step();
  }
  bool Active(const char* name) {
    for (auto& o : e().objects())
      if (o->name() == name && o->activeInHierarchy()) return true;
    return false;
  }
  // The dialog on screen, by name; empty when none is.
  std::string FrontDialog() {
    const engine::Dialog* d = e().dialogs().front();
    return d ? d->gameObject().name() : "";
  }
  float coins() { return Economy::Instance.get(e()) ? Economy::Instance(e()).coinsTotal : -1; }
};

// Settings opened from the pause dialog give it back as it was: play stands under it, no coin
// comes in and no time bonus fires, however long the pause lasts.
TEST(PlayDialogs, ThePauseStandsAfterTheSettingsAreClosed) {
  Player p;
  p.Consent();
  p.Play(3);
  p.TapAndSettle("BtnPause");
  p.TapAndSettle("SettingBtn");
  ASSERT_EQ(p.FrontDialog(), "pnSetting");
  p.TapAndSettle("Steering");
  EXPECT_EQ(p.FrontDialog(), "dailPause");
  EXPECT_EQ(p.e().time().timeScale(), 0.0f);
  const float coins = p.coins();
  const double game_time = p.e().time().timeExact();
  p.Run(70);  // longer than a level's time bonus takes
  EXPECT_EQ(p.coins(), coins);
  EXPECT_EQ(p.e().time().timeExact(), game_time);
  EXPECT_FALSE(p.Active("pnLevelComplete"));
  EXPECT_EQ(p.FrontDialog(), "dailPause");
  p.TapAndSettle("BtnResume");
  EXPECT_EQ(p.e().time().timeScale(), 1.0f);
  EXPECT_TRUE(p.Shows("BtnPause"));
}

// An advert's button is hidden where no advert can come, and shown disabled with its reason
// while none is loaded; it takes a tap once one is.
TEST(PlayDialogs, AdvertButtonsShowOnlyWhatTheyCanDo) {
  struct Case {
    const char* name;
    std::function<void(Player&)> before;  // before the play scene starts
    std::function<void(Player&)> during;  // in play, before the time bonus
    bool x2_shown, x2_pressable, reason_shown, ad_shown;
  };
  const Case cases[] = {
      {"a video loaded", [](Player& p) { p.Consent(); }, {}, true, true, false, true},
      {"no video loaded",
       [](Player& p) {
         p.Consent();
         engine::AdSettings(p.e()).ready = engine::AdSandboxSettings::Ready::kNone;
       },
       {},
       true,
       false,
       true,
       true},
      {"adverts removed before",
       [](Player& p) { p.Consent(), p.prefs().SetInt(keys::kRemoveAds, 1); },
       {},
       false,
       false,
       false,
       false},
      {"adverts removed in the settings", [](Player& p) { p.Consent(); },
       [](Player& p) {
         p.TapAndSettle("BtnPause");
         p.TapAndSettle("SettingBtn");
         p.TapAndSettle("BtnRemoveAds");
         p.TapAndSettle("BtnRemoveAdsYes");
         p.TapAndSettle("Steering");
         p.TapAndSettle("BtnResume");
       },
       false, false, false, false},
      {"the privacy policy not accepted", {}, {}, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player p;
    if (c.before) c.before(p);
    p.Play(3);
    if (c.during) c.during(p);
    EXPECT_EQ(p.Shows("ShowInterstitial"), c.ad_shown);
    ASSERT_TRUE(p.RunUntil([&] { return p.FrontDialog() == "pnLevelComplete"; }, 70));
    p.Settle();
    const ordered_json x2 = p.Find("ClaimRewardDubleUp");
    EXPECT_EQ(!x2.is_null(), c.x2_shown);
    if (!x2.is_null()) {
      EXPECT_EQ(x2["pressable"].get<bool>(), c.x2_pressable);
    }
    const ordered_json reason = p.Find("VideoWaiting");
    EXPECT_EQ(!reason.is_null(), c.reason_shown);
    if (!reason.is_null()) {
      EXPECT_EQ(reason["text"], "No video ready yet");
    }
    // The plain claim is always there and pays; alone, it stands in the middle of its panel.
    const Box claim = Box::Of(p.Find("ClaimReward"));
    const Box panel = Box::Of(p.Find("pnLevelComplete"));
    const double off_centre = (claim.x + claim.w / 2) - (panel.x + panel.w / 2);
    if (c.x2_shown)
      EXPECT_LT(off_centre, -claim.w / 2) << "CLAIM stands left of CLAIM X2";
    else
      EXPECT_NEAR(off_centre, 0, 1) << "a lone CLAIM stands in the middle";
    const float coins = p.coins();
    p.TapAndSettle("ClaimReward");
    EXPECT_GT(p.coins(), coins);
  }
}

// A double tap: the second tap comes before the screen the first one opened takes taps, and is
// lost; a tap after the guard acts as usual.
TEST(PlayDialogs, TheSecondTapOfADoubleTapNeverLandsOnTheNextScreen) {
  struct Case {
    const char* name;
    std::function<void(Player&)> reach;
    const char* op;          // the button tapped twice
    const char* next_scene;  // where the first tap leads
    const char* next_op;     // the button there that a quick second tap would meet
    const char* untouched;   // what the second tap would have opened
  };
  const Case cases[] = {
      {"BACK on the level selection",
       [](Player& p) {
         p.e().LoadScene("MainMenu");
         p.Settle();
         p.TapAndSettle("BtnPlay");
       },
       "BtnMainMenu", "MainMenu", "BtnReset", "dailReset"},
      {"MAIN MENU in the pause dialog",
       [](Player& p) {
         p.Play(3);
         p.TapAndSettle("BtnPause");
       },
       "BtnMainMenu", "MainMenu", "BtnExit", "dailExit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player p;
    c.reach(p);
    p.Tap(c.op);
    p.Run(0.15);
    // Wherever the next screen puts its button, a tap on it this soon is a double tap's second.
    const ordered_json next = p.Find(c.next_op);
    ASSERT_FALSE(next.is_null()) << "no " << c.next_op << " on the next screen";
    const Box b = Box::Of(next);
    EXPECT_FALSE(p.TapAt(b.x + b.w / 2, b.y + b.h / 2)) << "the second tap was taken";
    p.Settle();
    EXPECT_EQ(p.scene(), c.next_scene);
    EXPECT_FALSE(p.Active(c.untouched)) << "the second tap landed on the next screen";
    EXPECT_TRUE(p.Active("dailMainMenu"));
    // Once the screen has been up for the guard's time, the same tap acts.
    EXPECT_TRUE(p.TapAt(b.x + b.w / 2, b.y + b.h / 2));
    p.Settle();
    EXPECT_TRUE(p.Active(c.untouched));
  }
}

// Escape on the welcome-back panel collects, as the panel's plain button does, and play goes
// on: the game under it is not paused.
TEST(PlayDialogs, EscapeOnTheWelcomeBackPanelCollectsAndPlayGoesOn) {
  Player p;
  p.Consent();
  p.Play(40);
  // An hour with the window suspended.
  p.e().clock().Jump(3600);
  p.Run(1);
  ASSERT_EQ(p.FrontDialog(), "pnWelcomeBack");
  const float coins = p.coins();
  p.Escape();
  p.Run(2);
  EXPECT_GT(p.coins(), coins);
  EXPECT_EQ(p.FrontDialog(), "");
  EXPECT_FALSE(p.Active("dailPause"));
  EXPECT_EQ(p.e().time().timeScale(), 1.0f);
  EXPECT_TRUE(p.Shows("BtnPause"));
}

// Escape where the old game did nothing: on the consent screen it declines (QUIT), on the
// finished building it goes on to the next level (which keeps its unlock) or after the last one
// to the main menu, and on an advert it closes it as its close button does, early: skipped.
TEST(PlayDialogs, EscapeActsOnTheTopmostThing) {
  // One game at a time: the ad mediator serves the whole run of one.
  {
    Player consent;
    consent.e().LoadScene(0);
    consent.Run(1);
    ASSERT_TRUE(consent.Active("pnPrivacy"));
    consent.Escape();
    EXPECT_TRUE(consent.e().app().quitRequested());
    EXPECT_EQ(consent.prefs().GetInt(keys::kPrivacy, 0), 0) << "back never consents";
  }

  struct Finished {
    int level;
    const char* scene;
    int level_after;
  };
  for (const Finished& f : {Finished{1, "Loading", 2}, Finished{10, "MainMenu", 10}}) {
    SCOPED_TRACE("the finished building on level " + std::to_string(f.level));
    Player p;
    p.Consent();
    p.prefs().SetInt(keys::kLevel, f.level);
    p.Play(1);
    ASSERT_TRUE(p.RunUntil([&] { return p.Active("dialLevelComplete"); }, 120));
    if (p.FrontDialog() == "pnLevelComplete") {
      p.Settle();
      p.TapAndSettle("ClaimReward");
    }
    ASSERT_EQ(p.FrontDialog(), "dialLevelComplete");
    p.Escape();
    p.e().Step();
    EXPECT_EQ(p.scene(), f.scene);
    EXPECT_EQ(p.prefs().GetInt(keys::kLevel, 0), f.level_after);
  }

  // The new town's questions and the record's panels: back closes them and founds nothing.
  struct Panel {
    const char* open_op;  // taps in play that bring the panel up
    const char* then_op;  // and then, on it, if not null
    const char* panel;
  };
  for (const Panel& c : {Panel{"OpenStats", nullptr, "pnStats"},
                         Panel{"OpenAchievements", nullptr, "pnAchievements"},
                         Panel{"OfferNewTown", nullptr, "pnNewTownPreview"},
                         Panel{"OfferNewTown", "PreviewYes", "pnNewTownConfirm"}}) {
    SCOPED_TRACE(c.panel);
    Player p;
    p.Consent();
    p.prefs().SetInt(keys::kCurrentBuilding, town::kFoundingBuildings);
    p.Play(3);
    p.TapAndSettle(c.open_op);
    if (c.then_op) p.TapAndSettle(c.then_op);
    ASSERT_EQ(p.FrontDialog(), c.panel);
    p.Escape();
    p.Settle();
    EXPECT_FALSE(p.Active(c.panel));
    EXPECT_FALSE(p.Active("dailPause")) << "the back press reached the game below the panel";
    EXPECT_EQ(p.prefs().GetInt(keys::kTownCount, keys::kTownCountDefault), keys::kTownCountDefault);
  }

  {
    Player ad;
    ad.Consent();
    ad.Play(3);
    ad.TapAndSettle("ShowInterstitial");
    ASSERT_TRUE(ad.e().app().advertOnScreen);
    ad.Escape();
    ad.Run(0.1);
    EXPECT_FALSE(ad.e().app().advertOnScreen);
    EXPECT_FALSE(ad.Active("dailPause")) << "the back press reached the game below the advert";
    EXPECT_EQ(ad.e().time().timeScale(), 1.0f);
  }

  {
    Player video;
    video.Consent();
    video.Play(3);
    ASSERT_TRUE(video.RunUntil([&] { return video.FrontDialog() == "pnLevelComplete"; }, 70));
    video.Settle();
    video.TapAndSettle("ClaimRewardDubleUp");
    ASSERT_TRUE(video.e().app().advertOnScreen);
    video.Escape();
    video.Run(0.5);
    EXPECT_FALSE(video.e().app().advertOnScreen);
    EXPECT_EQ(Economy::Instance(video.e()).levelNo, 1) << "a skipped video pays nothing";
    EXPECT_TRUE(Economy::Instance(video.e()).rewardWaiting());
    EXPECT_EQ(video.FrontDialog(), "pnLevelComplete") << "the reward still waits";
  }
}

}  // namespace
