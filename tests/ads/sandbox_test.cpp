// The sandbox advert networks on their own: loading and readiness, the full-screen test advert
// on the UI, when results arrive, and advert UI across scene loads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/ad_sandbox.h"
#include "platform/engine.h"

namespace {

using engine::ShowResult;

struct Sandbox {
  Sandbox() {
    e.set_fixed_step(1.0 / 60.0);
    e.RegisterScene("A", [](engine::Engine&) {});
    e.RegisterScene("B", [](engine::Engine&) {});
    e.LoadScene("A");
  }
  // Shows a rewarded video and records its results with the frame they came in.
  void ShowRewarded(const std::string& placement) {
    engine::ShowOptions o;
    o.resultCallback = [this](ShowResult r) { results.push_back({r, e.time().frameCount()}); };
    box.video().Show(placement, o);
  }
  engine::GameObject* Advert() { return e.Find("Test Advert"); }
  engine::Text* Child(const char* name) {
    engine::Transform* t = Advert() ? Advert()->transform().Find(name) : nullptr;
    return t ? t->gameObject().GetComponent<engine::Text>() : nullptr;
  }

  engine::Engine e;
  engine::AdSandbox& box = engine::AdSandbox::Of(e);
  struct Got {
    ShowResult result;
    long frame;
  };
  std::vector<Got> results;
};

TEST(AdSandbox, ReadySettingsFromTheCommandLine) {
  struct Case {
    std::vector<std::string> words;
    bool first;
    bool second;
  };
  const Case cases[] = {
      {{"all"}, true, true},
      {{"none"}, false, false},
      {{"Rewarded_Android1"}, false, true},
      {{"Rewarded_Android", "Rewarded_Android1"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.front());
    engine::AdSandboxSettings s;
    s.SetReady(c.words);
    EXPECT_EQ(s.PlacementLoads("Rewarded_Android"), c.first);
    EXPECT_EQ(s.PlacementLoads("Rewarded_Android1"), c.second);
  }
}

// Nothing is ready before the network is set up, nor until its first video has loaded.
TEST(AdSandbox, PlacementsLoadAfterInitialisation) {
  Sandbox s;
  engine::VideoAdSdk& video = s.box.video();
  s.e.RunFor(2);
  EXPECT_FALSE(video.IsReady("Rewarded_Android"));
  video.Initialize("game", true);
  s.e.RunFor(s.box.settings().loadSeconds * 0.5);
  EXPECT_FALSE(video.IsReady("Rewarded_Android"));
  s.e.RunFor(s.box.settings().loadSeconds * 0.6);
  EXPECT_TRUE(video.IsReady("Rewarded_Android"));
  EXPECT_TRUE(video.IsReady("any placement at all"));
}

// The advert covers the screen above every canvas, counts down, and its result reaches the
// caller in a frame after the one in which it went away.
TEST(AdSandbox, FullScreenAdvertAndItsResult) {
  Sandbox s;
  s.box.video().Initialize("game", true);
  s.e.RunFor(2);
  s.ShowRewarded("Rewarded_Android");
  ASSERT_NE(s.Advert(), nullptr);
  EXPECT_TRUE(s.e.app().advertOnScreen);
  EXPECT_FALSE(s.box.video().IsReady("Rewarded_Android"));
  const engine::Canvas* canvas = s.Advert()->GetComponent<engine::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_GE(canvas->sortingOrder, 10000);
  ASSERT_NE(s.Child("Title"), nullptr);
  EXPECT_EQ(s.Child("Title")->text, "TEST ADVERT");
  EXPECT_NE(s.Advert()->transform().Find("Backdrop")->gameObject().GetComponent<engine::Image>(),
            nullptr);
  EXPECT_NE(s.Advert()->transform().Find("Close")->gameObject().GetComponent<engine::Button>(),
            nullptr);
  s.e.RunFor(2);
  EXPECT_EQ(s.Child("Countdown")->text, "3");

  // Step to the frame in which the advert ends.
  long end_frame = 0;
  while (s.box.showing()) {
    s.e.Step();
    end_frame = s.e.time().frameCount();
  }
  EXPECT_TRUE(s.results.empty());
  EXPECT_TRUE(s.e.app().advertOnScreen);  // until the result is in
  s.e.Step();
  ASSERT_EQ(s.results.size(), 1u);
  EXPECT_EQ(s.results[0].result, ShowResult::kFinished);
  EXPECT_GT(s.results[0].frame, end_frame);
  EXPECT_FALSE(s.e.app().advertOnScreen);
  EXPECT_EQ(s.Advert(), nullptr);
  // The placement loads its next video.
  EXPECT_FALSE(s.box.video().IsReady("Rewarded_Android"));
  s.e.RunFor(s.box.settings().loadSeconds + 0.1);
  EXPECT_TRUE(s.box.video().IsReady("Rewarded_Android"));
}

// Shows that cannot happen fail, and say so in a later frame.
TEST(AdSandbox, ShowsThatCannotHappenFail) {
  struct Case {
    const char* name;
    bool initialise;
    std::vector<std::string> ready;
    std::optional<ShowResult> forced;
    bool busy;
  };
  const Case cases[] = {
      {"not set up", false, {"all"}, std::nullopt, false},
      {"not ready", true, {"none"}, std::nullopt, false},
      {"forced to fail", true, {"all"}, ShowResult::kFailed, false},
      {"another advert on screen", true, {"all"}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox s;
    s.box.settings().SetReady(c.ready);
    s.box.settings().forcedResult = c.forced;
    if (c.initialise) s.box.video().Initialize("game", true);
    s.e.RunFor(2);
    if (c.busy) s.box.video().Show("Interstitial_Android", {});
    const long frame = s.e.time().frameCount();
    s.ShowRewarded("Rewarded_Android");
    EXPECT_TRUE(s.results.empty());
    s.e.Step();
    ASSERT_EQ(s.results.size(), 1u);
    EXPECT_EQ(s.results[0].result, ShowResult::kFailed);
    EXPECT_GT(s.results[0].frame, frame);
    EXPECT_EQ(s.e.app().advertOnScreen, c.busy);
  }
}

// Adverts run on the real clock: a paused game does not hold them up.
TEST(AdSandbox, AdvertsRunWhileTheGameIsPaused) {
  Sandbox s;
  s.box.video().Initialize("game", true);
  s.e.time().set_timeScale(0);
  s.e.RunFor(2);
  s.ShowRewarded("Rewarded_Android");
  s.e.RunFor(s.box.settings().advertSeconds + 0.2);
  ASSERT_EQ(s.results.size(), 1u);
  EXPECT_EQ(s.results[0].result, ShowResult::kFinished);
}

// Waiting for a press: the advert stays after its countdown until closed.
TEST(AdSandbox, WithoutEndingByItselfTheAdvertWaitsForClose) {
  Sandbox s;
  s.box.settings().endsByItself = false;
  s.box.video().Initialize("game", true);
  s.e.RunFor(2);
  s.ShowRewarded("Rewarded_Android");
  s.e.RunFor(30);
  ASSERT_NE(s.box.showing(), nullptr);
  const engine::Transform* label = s.Advert()->transform().Find("Close")->Find("Label");
  EXPECT_EQ(label->gameObject().GetComponent<engine::Text>()->text, "Close");
  EXPECT_TRUE(s.box.PressClose());
  s.e.Step();
  s.e.Step();
  ASSERT_EQ(s.results.size(), 1u);
  EXPECT_EQ(s.results[0].result, ShowResult::kFinished);
}

// Advert UI is the network's, not the scene's: it stays through scene loads.
TEST(AdSandbox, AdvertAndBannerSurviveSceneLoads) {
  Sandbox s;
  s.box.video().Initialize("game", true);
  auto banner =
      s.box.display().CreateBannerView("unit", engine::AdSize::Banner(), engine::AdPosition::kTop);
  banner->LoadAd({});
  s.e.RunFor(2);
  s.ShowRewarded("Rewarded_Android");
  s.e.LoadScene("B");
  s.e.Step();
  EXPECT_NE(s.Advert(), nullptr);
  EXPECT_NE(s.e.Find("Test Banner"), nullptr);
  s.e.RunFor(s.box.settings().advertSeconds);
  ASSERT_EQ(s.results.size(), 1u);
  EXPECT_EQ(s.results[0].result, ShowResult::kFinished);
  EXPECT_TRUE(s.box.banners().at(0).visible);
}

}  // namespace
