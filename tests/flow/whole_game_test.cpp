// The real scene list, headless from an empty profile: launch, consent, splash, menu, a level
// button, loading and play; a start straight into play; and a level that ends the natural way,
// when the truck brings the first load for the next building.
#include <gtest/gtest.h>

#include <string>

#include "ads/ad_sandbox.h"
#include "app/bot.h"
#include "construction/build_manager.h"
#include "content/buildings.h"
#include "content/gameplay.h"
#include "content/scenes.h"
#include "content/screens.h"
#include "flow/game_manager.h"
#include "flow/level_manager.h"
#include "hud/play_feedback.h"
#include "hud/upgrade_card.h"
#include "platform/number_format.h"
#include "progress/away_earnings.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "progress/preferences.h"
#include "screens/level_selection.h"
#include "support/scene_fixture.h"

namespace {

using scenes_test::Game;
using scenes_test::kFrame;

int ActiveCameras(engine::Engine& e) {
  int n = 0;
  for (auto& o : e.objects())
    if (auto* c = o->GetComponent<engine::Camera>()) n += c->isActiveAndEnabled() ? 1 : 0;
  return n;
}

// The level objects that are showing, counted from 1.
std::vector<int> ShownLevels(engine::Engine& e) {
  std::vector<int> shown;
  if (auto* lm = e.FindObjectOfType<LevelManager>())
    for (size_t i = 0; i < lm->Levels.size(); ++i)
      if (lm->Levels[i]->activeSelf()) shown.push_back(static_cast<int>(i) + 1);
  return shown;
}

struct RealGame : Game {
  RealGame() { content::RegisterScenes(e()); }
  void Relaunch() {
    Restart();
    content::RegisterScenes(e());
  }
};

TEST(WholeGame, FromAnEmptyProfileThroughEveryScene) {
  RealGame g;
  ASSERT_EQ(g.e().sceneCount(), 5);
  EXPECT_EQ(g.e().SceneName(0), content::kPrivacyScene);
  EXPECT_EQ(g.e().SceneName(1), content::kSplashScene);
  g.e().LoadScene(0);
  g.Run(3);
  EXPECT_EQ(g.scene(), content::kPrivacyScene);
  engine::GameObject* panel = g.e().Find("pnPrivacy");
  ASSERT_NE(panel, nullptr);

  ASSERT_TRUE(g.Press("Continue"));
  EXPECT_EQ(g.scene(), content::kSplashScene);
  EXPECT_EQ(g.prefs().GetInt("_privacy"), 1);
  g.e().Step();
  const double splash = g.now();
  ASSERT_TRUE(g.RunUntil([&] { return g.scene() == "MainMenu"; }, 5));
  EXPECT_NEAR(g.now() - splash, 1.0, kFrame + 1e-6);

  g.Run(0.5);
  ASSERT_TRUE(g.Press("BtnPlay"));
  g.e().Step();
  // Fresh profile: only the first level is open.
  engine::Button* first = nullptr;
  int open = 0;
  for (auto& o : g.e().objects())
    if (auto* wiring = o->GetComponent<LevelButton>()) {
      auto* b = o->GetComponent<engine::Button>();
      open += b->interactable ? 1 : 0;
      if (wiring->levelNo == 1) first = b;
    }
  EXPECT_EQ(open, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->Press());
  EXPECT_EQ(g.scene(), "Loading");
  g.e().Step();
  const double loading = g.now();
  ASSERT_TRUE(g.RunUntil([&] { return g.scene() == "GamePlay"; }, 20));
  // The fixed 15 seconds, then the background load's own two frames.
  EXPECT_NEAR(g.now() - loading, 15.0 + 2 * kFrame, kFrame + 1e-6);
  EXPECT_EQ(ActiveCameras(g.e()), 1);
  g.Run(5, [&] { ASSERT_EQ(ActiveCameras(g.e()), 1); });
  EXPECT_EQ(ShownLevels(g.e()), std::vector<int>{1});
  EXPECT_EQ(g.log->Count("******* Level NO : 1"), 1);
  EXPECT_EQ(g.log->Count("Mission 1 Start"), 1);
  EXPECT_FALSE(g.Errors());

  // The second launch skips the consent panel and arrives at the menu 5 + 1 seconds later.
  g.Relaunch();
  g.e().LoadScene(0);
  g.e().Step();
  const double launch = g.now();
  ASSERT_TRUE(g.RunUntil([&] { return g.scene() == "MainMenu"; }, 10));
  EXPECT_NEAR(g.now() - launch, 6.0, 2 * kFrame + 1e-6);
}

// While the consent panel is up, and after its QUIT, neither advert network has been set up or
// asked for anything; ACCEPT sets both up.
TEST(WholeGame, NoAdvertNetworkStartsBeforeTheConsent) {
  for (const char* answer : {"QuitApp", "Continue"}) {
    SCOPED_TRACE(answer);
    RealGame g;
    engine::AdSandbox& ads = engine::AdSandbox::Of(g.e());
    g.e().LoadScene(0);
    g.Run(10);
    EXPECT_EQ(g.scene(), content::kPrivacyScene);
    ASSERT_TRUE(g.Press(answer));
    g.Run(3);
    const int expected = std::string(answer) == "Continue" ? 1 : 0;
    EXPECT_EQ(ads.videoInitializeCount(), expected);
    EXPECT_EQ(ads.displayInitializeCount(), expected);
    EXPECT_EQ(ads.interstitialsCreated(), expected);
    EXPECT_TRUE(ads.banners().empty());
    EXPECT_EQ(ads.videoShowRequests(), 0);
  }
}

// In the real play scene: the first payments show their numbers over the dig site, and the
// cards start dimmed on an empty balance.
TEST(WholeGame, ThePlaySceneShowsItsPayments) {
  engine::Engine e;
  e.set_fixed_step(1.0 / 60.0);
  content::RegisterScenes(e);
  e.LoadScene("GamePlay");
  e.Step();
  auto* fb = Economy::Instance(e).gameObject().GetComponent<PlayFeedback>();
  ASSERT_NE(fb, nullptr);
  int cards = 0;
  for (auto& o : e.objects())
    if (auto* c = o->GetComponent<UpgradeCard>()) {
      ++cards;
      EXPECT_FALSE(c->Affordable());
    }
  EXPECT_EQ(cards, 3);
  const double end = e.time().timeExact() + 30;
  while (Economy::Instance(e).coinsTotal == 0 && e.time().timeExact() < end) e.Step();
  ASSERT_GT(Economy::Instance(e).coinsTotal, 0.0f);
  ASSERT_NE(fb->newest(), nullptr);
  EXPECT_EQ(fb->newest()->text, "+$0.10");
  EXPECT_TRUE(fb->newest()->gameObject().activeInHierarchy());
}

TEST(WholeGame, StartsStraightIntoPlayWithNothingBeforeIt) {
  RealGame g;
  g.e().LoadScene("GamePlay");
  EXPECT_EQ(ActiveCameras(g.e()), 1);
  g.Run(30, [&] { ASSERT_EQ(ActiveCameras(g.e()), 1); });
  ASSERT_NE(GameManager::instance.get(g.e()), nullptr);
  EXPECT_TRUE(ShownLevels(g.e()).empty());  // no level chosen yet
  // Every camera rig in turn, one at a time.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(g.Press("ChangeCamera"));
    EXPECT_EQ(ActiveCameras(g.e()), 1);
  }
  ASSERT_TRUE(g.Press("HornPlay"));
  EXPECT_EQ(g.e().Find("Truck")->GetComponent<engine::AudioSource>()->newPlays().back().clip->name,
            "horn");
  ASSERT_TRUE(g.Press("BtnPause"));
  EXPECT_EQ(g.e().time().timeScale(), 0.0f);
  ASSERT_TRUE(g.Press("BtnResume"));
  EXPECT_FALSE(g.Errors());
}

