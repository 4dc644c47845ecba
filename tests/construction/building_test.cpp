// Building assembly: the stacking of a first delivery, a part's three strokes, flight and
// landing, deliveries while cubes wait and after all were used, the restore from the store,
// the cube colours, and the order of the last landing.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/prefs.h"
#include "site_scene.h"

namespace site_test {
namespace {

// Must equal the fixed step set in the Site constructor: the tests check that something has not
// happened at t - kFrame and has happened at t, which pins it to a single frame.
constexpr double kFrame = 1.0 / 60;

// Delivers a batch to building 0 and lets it stack and slide into place.
void DeliverAndSettle(Site& s, double settle = 5.0) {
  // The default 5 s covers a whole first delivery: the tenth cube is in place at 2.9 s, the slide
  // ends at 3.4 s and the last drop at 4.3 s.
  s.build->ActiveCubesNow();
  s.e.RunFor(settle);
}

TEST(BuildingStacking, FirstDeliveryStacksTenCubesThenFeedsTheWorkingSpot) {
  Site s({.parts = {12}, .truck = false});
  s.e.Step();
  Building& h = s.b(0);
  const engine::Vec3 bottom = h.stack->position();
  // Taken before the delivery call, since every expected time below is counted from it.
  const double t0 = s.now();
  s.build->ActiveCubesNow();
  ASSERT_EQ(h.cubeCount(), 10);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(h.cube(k).parent(), h.ai->cubesParent);

  // Cube k is in place 0.2 + 0.3 k seconds after the delivery, 0.5 above cube k - 1.
  for (int k = 0; k < 10; ++k) {
    // Cube 4, for example, must stand 2.0 above the bottom, 0.2 + 0.3 * 4 = 1.4 s after the
    // delivery.
    const engine::Vec3 place = bottom + engine::Vec3{0, 0.5f * k, 0};
    const double done = t0 + 0.2 + 0.3 * k;
    s.RunUntil(done - kFrame);
    EXPECT_FALSE(Near(h.cube(k).position(), place)) << "cube " << k << " early";
    s.RunUntil(done);
    EXPECT_TRUE(Near(h.cube(k).position(), place))
        << "cube " << k << " at " << Str(h.cube(k).position());
    // Rotation and size come from the stack marker, not from the cube template, whose scale is 0.5
    // and which is not turned.
    EXPECT_TRUE(Near(h.cube(k).eulerAngles(), h.stack->eulerAngles()));
    EXPECT_TRUE(Near(h.cube(k).localScale(), h.stack->localScale()));
    // Cube 0 is in place at 0.2 s. At 0.4 s cube 1 is level with it, and only in the last 0.1 s
    // before 0.5 s does it rise to its own height.
    if (k == 0) {
      s.RunUntil(done + 0.2);
      EXPECT_TRUE(Near(h.cube(1).position(), bottom)) << "first onto the cube below, then up";
    }
    // The builder may not start on a half-built stack: both flags stay false until the tenth cube
    // is in place.
    EXPECT_EQ(h.ai->isCubesAvailable, k == 9);
    EXPECT_EQ(h.worker->isHammeringAllow, k == 9);
  }

  // Then the bottom cube slides to the working spot and the rest drop one by one.
  const double slid = t0 + 2.9 + 0.5;
  s.RunUntil(slid - kFrame);
  EXPECT_FALSE(Near(h.cube(0).position(), h.spot->position()));
  s.RunUntil(slid);
  EXPECT_TRUE(Near(h.cube(0).position(), h.spot->position()));
  // Drops come 0.1 s apart, each by one cube height of 0.5. Cube 1 ends at the bottom of the stack
  // at 3.5 s, and cube 9 ends 4.0 above it at 4.3 s.
  for (int k = 1; k < 10; ++k) {
    const double dropped = slid + 0.1 * k;
    s.RunUntil(dropped - kFrame);
    EXPECT_GT(h.cube(k).position().y, bottom.y + 0.5f * k - 0.5f + 1e-3f) << "cube " << k;
    s.RunUntil(dropped);
    EXPECT_NEAR(h.cube(k).position().y, bottom.y + 0.5f * k - 0.5f, 1e-4f) << "cube " << k;
  }
}

TEST(BuildingStrokes, ThreeStrokesMakeAPartThatLandsSavedAndTheNextCubeSlidesOver) {
  Site s({.parts = {12}, .truck = false});
  s.e.Step();
  Building& h = s.b(0);
  DeliverAndSettle(s);
  // Read after settling, so it is the height from which cube 2 drops once more when cube 1 moves
  // to the working spot.
  const engine::Vec3 second = h.cube(2).position();

  // The squash is measured from the reference height 1, so it gives 0.85 after both strokes
  // instead of adding up. The part does grow with each stroke, to 1.4 and then 1.8.
  for (int stroke = 1; stroke <= 2; ++stroke) {
    s.Stroke(0);
    EXPECT_FLOAT_EQ(h.cube(0).localScale().y, 0.85f) << "squashed to reference height - 0.15";
    EXPECT_TRUE(h.flying(0).gameObject().activeSelf());
    EXPECT_TRUE(Near(h.flying(0).localScale(), engine::Vec3{1, 1, 1} * (1 + 0.4f * stroke)));
    EXPECT_TRUE(h.cube(0).gameObject().activeSelf());
  }
  // Called directly instead of through Stroke(), which would let 0.4 s pass; the flight has to be
  // timed from the very moment of the third stroke.
  h.worker->PlayHammerSound();
  const double thrown = s.now();
  s.e.Step();
  EXPECT_FALSE(h.cube(0).gameObject().activeSelf()) << "the third stroke uses the cube up";
  EXPECT_FALSE(h.flying(1).gameObject().activeSelf());

  s.RunUntil(thrown + 1.0 - kFrame);
  EXPECT_FALSE(s.e.prefs().HasKey(h.key())) << "counted when it lands, not before";
  s.RunUntil(thrown + 1.0);
  // The flying part has to take over the whole pose of its fixed partner, because it is the one
  // that stays visible after landing.
  EXPECT_TRUE(Near(h.flying(0).position(), h.fixed(0).position()));
  EXPECT_TRUE(Near(h.flying(0).eulerAngles(), h.fixed(0).eulerAngles()));
  EXPECT_TRUE(Near(h.flying(0).localScale(), h.fixed(0).localScale()));
  EXPECT_EQ(s.e.prefs().GetInt(h.key()), 1);
  EXPECT_FALSE(h.fixedShown(0)) << "the flying part stands in for the fixed one";

  // Time for the 0.5 s slide of cube 1 and one 0.1 s drop for each of the eight cubes behind it,
  // with a frame to spare.
  s.e.RunFor(0.5 + 0.1 * 8 + kFrame);
  EXPECT_TRUE(Near(h.cube(1).position(), h.spot->position()));
  EXPECT_NEAR(h.cube(2).position().y, second.y - 0.5f, 1e-4f);

  s.Stroke(0);  // the next stroke works the next cube and grows the next part
  EXPECT_FLOAT_EQ(h.cube(1).localScale().y, 0.85f);
  EXPECT_TRUE(h.flying(1).gameObject().activeSelf());
}

// Makes `parts` parts from the waiting cubes, three strokes each, and lets them land.
void MakeParts(Site& s, int parts) {
  // Three strokes with their default settling take 1.2 s, longer than the 1 s flight, so one part
  // has landed before the next is thrown. The final 3 s covers the last flight, the slide and the
  // drops.
  for (int i = 0; i < 3 * parts; ++i) s.Stroke(0);
  s.e.RunFor(3.0);
}

TEST(BuildingDeliveries, ANewBatchStacksOnTheNewestWaitingCubeAndNothingSlides) {
  // More parts than the twenty cubes of two batches, so the building cannot complete during the
  // test.
  Site s({.parts = {25}, .truck = false});
  s.e.Step();
  Building& h = s.b(0);
  DeliverAndSettle(s);
  MakeParts(s, 6);
  ASSERT_EQ(s.e.prefs().GetInt(h.key()), 6);
  // Six parts used up cubes 0 to 5. Cube 6 is on the working spot and cube 9 is the top of what
  // remains.
  const engine::Vec3 newest = h.cube(9).position();

  // Enough for the tenth new cube, due 2.9 s after the delivery.
  DeliverAndSettle(s, 3.2);
  ASSERT_EQ(h.cubeCount(), 20);
  int waiting = 0;
  // Used cubes stay in the list, only hidden, so waiting ones are counted by their active flag: 4
  // left over plus 10 new.
  for (int k = 0; k < 20; ++k) waiting += h.cube(k).gameObject().activeSelf() ? 1 : 0;
  EXPECT_EQ(waiting, 14);
  for (int k = 10; k < 20; ++k)
    EXPECT_TRUE(Near(h.cube(k).position(), newest + engine::Vec3{0, 0.5f * (k - 9), 0}))
        << "cube " << k << " at " << Str(h.cube(k).position());
  EXPECT_TRUE(Near(h.cube(6).position(), h.spot->position())) << "the working cube stays";

  MakeParts(s, 1);
  EXPECT_TRUE(Near(h.cube(7).position(), h.spot->position()));
  // Cube 19 stood ten steps of 0.5 above the old top and has now come down by one.
  EXPECT_NEAR(h.cube(19).position().y, newest.y + 5.0f - 0.5f, 1e-4f) << "the new cubes drop too";
}

TEST(BuildingDeliveries, ABatchAfterEveryCubeWasUsedStartsAboveTheWorkingSpot) {
  Site s({.parts = {25}, .truck = false});
  s.e.Step();
  Building& h = s.b(0);
  DeliverAndSettle(s);
  MakeParts(s, 10);
  ASSERT_EQ(s.e.prefs().GetInt(h.key()), 10);
  MakeParts(s, 1);  // nothing to work: no part shows, nothing is counted
  EXPECT_FALSE(h.flying(10).gameObject().activeSelf());
  EXPECT_EQ(s.e.prefs().GetInt(h.key()), 10);

  DeliverAndSettle(s, 3.2);
  const engine::Vec3 spot = h.spot->position();
  // With no waiting cube to stack on, the working spot is the base: cube 10 stands 0.5 above it
  // and cube 19 stands 5.0 above it.
  for (int k = 10; k < 20; ++k)
    EXPECT_NEAR(h.cube(k).position().y, spot.y + 0.5f * (k - 9), 1e-4f) << "cube " << k;
  MakeParts(s, 1);
  EXPECT_EQ(s.e.prefs().GetInt(h.key()), 11) << "the first new cube is worked where it stands";
  EXPECT_FALSE(h.cube(10).gameObject().activeSelf());
  EXPECT_TRUE(Near(h.cube(11).position(), spot));
}

// The parts settle when the last one lands, never before: a renderer may then keep them drawn
// as one piece, and a part still flying would be left behind in that piece.
TEST(BuildingSettles, WhenTheLastPartLandsAndNotBefore) {
  Site s({.parts = {3}, .truck = false});
  s.e.Step();
  Building& h = s.b(0);
  const engine::GameObject& parts = h.ai->parts->gameObject();
  const engine::GameObject& standing = h.ai->built->gameObject();
  DeliverAndSettle(s);
  uint32_t standing_look = standing.settled();
  for (int built = 1; built <= 2; ++built) {
    MakeParts(s, 1);
    ASSERT_EQ(s.e.prefs().GetInt(h.key()), built);
    EXPECT_EQ(parts.settled(), 0u) << "after part " << built;
    // The landed part joins what stands, in its place, and that is settled anew.
    EXPECT_EQ(h.flying(built - 1).parent(), h.ai->built) << "part " << built - 1;
    EXPECT_TRUE(Near(h.flying(built - 1).position(), h.fixed(built - 1).position()));
    EXPECT_NE(standing.settled(), standing_look) << "after part " << built;
    standing_look = standing.settled();
  }
  EXPECT_NE(h.flying(2).parent(), h.ai->built) << "the next part is not built yet";
  for (int i = 0; i < 2; ++i) s.Stroke(0);
  EXPECT_EQ(parts.settled(), 0u) << "the last part grows and flies";
  s.Stroke(0);
  s.e.RunFor(0.2);
  EXPECT_EQ(parts.settled(), 0u) << "still in flight";
  s.e.RunFor(2.5);
  EXPECT_EQ(s.log->Count("Building Complete"), 1);
  const uint32_t look = parts.settled();
  EXPECT_NE(look, 0u);
  MakeParts(s, 1);  // strokes at a finished building make nothing: the look stays
  EXPECT_EQ(parts.settled(), look);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Near(h.flying(i).position(), h.fixed(i).position())) << "part " << i;
}

// The other construction test has its own type of this name in the same namespace. The unnamed
// namespace keeps the two apart, so neither may move out of it or into the shared header.
struct RestoreCase {
  std::optional<int> stored;
  int shown;      // fixed parts shown at start
  bool complete;  // cubes parent hidden, strokes make nothing
};

class BuildingRestore : public testing::TestWithParam<RestoreCase> {};

TEST_P(BuildingRestore, TheStoredCountShowsBuiltPartsAndNamesTheNextOne) {
  const RestoreCase& c = GetParam();
  Site s({.parts = {6}, .truck = false});
  Building& h = s.b(0);
  h.object->set_name("Tower");
  if (c.stored) s.e.prefs().SetInt("totalPartsHaveBuildTower", *c.stored);
  s.e.Step();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(h.fixedShown(i), i < c.shown) << "part " << i;
  EXPECT_EQ(h.ai->cubesParent->gameObject().activeSelf(), !c.complete);
  EXPECT_EQ(h.ai->parts->gameObject().settled() != 0, c.complete)
      << "a standing building's parts are settled, a growing one's are not";
  EXPECT_EQ(h.ai->built->gameObject().settled() != 0, c.shown > 0)
      << "what stands of a growing building is settled";
  EXPECT_EQ(h.object->settled() != 0, c.complete)
      << "a building that stood before the scene is settled whole, table and builder too";
  for (engine::Transform* ref : h.ai->cubes) EXPECT_FALSE(ref->gameObject().activeSelf());

  DeliverAndSettle(s);
  MakeParts(s, 1);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(h.flying(i).gameObject().activeSelf(), !c.complete && i == c.shown) << "part " << i;
  if (c.complete) {
    EXPECT_EQ(s.e.prefs().GetInt("totalPartsHaveBuildTower"), *c.stored) << "nothing counted";
    EXPECT_EQ(s.log->Count("Building Complete"), 0);
  } else {
    EXPECT_EQ(s.e.prefs().GetInt("totalPartsHaveBuildTower"), c.shown + 1);
  }
}

// Six parts in all, so 6 is exactly complete and 99 is beyond it. The empty case and -3 both begin
// with nothing built.
INSTANTIATE_TEST_SUITE_P(Counts, BuildingRestore,
                         testing::Values(RestoreCase{std::nullopt, 0, false},
                                         RestoreCase{4, 4, false}, RestoreCase{6, 6, true},
                                         RestoreCase{99, 6, true}, RestoreCase{-3, 0, false}));

TEST(BuildingColours, CubesTakeTheDigSiteMaterialOfTheirMoment) {
  Site s({.parts = {12}, .truck = false});
  s.e.Step();
  Building& h = s.b(0);
  auto material = [](engine::Transform& t) {
    return t.gameObject().GetComponent<engine::MeshRenderer>()->material;
  };
  // The dig site hands out the material of the area after its current one.
  for (engine::Transform* ref : h.ai->cubes) EXPECT_EQ(material(*ref), s.ground[1]);
  s.build->ActiveCubesNow();
  // Changed before any frame runs, yet the first batch keeps the earlier material: the colour is
  // taken inside the delivery call, not when a cube lands. After area 1, the last one, the choice
  // wraps round to ground[0].
  s.dm->currentDigArea = 1;
  s.e.RunFor(3.5);
  s.build->ActiveCubesNow();
  for (int k = 0; k < 20; ++k) EXPECT_EQ(material(h.cube(k)), s.ground[k < 10 ? 1 : 0]) << k;
}

// Reads the store when the completion line is written.
class StoreAtCompletion : public engine::LogSink {
 public:
  StoreAtCompletion(engine::Engine& e, std::string key) : e_(e), key_(std::move(key)) {}
  void Write(engine::LogLevel, std::string_view text) override {
    if (text != "Building Complete") return;
    // The default of -1 tells a missing key from a stored 0.
    building = e_.prefs().GetInt("_currentBuilding", -1);
    parts = e_.prefs().GetInt(key_, -1);
  }
  // Both stay empty until the completion line is seen, so a line that never came is not mistaken
  // for a stored number.
  std::optional<int> building, parts;

