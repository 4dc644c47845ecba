// One frame of the real play scene at full load: ten men digging, the truck hauling, a builder
// working, the bulldozers circling, all timers and tweens running. Measured after a few
// minutes of play and again after hours, when cubes, queue entries and parts have piled up.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>

#include "app/bot.h"
#include "construction/building_ai.h"
#include "construction/truck_ai.h"
#include "content/scenes.h"
#include "platform/engine.h"
#include "platform/prefs.h"

namespace {

namespace fs = std::filesystem;

struct Play {
  fs::path dir;
  engine::Engine e;
  app::Bot bot{app::BotMode::kGreedy};

  explicit Play(double warm_up_seconds) {
    dir = fs::temp_directory_path() / ("digsite-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    e.prefs().Open(dir / "prefs.sqlite3");
    // All ten digger men from the start: nine digger upgrades already bought.
    e.prefs().SetInt("diggerManCount", 9);
    e.set_fixed_step(1.0 / 60.0);
    content::RegisterScenes(e);
    e.LoadScene("GamePlay");
    Run(warm_up_seconds);
  }
  ~Play() { fs::remove_all(dir); }
  void Frame() {
    e.Step();
    bot.Tick(e);
  }
  void Run(double seconds) {
    const long frames = static_cast<long>(seconds * 60);
    for (long i = 0; i < frames; ++i) Frame();
  }
};

void Report(benchmark::State& state, Play& p) {
  size_t cubes = 0;
  size_t queue = 0;
  for (auto& o : p.e.objects()) {
    if (auto* b = o->GetComponent<BuildingAI>()) cubes += b->cubesList.size();
    if (auto* t = o->GetComponent<TruckAI>()) queue += t->truckTargets.size();
  }
  state.counters["objects"] = static_cast<double>(p.e.objectCount());
  state.counters["updating"] = static_cast<double>(p.e.updatingCount());
  state.counters["cubes"] = static_cast<double>(cubes);
  state.counters["truck_queue"] = static_cast<double>(queue);
  state.counters["tweens"] = static_cast<double>(p.e.tweens().activeCount());
}

void BM_PlayFrame(benchmark::State& state) {
  const double hours = static_cast<double>(state.range(0));
  Play p(hours > 0 ? hours * 3600 : 180);
  for (auto _ : state) p.Frame();
  Report(state, p);
}
BENCHMARK(BM_PlayFrame)->Arg(0)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace
