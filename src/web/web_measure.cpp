/*
 * Sums times and counts frame by frame while switched on, and divides them by the number of frames
 * only when a report is asked for.
 */
#include "web/web_measure.h"

#include <nlohmann/json.hpp>

#include "session/game_session.h"

namespace web {

void Measure::Enable(session::GameSession& game, bool on) {
  on_ = on;
  if (game.screenOpen()) game.renderer().set_pass_timing(on);
  // Switching off leaves the sums in place, so a report can still be taken afterwards; switching
  // on again, even while on, clears them.
  if (!on) return;
  passes_ = {};
  step_ms_ = compose_ms_ = draw_ms_ = 0;
  frames_ = draw_calls_ = instances_ = 0;
}

void Measure::Frame(session::GameSession& game, double step_ms, double compose_ms, double draw_ms) {
  if (!on_) return;
  // Adds whatever the game's stats hold at this moment, so a second call for the same frame would
  // count it twice.
  const frontend::PassTimes& p = game.stats().passes;
  passes_.shadow += p.shadow;
  passes_.world += p.world;
  passes_.particles += p.particles;
  passes_.ui += p.ui;
  passes_.text += p.text;
  step_ms_ += step_ms;
  compose_ms_ += compose_ms;
  draw_ms_ += draw_ms;
  draw_calls_ += game.stats().draw_calls;
  instances_ += static_cast<long>(game.stats().instances);
  ++frames_;
}

std::string Measure::Report() const {
  // With no frames the divisor is 1, giving zeros instead of 0/0; 30 draw calls over 4 frames give
  // 7.5.
  const double n = frames_ > 0 ? static_cast<double>(frames_) : 1.0;
  return nlohmann::json{{"frames", frames_},
                        {"step", step_ms_ / n},
                        {"walk_and_layout", compose_ms_ / n},
                        {"submit", draw_ms_ / n},
                        {"shadow", passes_.shadow / n},
                        {"world", passes_.world / n},
                        {"particles", passes_.particles / n},
                        {"ui", passes_.ui / n},
                        {"text", passes_.text / n},
                        {"draw_calls", static_cast<double>(draw_calls_) / n},
                        {"instances", static_cast<double>(instances_) / n}}
      .dump();
}

}  // namespace web
