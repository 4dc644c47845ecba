// The display network adapter: banner views and the newest-view rule of HideBanner, load
// events and their flags, the one interstitial per launch and the shared rewarded video.
#include <gtest/gtest.h>

#include <string>

#include "ad_scene.h"

namespace adtest {
namespace {

// The adapter alone on the mediator's object, with no networks set up by a mediator.
struct DisplayScene : AdScene {
  DisplayScene() {
    Ready({.economy = false, .configure = [](Ads& a) {
             a.GP_Admob_Interstitial.reset();
             a.GP_Admob_Rewarded.reset();
           }});
    log->Clear();
  }
  Admob::AdmobAds& admob() { return *ads().admob; }
  void Load() { e.RunFor(sandbox.settings().loadSeconds + 0.1); }
};

TEST(DisplayAdapter, EachKnownWordMakesANewViewAndOlderOnesStayUp) {
  DisplayScene s;
  s.admob().AdmobBanner("unit-a", "Normal");
  s.Load();
  s.admob().AdmobBanner("unit-b", "Medium");
  s.Load();
  auto banners = s.sandbox.banners();
  ASSERT_EQ(banners.size(), 2u);
  EXPECT_TRUE(banners[0].visible);
  EXPECT_TRUE(banners[1].visible);
  EXPECT_EQ(banners[1].size, engine::AdSize::MediumRectangle());
  EXPECT_EQ(banners[1].position, engine::AdPosition::kBottomRight);

  // Hiding reaches the newest view only.
  s.admob().HideBanner();
  banners = s.sandbox.banners();
  EXPECT_TRUE(banners[0].visible);
  EXPECT_FALSE(banners[1].visible);
  EXPECT_EQ(s.log->Count("Loading Admob Banner"), 2);
  EXPECT_EQ(s.log->Count("HandleAdLoaded event received"), 2);
  EXPECT_TRUE(s.admob().isAdmobBannerAvailable);
}

// Words are compared exactly; another word makes no view and reloads the existing one.
TEST(DisplayAdapter, OtherWordsReloadTheExistingView) {
  DisplayScene s;
  s.admob().AdmobBanner("unit-a", "normal");
  s.Load();
  EXPECT_TRUE(s.sandbox.banners().empty());
  EXPECT_EQ(s.log->Count("Loading Admob Banner"), 1);

  s.admob().AdmobBanner("unit-a", "Smart");
  s.Load();
  s.admob().AdmobBanner("unit-b", "Large");
  s.Load();
  const auto banners = s.sandbox.banners();
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0].adUnitId, "unit-a");
  EXPECT_EQ(banners[0].size, engine::AdSize::SmartBanner());
  EXPECT_EQ(banners[0].loadRequests, 2);
}

// A failed load lowers the flag and names the network's reason; a good one raises it.
TEST(DisplayAdapter, LoadEventsSetTheFlags) {
  const std::string kFailed = "HandleFailedToReceiveAd event received with message: ";
  struct Case {
    const char* name;
    bool fill;
    std::string unit;
    bool loaded;
    std::string line;
  };
  const Case cases[] = {
      {"loads", true, "unit", true, "HandleAdLoaded event received"},
      {"no fill", false, "unit", false, kFailed + "No fill"},
      {"no unit id", true, "", false, kFailed + "Invalid request: no ad unit id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayScene s;
    s.sandbox.settings().displayFill = c.fill;
    s.admob().AdmobBanner(c.unit, "Normal");
    s.Load();
    EXPECT_EQ(s.admob().isAdmobBannerAvailable, c.loaded);
    EXPECT_EQ(s.sandbox.banners().at(0).visible, c.loaded);
    s.admob().AdmobInterstitial(c.unit);
    s.Load();
    EXPECT_EQ(s.admob().isAdmobInterAvailable, c.loaded);
    EXPECT_EQ(s.log->Count(c.line), 2);
    EXPECT_FALSE(s.admob().isAdmobRewardedAvailable);
  }
}

// The interstitial is made and loaded once; a second show asks the network for the one already
// shown, and nothing new is loaded.
TEST(DisplayAdapter, OneInterstitialPerLaunch) {
  DisplayScene s;
  s.admob().AdmobInterstitial("inter");
  s.Load();
  EXPECT_TRUE(s.admob().ShowAdmobInterstitial());
  const engine::ShownAdvert* shown = s.sandbox.showing();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->id, "inter");
  EXPECT_FALSE(shown->rewarded);
  s.FinishAdvert();
  // Handed to the network all the same: whether it shows again is the network's business.
  EXPECT_TRUE(s.admob().ShowAdmobInterstitial());
  EXPECT_EQ(s.sandbox.showing(), nullptr);
  EXPECT_EQ(s.sandbox.displayShows(), 2);
  EXPECT_EQ(s.sandbox.interstitialsCreated(), 1);
  EXPECT_EQ(s.log->Count("Loading Admob Interstitial"), 1);
}

// Never requested: the show is refused with a result, not an exception, and reaches no network.
TEST(DisplayAdapter, ShowingWithoutAnInterstitialIsRefused) {
  DisplayScene s;
  bool shown = true;
  EXPECT_NO_THROW(shown = s.admob().ShowAdmobInterstitial());
  EXPECT_FALSE(shown);
  EXPECT_EQ(s.sandbox.showing(), nullptr);
  EXPECT_EQ(s.sandbox.displayShows(), 0);
  EXPECT_EQ(s.sandbox.interstitialsCreated(), 0);
}

// A loaded rewarded video is shown and the next one is asked for at once; an unloaded or never
// requested one shows nothing and asks for nothing.
TEST(DisplayAdapter, RewardedVideoShowsAndReloads) {
  struct Case {
    const char* name;
    bool request;
    bool wait;
    bool shows;
  };
  const Case cases[] = {
      {"loaded", true, true, true},
      {"still loading", true, false, false},
      {"never requested", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayScene s;
    if (c.request) s.admob().AdmobRewarded("rewarded");
    if (c.wait) s.Load();
    const int loads = s.log->Count("Loading Admob Rewarded Video");
    s.admob().ShowAdmobRewarded();
    const engine::ShownAdvert* shown = s.sandbox.showing();
    EXPECT_EQ(shown != nullptr, c.shows);
    if (shown) {
      EXPECT_EQ(shown->network, engine::ShownAdvert::Network::kDisplay);
      EXPECT_TRUE(shown->rewarded);
    }
    EXPECT_EQ(s.log->Count("Loading Admob Rewarded Video"), loads + (c.shows ? 1 : 0));
  }
}

}  // namespace
}  // namespace adtest
