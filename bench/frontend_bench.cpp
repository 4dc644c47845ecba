// The window's costs on this machine's renderer (run it under a display, e.g. xvfb-run with
// LIBGL_ALWAYS_SOFTWARE=1): the play scene's frame rate at 540 x 960 on two cores and on all,
// pass by pass, its draw calls and instances once the site is in full swing, the full frame
// against the renderer's floor, the CPU an idle screen takes, time from start to the first
// frame shown, resident memory, and the scene walk on its own with thousands of hidden objects.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/bot.h"
#include "app/options.h"
#include "app/run.h"
#include "app/windowed.h"
#include "desktop/window.h"
#include "frontend/scene_walk.h"
#include "frontend/ui_layout.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "session/game_session.h"

namespace {

namespace fs = std::filesystem;

std::string FreshProfile(const char* name) {
  const fs::path dir =
      fs::temp_directory_path() / ("digsite-bench-" + std::to_string(getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

double ResidentMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

app::Options PlayOptions(const char* profile) {
  app::Options o;
  o.profile_dir = FreshProfile(profile);
  o.start_scene = "GamePlay";
  o.bot = app::BotMode::kGreedy;
  return o;
}

// The play scene of the saved profile DIGSITE_BENCH_PROFILE, copied under `tag` and prepared on
// `e` as a player looking at the town sees it (no bot, no earnings while away: the same moment
// every run). False, with the benchmark skipped and the reason said, when it cannot be.
bool PrepareSavedProfile(benchmark::State& state, engine::Engine& e, const char* tag,
                         app::Options& o) {
  const char* source = std::getenv("DIGSITE_BENCH_PROFILE");
  if (!source) {
    state.SkipWithError("set DIGSITE_BENCH_PROFILE to a profile folder");
    return false;
  }
  o = PlayOptions(tag);
  o.bot = app::BotMode::kNone;
  o.away_seconds = 0;
  std::error_code ec;
  fs::copy(source, o.profile_dir,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  std::string error;
  if (ec || !app::Prepare(e, o, &error)) {
    state.SkipWithError(ec ? ec.message().c_str() : error.c_str());
    return false;
  }
  return true;
}

// Plays `seconds` of game time without drawing, the bot buying upgrades as it goes.
void PlayHeadless(engine::Engine& e, app::Bot& bot, double seconds) {
  const double until = e.time().unscaledTime() + seconds;
  while (e.time().unscaledTime() < until) {
    e.Step(1.0 / 60.0);
    bot.Tick(e);
  }
}

// Pins the process (and the renderer threads it starts from here on) to its first `cores`
// allowed cores, as `taskset` would; 0 keeps every allowed core. Undone when it goes.
class PinnedCores {
 public:
  explicit PinnedCores(int cores) {
    sched_getaffinity(0, sizeof saved_, &saved_);
    const char* threads = std::getenv("LP_NUM_THREADS");
    had_threads_ = threads != nullptr;
    if (threads) saved_threads_ = threads;
    cpu_set_t want;
    CPU_ZERO(&want);
    int n = 0;
    for (int c = 0; c < CPU_SETSIZE && (cores == 0 || n < cores); ++c)
      if (CPU_ISSET(c, &saved_)) {
        CPU_SET(c, &want);
        ++n;
      }
    count_ = n;
    sched_setaffinity(0, sizeof want, &want);
    // Mesa's software renderer sizes its thread pool once per process from the cores it saw
    // first; tell it each time instead.
    setenv("LP_NUM_THREADS", std::to_string(n).c_str(), 1);
  }
  ~PinnedCores() {
    sched_setaffinity(0, sizeof saved_, &saved_);
    if (had_threads_)
      setenv("LP_NUM_THREADS", saved_threads_.c_str(), 1);
    else
      unsetenv("LP_NUM_THREADS");
  }
  PinnedCores(const PinnedCores&) = delete;
  PinnedCores& operator=(const PinnedCores&) = delete;
  int count() const { return count_; }

 private:
  cpu_set_t saved_;
  bool had_threads_ = false;
  std::string saved_threads_;
  int count_ = 0;
};

// CPU seconds of the whole process, every thread (the renderer's included).
double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

// One frame of the play scene as the window shows it: step, walk, draw, present. Besides the
// frame rate it reports, from frames sampled after the timed ones: the time of each pass (each
// waited for, see PassTimes) and the renderer's floor, a frame of the same window that draws
// only the HUD over a cleared background, timed in turn with full frames so that both meet the
// same load on a shared machine.
void PlayFrames(benchmark::State& state, double warmup_seconds) {
  PinnedCores pin(static_cast<int>(state.range(0)));
  engine::Engine e;
  const app::Options o = PlayOptions("frames");
  std::string error;
  if (!app::Prepare(e, o, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  e.LoadScene(o.start_scene);
  app::Bot bot(o.bot);
  session::GameSession game(e);
  desktop::Window window;
  desktop::WindowOptions wo;
  wo.vsync = false;  // measure the work, not the display's refresh
  wo.audio = false;
  wo.skip_unchanged = false;  // every frame drawn, as while the site is busy
  if (window.Open(game, wo, &error) != 0) {
    state.SkipWithError(("no display (run under xvfb-run): " + error).c_str());
    return;
  }
  PlayHeadless(e, bot, warmup_seconds);
  auto step = [&] {
    window.PollEvents(game);
    e.Step(1.0 / 60.0);
    bot.Tick(e);
  };
  auto frame = [&] {
    step();
    window.Render(game);
    window.Present(game);
  };
  for (int i = 0; i < 30; ++i) frame();  // settle: shaders, glyphs, first bursts
  // DIGSITE_BENCH_SHOTS=DIR keeps the settled frame as a PNG in DIR, the same game moment on
  // every run, to compare pictures before and after a change to the renderer.
  if (const char* dir = std::getenv("DIGSITE_BENCH_SHOTS")) {
    const std::string file = "play_" + std::to_string(static_cast<int>(warmup_seconds)) + "s_" +
                             std::to_string(state.range(0)) + "cores";
    step();
    window.Render(game);
    window.SaveScreenshot(game, (fs::path(dir) / (file + ".png")).string());
    window.Present(game);
  }
  long calls = 0, instances = 0, frames = 0;
  int max_calls = 0;
  const double cpu_before = ProcessCpuSeconds();
  for (auto _ : state) {
    frame();
    const auto& s = game.stats();
    calls += s.draw_calls;
    max_calls = std::max(max_calls, s.draw_calls);
    instances += static_cast<long>(s.instances);
    ++frames;
  }
  // CPU time a frame takes over all threads: steadier than wall time on a shared machine.
  state.counters["cpu_ms_per_frame"] =
      1000.0 * (ProcessCpuSeconds() - cpu_before) / static_cast<double>(std::max(1L, frames));
  state.counters["cores"] = pin.count();
  state.counters["draw_calls"] = static_cast<double>(calls) / std::max(1L, frames);
  state.counters["draw_calls_max"] = max_calls;
  state.counters["instances"] = static_cast<double>(instances) / std::max(1L, frames);
  state.counters["objects"] = static_cast<double>(e.objectCount());
  state.counters["walked"] = static_cast<double>(game.stats().objects_walked);
  state.counters["rss_MiB"] = ResidentMiB();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);

  // The floor, in turn with full frames. Both include the game's own step (step_ms), which no
  // drawing can make cheaper.
  constexpr int kSamples = 60;
  std::vector<double> full_ms, floor_ms, step_ms;
  for (int i = 0; i < kSamples; ++i) {
    for (bool world : {true, false}) {
      game.set_draw_world(world);
      const auto t0 = std::chrono::steady_clock::now();
      step();
      step_ms.push_back(Ms(t0));
      window.Render(game);
      window.Present(game);
      (world ? full_ms : floor_ms).push_back(Ms(t0));
    }
  }
  game.set_draw_world(true);
  state.counters["frame_ms"] = Median(full_ms);
  state.counters["floor_ms"] = Median(floor_ms);
  state.counters["step_ms"] = Median(step_ms);
  state.counters["full_per_floor"] = Median(full_ms) / std::max(1e-6, Median(floor_ms));

  // Pass by pass.
  game.renderer().set_pass_timing(true);
  std::vector<double> shadow, world, particles, ui, text;
  for (int i = 0; i < kSamples; ++i) {
    frame();
    const frontend::PassTimes& p = game.stats().passes;
    shadow.push_back(p.shadow);
    world.push_back(p.world);
    particles.push_back(p.particles);
    ui.push_back(p.ui);
    text.push_back(p.text);
  }
  game.renderer().set_pass_timing(false);
  // Mean for the shadow map, which is not drawn every frame; medians for the rest.
  double shadow_sum = 0;
  for (double v : shadow) shadow_sum += v;
  state.counters["shadow_ms"] = shadow_sum / kSamples;
  state.counters["world_ms"] = Median(world);
  state.counters["particles_ms"] = Median(particles);
  state.counters["ui_ms"] = Median(ui);
  state.counters["text_ms"] = Median(text);
}

// On two cores (a cheap phone's share) and on all this process may use (0).
void OnTwoCoresAndAll(benchmark::internal::Benchmark* b) {
  b->ArgName("cores")->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
}

void BM_PlaySceneFrame(benchmark::State& state) {
  PlayFrames(state, 10);
}
BENCHMARK(BM_PlaySceneFrame)->Apply(OnTwoCoresAndAll);

// After ten minutes of play: more levels, buildings, delivered cubes and hidden leftovers.
void BM_PlaySceneFrameFullLoad(benchmark::State& state) {
  PlayFrames(state, 600);
}
BENCHMARK(BM_PlaySceneFrameFullLoad)->Apply(OnTwoCoresAndAll);

// A grown town as the window shows it: the play scene of a saved profile (DIGSITE_BENCH_PROFILE,
// one that `digsite simulate --hours H --profile DIR` left, say), copied so that the run leaves
// it as it was, on two cores at 540 x 960. Reports the frame (step, walk, draw, present; median
// of frames all drawn), the instances and draw calls of a frame and the resident memory; with
// DIGSITE_BENCH_SHOTS=DIR also a PNG of the same moment on every run. With the argument 1 the
// world's resolution follows the frame rate (--adaptive-resolution), settled before timing.
//
// Measured on a shared 15-core machine under Xvfb with Mesa's software renderer, pinned to two
// cores, greedy-bot profiles; medians of three interleaved runs, before finished buildings were
// drawn as settled pieces and after (frame ms / instances / resident MiB):
//   1 min    15.9 / 172 / 115   ->  15.5 / 144 / 120
//   10 min   21.2 / 550 / 118   ->  19.7 / 152 / 124
//   1 h      28.2 / 2378 / 123  ->  27.2 / 168 / 134
//   3 h      40.8 / 6094 / 126  ->  31.9 / 168 / 140   (resolution following: 28.8 at 0.8)
//   100 h    36.8 / 6094 / 126  ->  31.8 / 168 / 140
// The instances stay flat; what is left of a grown town's frame is the world pass shading the
// screen its buildings fill (27 ms of 32 at 3 h; the shadow map's share is about 1.2 ms).
// Looked into further: at 3 h the two rasteriser threads take about 85 % of the CPU, most of it
// in the world shader on the buildings' lit faces, whose four shadow samples alone are about a
// sixth of the process's CPU (drawn without them, for the measurement only). The opaque pass
// shades 1.04 fragments per pixel of the world (`shaded_per_pixel`), so no drawing order or
// depth pre-pass can win anything. Measured and not kept, none beyond the noise: leaving out
// box faces that touch a neighbour's exactly (the buildings have none: slabs overhang, walls
// overlap at the corners), drawing the faces turned from the sun without the shadow samples
// (few of them show), and not sending whole sides that face away from the camera.
void BM_ProfileFrame(benchmark::State& state) {
  PinnedCores pin(2);
  engine::Engine e;
  app::Options o;
  if (!PrepareSavedProfile(state, e, "profile", o)) return;
  e.LoadScene(o.start_scene);
  session::GameSession game(e);
  desktop::Window window;
  desktop::WindowOptions wo;
  wo.vsync = false;
  wo.audio = false;
  wo.skip_unchanged = false;
  wo.adaptive_resolution = state.range(0) != 0;
  std::string error;
  if (window.Open(game, wo, &error) != 0) {
    state.SkipWithError(("no display (run under xvfb-run): " + error).c_str());
    return;
  }
  auto frame = [&] {
    window.PollEvents(game);
    e.Step(1.0 / 60.0);
    window.Render(game);
    window.Present(game);
  };
  // Settle: fades, shaders, glyphs, and the resolution's steps.
  for (int i = 0; i < (wo.adaptive_resolution ? 240 : 120); ++i) frame();
  if (const char* dir = std::getenv("DIGSITE_BENCH_SHOTS")) {
    e.Step(1.0 / 60.0);
    window.Render(game);
    window.SaveScreenshot(game, (fs::path(dir) / "profile.png").string());
    window.Present(game);
  }
  std::vector<double> ms;
  long instances = 0, calls = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    ms.push_back(Ms(t0));
    instances += static_cast<long>(game.stats().instances);
    calls += game.stats().draw_calls;
  }
  const double n = static_cast<double>(std::max<size_t>(1, ms.size()));
  state.counters["frame_ms"] = Median(ms);
  state.counters["instances"] = static_cast<double>(instances) / n;
  state.counters["draw_calls"] = static_cast<double>(calls) / n;
  state.counters["objects"] = static_cast<double>(e.objectCount());
  state.counters["rss_MiB"] = ResidentMiB();
  state.counters["world_scale"] = game.renderer().worldScale();
  // Pass by pass, from frames after the timed ones (each pass waited for).
  game.renderer().set_pass_timing(true);
  std::vector<double> shadow, world;
  double fragments = 0, pixels = 0;
  for (int i = 0; i < 40; ++i) {
    frame();
    shadow.push_back(game.stats().passes.shadow);
    world.push_back(game.stats().passes.world);
    fragments += game.stats().passes.opaque_fragments;
    pixels += game.stats().passes.world_pixels;
  }
  game.renderer().set_pass_timing(false);
  double shadow_sum = 0;
  for (double v : shadow) shadow_sum += v;
  state.counters["shadow_ms"] = shadow_sum / static_cast<double>(shadow.size());
  state.counters["world_ms"] = Median(world);
  // Fragments the opaque world shaded per pixel of the world: near 1, the pass is shading
  // what shows, not what lies hidden.
  state.counters["shaded_per_pixel"] = pixels > 0 ? fragments / pixels : 0;
}
BENCHMARK(BM_ProfileFrame)
    ->ArgName("adaptive")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(240);

// The window's own run loop on the play scene of a saved profile (DIGSITE_BENCH_PROFILE) for
// ten seconds on two cores, with the battery saver off (0) and on (1): frames drawn a second
// and the process's CPU (every thread) as a share of one core. Measured as above: 1 min
// 52.6 fps at 120 % of a core -> 30.1 fps at 68 %; 3 h 28.1 fps at 153 % -> 29.6 fps at 126 %.
void BM_BatterySaver(benchmark::State& state) {
  PinnedCores pin(2);
  for (auto _ : state) {
    engine::Engine e;
    app::Options o;
    if (!PrepareSavedProfile(state, e, "saver", o)) return;
    e.prefs().SetInt("_batterySaver", static_cast<int>(state.range(0)));
    e.LoadScene(o.start_scene);
    constexpr double kSettle = 2, kSeconds = 10;
    o.seconds = kSettle + kSeconds + 0.5;
    session::GameSession game(e);
    const volatile std::sig_atomic_t no_signal = 0;
    double cpu = 0, wall = 0;
    long frames = 0;
    std::thread watch([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(kSettle));
      const double cpu_before = ProcessCpuSeconds();
      const long frames_before = game.framesDrawn();
      const auto t0 = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
      cpu = ProcessCpuSeconds() - cpu_before;
      frames = game.framesDrawn() - frames_before;
      wall = Ms(t0) / 1000.0;
    });
    const int code = app::RunWindowed(game, o, no_signal);
    watch.join();
    if (code != 0) {
      state.SkipWithError("no display (run under xvfb-run)");
      return;
    }
    state.counters["fps"] = static_cast<double>(frames) / std::max(1e-6, wall);
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / std::max(1e-6, wall);
    state.SetIterationTime(wall);
  }
}
BENCHMARK(BM_BatterySaver)
    ->ArgName("saver")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

// The window's real run loop for ten seconds on a screen where nothing moves: the main menu,
// and the play scene paused. Reports the process's CPU time (every thread, the renderer's
// included) per second of wall time, as a share of one core.
void IdleScreen(benchmark::State& state, const char* scene, bool pause) {
  for (auto _ : state) {
    engine::Engine e;
    app::Options o = PlayOptions("idle");
    o.start_scene = scene;
    o.bot = app::BotMode::kNone;
    std::string error;
    if (!app::Prepare(e, o, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    e.LoadScene(o.start_scene);
    // Let the scene start and its fades end, then press pause as the player would.
    for (int i = 0; i < 180; ++i) e.Step(1.0 / 60.0);
    if (pause) {
      std::vector<frontend::UiItem> ui;
      frontend::LayoutUi(e, e.screen(), e.time().unscaledTime(), ui);
      engine::Button* b = frontend::FindBoundButton(ui, "BtnPause");
      if (!b || !b->Press()) {
        state.SkipWithError("no pause button to press");
        return;
      }
    }
    // Ten seconds of the still screen, timed from a second after the window opened (opening it
    // and the first frames are start-up, not idling), by a watch on another thread.
    constexpr double kSettle = 1, kSeconds = 10;
    o.seconds = e.time().unscaledTime() + kSettle + kSeconds + 0.5;
    app::Bot bot(o.bot);
    session::GameSession game(e);
    game.set_driver([&bot](engine::Engine& en) { bot.Tick(en); });
    const volatile std::sig_atomic_t no_signal = 0;
    const double cpu_start = ProcessCpuSeconds();
    double cpu = 0, cpu_with_start = 0, wall = 0;
    std::thread watch([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(kSettle));
      const double cpu_before = ProcessCpuSeconds();
      const auto t0 = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
      cpu = ProcessCpuSeconds() - cpu_before;
      wall = Ms(t0) / 1000.0;
    });
    const int code = app::RunWindowed(game, o, no_signal);
    watch.join();
    cpu_with_start = ProcessCpuSeconds() - cpu_start;
    if (code != 0) {
      state.SkipWithError("no display (run under xvfb-run)");
      return;
    }
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / std::max(1e-6, wall);
    state.counters["cpu_s"] = cpu;
    state.counters["cpu_s_with_start"] = cpu_with_start;
    state.counters["wall_s"] = wall;
    state.SetIterationTime(wall);
  }
}

void BM_IdleMainMenuCpu(benchmark::State& state) {
  IdleScreen(state, "MainMenu", false);
}
BENCHMARK(BM_IdleMainMenuCpu)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_IdlePausedPlayCpu(benchmark::State& state) {
  IdleScreen(state, "GamePlay", true);
}
BENCHMARK(BM_IdlePausedPlayCpu)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// From nothing to the first frame on screen: engine, store, scene, window, GL, fonts, frame.
// Mesa's software renderer keeps its compiled shaders on disk (~/.cache/mesa_shader_cache): with
// that cache empty, as on a fresh machine or with MESA_SHADER_CACHE_DISABLE=true, the first
// frame takes about 0.3 s longer, so the first run after a shader change reads high.
void BM_StartToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    engine::Engine e;
    const app::Options o = PlayOptions("start");
    std::string error;
    if (!app::Prepare(e, o, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    e.LoadScene(o.start_scene);
    session::GameSession game(e);
    desktop::Window window;
    desktop::WindowOptions wo;
    wo.vsync = false;
    if (window.Open(game, wo, &error) != 0) {
      state.SkipWithError(("no display (run under xvfb-run): " + error).c_str());
      return;
    }
    window.PollEvents(game);
    e.Step(1.0 / 60.0);
    window.Render(game);
    window.Present(game);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1000.0);
  }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The scene walk alone (no GL) over the play scene plus thousands of hidden objects: the hidden
// ones must cost next to nothing.
void BM_SceneWalk(benchmark::State& state) {
  engine::Engine e;
  const app::Options o = PlayOptions("walk");
  std::string error;
  if (!app::Prepare(e, o, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  e.LoadScene(o.start_scene);
  e.Step(1.0 / 60.0);
  auto& parent = e.CreateObject("HiddenCubes");
  for (int i = 0; i < state.range(0); ++i) {
    auto& c = e.CreateObject("Cube", &parent.transform());
    c.AddComponent<engine::MeshRenderer>();
    c.SetActive(false);
  }
  for (int i = 0; i < state.range(0); ++i) e.CreateObject("HiddenRoot").SetActive(false);
  frontend::WalkMemory tracker;
  frontend::FrameScene scene;
  for (auto _ : state) {
    frontend::WalkScene(e, tracker, scene);
    benchmark::DoNotOptimize(scene.visited);
  }
  state.counters["walked"] = static_cast<double>(scene.visited);
  state.counters["objects"] = static_cast<double>(e.objectCount());
}
BENCHMARK(BM_SceneWalk)->Arg(0)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
