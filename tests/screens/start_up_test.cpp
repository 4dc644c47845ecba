// The start-up scenes: the consent check and its two ways on, the splash wait, and the loading
// scene's fixed delay, bar and background load.
#include <gtest/gtest.h>

#include "platform/prefs.h"
#include "screens/loading.h"
#include "screens/privacy_policy.h"
#include "screens/splash_screen.h"
#include "support/scene_fixture.h"

namespace {

using scenes_test::Game;
using scenes_test::kFrame;

// The consent scene first, an empty scene after it in the list.
struct ConsentGame : Game {
  // Both pointers are set by the Consent builder and point into that scene, so a test should read
  // them only while Consent is the current scene.
  PrivacyPolicy* policy = nullptr;
  engine::GameObject* panel = nullptr;

  ConsentGame() { Register(); }

  // A fresh launch has no scenes yet.
  void Register() {
    // The tests open this scene as LoadScene(0), so it has to be registered before "Next".
    Scene("Consent", [this](engine::Engine& e) {
      auto& o = e.CreateObject("PrivacyPolicy");
      policy = &o.AddComponent<PrivacyPolicy>();
      policy->privacyLink = "https://example.com/privacy";
      panel = &e.CreateObject("pnPrivacy");
      // Hidden from the start, so a panel seen active later was switched on by PrivacyPolicy and
      // not by the setup.
      panel->SetActive(false);
      policy->pnPrivacy = panel;
      auto& accept = e.CreateObject("Accept", &panel->transform());
      // Buttons are bound by method name, and the tests press them by that name ("Continue"), not
      // by the object's name ("Accept").
      accept.AddComponent<engine::Button>().Bind(*policy, "Continue");
      auto& read = e.CreateObject("Read", &panel->transform());
      read.AddComponent<engine::Button>().Bind(*policy, "VisitPolicy");
      auto& quit = e.CreateObject("Quit", &panel->transform());
      quit.AddComponent<engine::Button>().Bind(*policy, "QuitApp");
    });
    Scene("Next", [](engine::Engine& e) { e.CreateObject("Marker"); });
    // Accepts each address and reports success without opening a browser; the test reads the
    // address back from openedUrls().
    e().app().set_opener([](const std::string&) { return true; });
  }
};

TEST(Consent, GivenBeforeThePanelIsNeverShownAndTheNextSceneFollowsFiveSecondsAfterStart) {
  ConsentGame g;
  // Stored before the scene loads, so the component finds the consent already given when it
  // starts.
  g.prefs().SetInt("_privacy", 1);
  g.e().LoadScene(0);
  g.e().Step();
  const double started = g.now();
  bool shown = false;
  double left_at = -1;
  // The condition latches both results: shown stays true once the panel has been seen, and left_at
  // keeps the first moment "Next" is current. The scene is checked before the panel is read
  // because the panel belongs to Consent.
  g.RunUntil(
      [&] {
        if (g.scene() == "Consent") shown = shown || g.panel->activeSelf();
        if (left_at < 0 && g.scene() == "Next") left_at = g.now();
        return left_at >= 0;
      },
      10);
  EXPECT_FALSE(shown);
  // A scene change is seen only at a frame's end, so it may be noticed up to one frame late; the
  // tiny extra covers rounding.
  EXPECT_NEAR(left_at - started, PrivacyPolicy::kAcceptedWaitSeconds, kFrame + 1e-6);
}

TEST(Consent, NotGivenThePanelStaysUntilAcceptedThenTheNextLaunchTakesTheShortPath) {
  ConsentGame g;
  g.e().LoadScene(0);
  // Far longer than the five-second wait of the accepted path, so a timer that ran without consent
  // would show up here as a change of scene.
  g.Run(60);
  EXPECT_EQ(g.scene(), "Consent");
  EXPECT_TRUE(g.panel->activeSelf());

  // Reading the policy opens the page and changes nothing else.
  ASSERT_TRUE(g.Press("VisitPolicy"));
  ASSERT_EQ(g.e().app().openedUrls().size(), 1u);
  EXPECT_EQ(g.e().app().openedUrls()[0], "https://example.com/privacy");
  EXPECT_EQ(g.scene(), "Consent");
  EXPECT_TRUE(g.panel->activeSelf());

  // Accepting moves on at once, with no wait.
  const double pressed = g.now();
  // No step is run between the press and the checks, so the scene must change inside the press
  // itself, and the clock can be compared exactly.
  ASSERT_TRUE(g.Press("Continue"));
  EXPECT_EQ(g.scene(), "Next");
  EXPECT_EQ(g.now(), pressed);
  EXPECT_EQ(g.prefs().GetInt("_privacy"), 1);

  // Only the stored consent carries over to the new engine. The scenes are registered again, and
  // the wait is measured from the first step as in the test above.
  g.Restart();
  g.Register();
  g.e().LoadScene(0);
  g.e().Step();
  const double started = g.now();
  ASSERT_TRUE(g.RunUntil([&] { return g.scene() == "Next"; }, 10));
  EXPECT_NEAR(g.now() - started, PrivacyPolicy::kAcceptedWaitSeconds, kFrame + 1e-6);
  EXPECT_FALSE(g.Errors());
}

TEST(Consent, QuitAsksThePlatformToQuit) {
  ConsentGame g;
  g.e().LoadScene(0);
  g.e().Step();
  ASSERT_TRUE(g.Press("QuitApp"));
  EXPECT_TRUE(g.e().app().quitRequested());
  // Leaving must not count as consent: the key still reads 0.
  EXPECT_EQ(g.prefs().GetInt("_privacy"), 0);
}

TEST(Splash, OpensTheMainMenuOneSecondAfterItStarts) {
  Game g;
  g.Scene("Splash", [](engine::Engine& e) { e.CreateObject("S").AddComponent<SplashScreen>(); });
  g.Scene("MainMenu", [](engine::Engine&) {});
  g.e().LoadScene("Splash");
  g.e().Step();
  const double started = g.now();
  ASSERT_TRUE(g.RunUntil([&] { return g.scene() == "MainMenu"; }, 5));
  EXPECT_NEAR(g.now() - started, SplashScreen::kShowSeconds, kFrame + 1e-6);
}

struct LoadingCase {
  const char* name;
  float bar_start;
  const char* scene_to_load;  // null: the component's own default
  float time_scale_before;    // as left by the scene that led here
  const char* expect_scene;
};

class LoadingScene : public ::testing::TestWithParam<LoadingCase> {};

TEST_P(LoadingScene, LoadBeginsFifteenSecondsAfterStartWithTheBarFiveSixthsOfTheWay) {
  const LoadingCase& c = GetParam();
  Game g;
  Loading* loading = nullptr;
  engine::Image* bar = nullptr;
  g.Scene("Loading", [&](engine::Engine& e) {
    loading = &e.CreateObject("Loading").AddComponent<Loading>();
    if (c.scene_to_load) loading->sceneToLoad = c.scene_to_load;
    bar = &e.CreateObject("Fill").AddComponent<engine::Image>();
    bar->fillAmount = c.bar_start;
    loading->fillImag = bar;
  });
  g.Scene("GamePlay", [](engine::Engine&) {});
  g.Scene("Other", [](engine::Engine&) {});
  // Set before the load, as a paused or slowed scene would leave it. Loading has to bring the
  // scale back to 1 by its first step; at 0, scaled time would stand still.
  g.e().time().set_timeScale(c.time_scale_before);
  g.e().LoadScene("Loading");
  g.e().Step();
  const double started = g.now();
  EXPECT_EQ(g.e().time().timeScale(), 1.0f);

  // async stays null until the background load begins, so the moment it is set is the one
  // measured.
  ASSERT_TRUE(g.RunUntil([&] { return loading->async != nullptr; }, 30));
  EXPECT_NEAR(g.now() - started, Loading::kLoadAfterSeconds, kFrame + 1e-6);
  EXPECT_EQ(g.scene(), "Loading");
  // The bar covers the same share of whatever was left to fill: from 0 it reaches 0.833, and from
  // 0.4 it reaches 0.4 + 0.6 * 5/6 = 0.9.
  EXPECT_NEAR(bar->fillAmount, c.bar_start + (1 - c.bar_start) * 5.0f / 6.0f, 1e-4);
  // Checked before the wait below, because loading belongs to the scene that is about to be
  // replaced.
  EXPECT_TRUE(loading->async->allowSceneActivation);
  // The loaded scene takes over as soon as it is ready; the bar is not waited for.
  ASSERT_TRUE(g.RunUntil([&] { return g.scene() != "Loading"; }, 1));
  EXPECT_EQ(g.scene(), c.expect_scene);
  EXPECT_LT(g.now() - started, Loading::kBarSeconds);
  EXPECT_FALSE(g.Errors());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadingScene,
    ::testing::Values(LoadingCase{"EmptyBarDefaultScene", 0.0f, nullptr, 1.0f, "GamePlay"},
                      LoadingCase{"FromAPausedPlayScreen", 0.0f, nullptr, 0.0f, "GamePlay"},
                      LoadingCase{"FromTheSettingsPanel", 0.0f, nullptr, 0.1f, "GamePlay"},
                      LoadingCase{"HalfFullBarAnotherScene", 0.4f, "Other", 1.0f, "Other"}),
    scenes_test::CaseName());

}  // namespace