 private:
  engine::Engine& e_;
  std::string key_;
};

TEST(BuildingCompletion, LastLandingMovesOnThenLogsThenSaves) {
  Site s({.parts = {3, 2}, .truck = false});
  Building& h = s.b(0);
  // Two of three parts are already built, so a single part is the last landing.
  s.e.prefs().SetInt(h.key(), 2);
  auto probe = std::make_shared<StoreAtCompletion>(s.e, h.key());
  s.e.log().AddSink(probe);
  s.e.Step();
  DeliverAndSettle(s);
  MakeParts(s, 1);

  EXPECT_EQ(s.log->Count(engine::LogLevel::kInfo, "Building Complete"), 1);
  ASSERT_TRUE(probe->building.has_value());
  EXPECT_EQ(*probe->building, 1) << "the next building is stored before the line";
  // Still the old 2 at that moment; the 3 is found in the store only afterwards.
  EXPECT_EQ(*probe->parts, 2) << "the full count is saved after the line";
  EXPECT_EQ(s.e.prefs().GetInt(h.key()), 3);
  EXPECT_TRUE(s.b(1).object->activeSelf());

  // Cube 0 went into the last part. Cube 1 must survive these strokes, since a complete building
  // uses no more cubes.
  MakeParts(s, 1);  // the builder goes on; nothing more happens here
  EXPECT_EQ(s.log->Count("Building Complete"), 1);
  EXPECT_EQ(s.e.prefs().GetInt(h.key()), 3);
  EXPECT_EQ(s.e.prefs().GetInt("_currentBuilding"), 1);
  EXPECT_TRUE(h.cube(1).gameObject().activeSelf());
  s.build->ActiveCubesNow();
  EXPECT_EQ(s.b(1).cubeCount(), 10) << "the next delivery goes to the new building";
}

}  // namespace
}  // namespace site_test
