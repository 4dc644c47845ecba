// The video network adapter: the rewarded placements in order, what each result credits, the
// interstitial videos that never pay, and the per-frame readiness flags.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ad_scene.h"

namespace adtest {
namespace {

using Lines = std::vector<std::string>;
using engine::ShowResult;

// Asks for a video after a level that paid 1.5 coins, `entry` first in the chain and these
// placements ready; returns what the network shows (null: nothing).
const engine::ShownAdvert* VideoAfterALevel(AdScene& s, const std::vector<std::string>& ready,
                                            Show_Video entry) {
  s.sandbox.settings().SetReady(ready);
  s.Ready({.configure = [entry](Ads& a) { a.show_Video = {entry}; }});
  s.CompleteLevel(1.5f);
  s.ads().ShowVideo();
  return s.sandbox.showing();
}

// The first ready placement of the four is shown and named; with none ready nothing is shown,
// nothing logged and nothing credited.
TEST(VideoAdapter, RewardedPlacementsInOrder) {
  struct Case {
    std::vector<std::string> ready;
    const char* shown;  // null: nothing
    const char* line;
  };
  const Case cases[] = {
      {{"all"}, "Rewarded_Android", "First Rewarded"},
      {{"Rewarded_Android1", "Rewarded_Android3"}, "Rewarded_Android1", "Second Rewarded"},
      {{"Rewarded_Android2"}, "Rewarded_Android2", "Third Rewarded"},
      {{"Rewarded_Android3", "Interstitial_Android"}, "Rewarded_Android3", "Forth Rewarded"},
      {{"Interstitial_Android", "Interstitial_Android1"}, nullptr, nullptr},
      {{"none"}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ready.front());
    AdScene s;
    const engine::ShownAdvert* shown = VideoAfterALevel(s, c.ready, Show_Video::UnityRewarded);
    if (c.shown) {
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->id, c.shown);
      EXPECT_TRUE(shown->rewarded);
    } else {
      EXPECT_EQ(shown, nullptr);
    }
    s.FinishAdvert();
    Lines expected{"Unity Rewarded"};
    if (c.line) expected.insert(expected.end(), {c.line, "Reward the player"});
    EXPECT_EQ(s.lines(), expected);
    // A finished video credits the doubled reward once.
    EXPECT_EQ(s.eco().levelNo, c.shown ? 2 : 1);
    EXPECT_EQ(s.eco().coinsTotal, c.shown ? 3.0f : 0.0f);
  }
}

// How a rewarded video ends decides everything: only "finished" pays, and it pays once.
TEST(VideoAdapter, ResultsAndWhatTheyCredit) {
  struct Case {
    const char* name;
    std::optional<ShowResult> forced;
    bool endsByItself;
    std::optional<double> pressAt;  // seconds after the show
    engine::LogLevel level;
    const char* line;
    bool pays;
  };
  const Case cases[] = {
      {"runs to the end", std::nullopt, true, std::nullopt, engine::LogLevel::kInfo,
       "Reward the player", true},
      {"closed after the countdown", std::nullopt, false, 6.0, engine::LogLevel::kInfo,
       "Reward the player", true},
      {"skipped early", std::nullopt, false, 2.0, engine::LogLevel::kWarning,
       "Video was skipped - Do NOT reward the player", false},
      {"forced finished", ShowResult::kFinished, true, 2.0, engine::LogLevel::kInfo,
       "Reward the player", true},
      {"forced skipped", ShowResult::kSkipped, true, std::nullopt, engine::LogLevel::kWarning,
       "Video was skipped - Do NOT reward the player", false},
      {"forced failed", ShowResult::kFailed, true, std::nullopt, engine::LogLevel::kError,
       "Video failed to show", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdScene s;
    s.sandbox.settings().forcedResult = c.forced;
    s.sandbox.settings().endsByItself = c.endsByItself;
    s.Ready({.configure = [](Ads& a) { a.show_Video = {Show_Video::UnityRewarded}; }});
    Economy& eco = s.eco();
    s.CompleteLevel(29.5f);
    eco.coinsTotal = 10;
    s.ads().ShowVideo();
    if (c.pressAt) {
      s.e.RunFor(*c.pressAt);
      EXPECT_TRUE(s.sandbox.PressClose());
    }
    s.e.RunFor(8);
    EXPECT_EQ(s.sandbox.showing(), nullptr);
    EXPECT_EQ(s.log->Count(c.level, c.line), 1);
    EXPECT_EQ(s.log->Count("Reward the player"), c.pays ? 1 : 0);
    EXPECT_EQ(eco.levelNo, c.pays ? 2 : 1);
    EXPECT_EQ(eco.coinsTotal, c.pays ? 10 + 59.0f : 10.0f);
    EXPECT_EQ(eco.rewardForLevelCompletion, c.pays ? 59.0f : 29.5f);
  }
}

// Interstitial videos carry no result callback, and the display network's rewarded video is
// never paid for: watched to the end, none of them credits anything.
TEST(VideoAdapter, AdvertsThatNeverPay) {
  struct Case {
    Show_Video entry;
    std::vector<std::string> ready;
    const char* shown;  // null: nothing
    engine::ShownAdvert::Network network;
  };
  using N = engine::ShownAdvert::Network;
  const Case cases[] = {
      {Show_Video::Unity, {"all"}, "Interstitial_Android", N::kVideo},
      {Show_Video::Unity, {"Interstitial_Android1"}, "Interstitial_Android1", N::kVideo},
      {Show_Video::Unity, {"Rewarded_Android"}, nullptr, N::kVideo},
      {Show_Video::Unity1, {"all"}, "Interstitial_Android1", N::kVideo},
      {Show_Video::Unity1, {"Interstitial_Android"}, nullptr, N::kVideo},
      {Show_Video::AdmobRewarded, {"all"}, "test-rewarded", N::kDisplay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.entry)) + " " + c.ready.front());
    AdScene s;
    s.sandbox.settings().forcedResult = ShowResult::kFinished;
    const engine::ShownAdvert* shown = VideoAfterALevel(s, c.ready, c.entry);
    if (c.shown) {
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->id, c.shown);
      EXPECT_EQ(shown->network, c.network);
    } else {
      EXPECT_EQ(shown, nullptr);
    }
    s.FinishAdvert();
    EXPECT_EQ(s.sandbox.showing(), nullptr);
    EXPECT_EQ(s.log->Count("Reward the player"), 0);
    EXPECT_EQ(s.eco().levelNo, 1);
    EXPECT_EQ(s.eco().coinsTotal, 0.0f);
  }
}

