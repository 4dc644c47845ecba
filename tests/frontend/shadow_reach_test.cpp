// Which pieces of the world the sun's shadows can reach, decided from the casters' footprints
// in the shadow map and their heights; and the ground's tiles, which must cover the whole
// plane without a gap and end exactly at its edges.
#include "frontend/shadow_reach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frontend/gfx_math.h"

namespace {

using frontend::LightBox;
using frontend::ShadowReach;

struct ReachCase {
  const char* name;
  LightBox caster;
  LightBox receiver;
  bool reached;
};

// One cell of the grid in map units.
constexpr float kCell = 2.0f / ShadowReach::kCells;

class Reach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(Reach, OneCasterAndOneReceiver) {
  const ReachCase& c = GetParam();
  ShadowReach grid;
  grid.AddCaster(c.caster);
  EXPECT_EQ(grid.Reaches(c.receiver), c.reached);
  grid.Clear();
  EXPECT_EQ(grid.Reaches(c.receiver), std::isnan(c.receiver.x0)) << "after Clear";
}

const float kNan = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, Reach,
    ::testing::Values(
        // A house's footprint over a patch of ground.
        ReachCase{"TallCasterOverGround",
                  {-0.1f, -0.1f, 0.1f, 0.1f, 0, 8},
                  {0, 0, 0.05f, 0.05f, 0, 0},
                  true},
        // A street a centimetre above the grass, and a flat apron: the depth bias keeps both lit.
        ReachCase{"StreetOnTheGrass",
                  {-0.5f, -0.5f, 0.5f, 0.5f, 0.01f, 0.01f},
                  {0, 0, 0.1f, 0.1f, 0, 0},
                  false},
        ReachCase{"ThinSlabOnTheGrass",
                  {-0.5f, -0.5f, 0.5f, 0.5f, 0, 0.04f},
                  {0, 0, 0.1f, 0.1f, 0, 0},
                  false},
        // A low wall beside a taller piece: its top is above the piece's bottom.
        ReachCase{
            "LowWallBesideATallerOne", {0, 0, 0.1f, 0.1f, 0, 1}, {0, 0, 0.1f, 0.1f, 0.5f, 3}, true},
        // A caster wholly below: the sun shines from above.
        ReachCase{
            "CasterBelowTheReceiver", {0, 0, 0.1f, 0.1f, 0, 2}, {0, 0, 0.1f, 0.1f, 2.5f, 4}, false},
        // Two cells apart in the map: no shadow.
        ReachCase{"FootprintsApart",
                  {-0.5f, -0.5f, -0.5f + kCell * 0.9f, -0.4f, 0, 8},
                  {-0.5f + kCell * 2.1f, -0.5f, -0.3f, -0.4f, 0, 0},
                  false},
        // A caster hanging over the map's edge still shades the cells inside.
        ReachCase{"CasterOverTheEdge",
                  {0.9f, 0.9f, 1.5f, 1.5f, 0, 8},
                  {0.95f, 0.95f, 0.99f, 0.99f, 0, 0},
                  true},
        // Outside the map nothing is shadowed, whatever casts near it.
        ReachCase{"ReceiverOutsideTheMap",
                  {0.9f, 0.9f, 1.5f, 1.5f, 0, 8},
                  {1.1f, 1.1f, 1.3f, 1.3f, 0, 0},
                  false},
        // Numbers gone wrong keep the shadow map, and a caster made of them marks nothing.
        ReachCase{"NanReceiver", {-1, -1, 1, 1, 0, 0}, {kNan, 0, 0.1f, 0.1f, 0, 0}, true},
        ReachCase{"NanCaster", {kNan, -1, 1, 1, 0, 8}, {0, 0, 0.1f, 0.1f, 0, 0}, false}),
    [](const ::testing::TestParamInfo<ReachCase>& c) { return std::string(c.param.name); });

TEST(ShadowReach, TheHighestCasterInACellCounts) {
  ShadowReach grid;
  grid.AddCaster({0, 0, 0.1f, 0.1f, 0, 1});
  grid.AddCaster({0, 0, 0.1f, 0.1f, 0, 6});  // a taller one over the same cells
  grid.AddCaster({0, 0, 0.1f, 0.1f, 0, 2});
  EXPECT_TRUE(grid.Reaches({0, 0, 0.1f, 0.1f, 5, 7}));
  EXPECT_FALSE(grid.Reaches({0, 0, 0.1f, 0.1f, 6, 7}));
}

TEST(GroundTiles, CoverThePlaneEndAtItsEdgesAndOverlapBetween) {
  for (const int n : {1, 2, 3, 7, 32}) {
    float prev_hi = 0;
    for (int i = 0; i < n; ++i) {
      float lo = 0, hi = 0;
      frontend::TileSpan(i, n, 1e-3f, lo, hi);
      if (i == 0) {
        EXPECT_EQ(lo, 0.0f) << n;
      }
      if (i == n - 1) {
        EXPECT_EQ(hi, 1.0f) << n;
      }
      if (i > 0) {
        EXPECT_LT(lo, prev_hi) << "a gap before tile " << i << " of " << n;
      }
      EXPECT_NEAR(hi - lo, 1.0f / static_cast<float>(n), 2e-3f / static_cast<float>(n));
      prev_hi = hi;
    }
  }
}

}  // namespace
