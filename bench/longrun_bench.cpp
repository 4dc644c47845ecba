// Cost of a frame over a long session: one run of the real play scene with the greedy bot,
// measured at 1 minute, 1 hour, 10 hours and 100 hours of game time (fixed step 1/60). At each
// point: the time of one frame, the resident memory and the lists that grow by the game's rules
// (the truck's queue, the delivered cubes, the scene's objects). The points run in order on the
// same session, each playing on from where the one before stopped.
//
// All ten digger men work from the start (nine digger upgrades seeded) so that every point
// measures the same cast: a frame at 100 hours may only cost more through what piled up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/bot.h"
#include "construction/building_ai.h"
#include "construction/truck_ai.h"
#include "content/scenes.h"
#include "platform/engine.h"

namespace {

namespace fs = std::filesystem;

constexpr long kFramesPerSecond = 60;

// Resident memory in MiB, from the kernel's own count of resident pages.
double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

struct Session {
  fs::path dir;
  engine::Engine e;
  app::Bot bot{app::BotMode::kGreedy};
  long frames = 0;
  double first_frame_ns = 0;  // the frame cost measured at the first point

  Session() {
    dir = fs::temp_directory_path() / ("digsite-longrun-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    e.prefs().Open(dir / "prefs.sqlite3");
    e.prefs().SetInt("diggerManCount", 9);
    e.set_fixed_step(1.0 / kFramesPerSecond);
    content::RegisterScenes(e);
    e.set_on_scene_change([this] { e.prefs().Flush(); });
    e.LoadScene("GamePlay");
  }
  ~Session() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // One frame as the headless game plays it: frame, bot, write-behind store.
  void Frame() {
    e.Step();
    bot.Tick(e);
    e.prefs().Tick(e.time().unscaledTime());
    ++frames;
  }
  void PlayTo(double seconds) {
    const long target = static_cast<long>(seconds * kFramesPerSecond);
    while (frames < target) Frame();
  }
};

Session& TheSession() {
  static auto* s = new Session();  // lives for the whole benchmark run, points in order
  return *s;
}

void Report(benchmark::State& state, Session& s, double frame_ns) {
  size_t cubes = 0, queue = 0;
  for (auto& o : s.e.objects()) {
    if (auto* b = o->GetComponent<BuildingAI>()) cubes += b->cubesList.size();
    if (auto* t = o->GetComponent<TruckAI>()) queue += t->truckTargets.size();
  }
  state.counters["game_h"] = static_cast<double>(s.frames) / kFramesPerSecond / 3600.0;
  state.counters["rss_MiB"] = ResidentMiB();
  state.counters["objects"] = static_cast<double>(s.e.objectCount());
  state.counters["cubes"] = static_cast<double>(cubes);
  state.counters["truck_queue"] = static_cast<double>(queue);
  state.counters["updating"] = static_cast<double>(s.e.updatingCount());
  state.counters["tweens"] = static_cast<double>(s.e.tweens().activeCount());
  state.counters["vs_1min"] = s.first_frame_ns > 0 ? frame_ns / s.first_frame_ns : 1.0;
}

// range(0): game minutes before measuring.
void BM_LongRunFrame(benchmark::State& state) {
  Session& s = TheSession();
  s.PlayTo(static_cast<double>(state.range(0)) * 60.0);
  const auto start = std::chrono::steady_clock::now();
  long measured = 0;
  for (auto _ : state) {
    s.Frame();
    ++measured;
  }
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(std::max(1L, measured));
  if (s.first_frame_ns == 0) s.first_frame_ns = ns;
  Report(state, s, ns);
}
BENCHMARK(BM_LongRunFrame)
    ->ArgName("minutes")
    ->Arg(1)
    ->Arg(60)
    ->Arg(600)
    ->Arg(6000)
    ->Iterations(6000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
