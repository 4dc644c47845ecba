// The builder: every third stroke makes a part, every stroke sounds and squashes, the
// reference-cube event only before the first stroke, the hammering switch, and the whole chain
// from a full block to a finished building with the builder's own animation.
#include <gtest/gtest.h>

#include <vector>

#include "platform/prefs.h"
#include "site_scene.h"

namespace site_test {
namespace {

int UsedCubes(const Building& h) {
  int used = 0;
  for (int k = 0; k < h.cubeCount(); ++k) used += h.cube(k).gameObject().activeSelf() ? 0 : 1;
  return used;
}

TEST(WorkerStrokes, EveryThirdStrokeMakesAPartAndEveryStrokeSounds) {
  Site s({.parts = {12}, .truck = false});
  s.e.Step();
  Building& h = s.b(0);
  s.build->ActiveCubesNow();
  s.e.RunFor(5.0);

  const std::vector<int> used = {0, 0, 1, 1, 1, 2, 2};
  for (size_t k = 0; k < used.size(); ++k) {
    s.Stroke(0);
    EXPECT_EQ(UsedCubes(h), used[k]) << "after stroke " << k + 1;
    EXPECT_EQ(h.sound->playCount(), static_cast<int>(k) + 1);
    EXPECT_EQ(h.sound->newPlays().back().clip, h.worker->hammeringSound);
  }
  // Once the second part has landed, strokes work the third cube and grow the third part.
  s.e.RunFor(1.0);
  EXPECT_FALSE(h.flying(2).gameObject().activeSelf());
  s.Stroke(0);
  EXPECT_FLOAT_EQ(h.cube(2).localScale().y, 0.85f);
  EXPECT_TRUE(h.flying(2).gameObject().activeSelf());
}

TEST(WorkerStrokes, TheReferenceCubeEventPassesOnlyBeforeTheFirstStroke) {
  Site s({.parts = {3}, .truck = false});
  s.e.Step();
  Building& h = s.b(0);
  engine::Transform& ref = *h.ai->cubes[0];
  const engine::Vec3 home = ref.position();
  h.worker->MoveCubes();
  s.e.RunFor(0.6);
  EXPECT_TRUE(Near(ref.position(), home)) << "nothing moves before the building has cubes";

  h.ai->isCubesAvailable = true;
  h.worker->MoveCubes();
  s.e.RunFor(0.6);
  EXPECT_TRUE(Near(ref.position(), h.spot->position()));

  ref.set_position(home);
  s.Stroke(0);  // no cube waits: only the count and the sound
  EXPECT_EQ(h.sound->playCount(), 1);
  h.worker->MoveCubes();
  s.e.RunFor(0.6);
  EXPECT_TRUE(Near(ref.position(), home));
}

TEST(WorkerStrokes, WithoutReferenceCubesTheEventStopsTheHammering) {
  Site s({.parts = {3}, .referenceCubes = 0, .truck = false});
  s.e.Step();
  Building& h = s.b(0);
  h.ai->isCubesAvailable = true;
  h.worker->isHammeringAllow = true;
  h.worker->MoveCubes();
  EXPECT_FALSE(h.ai->isCubesAvailable);
  EXPECT_FALSE(h.worker->isHammeringAllow);
}

TEST(WorkerHammering, TheSwitchEventCopiesTheBuildingsPermission) {
  Site s({.parts = {3}, .truck = false, .hammerClip = true});
  s.e.Step();
  Building& h = s.b(0);
  auto& animator = *h.worker->gameObject().GetComponent<engine::Animator>();
  for (bool allow : {true, false, true}) {
    h.worker->isHammeringAllow = allow;
    h.worker->CheckHammeringCondition();
    EXPECT_EQ(animator.GetBool("hammer"), allow);
  }
}

TEST(WorkerChain, AFullBlockEndsAsBuiltPartsAndTheBuilderRests) {
  Site s({.parts = {3, 2}, .hammerClip = true});
  s.e.Step();
  s.build->AddTarget(&s.block(0));
  ASSERT_TRUE(s.RunUntilTrue([&] { return s.log->Count("Building Complete") == 1; }, 90));
  const int strokes = s.b(0).sound->playCount();
  s.e.RunFor(10);

  EXPECT_EQ(s.e.prefs().GetInt("totalPartsHaveBuildHouse 0"), 3);
  EXPECT_EQ(s.e.prefs().GetInt("_currentBuilding"), 1);
  EXPECT_TRUE(s.b(1).object->activeSelf());
  EXPECT_EQ(UsedCubes(s.b(0)), 3);
  EXPECT_EQ(s.log->Count("Building Complete"), 1);
  // Three strokes a part, and then the builder rests instead of hammering on at nothing.
  EXPECT_GE(strokes, 9);
  EXPECT_EQ(s.b(0).sound->playCount(), strokes);
  EXPECT_FALSE(s.b(0).worker->gameObject().GetComponent<engine::Animator>()->enabled());
  for (int p = 0; p < 3; ++p)
    EXPECT_TRUE(Near(s.b(0).flying(p).position(), s.b(0).fixed(p).position())) << "part " << p;
  EXPECT_FALSE(s.log->Contains(engine::LogLevel::kError, ""));
  EXPECT_FALSE(s.log->Contains(engine::LogLevel::kWarning, ""));
}

}  // namespace
}  // namespace site_test
