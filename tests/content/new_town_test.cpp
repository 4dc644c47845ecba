// Founding a new town in the real play scene, pressed through its own buttons: what is kept and
// what starts over, against a fresh profile's first moment; diamonds raising every payment; the
// button waiting for enough finished buildings; and the new town's greeting, shown once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "construction/build_manager.h"
#include "content/buildings.h"
#include "content/goal_line.h"
#include "content/scenes.h"
#include "flow/new_town.h"
#include "flow/town_record.h"
#include "platform/engine.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "progress/milestones.h"
#include "progress/town.h"
#include "support/hud.h"
#include "support/temp_folder.h"

using test_support::View;

namespace {

namespace fs = std::filesystem;

using Value = std::variant<int, float>;

// One game on one profile folder, headless, the play scene loaded.
struct Game {
  explicit Game(const fs::path& dir) {
    e.prefs().Open(dir / "prefs.sqlite3");
    e.set_fixed_step(1.0 / 60.0);
    content::RegisterScenes(e);
  }
  void Play(double seconds) {
    for (int i = 0; i < std::lround(seconds * 60); ++i) e.Step();
  }
  engine::Button* ButtonFor(const std::string& op) {
    for (auto& o : e.objects())
      if (auto* b = o->GetComponent<engine::Button>())
        for (auto& binding : b->bindings())
          if (binding.operation == op && !o->destroyed()) return b;
    return nullptr;
  }
  // Presses the button bound to `op` once it is on screen; false when it never came.
  bool PressWhenShown(const std::string& op) {
    for (int frame = 0; frame < 600; ++frame) {
      engine::Button* b = ButtonFor(op);
      if (b && b->gameObject().activeInHierarchy() && b->Press()) return true;
      e.Step();
    }
    return false;
  }
  Value Read(std::string_view key, const Value& like) const {
    const engine::PrefStore& p = const_cast<engine::Engine&>(e).prefs();
    if (std::holds_alternative<int>(like)) return p.GetInt(key, std::get<int>(like));
    return p.GetFloat(key, std::get<float>(like));
  }
  engine::Engine e;
};

void Seed(engine::PrefStore& p, std::string_view key, const Value& v) {
  if (std::holds_alternative<int>(v))
    p.SetInt(key, std::get<int>(v));
  else
    p.SetFloat(key, std::get<float>(v));
}

std::string Show(const Value& v) {
  return std::holds_alternative<int>(v) ? std::to_string(std::get<int>(v))
                                        : std::to_string(std::get<float>(v));
}

enum class After { kKept, kReset, kSet };

struct Row {
  std::string key;
  Value fallback;  // the key's read default: what a store without it reads
  Value late;      // what a late game holds before founding
  After after;     // kept as it was, reset to a fresh profile's, or set to `set`
  Value set = 0;
};

constexpr int kLateBuildings = 24;
constexpr int kLateDiamonds = 7;

std::vector<Row> Table() {
  // The late town's upgrades (15, 8, 5) have passed one milestone, SPEED's 10.
  const int paid = town::DiamondsFor(kLateBuildings) + 1;
  std::vector<Row> rows = {
      // The new town's counters and the diamonds: the one thing each founding adds to.
      {std::string(keys::kDiamondsTotal), keys::kDiamondsTotalDefault, kLateDiamonds, After::kSet,
       kLateDiamonds + paid},
      {std::string(keys::kTownCount), keys::kTownCountDefault, 2, After::kSet, 3},
      {std::string(keys::kEarlierTownsBuildings), keys::kEarlierTownsBuildingsDefault, 30,
       After::kSet, 30 + kLateBuildings},
      {std::string(keys::kBestTown), keys::kBestTownDefault, 21, After::kSet, kLateBuildings},
      // Purchases, settings and the clock: kept.
      {std::string(keys::kRemoveAds), keys::kRemoveAdsDefault, 1, After::kKept},
      {std::string(keys::kPrivacy), keys::kPrivacyDefault, 1, After::kKept},
      {std::string(keys::kSoundOn), keys::kSoundOnDefault, 0, After::kKept},
      {std::string(keys::kSound), keys::kSoundDefault, 1, After::kKept},
      {std::string(keys::kLevel), keys::kLevelDefault, 3, After::kKept},
      {std::string(keys::kLevelUnlock), keys::kLevelUnlockDefault, 4, After::kKept},
      {std::string(keys::kScore), keys::kScoreDefault, 99, After::kKept},
      // The economy, the dig site, the build site: as on a first start.
      {std::string(keys::kLevelNo), keys::kLevelNoDefault, 57, After::kReset},
      {std::string(keys::kCoinsTotal), keys::kCoinsTotalDefault, 12345.5f, After::kReset},
      {std::string(keys::kCoinsCarry), keys::kCoinsCarryDefault, 0.25f, After::kReset},
      {std::string(keys::kSpeedCoins), keys::kSpeedCoinsDefault, 6000.0f, After::kReset},
      {std::string(keys::kDiggerWorkerCoins), keys::kDiggerWorkerCoinsDefault, 6300.0f,
       After::kReset},
      {std::string(keys::kEarningCoins), keys::kEarningCoinsDefault, 6250.0f, After::kReset},
      {std::string(keys::kRateOfCurrentWorkDoing), keys::kRateOfCurrentWorkDoingDefault, 0.1748f,
       After::kReset},
      {std::string(keys::kSpeedLvl), keys::kSpeedLvlDefault, 15, After::kReset},
      {std::string(keys::kDiggerLvl), keys::kDiggerLvlDefault, 8, After::kReset},
      {std::string(keys::kEarningLvl), keys::kEarningLvlDefault, 5, After::kReset},
      {std::string(keys::kLevelReward), keys::kLevelRewardNone, 420.0f, After::kReset},
      {std::string(keys::kTimeToCompleteLevel), keys::kTimeToCompleteLevelDefault, 55.0f,
       After::kReset},
      {std::string(keys::kCurrentDigArea), keys::kCurrentDigAreaDefault, 3, After::kReset},
      {std::string(keys::kCurrentDigTargets), keys::kCurrentDigTargetsDefault, 17, After::kReset},
      {std::string(keys::kDiggerManCount), keys::kDiggerManCountDefault, 7, After::kReset},
      {std::string(keys::kDiggerManSpeed), keys::kDiggerManSpeedDefault, 1.35f, After::kReset},
      {std::string(keys::kCurrentBuilding), keys::kCurrentBuildingDefault, kLateBuildings,
       After::kReset},
  };
  for (int i = 0; i < content::kBuildingCount; ++i)
    rows.push_back({keys::TotalPartsHaveBuild(content::Design(i).name),
                    keys::kTotalPartsHaveBuildDefault,
                    i < kLateBuildings ? 40 + i : (i == kLateBuildings ? 9 : 0), After::kReset});
  return rows;
}

TEST(NewTown, FoundingKeepsAndResetsAsTheTableSaysAgainstAFreshProfile) {
  const std::vector<Row> rows = Table();

  // A fresh profile's first moment of play.
  test_support::TempFolder fresh_dir("new-town-fresh");
  std::map<std::string, Value> fresh;
  {
    Game g(fresh_dir.path());
    g.e.LoadScene("GamePlay");
    g.Play(1.0 / 60);
    for (const Row& r : rows) fresh[r.key] = g.Read(r.key, r.fallback);
  }

  // A late town, founded anew through the button, its preview and the confirmation.
  test_support::TempFolder late_dir("new-town-late");
  Game g(late_dir.path());
  for (const Row& r : rows) Seed(g.e.prefs(), r.key, r.late);
  g.e.prefs().SetInt(keys::kOncePrefs, 1);
  g.e.LoadScene("GamePlay");
  g.Play(1);
  ASSERT_TRUE(g.PressWhenShown("OfferNewTown"));
  ASSERT_TRUE(g.PressWhenShown("PreviewYes"));
  const Economy* before = Economy::Instance.get(g.e);
  ASSERT_TRUE(g.PressWhenShown("FoundNewTown"));
  g.Play(1.0 / 60);
  ASSERT_NE(Economy::Instance.get(g.e), nullptr);
  EXPECT_TRUE(Economy::Instance.get(g.e) != before || Economy::Instance(g.e).levelNo == 1)
      << "the play scene did not start anew";

  for (const Row& r : rows) {
    const Value now = g.Read(r.key, r.fallback);
    switch (r.after) {
      case After::kKept:
        EXPECT_EQ(now, r.late) << r.key << " should be kept: " << Show(now);
        break;
      case After::kReset:
        EXPECT_EQ(now, fresh[r.key]) << r.key << " should be as on a fresh profile ("
                                     << Show(fresh[r.key]) << "): " << Show(now);
        break;
      case After::kSet:
        EXPECT_EQ(now, r.set) << r.key << ": " << Show(now);
        break;
    }
  }
  // What the scene shows of it: the first building only, the first level, the diamonds.
  ASSERT_NE(BuildManager::instance.get(g.e), nullptr);
  EXPECT_EQ(BuildManager::instance(g.e).currentBuilding, 0);
  ASSERT_NE(View(Economy::Instance(g.e)).diamondTxt, nullptr);
  const int diamonds = kLateDiamonds + town::DiamondsFor(kLateBuildings) + 1;
  EXPECT_EQ(View(Economy::Instance(g.e)).diamondTxt->text,
            "Diamonds " + std::to_string(diamonds) + "\n+" +
                std::to_string(diamonds * town::kDiamondBonusPercent) + "%");
}

TEST(NewTown, DiamondsRaiseEveryPaymentAndTheGreetingShowsOnce) {
  test_support::TempFolder dir("new-town-pay");
  {
    Game g(dir.path());
    g.e.prefs().SetInt(keys::kCurrentBuilding, town::kFoundingBuildings);
    g.e.LoadScene("GamePlay");
    g.Play(1);
    // Before: every payment is the stroke's rate exactly.
    std::vector<float> paid;
    Economy::Instance(g.e).paid.Connect(Economy::Instance(g.e),
                                        [&paid](float p, engine::Vec3) { paid.push_back(p); });
    g.Play(10);
    ASSERT_FALSE(paid.empty());
    for (float p : paid) EXPECT_EQ(p, Economy::Instance(g.e).rateOfCurrentWorkDoing);

    ASSERT_TRUE(g.PressWhenShown("OfferNewTown"));
    ASSERT_TRUE(g.PressWhenShown("PreviewYes"));
    ASSERT_TRUE(g.PressWhenShown("FoundNewTown"));
    g.Play(1.0 / 60);
    const int diamonds = town::DiamondsFor(town::kFoundingBuildings);
    ASSERT_GT(diamonds, 0);
    Economy& econ = Economy::Instance(g.e);
    EXPECT_EQ(econ.diamondsTotal, diamonds);
    // The greeting of the new town, with what it was paid.
    NewTown* nt = NewTown::Instance.get(g.e);
    ASSERT_NE(nt, nullptr);
    ASSERT_TRUE(nt->pnFounded && nt->pnFounded->activeSelf());
    EXPECT_NE(nt->foundedTxt->text.find("+" + std::to_string(diamonds) + " diamonds"),
              std::string::npos)
        << nt->foundedTxt->text;
    // Not enough buildings in the new town: no button.
    EXPECT_FALSE(nt->foundButton->activeSelf());

    std::vector<float> raised;
    econ.paid.Connect(econ, [&raised](float p, engine::Vec3) { raised.push_back(p); });
    const float coins_before = econ.coinsTotal;
    g.Play(10);
    ASSERT_FALSE(raised.empty());
    const float factor = town::PaymentFactor(diamonds);
    for (float p : raised) EXPECT_FLOAT_EQ(p, econ.rateOfCurrentWorkDoing * factor);
    float sum = 0;
    for (float p : raised) sum += p;
    EXPECT_FLOAT_EQ(econ.coinsTotal - coins_before, sum);
    ASSERT_TRUE(g.PressWhenShown("CloseFounded"));
    g.e.prefs().Flush();
  }
  // The greeting was for that start only.
  Game again(dir.path());
  again.e.LoadScene("GamePlay");
  again.Play(1);
  ASSERT_NE(NewTown::Instance.get(again.e), nullptr);
  EXPECT_FALSE(NewTown::Instance(again.e).pnFounded->activeSelf());
}

TEST(NewTown, TheButtonWaitsForEnoughFinishedBuildings) {
  struct Case {
    int finished;
    bool shown;
  };
  for (const Case c : {Case{0, false}, Case{town::kFoundingBuildings - 1, false},
                       Case{town::kFoundingBuildings, true}, Case{content::kBuildingCount, true}}) {
    test_support::TempFolder dir("new-town-button");
    Game g(dir.path());
    g.e.prefs().SetInt(keys::kCurrentBuilding, c.finished);
    g.e.LoadScene("GamePlay");
    g.Play(1);
    engine::Button* b = g.ButtonFor("OfferNewTown");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->gameObject().activeInHierarchy(), c.shown) << c.finished << " finished";
  }
}

}  // namespace

