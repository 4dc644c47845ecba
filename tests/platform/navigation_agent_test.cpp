// The per-agent rules of the navigation's step: what is left along the corners, the point
// an agent stops on, braking that always stops in time, the step that reaches the stopping
// point, and turning towards the motion.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/navigation_agent.h"

namespace {

using namespace engine::nav;

// From the origin: 3 m along x, then 4 m along z.
constexpr float kFrom[3] = {0, 0, 0};
constexpr float kCorners[6] = {3, 0, 0, 3, 0, 4};

TEST(NavAgentRules, AlongTheCorners) {
  EXPECT_FLOAT_EQ(PolylineLength(kFrom, kCorners, 2), 7);
  EXPECT_FLOAT_EQ(PolylineLength(kFrom, kCorners, 0), 0);
  struct Case {
    float dist;
    float want[3];
  } cases[] = {
      {0, {0, 0, 0}}, {1.5f, {1.5f, 0, 0}}, {3, {3, 0, 0}},
      {5, {3, 0, 2}}, {7, {3, 0, 4}},       {12, {3, 0, 4}},  // beyond the end: the last corner
  };
  for (const Case& c : cases) {
    float p[3];
    PointAlong(kFrom, kCorners, 2, c.dist, p);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.want[k], 1e-5f) << "at " << c.dist;
  }
  // A corner on the agent's own point adds nothing and divides by nothing.
  const float doubled[9] = {0, 0, 0, 3, 0, 0, 3, 0, 4};
  float p[3];
  PointAlong(kFrom, doubled, 3, 4, p);
  EXPECT_NEAR(p[2], 1, 1e-5f);
  PointAlong(kFrom, kCorners, 0, 4, p);
  EXPECT_FLOAT_EQ(p[0], 0);
}

TEST(NavAgentRules, BrakingAlwaysStopsOnTheStoppingPoint) {
  // However far the stop and however fast the agent, at the cap it can still stop in what is
  // left: v^2 / (2 a) <= remaining - stop.
  for (float remaining : {0.0f, 0.3f, 1.0f, 2.5f, 10.0f, 100.0f})
    for (float stop : {0.0f, 0.5f, 2.0f})
      for (float accel : {1.0f, 8.0f, 40.0f}) {
        const float cap = BrakingCap(6, accel, remaining, stop);
        EXPECT_LE(cap, 6);
        EXPECT_GE(cap, 0);
        EXPECT_LE(cap * cap / (2 * accel), std::max(remaining - stop, 0.0f) + 1e-4f)
            << remaining << " " << stop << " " << accel;
      }
  EXPECT_FLOAT_EQ(BrakingCap(6, 8, 100, 0), 6);  // far off: full speed
  EXPECT_FLOAT_EQ(BrakingCap(6, 8, 1, 2), 0);    // inside the stopping distance: none
  // Near enough to need the whole way measured: within braking reach plus one step.
  // 6 m/s at 8 m/s^2 needs 2.25 m to stop, and a step at 1/60 s covers 0.1 m more.
  EXPECT_TRUE(NearStop(2.3f, 0, 6, 8, 1.0f / 60));
  EXPECT_FALSE(NearStop(3.0f, 0, 6, 8, 1.0f / 60));
  EXPECT_TRUE(NearStop(3.0f, 1, 6, 8, 1.0f / 60));
}

TEST(NavAgentRules, TheStepThatReachesTheStoppingPoint) {
  struct Case {
    float before, moved, stop;
    bool reaches;
  } cases[] = {
      {5, 2, 1, false},      // still 2 m short of the stop
      {5, 4, 1, true},       // exactly on it
      {5, 4.995f, 1, true},  // past it
      {5, 3.995f, 1, true},  // within a centimetre counts as there
      {5, 3.98f, 1, false},
      {1, 0.5f, 1, false},    // started inside the stopping distance: not this rule's
      {0.2f, 0.2f, 0, true},  // a stop of 0: the end itself
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReachesStop(c.before, c.moved, c.stop), c.reaches)
        << c.before << " " << c.moved << " " << c.stop;
}

TEST(NavAgentRules, TurnsTowardsTheMotionAtItsRate) {
  struct Case {
    const char* name;
    float yaw, vx, vz, max_turn;
    bool turns;
    float want;
  } cases[] = {
      {"standing still", 30, 0, 0, 90, false, 0},
      {"already facing +z", 0, 0, 1, 90, false, 0},
      {"a quarter turn in one go", 0, 1, 0, 180, true, 90},
      {"limited by the rate", 0, 1, 0, 10, true, 10},
      {"the short way round, over 360", 350, 0.17365f, 0.98481f, 90, true, 370},
      {"the short way round, backwards", 10, -0.17365f, 0.98481f, 5, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto yaw = TurnTowardsMotion(c.yaw, c.vx, c.vz, c.max_turn);
    ASSERT_EQ(yaw.has_value(), c.turns);
    if (c.turns) {
      EXPECT_NEAR(*yaw, c.want, 0.05f);
    }
  }
}

}  // namespace