TEST(WholeGame, EveryLevelLandscapeIsModestAndHiddenUntilChosen) {
  RealGame g;
  g.e().LoadScene("GamePlay");
  auto* lm = g.e().FindObjectOfType<LevelManager>();
  ASSERT_NE(lm, nullptr);
  ASSERT_EQ(lm->Levels.size(), 10u);
  for (auto* level : lm->Levels) {
    EXPECT_FALSE(level->activeSelf());
    std::function<int(const engine::Transform&)> count = [&](const engine::Transform& t) {
      int n = 1;
      for (auto* c : t.children()) n += count(*c);
      return n;
    };
    const int objects = count(level->transform()) - 1;
    EXPECT_GT(objects, 15) << level->name();
    EXPECT_LE(objects, 60) << level->name();
  }
}

// The shown point lights that reach the middle of the dig pit.
int LightsOnThePit(engine::Engine& e) {
  const engine::Vec3 pit{content::layout::kPitCentreX, 0, content::layout::kPitCentreZ};
  int n = 0;
  for (const auto& o : e.objects()) {
    const auto* light = o->GetComponent<engine::Light>();
    if (!light || light->type != engine::Light::Type::kPoint || !o->activeInHierarchy()) continue;
    if ((o->transform().position() - pit).Length() < light->range) ++n;
  }
  return n;
}

