// Per-frame cost of the engine's timers, routines and tweens with many live ones, and of a
// scene where most objects are inactive (they must add nothing per frame).
#include <benchmark/benchmark.h>

#include "platform/engine.h"

namespace {

class Pinger : public engine::Component {
  ENGINE_COMPONENT(Pinger)
 public:
  std::span<const engine::Operation> Operations() const override {
    static const engine::Operation ops[] = {engine::Op<&Pinger::Ping>("Ping")};
    return ops;
  }
  void Ping() { ++pings; }
  engine::Routine Loop(float wait) {
    while (true) {
      co_await engine::Wait(wait);
      ++pings;
    }
  }
  long pings = 0;
};

class Spinner : public engine::Component {
  ENGINE_COMPONENT(Spinner)
 public:
  void Update() override { transform().Rotate({1, 0, 0}); }
};

// Live delayed calls, each repeating every 1 to 3 seconds, so about 1/120 of them run a frame.
void BM_DelayedCalls(benchmark::State& state) {
  engine::Engine e;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto& p = e.CreateObject("P").AddComponent<Pinger>();
    p.InvokeRepeating("Ping", 0.5f + (i % 97) * 0.01f, 1.0f + (i % 200) * 0.01f);
  }
  e.RunFor(3);
  for (auto _ : state) e.Step();
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_live_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DelayedCalls)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_Routines(benchmark::State& state) {
  engine::Engine e;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto& p = e.CreateObject("P").AddComponent<Pinger>();
    p.StartCoroutine(p.Loop(0.8f + (i % 300) * 0.01f));
  }
  e.RunFor(3);
  for (auto _ : state) e.Step();
  state.counters["ns_per_live_routine"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Routines)->Arg(1000)->Arg(10000)->Arg(100000);

// Live tweens of positions; each one is restarted when it ends so the count stays constant.
void BM_Tweens(benchmark::State& state) {
  engine::Engine e;
  const int n = static_cast<int>(state.range(0));
  std::vector<engine::Transform*> ts;
  for (int i = 0; i < n; ++i) ts.push_back(&e.CreateObject("T").transform());
  for (int i = 0; i < n; ++i) e.tweens().Move(*ts[i], {1, 2, 3}, 1e6f);
  e.Step();
  for (auto _ : state) e.Step();
  state.counters["ns_per_live_tween"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Tweens)->Arg(1000)->Arg(10000)->Arg(100000);

// 100 active spinning objects among range(0) times as many inactive ones with the same
// component: the frame should cost the same whatever the inactive count.
void BM_InactiveObjects(benchmark::State& state) {
  engine::Engine e;
  const int active = 100;
  const int inactive = active * static_cast<int>(state.range(0));
  auto& hidden = e.CreateObject("Hidden");
  hidden.SetActive(false);
  for (int i = 0; i < inactive; ++i)
    e.CreateObject("Off", &hidden.transform()).AddComponent<Spinner>();
  for (int i = 0; i < active; ++i) e.CreateObject("On").AddComponent<Spinner>();
  e.Step();
  for (auto _ : state) e.Step();
  state.counters["objects"] = static_cast<double>(e.objectCount());
}
BENCHMARK(BM_InactiveObjects)->Arg(0)->Arg(100);

}  // namespace
