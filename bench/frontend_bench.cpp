// The window's costs on this machine's renderer (run it under a display, e.g. xvfb-run with
// LIBGL_ALWAYS_SOFTWARE=1): the play scene's frame time at 540 x 960, draw calls and instances
// a frame once the site is in full swing, time from start to the first frame shown, resident
// memory, and the scene walk on its own with thousands of hidden objects.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/bot.h"
#include "app/options.h"
#include "app/run.h"
#include "frontend/frontend.h"
#include "frontend/scene_walk.h"
#include "platform/engine.h"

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

// Plays `seconds` of game time without drawing, the bot buying upgrades as it goes.
void PlayHeadless(engine::Engine& e, app::Bot& bot, double seconds) {
  const double until = e.time().unscaledTime() + seconds;
  while (e.time().unscaledTime() < until) {
    e.Step(1.0 / 60.0);
    bot.Tick(e);
  }
}

// One frame of the play scene as the window shows it: step, walk, draw, present.
void PlayFrames(benchmark::State& state, double warmup_seconds) {
  engine::Engine e;
  const app::Options o = PlayOptions("frames");
  std::string error;
  if (!app::Prepare(e, o, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  e.LoadScene(o.start_scene);
  app::Bot bot(o.bot);
  frontend::Frontend window;
  frontend::WindowOptions wo;
  wo.vsync = false;  // measure the work, not the display's refresh
  wo.audio = false;
  if (window.Open(e, wo, &error) != 0) {
    state.SkipWithError(("no display (run under xvfb-run): " + error).c_str());
    return;
  }
  PlayHeadless(e, bot, warmup_seconds);
  for (int i = 0; i < 30; ++i) {  // settle: shaders, glyphs, first bursts
    window.PollEvents(e);
    e.Step(1.0 / 60.0);
    bot.Tick(e);
    window.Render(e);
    window.Present();
  }
  long calls = 0, instances = 0, frames = 0;
  int max_calls = 0;
  for (auto _ : state) {
    window.PollEvents(e);
    e.Step(1.0 / 60.0);
    bot.Tick(e);
    window.Render(e);
    window.Present();
    const auto& s = window.stats();
    calls += s.draw_calls;
    max_calls = std::max(max_calls, s.draw_calls);
    instances += static_cast<long>(s.instances);
    ++frames;
  }
  state.counters["draw_calls"] = static_cast<double>(calls) / std::max(1L, frames);
  state.counters["draw_calls_max"] = max_calls;
  state.counters["instances"] = static_cast<double>(instances) / std::max(1L, frames);
  state.counters["objects"] = static_cast<double>(e.objectCount());
  state.counters["walked"] = static_cast<double>(window.stats().objects_walked);
  state.counters["rss_MiB"] = ResidentMiB();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_PlaySceneFrame(benchmark::State& state) {
  PlayFrames(state, 10);
}
BENCHMARK(BM_PlaySceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// After ten minutes of play: more levels, buildings, delivered cubes and hidden leftovers.
void BM_PlaySceneFrameFullLoad(benchmark::State& state) {
  PlayFrames(state, 600);
}
BENCHMARK(BM_PlaySceneFrameFullLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// From nothing to the first frame on screen: engine, store, scene, window, GL, fonts, frame.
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
    frontend::Frontend window;
    frontend::WindowOptions wo;
    wo.vsync = false;
    if (window.Open(e, wo, &error) != 0) {
      state.SkipWithError(("no display (run under xvfb-run): " + error).c_str());
      return;
    }
    window.PollEvents(e);
    e.Step(1.0 / 60.0);
    window.Render(e);
    window.Present();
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
  frontend::BurstTracker tracker;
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
