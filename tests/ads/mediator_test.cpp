// The ad mediator: the two rotating sequences, the refused interstitial, the ads switch,
// the single surviving mediator, the banner sizes, the store pages and the test-scene caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ad_scene.h"
#include "ads/calling_test_ads.h"
#include "ads/mediator_object.h"

namespace adtest {
namespace {

using Lines = std::vector<std::string>;

// Each request uses exactly the current entry and moves on, wrapping at the end; Empty entries
// log, retired and unknown entries do nothing, an empty sequence never moves.
TEST(Mediator, SequencesRotateAndWrap) {
  struct Case {
    const char* name;
    std::vector<Show_Video> video;
    std::vector<Show_Interstitial> inter;
    int requests;
    Lines expected;
  };
  const Case cases[] = {
      {"video pair",
       {Show_Video::UnityRewarded, Show_Video::Unity},
       {},
       3,
       {"Unity Rewarded", "First Rewarded", "Reward the player", "Unity", "Unity Rewarded",
        "First Rewarded", "Reward the player"}},
      {"every video entry",
       {Show_Video::Empty, Show_Video::AdmobRewarded, Show_Video::FacbookRewarded_Depricated,
        Show_Video::Unity1, static_cast<Show_Video>(42)},
       {},
       6,
       {"empty video sequences", "Admob Rewarded", "Unity1", "empty video sequences"}},
      {"interstitial pair",
       {},
       {Show_Interstitial::Empty, Show_Interstitial::Admob},
       3,
       {"empty interstitial", "Admob Interstitial", "empty interstitial"}},
      {"retired and unknown interstitials",
       {},
       {Show_Interstitial::Facebook_Depricated, static_cast<Show_Interstitial>(9),
        Show_Interstitial::Empty},
       4,
       {"empty interstitial"}},
      {"empty sequences", {}, {}, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdScene s;
    s.Ready({.configure = [&](Ads& a) {
      a.show_Video = c.video;
      a.show_Interstitial = c.inter;
    }});
    s.CompleteLevel(1.5f);
    s.log->Clear();
    const bool both = c.video.empty() && c.inter.empty();
    for (int i = 0; i < c.requests; ++i) {
      if (!c.video.empty() || both) s.ads().ShowVideo();
      if (!c.inter.empty() || both) s.ads().ShowInterstitial();
      s.FinishAdvert();
    }
    EXPECT_EQ(s.lines(), c.expected);
    // Only the video network's rewarded video pays, and only for the one level that waited.
    const auto paid = std::count(c.expected.begin(), c.expected.end(), "Reward the player");
    EXPECT_EQ(s.eco().levelNo, paid > 0 ? 2 : 1);
    EXPECT_EQ(s.errors(), 0);
  }
}

// A display interstitial that cannot be shown is refused, not raised: the mediator logs, goes
// on, and the next request takes the next entry.
TEST(Mediator, MissingInterstitialIsLoggedAndTheCounterMoves) {
  struct Case {
    const char* name;
    SceneSetup setup;
  };
  const Case cases[] = {
      {"never loaded", {.configure = [](Ads& a) { a.GP_Admob_Interstitial.reset(); }}},
      {"no display adapter", {.admobAdapter = false, .configure = nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdScene s;
    SceneSetup setup = c.setup;
    auto inner = setup.configure;
    setup.configure = [inner](Ads& a) {
      if (inner) inner(a);
      a.show_Interstitial = {Show_Interstitial::Admob, Show_Interstitial::Empty};
    };
    s.Ready(setup);
    EXPECT_NO_THROW(s.ads().ShowInterstitial());
    EXPECT_NO_THROW(s.ads().ShowInterstitial());
    EXPECT_NO_THROW(s.ads().ShowInterstitial());
    EXPECT_EQ(s.lines(), (Lines{"Admob Interstitial NOT Available", "empty interstitial",
                                "Admob Interstitial NOT Available"}));
    EXPECT_EQ(s.sandbox.showing(), nullptr);
    EXPECT_EQ(s.errors(), 0);
  }
}

TEST(Mediator, StartSetsUpBothNetworksOnceAndKeepsTheScreenOn) {
  AdScene s;
  s.Ready();
  EXPECT_EQ(s.e.app().sleepTimeout, engine::AppServices::kNeverSleep);
  EXPECT_EQ(s.sandbox.videoInitializeCount(), 1);
  EXPECT_EQ(s.sandbox.videoGameId(), "1234567");
  EXPECT_TRUE(s.sandbox.videoTestMode());
  EXPECT_EQ(s.sandbox.displayInitializeCount(), 1);
  EXPECT_EQ(s.sandbox.displayAppId(), "test-app");
  EXPECT_EQ(s.sandbox.interstitialsCreated(), 1);
  EXPECT_EQ(s.log->Count("Loading Admob Rewarded Video"), 1);
  // The economy's start asked for the banner.
  ASSERT_EQ(s.sandbox.banners().size(), 1u);
  EXPECT_TRUE(s.sandbox.banners()[0].visible);
}

// An absent id skips just that step; an empty one is passed on as it is.
// Until the player has accepted the privacy policy no network is set up and nothing is asked of
// either: not at the mediator's start, not by any request. The acceptance sets both up, once.
TEST(Mediator, NothingReachesANetworkBeforeConsent) {
  AdScene s;
  s.e.prefs().SetInt(keys::kPrivacy, 0);
  s.Ready();
  s.CompleteLevel(1.5f);
  s.eco().ClaimRewardDubleUp();
  s.ads().ShowVideo();
  s.ads().ShowInterstitial();
  s.ads().Show_Admob_Native_Banner();
  s.e.RunFor(2);
  EXPECT_EQ(s.sandbox.videoInitializeCount(), 0);
  EXPECT_EQ(s.sandbox.displayInitializeCount(), 0);
  EXPECT_EQ(s.sandbox.interstitialsCreated(), 0);
  EXPECT_EQ(s.sandbox.videoShowRequests(), 0);
  EXPECT_EQ(s.sandbox.displayShows(), 0);
  EXPECT_TRUE(s.sandbox.banners().empty());
  EXPECT_EQ(s.lines(), Lines{});
  EXPECT_TRUE(s.eco().rewardWaiting());

  s.e.prefs().SetInt(keys::kPrivacy, 1);
  s.e.RunFor(3);
  EXPECT_EQ(s.sandbox.videoInitializeCount(), 1);
  EXPECT_EQ(s.sandbox.displayInitializeCount(), 1);
  EXPECT_EQ(s.sandbox.interstitialsCreated(), 1);
  s.eco().ClaimRewardDubleUp();
  s.FinishAdvert();
  EXPECT_EQ(s.eco().levelNo, 2);
}

// A full-screen advert pauses the game below it, as a phone pauses an app: game time, level bar,
// delayed calls and the income they bring stand still until the advert has gone, whichever
// network shows it and however it ends.
TEST(Mediator, AFullScreenAdvertPausesTheGame) {
  struct Case {
    const char* name;
    std::vector<Show_Video> video;
    std::vector<Show_Interstitial> inter;
    std::optional<engine::ShowResult> forced;
  };
  const Case cases[] = {
      {"rewarded video", {Show_Video::UnityRewarded}, {}, std::nullopt},
      {"skipped rewarded video", {Show_Video::UnityRewarded}, {}, engine::ShowResult::kSkipped},
      {"video interstitial", {Show_Video::Unity}, {}, std::nullopt},
      {"display interstitial", {}, {Show_Interstitial::Admob}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdScene s;
    s.sandbox.settings().forcedResult = c.forced;
    s.Ready({.configure = [&](Ads& a) {
      a.show_Video = c.video;
      a.show_Interstitial = c.inter;
    }});
    s.e.RunFor(10);
    const float bar = s.eco().levelFillBar->fillAmount;
    const double game_time = s.e.time().timeExact();
    if (c.video.empty())
      s.ads().ShowInterstitial();
    else
      s.ads().ShowVideo();
    ASSERT_NE(s.sandbox.showing(), nullptr);
    s.e.Step();
    while (s.e.app().advertOnScreen) {
      s.e.Step();
      EXPECT_EQ(s.e.time().timeExact(), game_time);
    }
    EXPECT_GT(s.e.time().unscaledTime(), 10.9);
    EXPECT_EQ(s.eco().levelFillBar->fillAmount, bar);
    s.e.RunFor(1);
    EXPECT_GT(s.eco().levelFillBar->fillAmount, bar);
    EXPECT_NEAR(s.e.time().timeExact(), game_time + 1, 2.0 / 60);
  }
}

TEST(Mediator, AbsentIdsSkipTheirStepEmptyOnesArePassedOn) {
  AdScene s;
  s.Ready({.configure = [](Ads& a) {
    a.GP_Unity_Id.reset();
    a.GP_Admob_App_Id = "";
    a.GP_Admob_Rewarded.reset();
  }});
  EXPECT_EQ(s.sandbox.videoInitializeCount(), 0);
  EXPECT_EQ(s.sandbox.displayInitializeCount(), 1);
  EXPECT_EQ(s.sandbox.displayAppId(), "");
  EXPECT_EQ(s.log->Count("Loading Admob Rewarded Video"), 0);
  EXPECT_EQ(s.log->Count("Loading Admob Interstitial"), 1);
}

// With the switch on at launch nothing is set up, no banner is asked for, requests return
// without moving their counters, and the double claim does nothing.
TEST(Mediator, AdsRemovedAtLaunchTurnsEverythingOff) {
  AdScene s;
  s.e.prefs().SetInt(keys::kRemoveAds, 1);
  s.Ready();
  EXPECT_TRUE(s.ads().AdsRemoved());
  EXPECT_EQ(s.sandbox.videoInitializeCount(), 0);
  EXPECT_EQ(s.sandbox.displayInitializeCount(), 0);
  EXPECT_EQ(s.sandbox.interstitialsCreated(), 0);
  EXPECT_TRUE(s.sandbox.banners().empty());
  EXPECT_EQ(s.e.app().sleepTimeout, engine::AppServices::kNeverSleep);

  s.CompleteLevel(1.5f);
  s.eco().ClaimRewardDubleUp();
  s.ads().ShowVideo();
  s.ads().ShowInterstitial();
  s.ads().Show_Admob_Native_Banner();
  s.FinishAdvert();
  EXPECT_EQ(s.lines(), Lines{});
  EXPECT_EQ(s.sandbox.videoShowRequests(), 0);
  EXPECT_EQ(s.eco().levelNo, 1);
  EXPECT_EQ(s.eco().coinsTotal, 0.0f);

  // The counters stood still: once the switch is off again, the first entries come next.
  s.e.prefs().SetInt(keys::kRemoveAds, 0);
  s.ads().ShowVideo();
  s.ads().ShowInterstitial();
  EXPECT_EQ(s.lines(), (Lines{"Unity Rewarded", "empty interstitial"}));
}

// Only the value 1 switches adverts off.
TEST(Mediator, OnlyOneMeansRemoved) {
  AdScene s;
  s.Ready();
  for (int value : {0, 2, -1, 1}) {
    s.e.prefs().SetInt(keys::kRemoveAds, value);
    EXPECT_EQ(s.ads().AdsRemoved(), value == 1) << value;
  }
}

TEST(Mediator, RemoveAdsStoresTheSwitchAndLeavesTheBannerUp) {
  AdScene s;
  s.Ready();
  ASSERT_EQ(s.sandbox.banners().size(), 1u);
  ASSERT_TRUE(s.sandbox.banners()[0].visible);
  ASSERT_TRUE(s.ads().Call("RemoveAds"));
  EXPECT_EQ(s.e.prefs().GetInt(keys::kRemoveAds), 1);
  EXPECT_EQ(s.lines(), Lines{"Banner Blocked"});
  EXPECT_TRUE(s.sandbox.banners()[0].visible);
  s.ads().ShowVideo();
  s.ads().Show_Admob_Native_Banner();
  EXPECT_EQ(s.sandbox.banners().size(), 1u);
  EXPECT_EQ(s.lines(), Lines{"Banner Blocked"});
  // The retired network's remaining entry point only logs.
  s.ads().Hide_FB_Banner();
  EXPECT_EQ(s.log->Count("Banner Blocked"), 2);
}

// The banner size setting picks the size word; the word picks size and place on the screen.
TEST(Mediator, BannerSizeWords) {
  struct Case {
    Tavlin::Admob_Banner setting;
    bool requested;
    engine::AdSize size;
    engine::AdPosition position;
  };
  const Case cases[] = {
      {Tavlin::Admob_Banner::Banner, true, {320, 50}, engine::AdPosition::kTop},
      {Tavlin::Admob_Banner::MediumRectangle, true, {300, 250}, engine::AdPosition::kBottomRight},
      {Tavlin::Admob_Banner::SmartBanner, true, {0, 0}, engine::AdPosition::kTop},
      {static_cast<Tavlin::Admob_Banner>(3), false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.setting));
    AdScene s;
    s.e.screen().SetSize(540, 960);  // 540 x 960 density-independent pixels at 160 dpi
    s.Ready({.configure = [&](Ads& a) { a.admob_Banner = c.setting; }});
    EXPECT_EQ(s.log->Count("Loading Admob Banner"), c.requested ? 1 : 0);
    const auto banners = s.sandbox.banners();
    ASSERT_EQ(banners.size(), c.requested ? 1u : 0u);
    if (!c.requested) continue;
    const engine::BannerInfo& b = banners[0];
    EXPECT_EQ(b.adUnitId, "test-banner");
    EXPECT_EQ(b.size, c.size);
    EXPECT_EQ(b.position, c.position);
    EXPECT_TRUE(b.visible);
    // Where it sits: at the top in the middle, or in the bottom right corner.
    const float w = c.size.width ? static_cast<float>(c.size.width) : 540.0f;
    const float h = c.size.height ? static_cast<float>(c.size.height) : 90.0f;
    const engine::Rect expected = c.position == engine::AdPosition::kTop
                                      ? engine::Rect{(540 - w) / 2, 960 - h, w, h}
                                      : engine::Rect{540 - w, 0, w, h};
    EXPECT_EQ(b.area, expected);
  }
}

// Both the app page and the developer pages go through the platform's safe opener.
TEST(Mediator, StorePages) {
  struct Case {
    const char* op;
    Tavlin::GooglePlayAccount account;
    Lines opened;
  };
  const Case cases[] = {
      {"RateUs",
       Tavlin::GooglePlayAccount::QuenbyStudio,
       {"https://play.google.com/store/apps/details?id=com.example.digsite"}},
      {"MoreGames", Tavlin::GooglePlayAccount::QuenbyStudio, {"https://example.com/dev?id=1"}},
      {"MoreGames", Tavlin::GooglePlayAccount::TavlinGames, {"https://example.com/developer"}},
      {"MoreGames", static_cast<Tavlin::GooglePlayAccount>(5), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(static_cast<int>(c.account)));
    AdScene s;
    s.Ready({.economy = false, .configure = [&](Ads& a) {
               a.googlePlayAccount = c.account;
               a.storeDeveloperPageById = "https://example.com/dev?id=1";
               a.storeDeveloperPageByName = "https://example.com/developer";
             }});
    ASSERT_TRUE(s.ads().Call(c.op));
    EXPECT_EQ(s.opened, c.opened);
  }
}

// A second mediator, whether it comes with a later scene or is made during a frame, removes
// itself: the first keeps the role and its counters, and nothing is set up twice.
TEST(Mediator, ASecondMediatorRemovesItself) {
  for (bool during_frame : {false, true}) {
    SCOPED_TRACE(during_frame ? "made during a frame" : "with a scene load");
    AdScene s;
    s.e.RegisterScene("Menu", [](engine::Engine& en) { Tavlin::BuildMediator(en); });
    s.e.RegisterScene("Next", [](engine::Engine& en) {
      Tavlin::BuildMediator(en);
      en.CreateObject("Field");
    });
    s.e.LoadScene("Menu");
    s.e.Step();
    Ads* first = Ads::Instance.get(s.e);
    ASSERT_NE(first, nullptr);
    first->ShowVideo();  // uses the first entry
    s.log->Clear();

    if (during_frame) {
      // Made by a tween callback, which runs inside the frame.
      engine::GameObject& holder = s.e.CreateObject("Holder");
      s.e.tweens().ScaleY(holder.transform(), 2, 0.1f).OnComplete([&s] {
        Tavlin::BuildMediator(s.e);
      });
      s.e.RunFor(0.2);
    } else {
      s.e.LoadScene("Next");
      EXPECT_NE(s.e.Find("Field"), nullptr);  // the load went on after the newcomer
    }
    s.e.RunFor(2);
    EXPECT_EQ(Ads::Instance.get(s.e), first);
    int mediators = 0;
    for (const auto& o : s.e.objects()) mediators += o->name() == "Ads";
    EXPECT_EQ(mediators, 1);
    EXPECT_EQ(s.sandbox.videoInitializeCount(), 1);
    EXPECT_EQ(s.sandbox.interstitialsCreated(), 1);
    EXPECT_EQ(s.log->Count("Loading Admob Interstitial"), 0);
    // The survivor's rotation carries on where it was: the second and third entries.
    first->ShowVideo();
    first->ShowVideo();
    EXPECT_EQ(s.lines(), (Lines{"Unity Rewarded", "First Rewarded", "Unity"}));
    EXPECT_EQ(s.errors(), 0);
  }
}

// The mediator and its adapters go across scene loads with their state.
TEST(Mediator, SurvivesSceneLoads) {
  AdScene s;
  s.Ready();
  s.e.RegisterScene("Other", [](engine::Engine&) {});
  Ads* ads = &s.ads();
  s.ads().ShowInterstitial();
  s.e.LoadScene("Other");
  s.e.Step();
  ASSERT_EQ(Ads::Instance.get(s.e), ads);
  EXPECT_NE(ads->admob, nullptr);
  EXPECT_NE(ads->unityAdv, nullptr);
  ads->ShowInterstitial();
  EXPECT_EQ(s.lines(), (Lines{"empty interstitial", "Admob Interstitial"}));
}

TEST(Mediator, TheGameSettingsAreSafeToUse) {
  AdScene s;
  s.e.RegisterScene("Menu", [](engine::Engine& en) { Tavlin::BuildMediator(en); });
  s.e.LoadScene("Menu");
  s.e.Step();
  Ads& a = s.ads();
  // Most double claims offer a rewarded video of the video network, and the rotation moves.
  int paying = 0;
  for (Show_Video v : a.show_Video) paying += v == Show_Video::UnityRewarded;
  EXPECT_GT(paying * 2, static_cast<int>(a.show_Video.size()));
  EXPECT_LT(paying, static_cast<int>(a.show_Video.size()));
  EXPECT_EQ(a.show_Video.front(), Show_Video::UnityRewarded);
  for (const std::string& url : {a.storeAppPage + a.GP_Bundle_Id, a.storeDeveloperPageById,
                                 a.storeDeveloperPageByName, a.GP_More_Games, a.AS_More_Games}) {
    EXPECT_TRUE(engine::AppServices::IsOpenableUrl(url)) << url;
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  }
  EXPECT_EQ(s.sandbox.videoInitializeCount(), 1);
  EXPECT_EQ(s.sandbox.displayInitializeCount(), 1);
}

// The test scene's caller asks for one video at its start, and nothing without a mediator.
TEST(Mediator, CallingTestAdsAsksForOneVideo) {
  for (bool with_mediator : {true, false}) {
    SCOPED_TRACE(with_mediator);
    AdScene s;
    s.e.RegisterScene("Test", [with_mediator](engine::Engine& en) {
      if (with_mediator) Tavlin::BuildMediator(en);
      en.CreateObject("Caller").AddComponent<CallingTestAds>();
    });
    s.e.LoadScene("Test");
    s.e.RunFor(1);
    EXPECT_EQ(s.log->Count("Unity Rewarded"), with_mediator ? 1 : 0);
    EXPECT_EQ(s.errors(), 0);
  }
}

}  // namespace
}  // namespace adtest
