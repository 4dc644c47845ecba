// Cost of a frame over a long session: one run of the real play scene with the greedy bot,
// measured at 1 minute, 1 hour, 10 hours and 100 hours of game time (fixed step 1/60). At each
// point: the time of one frame, the resident memory and the lists that grow by the game's rules
// (the truck's queue, the delivered cubes, the scene's objects). The points run in order on the
// same session, each playing on from where the one before stopped. A last point plays a fresh
// session whose men start at the speed the upgrades had reached by then: the cost of faster
// work, without the hours behind it.
//
// Nine digger upgrades are seeded so that every point has the same cast of ten men; they walk
// in one by one over the first 95 s, so the first point still sees the last few arrive.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/bot.h"
#include "construction/building_ai.h"
#include "construction/truck_ai.h"
#include "content/scenes.h"
#include "platform/engine.h"
#include "platform/prefs.h"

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

double ThreadCpuNs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

struct Session {
  fs::path dir;
  engine::Engine e;
  app::Bot bot{app::BotMode::kGreedy};
  long frames = 0;

  // `speed`: the digger men's stored speed to start from (the upgrades' effect on the cast).
  explicit Session(float speed = 1.0f) {
    dir = fs::temp_directory_path() / ("digsite-longrun-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    e.prefs().Open(dir / "prefs.sqlite3");
    e.prefs().SetInt("diggerManCount", 9);
    e.prefs().SetFloat("diggerManSpeed", speed);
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

// The long session lives across the points, which run in order; only one scene can be loaded
// at a time, so the fresh comparison at the end takes its place.
std::unique_ptr<Session>& LongSession() {
  static std::unique_ptr<Session> s;
  if (!s) s = std::make_unique<Session>();
  return s;
}
double g_first_frame_ns = 0;  // the frame cost measured at the first point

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
  state.counters["vs_1min"] = g_first_frame_ns > 0 ? frame_ns / g_first_frame_ns : 1.0;
}

// Times the frames of the benchmark loop in batches of ten seconds of game time; the cheapest
// batch is the figure compared between points, since other work on the machine can only make a
// batch dearer.
void Measure(benchmark::State& state, Session& s) {
  constexpr long kBatch = 600;
  double batch_start = ThreadCpuNs(), total = 0, cheapest = 0;
  long in_batch = 0, measured = 0;
  for (auto _ : state) {
    s.Frame();
    ++measured;
    if (++in_batch == kBatch) {
      const double now = ThreadCpuNs(), per_frame = (now - batch_start) / kBatch;
      if (cheapest == 0 || per_frame < cheapest) cheapest = per_frame;
      total += now - batch_start;
      batch_start = now;
      in_batch = 0;
    }
  }
  if (g_first_frame_ns == 0) g_first_frame_ns = cheapest;
  state.counters["frame_us_min"] = cheapest / 1e3;
  state.counters["frame_us_mean"] = total / 1e3 / static_cast<double>(std::max(1L, measured));
  Report(state, s, cheapest);
}

// range(0): game minutes of the long session before measuring.
void BM_LongRunFrame(benchmark::State& state) {
  Session& s = *LongSession();
  s.PlayTo(static_cast<double>(state.range(0)) * 60.0);
  Measure(state, s);
}
BENCHMARK(BM_LongRunFrame)
    ->ArgName("minutes")
    ->Arg(1)
    ->Arg(60)
    ->Arg(600)
    ->Arg(6000)
    ->Iterations(6000)
    ->Unit(benchmark::kMicrosecond);

// The control: a fresh session whose men start at the speed the long session's upgrades had
// reached, measured once all ten men are in (they walk in over the first 95 s). What the long
// session's frame costs beyond this comes from what piled up over the hours, not from the
// faster work.
void BM_FreshFrameAtTheSameSpeed(benchmark::State& state) {
  float speed = 1.0f;
  if (auto& long_session = LongSession()) {
    speed = long_session->e.prefs().GetFloat("diggerManSpeed", 1.0f);
    long_session.reset();
  }
  Session s(speed);
  s.PlayTo(180.0);
  Measure(state, s);
  state.counters["digger_speed"] = speed;
}
BENCHMARK(BM_FreshFrameAtTheSameSpeed)->Iterations(6000)->Unit(benchmark::kMicrosecond);

}  // namespace
