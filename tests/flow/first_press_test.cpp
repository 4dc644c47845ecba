// A press that lands in the very first frame of a freshly loaded play scene, before its
// components have started: every HUD button, after each way into "GamePlay", on a store with
// real progress. The press must meet the started scene (the economy's real values), so a store
// whose upgrades the balance cannot pay for comes out exactly as it went in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "content/scenes.h"
#include "flow/game_manager.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "support/scene_fixture.h"

namespace {

using scenes_test::Game;

struct RealGame : Game {
  RealGame() { content::RegisterScenes(e()); }
};

// A player well along, with too few coins for any upgrade.
struct StoredInt {
  std::string_view key;
  int value;
};
struct StoredFloat {
  std::string_view key;
  float value;
};
const StoredInt kInts[] = {
    {keys::kOncePrefs, 1},      {keys::kLevelNo, 3},   {keys::kDiamondsTotal, 4},
    {keys::kSpeedLvl, 11},      {keys::kDiggerLvl, 8}, {keys::kEarningLvl, 5},
    {keys::kDiggerManCount, 7},
};
const StoredFloat kFloats[] = {
    {keys::kCoinsTotal, 0.5f},
    {keys::kSpeedCoins, 900.0f},
    {keys::kDiggerWorkerCoins, 1120.0f},
    {keys::kEarningCoins, 1350.0f},
    {keys::kRateOfCurrentWorkDoing, 0.75f},
    {keys::kTimeToCompleteLevel, 55.0f},
    {keys::kDiggerManSpeed, 1.25f},
};

void Seed(engine::PrefStore& prefs) {
  for (const StoredInt& s : kInts) prefs.SetInt(s.key, s.value);
  for (const StoredFloat& s : kFloats) prefs.SetFloat(s.key, s.value);
  ASSERT_TRUE(prefs.Flush());
}

bool Loaded(RealGame& g) {
  return g.scene() == "GamePlay";
}

// Each way leaves the play scene built and not yet started: nothing has stepped since.
struct Way {
  const char* name;
  std::function<void(RealGame&)> enter;
};

void StepUntilPlayIsLoaded(RealGame& g) {
  for (int frame = 0; frame < 60 * 30 && !Loaded(g); ++frame) g.e().Step();
}

// Some time in play first, then out of it by the scene's own operation (pressed between frames).
void FromPlay(RealGame& g, void (GameManager::*leave)()) {
  g.e().LoadScene("GamePlay");
  g.Run(2);
  GameManager* gm = GameManager::instance.get(g.e());
  ASSERT_NE(gm, nullptr);
  (gm->*leave)();
}

void PrintTo(const Way& way, std::ostream* os) {
  *os << way.name;
}

const Way kWays[] = {
    {"StartScene", [](RealGame& g) { g.e().LoadScene("GamePlay"); }},
    {"ThroughLoading",
     [](RealGame& g) {
       g.e().LoadScene("Loading");
       StepUntilPlayIsLoaded(g);
     }},
    {"Next",
     [](RealGame& g) {
       FromPlay(g, &GameManager::NextBtn);
       ASSERT_EQ(g.scene(), "Loading");
       StepUntilPlayIsLoaded(g);
     }},
    {"Replay", [](RealGame& g) { FromPlay(g, &GameManager::BtnReplay); }},
};

// Every button of the play screen that shows when the scene begins, by the operation it calls.
const char* const kButtons[] = {"AddSpeed",         "AddDiggerWorker", "AddBuilderWorker",
                                "ShowInterstitial", "BtnPause",        "HornPlay",
                                "ChangeCamera"};

class FirstFramePress : public ::testing::TestWithParam<std::tuple<Way, const char*>> {};

TEST_P(FirstFramePress, MeetsTheStartedSceneAndLeavesTheStoreAsItWas) {
  const auto& [way, op] = GetParam();
  RealGame g;
  Seed(g.prefs());
  way.enter(g);
  ASSERT_TRUE(Loaded(g));
  engine::Button* button = g.ButtonFor(op);
  ASSERT_NE(button, nullptr) << op;
  button->Press();
  g.Run(0.25);
  ASSERT_TRUE(g.prefs().Flush());

  for (const StoredInt& s : kInts) EXPECT_EQ(g.prefs().GetInt(s.key, -99), s.value) << s.key;
  for (const StoredFloat& s : kFloats)
    EXPECT_EQ(g.prefs().GetFloat(s.key, -99.0f), s.value) << s.key;
  const Economy* econ = Economy::Instance.get(g.e());
  ASSERT_NE(econ, nullptr);
  EXPECT_EQ(econ->speedLvl, 11);
  EXPECT_EQ(econ->timeToCompleteLevel, 55.0f);
  EXPECT_FALSE(g.Errors());
}

INSTANTIATE_TEST_SUITE_P(EveryButtonAfterEveryWayIn, FirstFramePress,
                         ::testing::Combine(::testing::ValuesIn(kWays),
                                            ::testing::ValuesIn(kButtons)),
                         [](const ::testing::TestParamInfo<std::tuple<Way, const char*>>& param) {
                           return std::string(std::get<0>(param.param).name) + "_" +
                                  std::get<1>(param.param);
                         });

}  // namespace
