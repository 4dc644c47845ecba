// Tests for the navigation step that touches only what may move: a standing agent settles and
// then costs no crowd work, anything that moves it wakes it, and the step walks every agent
// exactly as DetourCrowd's own update does (bit for bit, over random walks, stands and
// destination changes).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/navigation.h"
#include "support/nav_ground.h"

namespace engine {
namespace {

using test_support::AddGround;

void AddObstacle(Engine& e, const Vec3& centre, float sx, float sz) {
  auto& o = e.CreateObject("Obstacle");
  o.transform().set_position(centre);
  o.transform().set_localScale({sx, 2, sz});
  o.AddComponent<NavObstacle>();
}

NavMeshAgent& AddAgent(Engine& e, const Vec3& at) {
  auto& man = e.CreateObject("Man");
  man.transform().set_position(at);
  return man.AddComponent<NavMeshAgent>();
}

size_t Stepped(Engine& e) {
  return e.System<NavigationSystem>().steppedCount();
}

TEST(NavigationQuiet, StandingAgentsSettleAndCostNoCrowdWork) {
  Engine e;
  e.set_fixed_step(1.0 / 60);
  AddGround(e, {0, 0, 0}, 40, 40);
  std::vector<NavMeshAgent*> standing;
  for (int i = 0; i < 10; ++i) standing.push_back(&AddAgent(e, {-8.0f + i, 0, -5}));
  auto& walker = AddAgent(e, {-10, 0, 5});
  ASSERT_TRUE(walker.SetDestination({10, 0, 5}));
  e.RunFor(0.1);
  EXPECT_EQ(Stepped(e), 1u) << "only the walker goes through the crowd's passes";

  // A walker halted by speed 0 keeps its path and settles too; speed brings it back.
  walker.speed = 0;
  e.RunFor(0.1);
  EXPECT_EQ(Stepped(e), 0u);
  const Vec3 halted = walker.transform().position();
  walker.speed = 3.5f;
  e.Step();
  EXPECT_EQ(Stepped(e), 1u);
  EXPECT_NE(walker.transform().position(), halted);

  // A request, a warp and a move by game code each wake the one agent they touch.
  ASSERT_TRUE(standing[0]->SetDestination({0, 0, 0}));
  e.Step();
  EXPECT_EQ(Stepped(e), 2u);
  standing[1]->Warp({3, 0, 3});
  standing[2]->transform().set_position({4, 0, -4});
  e.Step();
  EXPECT_GE(Stepped(e), 3u);
  EXPECT_EQ(standing[2]->transform().position().x, 4.0f);
  e.RunFor(12);
  EXPECT_EQ(Stepped(e), 0u) << "everyone has arrived and stands";
  EXPECT_LT((standing[0]->transform().position() - Vec3{0, 0, 0}).Length(), 0.01f);
}

// The same scripted game in two engines, one stepping every agent through DetourCrowd's own
// update: every position and velocity the game can read is the same float, every frame.
TEST(NavigationQuiet, StepMatchesTheCrowdsOwnUpdateBitForBit) {
  struct World {
    Engine e;
    std::vector<NavMeshAgent*> agents;
  };
  World worlds[2];
  for (int w = 0; w < 2; ++w) {
    Engine& e = worlds[w].e;
    e.set_fixed_step(1.0 / 60);
    AddGround(e, {0, 0, 0}, 40, 40);
    AddObstacle(e, {0, 0, 0}, 6, 2);
    AddObstacle(e, {-8, 0, 6}, 2, 6);
    e.System<NavigationSystem>().stepThroughCrowd = w == 1;
    for (int i = 0; i < 8; ++i) {
      auto& a = AddAgent(e, {-15.0f + 4 * i, 0, -12});
      a.stoppingDistance = i % 3 == 0 ? 0.05f : 0;
      worlds[w].agents.push_back(&a);
    }
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-17, 17);
  std::uniform_int_distribution<int> pick(0, 7), act(0, 40);
  auto same = [](const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; };
  for (int frame = 0; frame < 60 * 60; ++frame) {
    // Now and then: a new destination, a stand (speed 0), a walk on, a warp.
    const int what = act(rng);
    const int who = pick(rng);
    const Vec3 p{coord(rng), 0, coord(rng)};
    for (World& w : worlds) {
      NavMeshAgent& a = *w.agents[who];
      if (what == 0) a.SetDestination(p);
      if (what == 1) a.speed = 0;
      if (what == 2 || what == 3) a.speed = what == 2 ? 3.5f : 1.025f;
      if (what == 4 && frame % 7 == 0) a.Warp(p);
      w.e.Step();
    }
    for (int i = 0; i < 8; ++i) {
      const NavMeshAgent& a = *worlds[0].agents[i];
      const NavMeshAgent& b = *worlds[1].agents[i];
      ASSERT_TRUE(same(a.transform().position(), b.transform().position()))
          << "agent " << i << " at frame " << frame;
      ASSERT_TRUE(same(a.velocity(), b.velocity())) << "agent " << i << " at frame " << frame;
      ASSERT_EQ(a.remainingDistance(), b.remainingDistance()) << "agent " << i;
      ASSERT_EQ(a.hasPath(), b.hasPath());
      ASSERT_EQ(a.transform().eulerAngles().y, b.transform().eulerAngles().y);
    }
  }
}

}  // namespace
}  // namespace engine