TEST(WholeGame, TheThirdLevelIsPlayedAtNightUnderWorkLights) {
  RealGame g;
  Preferences::Instance(g.e()).set_Level(3);
  g.e().LoadScene("GamePlay");
  g.e().Step();
  EXPECT_EQ(g.e().environment().ambientColor, (engine::Color{0, 0, 0, 1}));
  EXPECT_FLOAT_EQ(g.e().Find("Sun")->GetComponent<engine::Light>()->intensity, 0.1f);
  EXPECT_EQ(ShownLevels(g.e()), std::vector<int>{3});
  // Too dark to play without them: the work lights reach where the men dig.
  EXPECT_GE(LightsOnThePit(g.e()), 2);
  // By day no lamp is lit.
  Preferences::Instance(g.e()).set_Level(1);
  g.e().LoadScene("GamePlay");
  g.e().Step();
  EXPECT_EQ(LightsOnThePit(g.e()), 0);
}

struct GoalCase {
  const char* name;
  int building;       // under construction at the start
  int parts_missing;  // of that building; -1: none built yet
};

class NaturalLevelEnd : public ::testing::TestWithParam<GoalCase> {};

// Played by the greedy bot: the level ends only once the building is finished, when the truck
// first parks at the next building's spot; Next then starts the next level on the next building.
TEST_P(NaturalLevelEnd, FinishingTheBuildingCompletesTheLevel) {
  const GoalCase& c = GetParam();
  RealGame g;
  g.prefs().SetInt("_privacy", 1);
  Preferences::Instance(g.e()).set_Level(c.building + 1);
  Preferences::Instance(g.e()).set_UnlockLevel(c.building);
  g.prefs().SetInt("_currentBuilding", c.building);
  if (c.parts_missing >= 0) {
    const content::BuildingDesign d = content::Design(c.building);
    g.prefs().SetInt("totalPartsHaveBuild" + d.name,
                     static_cast<int>(d.parts.size()) - c.parts_missing);
  }
  g.e().LoadScene("GamePlay");
  app::Bot bot(app::BotMode::kGreedy);
  engine::GameObject* dialog = nullptr;
  bool early = false;
  const bool done = g.RunUntil(
      [&] {
        bot.Tick(g.e());
        if (!GameManager::instance.get(g.e())) return false;
        dialog = GameManager::instance(g.e()).dialLevelComplete;
        const bool shown = dialog && dialog->activeSelf();
        if (shown && g.prefs().GetInt("_currentBuilding") == c.building) early = true;
        return shown;
      },
      40 * 60);
  ASSERT_TRUE(done) << "no level end after 40 minutes";
  EXPECT_FALSE(early) << "the level ended before its building was finished";
  EXPECT_EQ(g.prefs().GetInt("_currentBuilding"), c.building + 1);
  EXPECT_FALSE(g.Errors());

  ASSERT_TRUE(g.Press("NextBtn"));
  EXPECT_EQ(g.scene(), "Loading");
  EXPECT_EQ(g.prefs().GetInt("_Level"), c.building + 2);
  EXPECT_EQ(g.prefs().GetInt("_LevelUnlock"), c.building + 1);
  ASSERT_TRUE(g.RunUntil([&] { return g.scene() == "GamePlay"; }, 20));
  g.e().Step();
  EXPECT_EQ(ShownLevels(g.e()), std::vector<int>{c.building + 2});
  // The goal has moved on to the spot after the new building's.
  engine::GameObject* goal = g.e().Find("Goal");
  ASSERT_NE(goal, nullptr);
  auto* site = BuildManager::instance.get(g.e());
  ASSERT_NE(site, nullptr);
  const engine::Vec3 spot =
      site->buildingParkingPos[static_cast<size_t>(c.building + 2)]->position();
  EXPECT_NEAR(goal->transform().position().x, spot.x, 1e-3);
  EXPECT_NEAR(goal->transform().position().z, spot.z, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, NaturalLevelEnd,
                         ::testing::Values(GoalCase{"FirstBuildingFromScratch", 0, -1},
                                           GoalCase{"SecondBuildingNearlyDone", 1, 3},
                                           GoalCase{"FifthBuildingNearlyDone", 4, 3},
                                           GoalCase{"EighthBuildingNearlyDone", 7, 3}),
                         scenes_test::CaseName());

// Earnings while away in the real play scene: a launch plays two minutes; the next one starts
// an hour later by the wall clock. The "Welcome back" panel shows over the HUD; the claim and
// greedy bots press COLLECT, the double bot presses COLLECT X2 and, the video finished, is paid
// twice over; where no video can come (the privacy policy not accepted) it collects plainly.
TEST(WholeGame, BotsCollectEarningsWhileAwayAtTheNextLaunch) {
  struct Case {
    app::BotMode bot;
    bool consent;
    bool doubled;
  } cases[] = {{app::BotMode::kClaim, true, false},
               {app::BotMode::kGreedy, true, false},
               {app::BotMode::kDouble, true, true},
               {app::BotMode::kDouble, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.bot)) + (c.consent ? "" : " without consent"));
    RealGame g;
    if (c.consent) g.prefs().SetInt(keys::kPrivacy, 1);
    g.e().LoadScene("GamePlay");
    g.Run(120);
    EXPECT_EQ(AwayEarnings::Instance(g.e()).offeredCoins(), 0);
    // The level reward on screen is taken first: one left waiting is offered again, before the
    // welcome-back.
    Economy::Instance(g.e()).ClaimReward();
    const int64_t left = g.e().clock().Now();
    g.Relaunch();
    g.e().clock().UseFrames(left + 3600);
    engine::AdSandbox::Of(g.e()).settings().forcedResult = engine::ShowResult::kFinished;
    app::Bot bot(c.bot);
    g.e().LoadScene("GamePlay");
    g.e().Step();
    const float offer = AwayEarnings::Instance(g.e()).offeredCoins();
    ASSERT_GT(offer, 0);
    EXPECT_TRUE(AwayEarnings::Instance(g.e()).panelShown());
    const std::string line =
        c.doubled ? "Welcome back: collected twice over " + engine::FormatGeneral(offer + offer)
                  : "Welcome back: collected " + engine::FormatGeneral(offer);
    EXPECT_TRUE(g.RunUntil(
        [&] {
          bot.Tick(g.e());
          return g.log->Contains(engine::LogLevel::kInfo, line);
        },
        15))
        << line;
    EXPECT_FALSE(AwayEarnings::Instance(g.e()).panelShown());
    EXPECT_EQ(g.prefs().GetFloat(keys::kAwayCoins, -1), 0);
    EXPECT_FALSE(g.Errors());
  }
}

}  // namespace