namespace {

// The record of a fresh game's first minute: statistics counted as the game announces them,
// the first achievements reached with their moment, stored once and never told again.
TEST(Record, AFreshGamesFirstMinuteCountsAndReachesItsFirstGoalsOnce) {
  test_support::TempFolder dir("record");
  std::vector<std::string> moments;
  float paid = 0;
  {
    Game g(dir.path());
    g.e.LoadScene("GamePlay");
    g.Play(1.0 / 60);
    ASSERT_NE(Milestones::Instance.get(g.e), nullptr);
    Milestones::Instance(g.e).reached.Connect(Milestones::Instance(g.e),
                                              [&moments](std::string t) { moments.push_back(t); });
    Economy::Instance(g.e).paid.Connect(Economy::Instance(g.e),
                                        [&paid](float p, engine::Vec3) { paid += p; });
    g.Play(60);
    const milestones::Stats s = Milestones::Instance(g.e).Read();
    EXPECT_GE(s.buildings, 1);  // the first building is done at 46 s
    EXPECT_GT(s.blocks, 0);
    EXPECT_FLOAT_EQ(static_cast<float>(s.coins), paid);
    EXPECT_GE(s.seconds, 59);
    EXPECT_LE(s.seconds, 61);
    EXPECT_NE(std::find(moments.begin(), moments.end(), "Achievement: First building"),
              moments.end());
    EXPECT_TRUE(g.e.prefs().GetInt(keys::Achievement("building1"), 0) == 1);
    // The moment shows on screen.
    g.Play(1.0 / 60);
    ASSERT_NE(TownRecord::Instance.get(g.e), nullptr);
    ASSERT_NE(TownRecord::Instance(g.e).moment, nullptr);
    g.e.prefs().Flush();
  }
  // Played again: nothing reached before is told again, and the counts go on from the store.
  moments.clear();
  Game again(dir.path());
  again.e.LoadScene("GamePlay");
  again.Play(1.0 / 60);
  Milestones::Instance(again.e).reached.Connect(
      Milestones::Instance(again.e), [&moments](std::string t) { moments.push_back(t); });
  again.Play(3);
  for (const std::string& m : moments) EXPECT_NE(m, "Achievement: First building");
  EXPECT_GE(Milestones::Instance(again.e).Read().seconds, 62);
}

TEST(Record, AnUpgradeMilestoneIsToldAndShownOnItsCard) {
  test_support::TempFolder dir("record-milestone");
  Game g(dir.path());
  g.e.prefs().SetInt(keys::kOncePrefs, 1);
  g.e.prefs().SetInt(keys::kSpeedLvl, 9);
  g.e.prefs().SetFloat(keys::kSpeedCoins, 10);
  g.e.prefs().SetFloat(keys::kCoinsTotal, 1000);
  g.e.LoadScene("GamePlay");
  g.Play(2);
  ASSERT_NE(TownRecord::Instance.get(g.e), nullptr);
  EXPECT_EQ(TownRecord::Instance(g.e).badges[0]->text, "next goal: level 10");
  std::vector<std::string> moments;
  Milestones::Instance(g.e).reached.Connect(Milestones::Instance(g.e),
                                            [&moments](std::string t) { moments.push_back(t); });
  ASSERT_TRUE(g.PressWhenShown("AddSpeed"));
  g.Play(1.5);
  EXPECT_NE(
      std::find(moments.begin(), moments.end(), "SPEED level 10: +1 diamond for the next town"),
      moments.end());
  EXPECT_EQ(TownRecord::Instance(g.e).badges[0]->text, "+1 diamond, next: 25");
}

}  // namespace

