// Animator playback cost per frame: figures playing a looping 1-second clip with one event, whose
// operation lands on a trivial component. Reports the time per animator per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/animator.h"

namespace {

// The event's target: as cheap as an operation can be.
class Tick : public engine::Component {
  ENGINE_COMPONENT(Tick)
 public:
  std::span<const engine::Operation> Operations() const override {
    static const engine::Operation ops[] = {engine::Op<&Tick::Hit>("Hit")};
    return ops;
  }
  long hits = 0;

 private:
  void Hit() { ++hits; }
};

void Populate(engine::Engine& e, int count) {
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->states.push_back(
      {"dig", engine::AnimationClip::Make("dig", 1.0f, true, {{0.5f, "Hit"}})});
  for (int i = 0; i < count; ++i) {
    engine::GameObject& o = e.CreateObject("Man");
    auto& a = o.AddComponent<engine::Animator>();
    a.controller = controller;
    o.AddComponent<Tick>();
  }
}

void SetPerAnimator(benchmark::State& state, int count) {
  state.counters["per_animator"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The animation system's step alone, as the engine runs it once a frame.
void BM_AnimatorStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Engine e;
  Populate(e, count);
  auto& system = e.System<engine::AnimationSystem>();
  system.Step(e, 1.0f / 60);  // takes the controllers up
  for (auto _ : state) system.Step(e, 1.0f / 60);
  SetPerAnimator(state, count);
}
BENCHMARK(BM_AnimatorStep)->Arg(100)->Arg(1000);

// A whole engine frame of the same scene, for scale.
void BM_EngineFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Engine e;
  Populate(e, count);
  e.Step();
  for (auto _ : state) e.Step();
  SetPerAnimator(state, count);
}
BENCHMARK(BM_EngineFrame)->Arg(100)->Arg(1000);

}  // namespace
