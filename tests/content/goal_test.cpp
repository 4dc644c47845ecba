// The one goal the play scene tells of: the goal line names the building under construction and
// how far it is, the bonus bar says when its bonus comes, the building dialog names the building
// just finished, and the end of the town is a moment of its own after which no dialog claims a
// building that was not built.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/bot.h"
#include "construction/build_manager.h"
#include "construction/building_ai.h"
#include "content/buildings.h"
#include "content/goal_line.h"
#include "content/scenes.h"
#include "flow/game_manager.h"
#include "platform/engine.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "support/temp_folder.h"

namespace {

class Goals : public ::testing::Test {
 protected:
  Goals() : folder_("goal-test") {
    e_.log().AddSink(log_);
    e_.prefs().Open(folder_.path() / "prefs.sqlite3");
    e_.set_fixed_step(1.0 / 60.0);
    content::RegisterScenes(e_);
  }
  void Play() {
    e_.LoadScene("GamePlay");
    e_.Step();
  }
  // Plays with the greedy bot until `done` or `seconds` of game time have passed.
  bool PlayUntil(const std::function<bool()>& done, double seconds) {
    app::Bot bot(app::BotMode::kGreedy);
    const double end = e_.time().timeExact() + seconds;
    while (!done() && e_.time().timeExact() < end) {
      e_.Step();
      bot.Tick(e_);
    }
    return done();
  }
  const std::string& Text(const char* name) {
    static const std::string none = "(none)";
    engine::GameObject* o = e_.Find(name);
    auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
    return t ? t->text : none;
  }
  // The first object of this name under the named one.
  static engine::GameObject* Under(engine::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    for (engine::Transform* c : root->transform().children()) {
      if (c->name() == name) return &c->gameObject();
      if (engine::GameObject* found = Under(&c->gameObject(), name)) return found;
    }
    return nullptr;
  }
  std::string Message() {
    engine::GameObject* o = Under(e_.Find("dialLevelComplete"), "Message");
    return o ? o->GetComponent<engine::Text>()->text : "(none)";
  }
  bool Shown(const char* name) {
    engine::GameObject* o = e_.Find(name);
    return o && o->activeInHierarchy();
  }
  // The Spire, the last building, one part short of done.
  void LastBuildingAlmostDone() {
    const content::BuildingDesign spire = content::Design(content::kBuildingCount - 1);
    e_.prefs().SetInt(keys::kCurrentBuilding, content::kBuildingCount - 1);
    e_.prefs().SetInt(keys::TotalPartsHaveBuild(spire.name),
                      static_cast<int>(spire.parts.size()) - 1);
  }

