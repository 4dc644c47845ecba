// Tests for navigation: the surface built from ground pieces and obstacles, and agents moved by
// the crowd: arrival (within the stopping distance, remaining distance and velocity then read
// as the game checks them), agents that never push each other, speed changes, new
// destinations, pending paths, obstacles, projection, time scale 0, scene loads, capacity and
// determinism. Cases that matter per frame length run over several frame steps.
#include "platform/navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/nav_ground.h"

namespace engine {
namespace {

constexpr double kSteps[] = {1.0 / 30.0, 1.0 / 60.0, 1.0 / 144.0};

// Leaves out y, so ground height and an agent's base offset do not count towards the distance.
float FlatDist(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

using test_support::AddGround;

// sx and sz are full widths, not half: sx 4 around x = 0 covers x from -2 to 2. The height goes
// into both the scale and the component's own field, so the two agree.
NavObstacle& AddObstacle(Engine& e, const Vec3& centre, float sx, float sz, float height = 2) {
  auto& o = e.CreateObject("Obstacle");
  o.transform().set_position(centre);
  o.transform().set_localScale({sx, height, sz});
  auto& ob = o.AddComponent<NavObstacle>();
  ob.height = height;
  return ob;
}

// The position is set before the component is added, so the agent starts from `at` and not from
// the object's default place. The reference is to a component of an object in `e` and must not
// outlive it.
NavMeshAgent& AddAgent(Engine& e, const Vec3& at, const std::string& name = "Man") {
  auto& man = e.CreateObject(name);
  man.transform().set_position(at);
  return man.AddComponent<NavMeshAgent>();
}

Vec3 Pos(const NavMeshAgent& a) {
  return a.transform().position();
}

// Steps frames until the predicate holds (checked after each frame) or the time runs out.
bool RunUntil(Engine& e, const std::function<bool()>& done, double seconds) {
  // The limit counts unscaled time, so it still runs out when a time scale of 0 holds the game's
  // clock.
  const double end = e.time().unscaledTime() + seconds;
  while (e.time().unscaledTime() < end) {
    e.Step();
    if (done()) return true;
  }
  // The predicate is not tried before the first frame, so even one that already holds costs a
  // step.
  return false;
}

// The digger men's check, run every 0.8 s as the game does.
bool ManArrived(const NavMeshAgent& a) {
  // A negative distance does not count as arrived. The 0.1 m limit is wider than the 0.05 m
  // stopping distance the tests use, so an agent that stops short by that much still passes.
  const float r = a.remainingDistance();
  return !a.pathPending() && r >= 0 && r < 0.1f;
}

// The truck's check, run every frame.
bool TruckArrived(const NavMeshAgent& a) {
  // The pending test is needed: just after a request an agent may still stand without a path,
  // which the last clause alone would accept. The distance test rules out an agent halted halfway
  // by speed 0, whose velocity is zero too.
  return !a.pathPending() && a.remainingDistance() <= a.stoppingDistance &&
         (!a.hasPath() || a.velocity().SqrLength() == 0);
}

// --- arrival over frame steps and stopping distances ----------------------------------------

struct ArrivalCase {
  // Frame length in seconds.
  double step;
  // Stopping distance in metres; 0 means the agent must come to rest on the goal itself.
  float stopping;
};

class ArrivalTest : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(ArrivalTest, ArrivesStopsAndReadsArrivedAtTheNextCheck) {
  const ArrivalCase c = GetParam();
  Engine e;
  e.set_fixed_step(c.step);
  AddGround(e, {0, 0, 0}, 40, 40);
  auto& man = AddAgent(e, {-10, 0, -3});
  man.stoppingDistance = c.stopping;
  const Vec3 goal{10, 0, 5};
  ASSERT_TRUE(man.SetDestination(goal));
  const Vec3 start = Pos(man);
  // Unit vector from start to goal, here (20, 0, 8) divided by its length of about 21.54.
  const Vec3 dir = (goal - start) / (goal - start).Length();

  // Every frame: never past the destination; every 0.8 s: the game's check.
  double next_check = 0.8;
  bool arrived = false;
  const double end = 20;
  while (e.time().unscaledTime() < end && !arrived) {
    e.Step();
    // Signed distance along the line of travel: about -21.5 at the start, 0 level with the goal
    // and positive beyond it. A plain distance could not tell short of the goal from past it.
    const float along = (Pos(man) - goal).Dot(dir);
    ASSERT_LE(along, 1e-3f) << "passed the destination at t=" << e.time().time();
    if (e.time().unscaledTime() >= next_check) {
      // Adds to the planned time, not to the current one, so rounding up to a whole frame does not
      // build up. At 1/144 s a check is due after 115.2 frames and lands on the 116th.
      next_check += 0.8;
      arrived = ManArrived(man);
    }
  }
  ASSERT_TRUE(arrived) << "remaining " << man.remainingDistance();
  EXPECT_LT(FlatDist(Pos(man), goal), 0.1f);
  // The check may land on the last few centimetres of braking: it stands still right after.
  ASSERT_TRUE(RunUntil(
      e,
      [&] {
        // The predicate runs after each frame, so the rule against overshooting is also checked
        // during the last of the braking.
        EXPECT_LE((Pos(man) - goal).Dot(dir), 1e-3f);
        return man.velocity().SqrLength() == 0;
      },
      0.5));
  // The first check only promised 0.1 m. Once the velocity is zero the agent must be within its
  // stopping distance, with 1 mm for rounding.
  EXPECT_LE(FlatDist(Pos(man), goal), c.stopping + 1e-3f);
  if (c.stopping == 0) {
    EXPECT_LT(FlatDist(Pos(man), goal), 1e-4f);
  }
  EXPECT_TRUE(ManArrived(man));
  EXPECT_TRUE(TruckArrived(man));

  // It stays there, and keeps reading arrived.
  const Vec3 rest = Pos(man);
  for (int i = 0; i < 60; ++i) {
    e.Step();
    // Compared with the first resting position and with no tolerance, so a creep too small to
    // upset the arrival checks still fails here.
    ASSERT_EQ(Pos(man), rest);
    ASSERT_EQ(man.velocity().SqrLength(), 0.0f);
    ASSERT_TRUE(ManArrived(man));
    ASSERT_TRUE(TruckArrived(man));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ArrivalTest,
    ::testing::Values(ArrivalCase{1.0 / 30, 0}, ArrivalCase{1.0 / 60, 0}, ArrivalCase{1.0 / 144, 0},
                      ArrivalCase{1.0 / 30, 0.05f}, ArrivalCase{1.0 / 60, 0.05f},
                      ArrivalCase{1.0 / 144, 0.05f}),
    [](const ::testing::TestParamInfo<ArrivalCase>& param_info) {
      // Rounds because 1.0 / step may come out just under a whole number, which a plain cast would
      // cut to the one below. A step of 1/30 with a stop of 0.05 gives "fps30_stop5cm". Names
      // within a suite must be unique, hence the suffix.
      return "fps" + std::to_string(static_cast<int>(std::lround(1.0 / param_info.param.step))) +
             (param_info.param.stopping > 0 ? "_stop5cm" : "_stop0");
    });

// The arrival check reads true on the first frame it can, for many random walks around
// obstacles, and velocity is exactly zero on that frame.
// One man on an open field, sent from x = -10 to `goal` and walking for `seconds`.
NavMeshAgent& WalkingMan(Engine& e, const Vec3& goal, double seconds) {
  AddGround(e, {0, 0, 0}, 40, 40);
  auto& man = AddAgent(e, {-10, 0, 0});
  // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
  // function that returns a reference.
  EXPECT_TRUE(man.SetDestination(goal));
  e.RunFor(seconds);
  return man;
}

class FrameStepTest : public ::testing::TestWithParam<double> {
 protected:
  // The frame length is set before the test body runs, so helpers that step `e`, such as
  // WalkingMan, already use the parameter.
  FrameStepTest() { e.set_fixed_step(GetParam()); }

  Engine e;
};

TEST_P(FrameStepTest, RandomWalksAroundObstaclesAllArriveReliably) {
  AddGround(e, {0, 0, 0}, 30, 30);
  // Nine obstacles, each 3 by 2 m, centred on x and z of -8, 0 and 8, which leaves lanes 5 m wide
  // in x and 6 m in z.
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) AddObstacle(e, {i * 8.0f, 0, j * 8.0f}, 3, 2);
  // A fixed seed gives each frame length the same list of goals, so a failure can be repeated.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-13, 13);
  auto& man = AddAgent(e, {-12, 0, -12});
  man.stoppingDistance = 0.05f;
  for (int walk = 0; walk < 12; ++walk) {
    // A random point may fall inside an obstacle, so it is projected to a place the agent can
    // stand on. The braces fix the order of the draws: x first, then z.
    const Vec3 goal = e.System<NavigationSystem>().Project({u(rng), 0, u(rng)});
    ASSERT_TRUE(man.SetDestination(goal));
    ASSERT_TRUE(RunUntil(
        e, [&] { return TruckArrived(man); }, 30))
        << "walk " << walk;
    EXPECT_TRUE(ManArrived(man));
    // TruckArrived also accepts an agent without a path whatever its velocity, so a standstill on
    // that same frame has to be checked separately.
    EXPECT_EQ(man.velocity().SqrLength(), 0.0f);
    // Measured to the destination the agent itself holds, the point it actually walks to.
    EXPECT_LE(FlatDist(Pos(man), man.destination()), 0.05f + 1e-3f) << "walk " << walk;
  }
}

TEST_P(FrameStepTest, TwoAgentsSentToOnePointBothReachIt) {
  AddGround(e, {0, 0, 0}, 40, 40);
  auto& a = AddAgent(e, {-6, 0, -1}, "A");
  auto& b = AddAgent(e, {-6, 0, 1}, "B");
  auto& c = AddAgent(e, {-6, 0, 1}, "C");  // starts on top of B
  const Vec3 goal{6, 0, 0};
  for (NavMeshAgent* m : {&a, &b, &c}) {
    m->stoppingDistance = 0.05f;
    ASSERT_TRUE(m->SetDestination(goal));
  }
  ASSERT_TRUE(RunUntil(
      e, [&] { return ManArrived(a) && ManArrived(b) && ManArrived(c); }, 20));
  for (NavMeshAgent* m : {&a, &b, &c}) EXPECT_LT(FlatDist(Pos(*m), goal), 0.1f);
  // ManArrived can hold from 0.1 m out while an agent is still braking towards its 0.05 m stop.
  // Half a second lets it finish before the stricter checks.
  e.RunFor(0.5);
  for (NavMeshAgent* m : {&a, &b, &c}) {
    EXPECT_LE(FlatDist(Pos(*m), goal), 0.05f + 1e-3f) << m->gameObject().name();
    EXPECT_EQ(m->velocity().SqrLength(), 0.0f);
    EXPECT_TRUE(ManArrived(*m));
  }
  // Nothing pushes them apart while they stand together.
  const Vec3 pa = Pos(a), pb = Pos(b);
  e.RunFor(2);
  EXPECT_EQ(Pos(a), pa);
  EXPECT_EQ(Pos(b), pb);
}

// Both agents walk along z = 0 in opposite directions and meet near x = 0. Any avoidance or push
// would show as a change in z, so z is checked on each frame.
TEST_P(FrameStepTest, AgentsWalkingThroughEachOtherKeepTheirLines) {
  AddGround(e, {0, 0, 0}, 40, 40);
  auto& a = AddAgent(e, {-8, 0, 0}, "A");
  auto& b = AddAgent(e, {8, 0, 0}, "B");
  ASSERT_TRUE(a.SetDestination({8, 0, 0}));
  ASSERT_TRUE(b.SetDestination({-8, 0, 0}));
  const double end = 15;
  // Running out of time does not fail here; the distance checks after the loop catch an agent that
  // did not get there.
  while (e.time().unscaledTime() < end && !(TruckArrived(a) && TruckArrived(b))) {
    e.Step();
    ASSERT_NEAR(Pos(a).z, 0, 1e-4f);
    ASSERT_NEAR(Pos(b).z, 0, 1e-4f);
  }
  EXPECT_LT(FlatDist(Pos(a), {8, 0, 0}), 1e-4f);
  EXPECT_LT(FlatDist(Pos(b), {-8, 0, 0}), 1e-4f);
}

TEST_P(FrameStepTest, SpeedZeroHaltsAtOnceAndALaterSpeedResumesTheWalk) {
  const Vec3 goal{10, 0, 2};
  auto& man = WalkingMan(e, goal, 1.5);
  ASSERT_GT(man.velocity().Length(), 1.0f);  // walking at speed
  const Vec3 halted_at = Pos(man);
  const float left = man.remainingDistance();
  // Speed 0 skips braking: on the very next frame the position is unchanged and the velocity reads
  // zero.
  man.speed = 0;
  e.Step();
  EXPECT_EQ(Pos(man), halted_at);
  EXPECT_EQ(man.velocity().SqrLength(), 0.0f);
  for (int i = 0; i < 90; ++i) {
    e.Step();
    ASSERT_EQ(Pos(man), halted_at);
    ASSERT_EQ(man.velocity().SqrLength(), 0.0f);
  }
  // The halt keeps the path and the distance left, which is what lets a later speed resume the
  // walk without a new request. The agent must not read as arrived meanwhile.
  EXPECT_TRUE(man.hasPath());
  EXPECT_FALSE(man.pathPending());
  EXPECT_NEAR(man.remainingDistance(), left, 1e-3f);
  EXPECT_FALSE(ManArrived(man));

  man.speed = 3.5f;
  e.Step();
  EXPECT_GT(FlatDist(Pos(man), halted_at), 0.0f);
  ASSERT_TRUE(RunUntil(
      e, [&] { return TruckArrived(man); }, 15));
  EXPECT_LT(FlatDist(Pos(man), goal), 1e-4f);
}

TEST_P(FrameStepTest, SpeedChangeMidWalkTakesEffectAtOnce) {
  AddGround(e, {0, 0, 0}, 60, 20);
  auto& man = AddAgent(e, {-25, 0, 0});
  man.speed = 2;
  // Even the shortest frame, 1/144 s, then allows a change of about 6.9 m/s, more than the 4 m/s
  // jump from 2 to 6 below.
  man.acceleration = 1000;  // reach the new speed within a frame
  ASSERT_TRUE(man.SetDestination({25, 0, 0}));
  e.RunFor(1);
  EXPECT_NEAR(man.velocity().Length(), 2.0f, 1e-3f);
  man.speed = 6;
  e.Step();
  EXPECT_NEAR(man.velocity().Length(), 6.0f, 1e-3f);
  const Vec3 before = Pos(man);
  e.RunFor(1);
  EXPECT_NEAR(FlatDist(Pos(man), before), 6.0f, 0.05f);
}

TEST_P(FrameStepTest, ANewDestinationMidWalkIsFollowed) {
  auto& man = WalkingMan(e, {10, 0, 0}, 1);
  const Vec3 second{-4, 0, 12};
  ASSERT_TRUE(man.SetDestination(second));
  // The new request reads as pending even though the agent is still under way on its old path.
  EXPECT_TRUE(man.pathPending());
  ASSERT_TRUE(RunUntil(
      e, [&] { return TruckArrived(man); }, 20));
  EXPECT_LT(FlatDist(Pos(man), second), 1e-4f);
}

TEST_P(FrameStepTest, TimeScaleZeroFreezesAgents) {
  auto& man = WalkingMan(e, {10, 0, 0}, 1);
  const Vec3 frozen = Pos(man);
  const float left = man.remainingDistance();
  e.time().set_timeScale(0);
  // Counts frames because scaled time stands still here. Velocity must read zero although the
  // agent was walking when the freeze began.
  for (int i = 0; i < 60; ++i) {
    e.Step();
    ASSERT_EQ(Pos(man), frozen);
    ASSERT_EQ(man.velocity().SqrLength(), 0.0f);
  }
  EXPECT_NEAR(man.remainingDistance(), left, 1e-4f);
  // A request made while frozen is planned, but nobody moves.
  ASSERT_TRUE(man.SetDestination({0, 0, 10}));
  e.Step();
  EXPECT_FALSE(man.pathPending());
  EXPECT_EQ(Pos(man), frozen);
  e.time().set_timeScale(1);
  ASSERT_TRUE(RunUntil(
      e, [&] { return TruckArrived(man); }, 20));
  EXPECT_LT(FlatDist(Pos(man), {0, 0, 10}), 1e-4f);
}

TEST_P(FrameStepTest, ObstacleIsWalkedAroundAndNeverEntered) {
  AddGround(e, {0, 0, 0}, 40, 40);
  AddObstacle(e, {0, 0, 0}, 4, 8);  // x in [-2, 2], z in [-4, 4]
  auto& man = AddAgent(e, {-8, 0, 0.5f});
  const Vec3 goal{8, 0, -0.5f};
  ASSERT_TRUE(man.SetDestination(goal));
  e.Step();
  // The straight line is about 16.03 m. Even a route touching two corners of the box needs 6.95 +
  // 4 + 7.5, about 18.45 m, so a margin of 1 m separates a detour from a path through the
  // obstacle.
  const float straight = FlatDist({-8, 0, 0.5f}, goal);
  EXPECT_GT(man.remainingDistance(), straight + 1.0f);
  // Round a corner with about an agent radius to spare: 18.9 m with 0.3 m clearance.
  EXPECT_LT(man.remainingDistance(), 19.6f);
  const double end = 20;
  float walked = 0;
  Vec3 last = Pos(man);
  while (e.time().unscaledTime() < end && !TruckArrived(man)) {
    e.Step();
    const Vec3 p = Pos(man);
    ASSERT_FALSE(std::fabs(p.x) < 2 && std::fabs(p.z) < 4)
        << "inside the obstacle at " << p.x << ", " << p.z;
    // Sums the steps really taken, so the detour is shown by the walk itself and not just by the
    // reported distance.
    walked += FlatDist(p, last);
    last = p;
  }
  ASSERT_TRUE(TruckArrived(man));
  EXPECT_LT(FlatDist(Pos(man), goal), 1e-4f);
  EXPECT_GT(walked, straight + 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Steps, FrameStepTest, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<double>& param_info) {
                           return "fps" + std::to_string(static_cast<int>(
                                              std::lround(1.0 / param_info.param)));
                         });

// --- single cases ---------------------------------------------------------------------------

TEST(Navigation, PathIsPendingOnTheFrameOfTheRequestOnly) {
  Engine e;
  AddGround(e, {0, 0, 0}, 40, 40);
  auto& man = AddAgent(e, {-5, 0, 0});
  // With a surface but no request yet, the agent is neither pending nor on a path.
  e.Step();
  EXPECT_FALSE(man.pathPending());
  EXPECT_FALSE(man.hasPath());
  ASSERT_TRUE(man.SetDestination({5, 0, 0}));
  EXPECT_TRUE(man.pathPending());
  EXPECT_FLOAT_EQ(man.remainingDistance(), 10.0f);  // straight line while pending
  e.Step();
  EXPECT_FALSE(man.pathPending());
  EXPECT_TRUE(man.hasPath());
  // The step that plans the path may also move the agent, so what it walked in that frame is taken
  // off the 10 m.
  const float walked = FlatDist(Pos(man), {-5, 0, 0});
  EXPECT_NEAR(man.remainingDistance(), 10.0f - walked, 1e-4f);
}

TEST(Navigation, RequestBeforeTheFirstFrameBuildsTheSurfaceAndIsPending) {
  Engine e;
  AddGround(e, {0, 0, 0}, 40, 40);
  auto& man = AddAgent(e, {-5, 0, 0});
  // No frame has run yet, so the request itself has to get the surface built. The distance is the
  // straight line: 10 along x and 3 along z give the root of 109, about 10.44 m.
  ASSERT_TRUE(man.SetDestination({5, 0, 3}));
  EXPECT_TRUE(e.System<NavigationSystem>().built());
  EXPECT_TRUE(man.pathPending());
  EXPECT_NEAR(man.remainingDistance(), std::sqrt(109.0f), 1e-4f);
  e.Step();
  EXPECT_FALSE(man.pathPending());
  EXPECT_TRUE(man.hasPath());
}

TEST(Navigation, RemainingDistanceFollowsThePathCorners) {
  Engine e;
  AddGround(e, {0, 0, 0}, 40, 40);
  // A wall with a gap far to one side, so that the path has several corners.
  AddObstacle(e, {-2, 0, 0}, 30, 1);
  auto& man = AddAgent(e, {0, 0, -5});
  ASSERT_TRUE(man.SetDestination({0, 0, 5}));
  e.Step();
  // The wall covers x from -17 to 13 on ground that ends at 20 either side. The way round x = 13
  // is the shorter one; its lower bound is 2 * 13.93, about 27.9 m.
  const float r = man.remainingDistance();
  // Through the gap at x > 13: at least twice the way to it.
  EXPECT_GT(r, 2 * std::sqrt(13.0f * 13.0f + 5.0f * 5.0f));
  EXPECT_LT(r, 40.0f);
  // Walking for a second shortens it by about what was walked.
  const Vec3 p0 = Pos(man);
  e.RunFor(1);
  const float walked = FlatDist(Pos(man), p0);
  EXPECT_NEAR(man.remainingDistance(), r - walked, 0.1f);
}

TEST(Navigation, DestinationOffTheSurfaceIsProjectedOntoIt) {
  Engine e;
  AddGround(e, {0, 0, 0}, 40, 40);
  auto& man = AddAgent(e, {0, 0, 0});
  ASSERT_TRUE(man.SetDestination({30, 5, 3}));
  const Vec3 d = man.destination();
  // The ground ends at x = 20. The range leaves room for a walkable surface that stops a little
  // inside the edge, while z stays at 3 because the nearest point lies straight across.
  EXPECT_GT(d.x, 19.0f);
  EXPECT_LE(d.x, 20.0f);
  EXPECT_NEAR(d.z, 3.0f, 0.01f);
  EXPECT_NEAR(d.y, 0.0f, 1e-5f);
  EXPECT_NEAR(FlatDist(e.System<NavigationSystem>().Project({30, 0, 3}), d), 0, 1e-4f);
  ASSERT_TRUE(RunUntil(
      e, [&] { return TruckArrived(man); }, 20));
  EXPECT_LT(FlatDist(Pos(man), d), 1e-4f);
}

TEST(Navigation, AgentsStandExactlyOnTheGroundHeightAndBaseOffset) {
  Engine e;
  AddGround(e, {0, 1.37f, 0}, 20, 20);
  auto& man = AddAgent(e, {0, 3, 0});
  man.baseOffset = 0.5f;
  e.Step();
  // Ground height plus base offset: 1.37 + 0.5. The agent began at y = 3 and has no destination,
  // so standing agents are put on the ground as well.
  EXPECT_FLOAT_EQ(Pos(man).y, 1.87f);
  ASSERT_TRUE(man.SetDestination({5, 0, 5}));
  ASSERT_TRUE(RunUntil(
      e, [&] { return TruckArrived(man); }, 10));
  EXPECT_FLOAT_EQ(Pos(man).y, 1.87f);
  // The destination is a point on the surface itself, without the base offset.
  EXPECT_NEAR(man.destination().y, 1.37f, 1e-5f);
}

TEST(Navigation, NoSurfaceKeepsTheRequestUntilThereIsOne) {
  Engine e;
  auto sink = std::make_shared<MemoryLogSink>();
  e.log().AddSink(sink);
  auto& man = AddAgent(e, {-5, 0, 0});
  // False means no path can be had now, but the request is kept: once the ground is added below,
  // the agent walks without being asked again. Neither the refusal nor the wait may write to the
  // log.
  EXPECT_FALSE(man.SetDestination({5, 0, 0}));
  EXPECT_TRUE(sink->lines().empty());
  e.RunFor(0.5);
  EXPECT_FALSE(e.System<NavigationSystem>().built());
  EXPECT_EQ(Pos(man), (Vec3{-5, 0, 0}));
  AddGround(e, {0, 0, 0}, 40, 40);
  ASSERT_TRUE(RunUntil(
      e, [&] { return TruckArrived(man); }, 10));
  EXPECT_LT(FlatDist(Pos(man), {5, 0, 0}), 1e-4f);
  EXPECT_TRUE(sink->lines().empty());
}

TEST(Navigation, TruckCheckHoldsOnceArrivedWithAStoppingDistance) {
  Engine e;
  AddGround(e, {0, 0, 0}, 60, 60);
  auto& truck = AddAgent(e, {-20, 0, -20}, "Truck");
  truck.speed = 8;
  // Braking from 8 m/s at 3 m/s^2 takes 64 / 6, about 10.7 m, so the truck must begin to slow well
  // before its 1.5 m stopping distance.
  truck.acceleration = 3;
  truck.stoppingDistance = 1.5f;
  const Vec3 goal{15, 0, 10};
  ASSERT_TRUE(truck.SetDestination(goal));
  float dist = 1e9f;
  ASSERT_TRUE(RunUntil(
      e,
      [&] {
        const float now = FlatDist(Pos(truck), goal);
        EXPECT_LE(now, dist + 1e-4f);  // always closing in, never past
        dist = now;
        return TruckArrived(truck);
      },
      30));
  EXPECT_LE(FlatDist(Pos(truck), goal), 1.5f + 1e-3f);
  EXPECT_GT(FlatDist(Pos(truck), goal), 1.4f);  // it stops at the distance, not on the goal
  for (int i = 0; i < 30; ++i) {
    e.Step();
    ASSERT_TRUE(TruckArrived(truck));
  }
}

TEST(Navigation, WarpMovesTheAgentAndClearsItsPath) {
  Engine e;
  auto& man = WalkingMan(e, {10, 0, 0}, 1);
  man.Warp({3, 0, 7});
  // Checked before any step: the warp moves the object at once and drops the old walk. A remaining
  // distance of 0 without a path then reads as arrived.
  EXPECT_LT(FlatDist(Pos(man), {3, 0, 7}), 1e-5f);
  EXPECT_FALSE(man.hasPath());
  EXPECT_FALSE(man.pathPending());
  EXPECT_EQ(man.remainingDistance(), 0.0f);
  e.RunFor(1);
  EXPECT_LT(FlatDist(Pos(man), {3, 0, 7}), 1e-5f);
  EXPECT_EQ(man.velocity().SqrLength(), 0.0f);
}

TEST(Navigation, TheObjectTurnsTowardsItsMotionAtAngularSpeed) {
  Engine e;
  AddGround(e, {0, 0, 0}, 40, 40);
  auto& man = AddAgent(e, {-10, 0, 0});
  man.angularSpeed = 120;
  man.acceleration = 1000;
  ASSERT_TRUE(man.SetDestination({10, 0, 0}));  // along +x: yaw 90
  e.RunFor(0.25);
  const Vec3 early = man.transform().eulerAngles();
  // 0.25 s at 120 degrees per second is 30 degrees. The tolerance covers about one frame's turn,
  // which is 2 degrees at 1/60 s.
  EXPECT_NEAR(early.y, 30.0f, 2.5f);  // at most 120 deg/s
  e.RunFor(1);
  const Vec3 later = man.transform().eulerAngles();
  EXPECT_NEAR(later.y, 90.0f, 0.01f);
  EXPECT_NEAR(later.x, 0.0f, 0.01f);
  EXPECT_NEAR(later.z, 0.0f, 0.01f);
}

TEST(Navigation, ObstacleAddedLaterRebuildsTheSurface) {
  Engine e;
  AddGround(e, {0, 0, 0}, 40, 40);
  auto& man = AddAgent(e, {-8, 0, 0});
  e.Step();
  ASSERT_TRUE(e.System<NavigationSystem>().built());
  AddObstacle(e, {0, 0, 0}, 4, 8);
  ASSERT_TRUE(man.SetDestination({8, 0, 0}));
  e.Step();
  // The straight line is 16 m and the tightest way round the box about 18.4 m, so more than 17 m
  // shows that the path was planned on the rebuilt surface.
  EXPECT_GT(man.remainingDistance(), 17.0f);
  while (!TruckArrived(man) && e.time().time() < 20) {
    e.Step();
    ASSERT_FALSE(std::fabs(Pos(man).x) < 2 && std::fabs(Pos(man).z) < 4);
  }
  EXPECT_TRUE(TruckArrived(man));
}

TEST(Navigation, SceneUnloadDropsTheSurfaceAndTheAgents) {
  Engine e;
  e.RegisterScene("Dig", [](Engine& en) {
    AddGround(en, {0, 0, 0}, 40, 40);
    AddAgent(en, {0, 0, 0}).speed = 2;
  });
  e.RegisterScene("Menu", [](Engine&) {});
  e.LoadScene("Dig");
  e.Step();
  auto& nav = e.System<NavigationSystem>();
  EXPECT_TRUE(nav.built());
  EXPECT_EQ(nav.agentCount(), 1u);
  e.LoadScene("Menu");
  // No step is run after the load, so surface and agents must be gone as soon as the scene is
  // replaced. The system reference stays in use across the loads.
  EXPECT_FALSE(nav.built());
  EXPECT_EQ(nav.agentCount(), 0u);
  e.LoadScene("Dig");
  e.Step();
  EXPECT_TRUE(nav.built());
  EXPECT_EQ(nav.agentCount(), 1u);
}

TEST(Navigation, CopiedAgentsAreAgentsOfTheirOwn) {
  Engine e;
  AddGround(e, {0, 0, 0}, 40, 40);
  auto& man = AddAgent(e, {-5, 0, 0});
  e.Step();
  auto& copy = e.Instantiate(man.gameObject());
  auto* other = copy.GetComponent<NavMeshAgent>();
  ASSERT_NE(other, nullptr);
  // The copy counts as an agent without a step in between, and it starts on the same spot as the
  // original.
  EXPECT_EQ(e.System<NavigationSystem>().agentCount(), 2u);
  ASSERT_TRUE(other->SetDestination({5, 0, 5}));
  ASSERT_TRUE(RunUntil(
      e, [&] { return TruckArrived(*other); }, 10));
  EXPECT_LT(FlatDist(Pos(*other), {5, 0, 5}), 1e-4f);
  EXPECT_LT(FlatDist(Pos(man), {-5, 0, 0}), 1e-5f);
}

TEST(Navigation, DisabledAgentLeavesTheCrowdAndComesBackWhereItIs) {
  Engine e;
  AddGround(e, {0, 0, 0}, 40, 40);
  auto& man = AddAgent(e, {-5, 0, 0});
  ASSERT_TRUE(man.SetDestination({5, 0, 0}));
  e.RunFor(0.5);
  man.set_enabled(false);
  EXPECT_EQ(e.System<NavigationSystem>().agentCount(), 0u);
  const Vec3 p = Pos(man);
  e.RunFor(0.5);
  EXPECT_EQ(Pos(man), p);
  man.set_enabled(true);
  // Disabling discards the path, so coming back does not resume the walk and a new request is
  // needed.
  EXPECT_FALSE(man.hasPath());
  ASSERT_TRUE(man.SetDestination({5, 0, 0}));
  ASSERT_TRUE(RunUntil(
      e, [&] { return TruckArrived(man); }, 10));
}

TEST(Navigation, CrowdGrowsForHundredsOfAgentsAndRefusesBeyond512) {
  Engine e;
  auto sink = std::make_shared<MemoryLogSink>();
  e.log().AddSink(sink);
  AddGround(e, {0, 0, 0}, 60, 100);
  // These pointers are used again after 220 more agents are added, so the test relies on
  // components keeping their addresses.
  std::vector<NavMeshAgent*> men;
  for (int i = 0; i < 300; ++i)
    men.push_back(&AddAgent(e, {-25.0f + (i % 25) * 2.0f, 0, -45.0f + (i / 25) * 2.0f}));
  e.Step();
  // The men stand in 25 columns and 12 rows, 2 m apart, up to x = 23 and z = -23. Their goals
  // reach x = 25 and z = 17, inside ground that ends at 30 and 50.
  for (NavMeshAgent* m : men) ASSERT_TRUE(m->SetDestination(Pos(*m) + Vec3{2, 0, 40}));
  e.RunFor(1);
  for (NavMeshAgent* m : men) ASSERT_GT(m->velocity().Length(), 1.0f);
  // These are added while the first 300 are walking. They bring the requests to 520, so the last 8
  // are refused with an error and the count stays at 512.
  for (int i = 300; i < 520; ++i) AddAgent(e, {0, 0, 0});
  EXPECT_EQ(e.System<NavigationSystem>().agentCount(), 512u);
  EXPECT_TRUE(sink->Contains(LogLevel::kError, "more than 512 agents"));
  // The first ones walked on through the growth.
  ASSERT_TRUE(RunUntil(
      e,
      [&] {
        for (NavMeshAgent* m : men)
          if (!TruckArrived(*m)) return false;
        return true;
      },
      20));
}

TEST(Navigation, SameInputsGiveTheSameRun) {
  auto run = [] {
    Engine e;
    AddGround(e, {0, 0, 0}, 30, 30);
    AddObstacle(e, {0, 0, 0}, 6, 3);
    AddObstacle(e, {6, 0, 6}, 2, 5);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-14, 14);
    std::vector<NavMeshAgent*> men;
    for (int i = 0; i < 20; ++i) men.push_back(&AddAgent(e, {u(rng), 0, u(rng)}));
    std::vector<Vec3> trace;
    for (int frame = 0; frame < 600; ++frame) {
      // New destinations go out on frames 0, 120, 240, 360 and 480. The draws come in a fixed
      // order, so both runs hand each agent the same goals.
      if (frame % 120 == 0)
        for (NavMeshAgent* m : men) m->SetDestination({u(rng), 0, u(rng)});
      e.Step();
    }
    for (NavMeshAgent* m : men) trace.push_back(Pos(*m));
    return trace;
  };
  // Each call builds its own engine and generator, so nothing carries over. The final positions
  // are compared without a tolerance.
  EXPECT_EQ(run(), run());
}

TEST(Navigation, ManyAgentsSentToOnePointAllStandOnIt) {
  Engine e;
  AddGround(e, {0, 0, 0}, 40, 40);
  std::vector<NavMeshAgent*> men;
  for (int i = 0; i < 12; ++i) {
    // A twelfth of a full turn in radians, which spreads the agents evenly on a circle of radius
    // 8.
    const float a = i * 0.5235988f;
    men.push_back(&AddAgent(e, {8 * std::cos(a), 0, 8 * std::sin(a)}));
    men.back()->stoppingDistance = 0.05f;
    ASSERT_TRUE(men.back()->SetDestination({1, 0, 1}));
  }
  e.RunFor(5);
  for (NavMeshAgent* m : men) {
    EXPECT_TRUE(ManArrived(*m));
    EXPECT_LT(FlatDist(Pos(*m), {1, 0, 1}), 0.051f);
    EXPECT_EQ(m->velocity().SqrLength(), 0.0f);
  }
}

TEST(Navigation, RotatedObstacleFootprintIsCutOut) {
  Engine e;
  AddGround(e, {0, 0, 0}, 40, 40);
  auto& ob = AddObstacle(e, {0, 0, 0}, 2, 10);
  // With yaw turning +z towards +x, 45 degrees lays the obstacle's 10 m side along the line from
  // start to goal. Without the turn, a different area would be blocked.
  ob.transform().set_eulerAngles({0, 45, 0});
  auto& man = AddAgent(e, {-6, 0, -6});
  ASSERT_TRUE(man.SetDestination({6, 0, 6}));
  // Turns a world position into the obstacle's own axes, where its half widths are 1 and 5. The
  // obstacle sits at the origin, so there is no offset to subtract first.
  const Quat inv = ob.transform().rotation().Inverse();
  while (!TruckArrived(man) && e.time().time() < 20) {
    e.Step();
    const Vec3 local = inv.Rotate(Pos(man));
    ASSERT_FALSE(std::fabs(local.x) < 1 && std::fabs(local.z) < 5)
        << "inside at " << Pos(man).x << ", " << Pos(man).z;
  }
  EXPECT_TRUE(TruckArrived(man));
  EXPECT_LT(FlatDist(Pos(man), {6, 0, 6}), 1e-4f);
}

TEST(Navigation, AgentAddedMidGameIsPlacedOnTheSurfaceAtOnce) {
  Engine e;
  AddGround(e, {0, 0, 0}, 20, 20);
  AddAgent(e, {0, 0, 0});
  e.Step();
  auto& late = AddAgent(e, {3, 1.5f, 4}, "Late");
  // No step has run since the agent was added at y = 1.5: with a surface already built, joining
  // puts it on the ground immediately.
  EXPECT_NEAR(Pos(late).y, 0.0f, 1e-6f);
  EXPECT_LT(FlatDist(Pos(late), {3, 0, 4}), 1e-5f);
  ASSERT_TRUE(late.SetDestination({-3, 0, -4}));
  ASSERT_TRUE(RunUntil(
      e, [&] { return TruckArrived(late); }, 10));
}

TEST(Navigation, MovingTheObjectMovesTheAgentAndItWalksOnFromThere) {
  Engine e;
  auto& man = WalkingMan(e, {10, 0, 0}, 1);
  // Unlike Warp, a plain move of the transform keeps the path, and the agent walks from the new
  // place to its old destination. The 0.1 m below allows for what it walks in that one frame.
  man.transform().set_position({0, 0, 10});
  e.Step();
  EXPECT_LT(FlatDist(Pos(man), {0, 0, 10}), 0.1f);
  EXPECT_TRUE(man.hasPath());
  ASSERT_TRUE(RunUntil(
      e, [&] { return TruckArrived(man); }, 15));
  EXPECT_LT(FlatDist(Pos(man), {10, 0, 0}), 1e-4f);
}

TEST(Navigation, VelocityPointsAlongThePathAndStaysWithinSpeed) {
  Engine e;
  AddGround(e, {0, 0, 0}, 40, 40);
  auto& man = AddAgent(e, {-10, 0, -10});
  man.speed = 4;
  ASSERT_TRUE(man.SetDestination({10, 0, 10}));
  while (!TruckArrived(man) && e.time().time() < 20) {
    e.Step();
    const Vec3 v = man.velocity();
    ASSERT_LE(v.Length(), 4.0f + 1e-4f);
    // Skips the slow frames, above all the last one, where the distance to the goal can be 0 and
    // the division would fail. The 0.999 is a cosine and allows about 2.6 degrees off the line.
    if (v.Length() > 0.5f) {
      const Vec3 d = (Vec3{10, 0, 10} - Pos(man)) / FlatDist(Pos(man), {10, 0, 10});
      ASSERT_GT(v.Dot(d) / v.Length(), 0.999f);
    }
  }
  EXPECT_TRUE(TruckArrived(man));
}

TEST(Navigation, PathLongerThanACorridorIsWalkedInPieces) {
  // A serpentine of 61 walls: the way through has well over the 255 polygons a path holds.
  Engine e;
  e.set_fixed_step(1.0 / 30);
  AddGround(e, {0, 0, 0}, 60, 100);
  int row = 0;
  // Even rows cover x from -30 to 26 and odd rows from -26 to 30, so the 4 m gaps alternate
  // between the two sides. Each lane between walls must be crossed for about 52 m, roughly 3,100 m
  // over 60 lanes.
  for (float z = -48; z <= 48; z += 1.6f, ++row)
    AddObstacle(e, {row % 2 ? 2.0f : -2.0f, 0, z}, 56, 0.4f);
  auto& man = AddAgent(e, {0, 0, -49.5f});
  man.speed = 30;
  man.acceleration = 60;
  ASSERT_TRUE(man.SetDestination({0, 0, 49.5f}));
  e.Step();
  // Read after the first frame, so the distance must already cover far more than the 99 m straight
  // line.
  EXPECT_GT(man.remainingDistance(), 1000.0f);
  // At 30 m/s the whole way takes a little over 100 s, so the limit leaves ample time for slowing
  // down at turns.
  ASSERT_TRUE(RunUntil(
      e, [&] { return TruckArrived(man); }, 400));
  EXPECT_LT(FlatDist(Pos(man), {0, 0, 49.5f}), 1e-4f);
}

}  // namespace
}  // namespace engine