namespace {

bool SameColour(engine::Color a, engine::Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Later towns are not a copy of the first: every design keeps its parts and takes colours of
// the town's own; the first town keeps the colours it always had.
TEST(NewTown, LaterTownsBuildTheDesignsInColoursOfTheirOwn) {
  for (int i = 0; i < content::kBuildingCount; ++i) {
    const content::BuildingDesign first = content::Design(i);
    const content::BuildingDesign same = content::Design(i, 0);
    EXPECT_TRUE(SameColour(same.wall, first.wall) && SameColour(same.roof, first.roof)) << i;
    content::BuildingDesign before = first;
    for (int town = 1; town <= 3; ++town) {
      const content::BuildingDesign d = content::Design(i, town);
      EXPECT_EQ(d.name, first.name);
      EXPECT_EQ(d.parts.size(), first.parts.size());
      EXPECT_FALSE(SameColour(d.wall, before.wall)) << i << " in town " << town;
      EXPECT_FALSE(SameColour(d.roof, before.roof)) << i << " in town " << town;
      before = d;
    }
  }
}

}  // namespace

namespace {

// With all 42 built, the town-complete moment leads on to the only goal left: its CONTINUE opens
// the new town's preview.
TEST(NewTown, TheTownCompleteMomentLeadsToTheNewTown) {
  test_support::TempFolder dir("new-town-complete");
  Game g(dir.path());
  g.e.prefs().SetInt(keys::kCurrentBuilding, content::kBuildingCount);
  g.e.LoadScene("GamePlay");
  g.Play(1);
  auto* goals = g.e.FindObjectOfType<content::GoalLine>();
  ASSERT_NE(goals, nullptr);
  goals->TownCompleted();
  ASSERT_TRUE(g.PressWhenShown("CloseTownComplete"));
  g.Play(1.0 / 60);
  ASSERT_NE(NewTown::Instance.get(g.e), nullptr);
  EXPECT_TRUE(NewTown::Instance(g.e).pnPreview->activeSelf());
  EXPECT_EQ(NewTown::Instance(g.e).previewPaidTxt->text,
            "+" + std::to_string(town::DiamondsFor(content::kBuildingCount)) + " diamonds");
}

}  // namespace