  test_support::TempFolder folder_;
  std::shared_ptr<engine::MemoryLogSink> log_ = std::make_shared<engine::MemoryLogSink>();
  engine::Engine e_;
};

TEST(GoalTexts, NameTheBuildingItsProgressAndTheTownsEnd) {
  EXPECT_EQ(content::GoalLine::GoalText(7, 42, 60),
            "Building 8 of 42 \u00b7 Post Office \u00b7 60 %");
  EXPECT_EQ(content::GoalLine::GoalText(0, 42, 0), "Building 1 of 42 \u00b7 Hut \u00b7 0 %");
  EXPECT_EQ(content::GoalLine::GoalText(-5, 42, 0), "Building 1 of 42 \u00b7 Hut \u00b7 0 %");
  EXPECT_EQ(content::GoalLine::GoalText(42, 42, 0), "Town complete \u00b7 42 of 42 built");
  EXPECT_EQ(content::GoalLine::FinishedText(35, 42), "Town Hall built: 36 of 42");
  EXPECT_EQ(content::GoalLine::BonusText(23), "Bonus in 0:23");
  EXPECT_EQ(content::GoalLine::BonusText(125), "Bonus in 2:05");
  EXPECT_EQ(content::GoalLine::BonusText(-1), "Bonus ready!");
  // Every design has a short name of words.
  for (int i = 0; i < content::kBuildingCount; ++i) {
    const std::string t = content::Title(i);
    EXPECT_FALSE(t.empty());
    EXPECT_LE(t.size(), 14u) << t;
  }
  EXPECT_EQ(content::Title(12 + 23), "Town Hall");
}

// In play: the goal line follows the first building part by part, the bonus counts down to its
// panel, and the building dialog names what was finished.
TEST_F(Goals, TheGoalLineFollowsConstructionAndTheBonusBar) {
  Play();
  EXPECT_EQ(Text("GoalText"), "Building 1 of 42 \u00b7 Hut \u00b7 0 %");
  EXPECT_EQ(Text("BonusText"), "Bonus in 0:55");
  EXPECT_NE(Text("gameMsgs").find("Hut"), std::string::npos) << Text("gameMsgs");
  Economy* econ = Economy::Instance.get(e_);
  ASSERT_NE(econ, nullptr);
  std::string seen_goal;
  int goal_changes = 0;
  bool counted_down = false;
  ASSERT_TRUE(PlayUntil(
      [&] {
        if (Text("GoalText") != seen_goal) seen_goal = Text("GoalText"), ++goal_changes;
        counted_down |= Text("BonusText") == "Bonus in 0:23";
        if (econ->rewardWaiting()) {
          EXPECT_EQ(Text("BonusText"), "Bonus ready!");
        }
        return Shown("dialLevelComplete");
      },
      240));
  EXPECT_TRUE(counted_down);
  // 0 % to 99 %, then the next building: one text a step, not one a frame.
  EXPECT_GT(goal_changes, 5);
  EXPECT_LT(goal_changes, 110);
  EXPECT_EQ(Text("GoalText").rfind("Building 2 of 42 \u00b7 Cabin \u00b7 ", 0), 0u)
      << Text("GoalText");
  EXPECT_EQ(Message(), "Hut built: 1 of 42");
}

// The last building's last part: the town-complete dialog, and never the building dialog that
// would send the player to a next building there is not.
TEST_F(Goals, TheLastBuildingCompletesTheTown) {
  LastBuildingAlmostDone();
  Play();
  EXPECT_EQ(Text("GoalText").rfind("Building 42 of 42 \u00b7 Spire \u00b7 ", 0), 0u)
      << Text("GoalText");
  bool false_claim = false;
  ASSERT_TRUE(PlayUntil(
      [&] {
        false_claim |= Shown("dialLevelComplete");
        return Shown("dialTownComplete");
      },
      300))
      << "the town-complete moment never came";
  EXPECT_FALSE(false_claim) << "the building dialog came up for the last building";
  EXPECT_EQ(e_.prefs().GetInt(keys::kCurrentBuilding), content::kBuildingCount);
  PlayUntil([&] { return Shown("dialLevelComplete"); }, 1);
  EXPECT_EQ(Text("GoalText"), "Town complete \u00b7 42 of 42 built");
  // CONTINUE closes it and play goes on.
  engine::GameObject* cont = e_.Find("BtnTownContinue");
  ASSERT_NE(cont, nullptr);
  ASSERT_TRUE(cont->GetComponent<engine::Button>()->Press());
  EXPECT_FALSE(Shown("dialTownComplete"));
  EXPECT_FALSE(log_->Contains(engine::LogLevel::kError, ""));
}

// A finished town, played for minutes with the truck still hauling: no dialog claims a
// building, and every text says the town is complete.
TEST_F(Goals, AFinishedTownClaimsNoBuilding) {
  e_.prefs().SetInt(keys::kCurrentBuilding, content::kBuildingCount);
  Play();
  EXPECT_EQ(Text("GoalText"), "Town complete \u00b7 42 of 42 built");
  EXPECT_NE(Text("gameMsgs").find("town is complete"), std::string::npos) << Text("gameMsgs");
  EXPECT_EQ(e_.Find("Goal"), nullptr) << "a goal volume with no building to finish";
  EXPECT_FALSE(
      PlayUntil([&] { return Shown("dialLevelComplete") || Shown("dialTownComplete"); }, 150))
      << "a dialog claimed a building that was not built";
  EXPECT_EQ(Text("GoalText"), "Town complete \u00b7 42 of 42 built");
}

// On the last landscape the building dialog offers to build on instead of a missing NEXT.
TEST_F(Goals, TheLastLandscapeBuildsOn) {
  e_.prefs().SetInt(keys::kLevel, GameManager::kLastLevel);
  Play();
  GameManager::instance(e_).LevelComplete();
  ASSERT_TRUE(Shown("dialLevelComplete"));
  engine::GameObject* dialog = e_.Find("dialLevelComplete");
  EXPECT_EQ(Under(dialog, "BtnNextBtn"), nullptr);
  engine::GameObject* on = Under(dialog, "BtnBtnReplay");
  ASSERT_NE(on, nullptr);
  ASSERT_TRUE(on->activeInHierarchy());
  EXPECT_EQ(on->GetComponentInChildren<engine::Text>()->text, "BUILD ON");
}

}  // namespace
