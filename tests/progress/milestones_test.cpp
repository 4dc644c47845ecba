// The upgrade milestones and the achievements' table: which levels count, what the founding
// preview adds for them, and that every achievement has a stored name of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/log.h"
#include "platform/prefs.h"
#include "progress/keys.h"
#include "progress/milestones.h"
#include "progress/town.h"
#include "support/temp_folder.h"

namespace {

// The cases sit on both sides of each boundary, so 9 and 24 still count as the lower step while 10
// and 25 count as the higher. A next goal of 0 means that none is left, as from level 100 on.
TEST(Milestones, LevelsPassedAndTheNextGoal) {
  struct Case {
    int level, passed, next;
  };
  for (const Case c :
       {Case{1, 0, 10}, Case{9, 0, 10}, Case{10, 1, 25}, Case{24, 1, 25}, Case{25, 2, 50},
        Case{99, 3, 100}, Case{100, 4, 0}, Case{100000, 4, 0}, Case{-5, 0, 10}}) {
    EXPECT_EQ(milestones::MilestonesPassed(c.level), c.passed) << c.level;
    EXPECT_EQ(milestones::NextMilestone(c.level), c.next) << c.level;
  }
  // Each level adds the number of milestones it has passed: 10 gives 1, 25 gives 2 and 100 gives
  // all 4.
  EXPECT_EQ(milestones::MilestoneDiamonds(10, 25, 100), 1 + 2 + 4);
}

TEST(Milestones, TheFoundingPaysForThemOnlyOnceTheTownCanBeTraded) {
  test_support::TempFolder dir("milestones");
  engine::Log log;
  engine::PrefStore p(log);
  p.Open(dir.path() / "prefs.sqlite3");
  // The three levels are worth 2, 1 and 0 milestones, which makes the 3 diamonds expected below.
  p.SetInt(keys::kSpeedLvl, 26);
  p.SetInt(keys::kDiggerLvl, 10);
  p.SetInt(keys::kEarningLvl, 3);
  struct Case {
    int finished, buildings, milestones;
  };
  for (const Case c :
       {Case{0, 0, 0}, Case{town::kFoundingBuildings - 1, 0, 0},
        Case{town::kFoundingBuildings, town::DiamondsFor(town::kFoundingBuildings), 3},
        Case{42, town::DiamondsFor(42), 3}}) {
    // Only the building count changes between cases. The levels stay in the store, so a zero below
    // kFoundingBuildings comes from the threshold and not from missing milestones.
    p.SetInt(keys::kCurrentBuilding, c.finished);
    const town::Founding f = town::Preview(p, 42);
    EXPECT_EQ(f.buildingDiamonds, c.buildings) << c.finished;
    EXPECT_EQ(f.milestoneDiamonds, c.milestones) << c.finished;
    EXPECT_EQ(f.diamondsPaid, c.buildings + c.milestones) << c.finished;
  }
}

TEST(Milestones, ThirtyToFiftyAchievementsEachStoredUnderItsOwnName) {
  const auto all = milestones::Achievements();
  EXPECT_GE(all.size(), 30u);
  EXPECT_LE(all.size(), 50u);
  std::set<std::string> ids, titles;
  for (const milestones::Achievement& a : all) {
    // insert reports false in second for a value already in the set, so the failure names the
    // repeated id.
    EXPECT_TRUE(ids.insert(std::string(a.id)).second) << a.id;
    EXPECT_TRUE(titles.insert(std::string(a.title)).second) << a.title;
    // A fresh game has reached none of them.
    EXPECT_FALSE(a.reached(milestones::Stats{})) << a.id;
  }
}

}  // namespace
