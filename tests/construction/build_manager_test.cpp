// The build site manager: which buildings a stored number shows, the move to the next building,
// where unloads go (none past the last building), and the hand-over of full blocks.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <set>

#include "platform/prefs.h"
#include "site_scene.h"

namespace site_test {
namespace {

// Drives the build site manager on a small site without a truck. The restore tests write the
// building number to the store before the first step, then compare which buildings are active. The
// later tests call the manager directly and check the store, the cube count of each building and
// the log.
struct RestoreCase {
  std::optional<int> stored;
  std::set<int> active;  // with building 0, which the scene shows anyway
};

class BuildManagerRestore : public testing::TestWithParam<RestoreCase> {};

TEST_P(BuildManagerRestore, BuildingsUpToTheStoredOneAreShown) {
  Site s({.parts = {1, 1, 1, 1, 1}, .truck = false});
  // Must come before the first Step, since the stored number is taken up as the scene starts.
  if (GetParam().stored) s.e.prefs().SetInt("_currentBuilding", *GetParam().stored);
  s.e.Step();
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(s.b(i).object->activeSelf(), GetParam().active.count(i) == 1) << "building " << i;
  if (!GetParam().stored) {
    EXPECT_FALSE(s.e.prefs().HasKey("_currentBuilding")) << "only read";
  }
}

// With five buildings the last index is 4, so 5 and INT_MAX show them all; -1 shows no more than
// an absent key does.
INSTANTIATE_TEST_SUITE_P(Stored, BuildManagerRestore,
                         testing::Values(RestoreCase{std::nullopt, {0}}, RestoreCase{2, {0, 1, 2}},
                                         RestoreCase{5, {0, 1, 2, 3, 4}},
                                         RestoreCase{INT_MAX, {0, 1, 2, 3, 4}},
                                         RestoreCase{-1, {0}}));

TEST(BuildManagerNext, StoresTheNextNumberAndShowsThatBuildingRestored) {
  Site s({.parts = {1, 1, 1, 3, 1}, .truck = false});
  s.e.prefs().SetInt("_currentBuilding", 2);
  // Two of building 3's three parts count as built, so fixed parts 0 and 1 show and part 2 stays
  // hidden.
  s.e.prefs().SetInt("totalPartsHaveBuildHouse 3", 2);
  s.e.Step();
  s.build->NextBuilding();
  EXPECT_EQ(s.e.prefs().GetInt("_currentBuilding"), 3);
  EXPECT_EQ(s.build->currentBuilding, 3);
  // The number changes within the call, but the newly shown building needs a frame before its
  // restored parts can be checked.
  s.e.Step();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.b(i).object->activeSelf(), i <= 3) << "building " << i;
  EXPECT_TRUE(s.b(3).fixedShown(1)) << "the new building restores its own count";
  EXPECT_FALSE(s.b(3).fixedShown(2));

  s.build->ActiveCubesNow();
  EXPECT_EQ(s.b(3).cubeCount(), 10);
  EXPECT_EQ(s.b(2).cubeCount(), 0);
}

TEST(BuildManagerNext, AfterTheLastBuildingNothingTakesCubes) {
  Site s({.parts = {1, 1}, .truck = false});
  s.e.prefs().SetInt("_currentBuilding", 1);
  s.e.Step();
  // Two buildings have indices 0 and 1. The calls move the number from 1 to 2 and then 3, both
  // past the end, and the deliveries between must add no cubes.
  s.build->NextBuilding();
  s.build->ActiveCubesNow();
  s.build->NextBuilding();  // once more, as a stray call would
  s.build->ActiveCubesNow();
  EXPECT_EQ(s.e.prefs().GetInt("_currentBuilding"), 3);
  EXPECT_EQ(s.b(0).cubeCount() + s.b(1).cubeCount(), 0);
  EXPECT_TRUE(s.b(1).object->activeSelf());
  EXPECT_FALSE(s.log->Contains(engine::LogLevel::kError, ""));
}

TEST(BuildManagerHandOver, WithoutATruckTheBlockIsReportedAndTheCallReturns) {
  Site s({.truck = false});
  s.e.Step();
  // The site leaves the manager's truck unset; the target is still remembered, and one error line
  // is logged.
  s.build->AddTarget(&s.block(1));
  EXPECT_EQ(s.build->lastTarget, &s.block(1));
  EXPECT_EQ(s.log->Count(engine::LogLevel::kError,
                         "BuildManager.trucks has no TruckAI (BuildManager.AddTarget)"),
            1);
}

}  // namespace
}  // namespace site_test