// The flags follow the ready queries every frame, and stay down until the network is set up.
TEST(VideoAdapter, ReadinessFlags) {
  struct Case {
    std::vector<std::string> ready;
    bool initialised;
    bool interstitial;
    bool rewarded;
  };
  const Case cases[] = {
      {{"all"}, true, true, true},
      {{"all"}, false, false, false},
      {{"Interstitial_Android1"}, true, true, false},
      {{"Rewarded_Android", "Interstitial_Android"}, true, true, true},
      {{"Rewarded_Android1"}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ready.front() + (c.initialised ? "" : " (never set up)"));
    AdScene s;
    s.sandbox.settings().SetReady(c.ready);
    s.Ready({.configure = [&](Ads& a) {
      if (!c.initialised) a.GP_Unity_Id.reset();
    }});
    const UnityAds::UnityAdv& adv = *s.ads().unityAdv;
    EXPECT_EQ(adv.isUnityInterstitialAvailable, c.interstitial);
    EXPECT_EQ(adv.isUnityRewardedAvailable, c.rewarded);
  }
}

TEST(VideoAdapter, FlagsDropWhileTheFirstPlacementPlays) {
  AdScene s;
  s.Ready({.configure = [](Ads& a) { a.show_Video = {Show_Video::UnityRewarded}; }});
  const UnityAds::UnityAdv& adv = *s.ads().unityAdv;
  ASSERT_TRUE(adv.isUnityRewardedAvailable);
  s.ads().ShowVideo();
  s.e.Step();
  EXPECT_FALSE(adv.isUnityRewardedAvailable);
  s.FinishAdvert();
  s.e.RunFor(s.sandbox.settings().loadSeconds);
  EXPECT_TRUE(adv.isUnityRewardedAvailable);
}

// Without an economy a finished video only logs.
TEST(VideoAdapter, FinishedWithoutAnEconomyOnlyLogs) {
  AdScene s;
  s.Ready(
      {.economy = false, .configure = [](Ads& a) { a.show_Video = {Show_Video::UnityRewarded}; }});
  s.ads().ShowVideo();
  s.FinishAdvert();
  EXPECT_EQ(s.log->Count("Reward the player"), 1);
  EXPECT_EQ(s.errors(), 0);
}

// A second rewarded request while a video plays cannot show: the network reports it failed.
TEST(VideoAdapter, ARequestWhileAVideoPlaysFails) {
  AdScene s;
  s.Ready({.configure = [](Ads& a) { a.show_Video = {Show_Video::UnityRewarded}; }});
  s.CompleteLevel(1);
  s.ads().ShowVideo();
  s.e.RunFor(1);
  s.ads().ShowVideo();  // Rewarded_Android plays; Rewarded_Android1 is ready but cannot show
  s.FinishAdvert();
  EXPECT_EQ(s.lines(), (Lines{"Unity Rewarded", "First Rewarded", "Unity Rewarded",
                              "Second Rewarded", "Video failed to show", "Reward the player"}));
  EXPECT_EQ(s.eco().levelNo, 2);
}

}  // namespace
}  // namespace adtest
