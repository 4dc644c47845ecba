// The windowed run loop.
#include "app/windowed.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "app/exit_code.h"
#include "desktop/window.h"
#include "platform/engine.h"
#include "session/ui_dump.h"

namespace app {

static_assert(Code(ExitCode::kCannotRun) == desktop::kExitCannotRun);

int RunWindowed(session::GameSession& game, const Options& options,
                const volatile std::sig_atomic_t& stop_signal) {
  engine::Engine& engine = game.engine();
  // A run that ends at a moment to record: a screenshot, the UI dump, or both.
  const bool screenshot =
      (!options.screenshot_file.empty() || !options.ui_dump_file.empty()) && options.screenshot_at;
  desktop::Window window;
  desktop::WindowOptions wo;
  wo.width = options.width;
  wo.height = options.height;
  // A screenshot run goes as fast as it can, silently, in fixed frames so it shows the same
  // moment every time.
  wo.vsync = !screenshot;
  wo.audio = !screenshot;
  wo.skip_unchanged = !screenshot;  // the saved frame is the one drawn last
  wo.adaptive_resolution = options.adaptive_resolution;
  std::string message;
  if (const int code = window.Open(game, wo, &message); code != 0) {
    std::fprintf(stderr, "digsite: %s\n", message.c_str());
    return code;
  }

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  bool first = true;
  size_t next_tap = 0;
  while (!stop_signal && !engine.app().quitRequested()) {
    // Scripted taps go in as clicks of the window system, the way a player's would, by the
    // run's unscaled time as --seconds counts it (a paused game stops the game clock).
    while (next_tap < options.taps.size() &&
           engine.time().unscaledTime() + 1e-9 >= options.taps[next_tap].at) {
      window.PushClick(options.taps[next_tap].x, options.taps[next_tap].y);
      ++next_tap;
    }
    if (!window.PollEvents(game)) break;
    if (options.seconds && engine.time().unscaledTime() + 1e-9 >= *options.seconds) break;
    const auto now = Clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    if (first || screenshot) dt = 1.0 / 60.0;
    first = false;
    // The engine cuts a long gap (a hitch, a sleep while hidden) to its largest step.
    game.Step(dt);
    window.Render(game);
    if (screenshot && engine.time().unscaledTime() + 1e-9 >= *options.screenshot_at) {
      if (!options.screenshot_file.empty() &&
          !window.SaveScreenshot(game, options.screenshot_file)) {
        std::fprintf(stderr, "digsite: cannot write the screenshot '%s'\n",
                     options.screenshot_file.c_str());
        return Code(ExitCode::kCannotWrite);
      }
      std::string error;
      if (!options.ui_dump_file.empty() &&
          !session::WriteUiDump(engine, options.ui_dump_file, &error)) {
        std::fprintf(stderr, "digsite: %s\n", error.c_str());
        return Code(ExitCode::kCannotWrite);
      }
      return Code(ExitCode::kDone);
    }
    window.Present(game);
    window.Pace(game);
  }
  return Code(ExitCode::kDone);
}

}  // namespace app
