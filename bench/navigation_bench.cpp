// Navigation benchmarks: one frame of the crowd with 16, 64 and 256 agents walking between
// random points on a 60 x 100 ground (each agent gets a new random point when it arrives), and
// building the surface of that ground with 36 obstacles.
//
// Aims: at most 2 us per agent per frame ("per_agent" counter); the surface within 50 ms.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/engine.h"
#include "platform/navigation.h"

namespace {

using engine::Engine;
using engine::NavMeshAgent;
using engine::NavObstacle;
using engine::Vec3;

constexpr float kWidth = 60, kDepth = 100;

void AddGround(Engine& e) {
  auto& g = e.CreateObject("Ground");
  g.AddComponent<engine::NavGround>();
  g.transform().set_localScale({kWidth, 1, kDepth});
}

// 36 boxes on a 6 x 6 grid, jittered and of random sizes (fixed seed).
void AddObstacles(Engine& e, std::mt19937& rng) {
  std::uniform_real_distribution<float> size(1.0f, 3.5f), jitter(-2.0f, 2.0f);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      auto& o = e.CreateObject("Obstacle");
      o.transform().set_position(
          {-25.0f + i * 10.0f + jitter(rng), 0, -42.0f + j * 16.8f + jitter(rng)});
      o.transform().set_localScale({size(rng), 2, size(rng)});
      o.AddComponent<NavObstacle>().height = 2;
    }
}

Vec3 RandomPoint(std::mt19937& rng) {
  std::uniform_real_distribution<float> x(-kWidth / 2 + 1, kWidth / 2 - 1);
  std::uniform_real_distribution<float> z(-kDepth / 2 + 1, kDepth / 2 - 1);
  return {x(rng), 0, z(rng)};
}

void CrowdFrame(benchmark::State& state, bool obstacles) {
  const int n = static_cast<int>(state.range(0));
  Engine e;
  std::mt19937 rng(12345);
  AddGround(e);
  if (obstacles) AddObstacles(e, rng);
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < n; ++i) {
    auto& man = e.CreateObject("Man");
    man.transform().set_position(RandomPoint(rng));
    auto& a = man.AddComponent<NavMeshAgent>();
    a.stoppingDistance = 0.05f;
    agents.push_back(&a);
  }
  for (NavMeshAgent* a : agents) a->SetDestination(RandomPoint(rng));
  auto retarget = [&] {
    for (NavMeshAgent* a : agents)
      if (!a->pathPending() && a->remainingDistance() <= a->stoppingDistance &&
          a->velocity().SqrLength() == 0)
        a->SetDestination(RandomPoint(rng));
  };
  // Settle into walking (paths planned, agents at speed) before measuring.
  for (int i = 0; i < 120; ++i) {
    e.Step();
    retarget();
  }
  for (auto _ : state) {
    e.Step();
    retarget();
  }
  state.counters["agents"] = n;
  state.counters["per_agent"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CrowdFrame(benchmark::State& state) {
  CrowdFrame(state, false);
}
void BM_CrowdFrameObstacles(benchmark::State& state) {
  CrowdFrame(state, true);
}
BENCHMARK(BM_CrowdFrame)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdFrameObstacles)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_BuildSurface(benchmark::State& state) {
  Engine e;
  std::mt19937 rng(12345);
  AddGround(e);
  AddObstacles(e, rng);
  auto& nav = e.System<engine::NavigationSystem>();
  for (auto _ : state) {
    const bool ok = nav.Rebuild(e);
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("the surface was not built");
  }
}
BENCHMARK(BM_BuildSurface)->Unit(benchmark::kMillisecond);

}  // namespace
