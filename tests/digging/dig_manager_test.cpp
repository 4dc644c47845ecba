// Dig site manager: start-up from the store, the bringing-in of digger men, target and area
// progression (also past the last area and from odd stored values), the dug-block cycle with
// its hand-over and payments, block collection, and the speed and digger upgrades.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dig_scene.h"

namespace dig_test {
namespace {

// The first step runs the dig site's start-up, so each test fills the store before it and checks
// the result after it. Here nothing is stored, so the checks pin the defaults, including a
// bulldozer count of -1 rather than 0.
TEST(DigManagerStart, EmptyStoreShowsAreaZeroAtTargetZeroAtSpeedOne) {
  Scene s;
  s.e.Step();

  EXPECT_EQ(s.dm->currentDigArea, 0);
  EXPECT_EQ(s.dm->currentDigTargets, 0);
  EXPECT_EQ(s.dm->diggerManCount, 0);
  EXPECT_EQ(s.dm->bulldozerCount, -1);
  EXPECT_EQ(s.dm->bulldozerSpeed, 1.0f);
  EXPECT_EQ(s.dm->diggerManSpeed, 1.0f);
  EXPECT_EQ(s.log->Count(engine::LogLevel::kInfo, "Digger Man Speed : 1"), 1);
  EXPECT_EQ(s.dm->GetTarget(), &s.target(0, 0));

  // Exactly one area may be active. Start-up hides the 61 markers of that area alone; area 1
  // stands in the check below for the areas it must not touch.
  for (int a = 0; a < 21; ++a) EXPECT_EQ(s.area(a).activeSelf(), a == 0) << "area " << a;
  for (int t = 0; t < 61; ++t) {
    EXPECT_FALSE(s.markerShown(0, t)) << "target " << t;
    EXPECT_TRUE(s.markerShown(1, t)) << "other areas' markers are left alone";
  }
  for (int b = 0; b < 10; ++b) {
    EXPECT_EQ(s.blockMaterial(b), s.groundMaterial[0].get()) << "block " << b;
    EXPECT_EQ(s.blockEffectMaterial(b), s.groundMaterial[0].get()) << "block " << b;
  }
  for (int m = 0; m < 10; ++m) {
    EXPECT_EQ(s.animator(m).speed, 1.0f);
    EXPECT_EQ(s.agent(m).speed, 1.0f);
  }
  // Only read, never written.
  for (const char* key : {"bulldozerCount", "bulldozerSpeed", "currentDigArea", "diggerManCount"})
    EXPECT_FALSE(s.e.prefs().HasKey(key)) << key;
}

// Area 7 and target 33 are picked well away from the defaults, so a value that was not read back
// would show up as area 0 or target 0.
TEST(DigManagerStart, StoredValuesAreRestored) {
  Scene s;
  s.e.prefs().SetInt("currentDigArea", 7);
  s.e.prefs().SetInt("currentDigTargets", 33);
  s.e.prefs().SetFloat("diggerManSpeed", 1.5f);
  s.e.Step();

  EXPECT_EQ(s.log->Count("Digger Man Speed : 1.5"), 1);
  EXPECT_EQ(s.dm->GetTarget(), &s.target(7, 33));
  for (int a = 0; a < 21; ++a) EXPECT_EQ(s.area(a).activeSelf(), a == 7) << "area " << a;
  EXPECT_FALSE(s.markerShown(7, 0));
  EXPECT_TRUE(s.markerShown(0, 0));
  EXPECT_EQ(s.blockMaterial(3), s.groundMaterial[7].get());
  // The digging material belongs to the area after the current one, 8 for area 7, while the blocks
  // above wear the current area's material 7.
  EXPECT_EQ(s.dm->DiggingAreaMaterial(), s.groundMaterial[8]);
  EXPECT_EQ(s.agent(9).speed, 1.5f) << "inactive men get the speed too";
  EXPECT_EQ(s.animator(9).speed, 1.5f);
}

// When each man was first seen active, in game seconds after the dig site started.
std::vector<std::optional<double>> ActivationTimes(Scene& s, double until) {
  // This step runs the start-up, so the clock is read after it and the times below count from the
  // moment the bring-in routine began. Stored values must be set before this function is called.
  s.e.Step();
  const double started = s.now();
  // One slot for each man, empty until he is first seen active. A slot still empty at the end
  // means that he never appeared within the time given.
  std::vector<std::optional<double>> seen(s.dm->diggerMan.size());
  s.RunUntil(started + until, [&] {
    // The test on the empty slot keeps the first sighting; without it each later step would
    // overwrite the time.
    for (size_t i = 0; i < seen.size(); ++i)
      if (!seen[i] && s.dm->diggerMan[i]->activeSelf()) seen[i] = s.now() - started;
  });
  return seen;
}

// A stored count of n stands for men 0 to n, because man 0 comes without a purchase. The waits
// grow by a second each, starting at 5: man 3 comes at 5 + 6 + 7 + 8 = 26 seconds.
struct BringInCase {
  int storedCount;
  std::vector<double> times;  // man i appears at times[i]; the rest never do
  friend std::ostream& operator<<(std::ostream& os, const BringInCase& c) {
    return os << "stored count " << c.storedCount;
  }
};

class DigManagerBringIn : public testing::TestWithParam<BringInCase> {};

TEST_P(DigManagerBringIn, MenUpToTheStoredCountAppearOnTheirSchedule) {
  Scene s;
  // A count of 0 is left out of the store, so that case runs with the key missing, as on a new
  // save.
  if (GetParam().storedCount != 0) s.e.prefs().SetInt("diggerManCount", GetParam().storedCount);
  // A hundred seconds reach past the last of the ten men, due at 95, so an empty slot means
  // refused and not merely late.
  const auto seen = ActivationTimes(s, 100);
  for (size_t i = 0; i < seen.size(); ++i) {
    if (i < GetParam().times.size()) {
      ASSERT_TRUE(seen[i].has_value()) << "man " << i;
      // The tolerance is 0.025 seconds, one and a half sixtieths, as a man can be seen only at the
      // end of a step.
      EXPECT_NEAR(*seen[i], GetParam().times[i], 1.5 / 60) << "man " << i;
    } else {
      EXPECT_FALSE(seen[i].has_value()) << "man " << i << " at " << seen[i].value_or(0);
    }
  }
  EXPECT_EQ(s.dm->routineCount(), 0) << "the routine waits through every index, then ends";
}

// Counts 9 and 25 give the same schedule, since there are ten men to bring however high the stored
// number is.
INSTANTIATE_TEST_SUITE_P(StoredCounts, DigManagerBringIn,
                         testing::Values(BringInCase{0, {5}}, BringInCase{3, {5, 11, 18, 26}},
                                         BringInCase{9, {5, 11, 18, 26, 35, 45, 56, 68, 81, 95}},
                                         BringInCase{25, {5, 11, 18, 26, 35, 45, 56, 68, 81, 95}},
                                         // Refused: brought in as on a new save.
                                         BringInCase{-3, {5}}));

TEST(DigManagerBringIn, PurchasesDuringTheBringInActivateAtOnce) {
  Scene s;
  s.e.Step();
  const double started = s.now();
  // Six seconds in, man 0 has come at 5 and man 1 is not due until 11, so a man 1 seen active next
  // can only come from the purchase.
  s.RunUntil(started + 6);
  s.dm->AddWorker();  // man 1 at once
  EXPECT_TRUE(s.man(1).activeSelf());
  s.dm->AddWorker();  // man 2 at once; the routine then activates him again at 18 s
  // Thirty seconds also pass man 3's turn at 26. He must stay away because two purchases leave the
  // count at 2, which makes men 0, 1 and 2.
  s.RunUntil(started + 30);
  EXPECT_EQ(s.activeMen(), 3);
}

// --- targets and areas ---

struct ProgressCase {
  int area, target;  // stored before the start
  int arrivals;
  int wantArea, wantTarget;
  friend std::ostream& operator<<(std::ostream& os, const ProgressCase& c) {
    return os << "(" << c.area << ", " << c.target << ") + " << c.arrivals << " arrivals";
  }
};

class DigManagerProgress : public testing::TestWithParam<ProgressCase> {};

// Targets run from 0 to 60, and an arrival at 60 or above moves to the next area at target 0. From
// area 4, target 59, the first arrival gives target 60 and the second gives area 5, target 0.
// Memory and store must agree afterwards.
TEST_P(DigManagerProgress, ArrivalsAdvanceTheSharedTargetAndSwitchAreasAfterTheSixtyFirst) {
  const auto& c = GetParam();
  Scene s;
  s.e.prefs().SetInt("currentDigArea", c.area);
  s.e.prefs().SetInt("currentDigTargets", c.target);
  s.e.Step();
  for (int i = 0; i < c.arrivals; ++i) s.dm->ReachedOnTarget();
  EXPECT_EQ(s.dm->currentDigArea, c.wantArea);
  EXPECT_EQ(s.dm->currentDigTargets, c.wantTarget);
  EXPECT_EQ(s.e.prefs().GetInt("currentDigArea"), c.wantArea);
  EXPECT_EQ(s.e.prefs().GetInt("currentDigTargets"), c.wantTarget);
}

// The area number keeps counting past the last area, 20 to 21 to 22, and is not folded back when
// saved. At INT_MAX it wraps to INT_MIN, and target -2 takes two arrivals to reach 0.
INSTANTIATE_TEST_SUITE_P(Arrivals, DigManagerProgress,
                         testing::Values(ProgressCase{0, 0, 1, 0, 1}, ProgressCase{0, 0, 60, 0, 60},
                                         ProgressCase{0, 0, 61, 1, 0}, ProgressCase{0, 0, 62, 1, 1},
                                         ProgressCase{4, 59, 2, 5, 0},
                                         ProgressCase{20, 60, 1, 21, 0},
                                         ProgressCase{21, 0, 61, 22, 0},
                                         // Odd stored values: a high target ends the area at
                                         // once, a negative one counts up.
                                         ProgressCase{3, 500, 1, 4, 0},
                                         ProgressCase{3, -2, 2, 3, 0},
                                         ProgressCase{INT_MAX, 60, 1, INT_MIN, 0}));

TEST(DigManagerProgress, SixtyFirstArrivalShowsTheNextAreaAndRecoloursTheBlocks) {
  Scene s;
  s.e.prefs().SetInt("currentDigArea", 4);
  s.e.prefs().SetInt("currentDigTargets", 60);
  s.e.Step();
  // Checked before the arrival, so that the hidden markers below are known to come from the switch
  // of area and not from the start-up.
  EXPECT_TRUE(s.markerShown(5, 0));
  s.dm->ReachedOnTarget();

  EXPECT_EQ(s.dm->GetTarget(), &s.target(5, 0));
  for (int a = 0; a < 21; ++a) EXPECT_EQ(s.area(a).activeSelf(), a == 5) << "area " << a;
  for (int t = 0; t < 61; ++t) EXPECT_FALSE(s.markerShown(5, t)) << "target " << t;
  for (int b = 0; b < 10; ++b) {
    EXPECT_EQ(s.blockMaterial(b), s.groundMaterial[5].get()) << "block " << b;
    EXPECT_EQ(s.blockEffectMaterial(b), s.groundMaterial[5].get()) << "block " << b;
  }
  EXPECT_EQ(s.dm->DiggingAreaMaterial(), s.groundMaterial[6]);
}

// Past the last area the dig site goes round its areas again; odd stored indices land inside.
struct AreaCase {
  int stored;
  int shown;  // area record used for ground, targets and block colour
  // This is the area after the shown one, going round at the end: 19 gives 20, and 20 gives 0.
  int next;   // area whose material the dig effect and the cubes get
  friend std::ostream& operator<<(std::ostream& os, const AreaCase& c) {
    return os << "stored area " << c.stored;
  }
};

class DigManagerAreaCycle : public testing::TestWithParam<AreaCase> {};

// The stored number stays as it was, and each lookup folds it into the 21 areas. Writing the
// folded number back would lose how far the player has come.
TEST_P(DigManagerAreaCycle, EveryLookupUsesAnAreaOfTheScene) {
  const auto& c = GetParam();
  Scene s;
  s.e.prefs().SetInt("currentDigArea", c.stored);
  s.e.prefs().SetInt("currentDigTargets", 12);
  s.e.Step();
  EXPECT_EQ(s.dm->currentDigArea, c.stored) << "the stored index is kept as it is";
  EXPECT_EQ(s.dm->GetActiveDigArea(), c.stored);
  for (int a = 0; a < 21; ++a) EXPECT_EQ(s.area(a).activeSelf(), a == c.shown) << "area " << a;
  EXPECT_FALSE(s.markerShown(c.shown, 0));
  EXPECT_EQ(s.dm->GetTarget(), &s.target(c.shown, 12));
  EXPECT_EQ(s.blockMaterial(0), s.groundMaterial[static_cast<size_t>(c.shown)].get());
  EXPECT_EQ(s.dm->DiggingAreaMaterial(), s.groundMaterial[static_cast<size_t>(c.next)]);
}

// Folding is a remainder made non-negative: 41 leaves 20, and -22 leaves -1, which becomes 20.
// INT_MAX folds to 1 and its next area is 2; adding one before folding would wrap to INT_MIN,
// which folds to 19 instead.
INSTANTIATE_TEST_SUITE_P(StoredAreas, DigManagerAreaCycle,
                         testing::Values(AreaCase{0, 0, 1}, AreaCase{19, 19, 20},
                                         AreaCase{20, 20, 0}, AreaCase{21, 0, 1},
                                         AreaCase{22, 1, 2}, AreaCase{41, 20, 0},
                                         AreaCase{-1, 20, 0}, AreaCase{-22, 20, 0},
                                         AreaCase{INT_MAX, 1, 2}, AreaCase{INT_MIN, 19, 20}));

// The saved area goes on to 21 while the scene shows area 0 again, since 21 leaves no remainder
// over 21 areas.
TEST(DigManagerAreaCycle, FinishingTheLastAreaStartsOverAtTheFirst) {
  Scene s;
  s.e.prefs().SetInt("currentDigArea", 20);
  s.e.prefs().SetInt("currentDigTargets", 60);
  s.e.Step();
  s.dm->ReachedOnTarget();
  EXPECT_EQ(s.e.prefs().GetInt("currentDigArea"), 21);
  for (int a = 0; a < 21; ++a) EXPECT_EQ(s.area(a).activeSelf(), a == 0) << "area " << a;
  EXPECT_EQ(s.dm->GetTarget(), &s.target(0, 0));
  EXPECT_EQ(s.blockMaterial(0), s.groundMaterial[0].get());
}

TEST(DigManagerAreaCycle, OddStoredTargetsStayInsideTheArea) {
  for (int stored : {-1, 61, 1000, INT_MIN}) {
    Scene s({.men = 0, .blocks = 10});
    s.e.prefs().SetInt("currentDigTargets", stored);
    s.e.Step();
    // The remainder in C++ takes the sign of the stored number, so 61 is added and the remainder
    // taken again. This gives slot 60 for -1, 0 for 61, 24 for 1000 and 2 for INT_MIN.
    const long long slot = ((static_cast<long long>(stored) % 61) + 61) % 61;
    EXPECT_EQ(s.dm->GetTarget(), &s.target(0, static_cast<int>(slot))) << stored;
  }
}

// A scene smaller than the full dig site: lookups stay inside what the scene has.
TEST(DigManagerAreaCycle, SmallSceneCyclesOverItsOwnAreas) {
  // Each stored or fixed number here is larger than the scene: area 4 of 3 folds to 1, a digger
  // count of 5 meets two men, and a recolour meant for ten blocks finds three.
  Scene s({.areas = 3, .targets = 4, .men = 2, .blocks = 3});
  s.e.prefs().SetInt("currentDigArea", 4);
  s.e.prefs().SetInt("diggerManCount", 5);
  s.e.Step();
  EXPECT_EQ(s.dm->GetTarget(), &s.target(1, 0));
  for (int a = 0; a < 3; ++a) EXPECT_EQ(s.area(a).activeSelf(), a == 1);
  // Thirty-six strokes fill four blocks: 0, 1, 2 and, after the wrap, 0 again. That leaves block 1
  // as the one being dug.
  for (int i = 0; i < 4 * 9; ++i) s.dm->Dig();  // wraps past block 2 and recolours what exists
  s.dm->AddWorker();
  // Men 0 and 1 are due at 5 and 11 seconds, so both have come by 20. The later turns and the
  // purchase above find nobody to activate.
  s.RunUntil(20);
  EXPECT_EQ(s.activeMen(), 2);
  EXPECT_EQ(s.dm->currentDiggedBlock, 1);
}

// --- dug blocks ---

TEST(DigManagerBlocks, NineStrokesFillABlockAndHandItOver) {
  Scene s;
  s.e.Step();
  // Eight strokes raise the block by a quarter each, up to 2. The ninth adds no height; it hands
  // the block over and opens the next one.
  const std::vector<float> heights = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f};
  for (size_t k = 0; k < heights.size(); ++k) {
    s.dm->Dig();
    // The height is read after a pause of 0.6 seconds, so that the block's growth has ended.
    s.e.RunFor(0.6);
    EXPECT_FLOAT_EQ(s.height(0), heights[k]) << "stroke " << k + 1;
    EXPECT_EQ(s.dm->currentDiggedBlock, 0);
    EXPECT_EQ(s.handedOver(), nullptr);
  }
  EXPECT_FALSE(s.block(1).gameObject().activeSelf());
  s.dm->Dig();
  EXPECT_EQ(s.handedOver(), &s.block(0)) << "the full block, before the index moves";
  EXPECT_EQ(s.dm->currentDiggedBlock, 1);
  EXPECT_TRUE(s.block(1).gameObject().activeSelf());
  s.e.RunFor(0.6);
  EXPECT_FLOAT_EQ(s.height(0), 2.0f) << "the full block waits for the truck";
  EXPECT_TRUE(s.block(0).gameObject().activeSelf());
  EXPECT_FLOAT_EQ(s.height(1), 0.0f);
  // The tenth stroke counts as the first of block 1, which shows that the stroke count started
  // again at the hand-over.
  s.dm->Dig();
  s.e.RunFor(0.6);
  EXPECT_FLOAT_EQ(s.height(1), 0.25f);
}

TEST(DigManagerBlocks, WrapToTheFirstBlockRecoloursTheFirstTen) {
  // Twelve blocks are two more than the recolouring covers, so blocks 10 and 11 can show where it
  // stops.
  Scene s({.blocks = 12});
  s.e.Step();
  // A material that belongs to no area marks each block, on its mesh in child 0 and its effect in
  // child 1, so any recolouring is visible.
  auto stale = engine::Material::Make("stale", {0, 0, 0});
  for (int b = 0; b < 12; ++b) {
    s.block(b).GetChild(0)->gameObject().GetComponent<engine::MeshRenderer>()->material = stale;
    s.block(b).GetChild(1)->gameObject().GetComponent<engine::ParticleRenderer>()->material = stale;
  }
  s.dm->currentDigArea = 3;  // as if the area had changed without a recolour

  // Ninety-nine strokes fill blocks 0 to 10 and stop at block 11, one short of the wrap. The nine
  // strokes after that fill block 11 and trigger it.
  for (int stroke = 0; stroke < 11 * 9; ++stroke) s.dm->Dig();  // blocks 0..10 full
  EXPECT_EQ(s.dm->currentDiggedBlock, 11);
  EXPECT_EQ(s.blockMaterial(0), stale.get()) << "moving on without a wrap recolours nothing";

  for (int stroke = 0; stroke < 9; ++stroke) s.dm->Dig();
  EXPECT_EQ(s.handedOver(), &s.block(11));
  EXPECT_EQ(s.dm->currentDiggedBlock, 0);
  for (int b = 0; b < 10; ++b) {
    EXPECT_EQ(s.blockMaterial(b), s.groundMaterial[3].get()) << "block " << b;
    EXPECT_EQ(s.blockEffectMaterial(b), s.groundMaterial[3].get()) << "block " << b;
  }
  for (int b : {10, 11}) EXPECT_EQ(s.blockMaterial(b), stale.get()) << "block " << b;
  s.e.RunFor(0.6);
  // Block 0 was left full at height 2, so the wrap itself must have emptied it for the next round.
  EXPECT_FLOAT_EQ(s.height(0), 0.0f) << "the block comes back empty";
  EXPECT_TRUE(s.block(0).gameObject().activeSelf());
}

TEST(DigManagerBlocks, WithoutABuildSiteTheCycleGoesOn) {
  Scene s({.buildSite = false});
  s.e.Step();
  // Eighteen strokes are two full blocks, so there are two hand-overs with nobody to take them and
  // one logged error for each. The index must still move to block 2.
  for (int stroke = 0; stroke < 18; ++stroke) s.dm->Dig();
  EXPECT_EQ(s.dm->currentDiggedBlock, 2);
  EXPECT_TRUE(s.block(2).gameObject().activeSelf());
  EXPECT_EQ(s.log->Count(engine::LogLevel::kError,
                         "BuildManager.instance is missing in this scene (DigManager.Dig)"),
            2);
}

TEST(DigManagerBlocks, EveryStrokePaysOnceAfterAThirdOfASecond) {
  Scene s({.economy = true});
  s.e.Step();
  const float start = s.economy->coinsTotal;
  const float rate = s.economy->rateOfCurrentWorkDoing;
  ASSERT_GT(rate, 0);
  for (int stroke = 1; stroke <= 9; ++stroke) {
    s.dm->Dig();
    // The payment falls between 0.25 and 0.35 seconds after its stroke. At this first check the
    // current stroke has not paid yet, so the puffs number one less than the strokes.
    s.e.RunFor(0.25);
    EXPECT_EQ(s.allBlockPuffs(), stroke - 1) << "stroke " << stroke;
    s.e.RunFor(0.1);
    EXPECT_EQ(s.allBlockPuffs(), stroke) << "stroke " << stroke;
    EXPECT_NEAR(s.economy->coinsTotal - start, rate * stroke, 1e-4) << "stroke " << stroke;
  }
  // The ninth stroke moves the index before its delayed payment is due, and the effect plays on
  // the block current at that moment. So block 0 has eight puffs and block 1 has one.
  EXPECT_EQ(s.blockPuffs(0), 8);
  EXPECT_EQ(s.blockPuffs(1), 1) << "the hand-over stroke puffs on the new block";
  EXPECT_FLOAT_EQ(s.e.prefs().GetFloat("_coinsTotal"), s.economy->coinsTotal);
}

// Each payment carries where its stroke happened: the block being dug when it is due (after a
// hand-over, the new one), so that the number rises there without anyone reading the dig site.
TEST(DigManagerBlocks, EveryPaymentCarriesTheBlockItRisesFrom) {
  Scene s({.economy = true});
  s.e.Step();
  std::vector<engine::Vec3> places;
  s.economy->paid.Connect(*s.economy, [&places](float, engine::Vec3 at) { places.push_back(at); });
  // The two blocks stand at different places, so a payment taken from the wrong one is told apart
  // by its position.
  s.dm->diggedBlock[0]->set_position({3, 0, 4});
  s.dm->diggedBlock[1]->set_position({-2, 0, 7});
  for (int stroke = 1; stroke <= 9; ++stroke) {
    s.dm->Dig();
    s.e.RunFor(0.35);
  }
  ASSERT_EQ(places.size(), 9u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(places[i], (engine::Vec3{3, 0, 4})) << "stroke " << i + 1;
  EXPECT_EQ(places[8], (engine::Vec3{-2, 0, 7})) << "the hand-over stroke pays at the new block";
  // With no block at all, the middle of the dig site.
  s.dm->diggedBlock.clear();
  // With the list empty a stroke must still lead to a payment, although there is no block to grow,
  // hand over or puff.
  s.dm->Dig();
  s.e.RunFor(0.35);
  ASSERT_EQ(places.size(), 10u);
  EXPECT_EQ(places[9], DigManager::kSiteMiddle);
}

TEST(DigManagerBlocks, StrokesInQuickSuccessionEachPay) {
  Scene s({.economy = true});
  s.e.Step();
  const float start = s.economy->coinsTotal;
  // All nine strokes land before any time passes, so nine payments wait at once. Each must run on
  // its own; a later stroke must not replace an earlier one's pending payment.
  for (int stroke = 0; stroke < 9; ++stroke) s.dm->Dig();
  s.e.RunFor(0.5);
  EXPECT_EQ(s.allBlockPuffs(), 9);
  EXPECT_EQ(s.blockPuffs(1), 9) << "every payment runs after the hand-over";
  EXPECT_NEAR(s.economy->coinsTotal - start, s.economy->rateOfCurrentWorkDoing * 9, 1e-4);
}

TEST(DigManagerBlocks, WithoutAnEconomyTheEffectStillPlays) {
  Scene s;
  s.e.Step();
  // Three strokes stay short of a hand-over, so the puffs all fall on block 0. The missing economy
  // is reported at each payment, while the effect goes ahead.
  for (int stroke = 0; stroke < 3; ++stroke) s.dm->Dig();
  s.e.RunFor(0.5);
  EXPECT_EQ(s.blockPuffs(0), 3);
  EXPECT_EQ(s.log->Count(engine::LogLevel::kError,
                         "Economy.Instance is missing in this scene "
                         "(DigManager.LateParticleOfDiggedBlock)"),
            3);
}

struct CollectCase {
  std::string name;
  int shrunk;  // block that shrinks away, -1 for none
  friend std::ostream& operator<<(std::ostream& os, const CollectCase& c) {
    return os << "\"" << c.name << "\"";
  }
};

class DigManagerCollect : public testing::TestWithParam<CollectCase> {};

// The name must match in full and in case: "Block" and "block 7" find nothing. Where two blocks
// share a name, the one earlier in the list is taken.
TEST_P(DigManagerCollect, TheNamedBlockShrinksAwayAndHides) {
  Scene s;
  // Block 4 now has the same name as block 2, so the "Block 2" case fails if both shrink or if the
  // later one is chosen.
  s.block(4).gameObject().set_name("Block 2");  // a second block of that name
  s.e.Step();
  for (int b = 0; b < 10; ++b) {
    // Every block is made active at full height first, so the checks can tell the collected block
    // from those that must be left alone.
    s.block(b).gameObject().SetActive(true);
    s.block(b).set_localScale({1, 2, 1});
  }
  s.build->CompressDiggedBlock(GetParam().name);
  // Halfway through, the block is lower but still active. It is hidden only once it has shrunk,
  // which the check after 2.1 seconds in all confirms.
  s.e.RunFor(1.0);
  for (int b = 0; b < 10; ++b) {
    const bool shrinking = b == GetParam().shrunk;
    EXPECT_EQ(s.height(b) < 2.0f, shrinking) << "block " << b;
    EXPECT_TRUE(s.block(b).gameObject().activeSelf()) << "block " << b;
  }
  s.e.RunFor(1.1);
  for (int b = 0; b < 10; ++b) {
    const bool gone = b == GetParam().shrunk;
    EXPECT_EQ(s.block(b).gameObject().activeSelf(), !gone) << "block " << b;
    EXPECT_FLOAT_EQ(s.height(b), gone ? 0.0f : 2.0f) << "block " << b;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, DigManagerCollect,
                         testing::Values(CollectCase{"Block 7", 7}, CollectCase{"Block 2", 2},
                                         CollectCase{"block 7", -1}, CollectCase{"Block", -1},
                                         CollectCase{"Block 99", -1}));

// --- upgrades ---

TEST(DigManagerUpgrades, SpeedPurchasesAddInSinglePrecision) {
  Scene s;
  s.e.Step();
  const std::vector<std::string> logged = {"1.025", "1.05", "1.075", "1.1", "1.125", "1.15"};
  // The expected value is summed in float one purchase at a time, as the game's must be, because
  // the comparisons are exact. A sum in double, or a single multiplication, could round to a
  // different last digit.
  float expected = 1.0f;
  for (size_t k = 0; k < logged.size(); ++k) {
    s.dm->IncreaseDiggersSpeed();
    expected += 0.025f;
    EXPECT_EQ(s.log->Count("Digger Man Speed : " + logged[k]), 1) << "purchase " << k + 1;
    EXPECT_EQ(s.e.prefs().GetFloat("diggerManSpeed"), expected) << "purchase " << k + 1;
    EXPECT_EQ(s.dm->diggerManSpeed, expected);
    for (int m = 0; m < 10; ++m) {
      EXPECT_EQ(s.agent(m).speed, expected) << "man " << m;
      EXPECT_EQ(s.animator(m).speed, expected) << "man " << m;
    }
  }
  // Many purchases later the store still holds the single-precision running sum.
  for (int k = 0; k < 34; ++k) {
    // These 34 bring the purchases to 40, enough for rounding differences to pile up if the speed
    // were summed in another way.
    s.dm->IncreaseDiggersSpeed();
    expected += 0.025f;
  }
  EXPECT_EQ(s.e.prefs().GetFloat("diggerManSpeed"), expected);
}

struct WorkerCase {
  int storedCount;
  int wantActive;  // man activated at once, -1 for none
  bool logged;
  int countAfter;  // the count after the purchase
  friend std::ostream& operator<<(std::ostream& os, const WorkerCase& c) {
    return os << "stored count " << c.storedCount;
  }
};

class DigManagerAddWorker : public testing::TestWithParam<WorkerCase> {};

// A purchase raises the count by one and activates the man with the new number: 5 becomes 6 and
// brings man 6. From a count of 9 there is no man 10, so the count still rises but a line is
// logged instead.
TEST_P(DigManagerAddWorker, OneMoreManUpToTheTenth) {
  const auto& c = GetParam();
  Scene s;
  s.e.prefs().SetInt("diggerManCount", c.storedCount);
  s.e.Step();
  s.dm->AddWorker();
  EXPECT_EQ(s.e.prefs().GetInt("diggerManCount"), c.countAfter);
  EXPECT_EQ(s.dm->diggerManCount, c.countAfter);
  // One step has run, so the bring-in schedule has activated nobody yet, not even man 0. Any man
  // seen active here was brought by the purchase.
  for (int m = 0; m < 10; ++m) EXPECT_EQ(s.man(m).activeSelf(), m == c.wantActive) << "man " << m;
  EXPECT_EQ(s.log->Count("Active Bulldozer here or do something else - digger 10 Completed"),
            c.logged ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(StoredCounts, DigManagerAddWorker,
                         testing::Values(WorkerCase{0, 1, false, 1}, WorkerCase{5, 6, false, 6},
                                         WorkerCase{8, 9, false, 9}, WorkerCase{9, -1, true, 10},
                                         WorkerCase{14, -1, true, 15},
                                         // Refused at start: played as 0, so the purchase
                                         // brings man 1 (man 0 comes on his schedule).
                                         WorkerCase{-5, 1, false, 1}));

TEST(DigManagerAddWorker, TenthPurchaseOnlyLogsWhenAllMenWork) {
  Scene s;
  s.e.prefs().SetInt("diggerManCount", 9);
  s.e.Step();
  // The last of the ten men comes at 95 seconds, so by now all are at work and neither purchase
  // below can find an idle one.
  s.RunUntil(100);
  ASSERT_EQ(s.activeMen(), 10);
  s.dm->AddWorker();
  s.dm->AddWorker();
  EXPECT_EQ(s.e.prefs().GetInt("diggerManCount"), 11);
  EXPECT_EQ(s.log->Count("Active Bulldozer here or do something else - digger 10 Completed"), 2);
  EXPECT_EQ(s.activeMen(), 10);
}

TEST(DigManagerAddWorker, FewerMenThanPurchasesActivatesNothingMore) {
  Scene s({.men = 3});
  s.e.Step();
  for (int k = 0; k < 6; ++k) s.dm->AddWorker();
  // Man 0 is missing from this count because no time has passed for his five-second wait.
  EXPECT_EQ(s.activeMen(), 2) << "men 1 and 2; the purchases beyond the list find nobody";
  EXPECT_EQ(s.e.prefs().GetInt("diggerManCount"), 6);
}

}  // namespace
}  // namespace dig_test
