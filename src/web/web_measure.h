// Where the page's drawn frames spend their time, summed while a measurement asks for it
// (web/test/frame_rate.mjs): each GL pass waited for (see PassTimes), the step, the composing of
// the frame, the draw, draw calls and instances.
#pragma once

#include <string>

#include "frontend/frame_stats.h"

namespace session {
class GameSession;
}

namespace web {

class Measure {
 public:
  // On: starts the sums afresh and has the renderer time its passes; off: stops.
  void Enable(session::GameSession& game, bool on);
  // One drawn frame, with its step, compose and draw times in milliseconds.
  void Frame(session::GameSession& game, double step_ms, double compose_ms, double draw_ms);
  // Per-frame means in milliseconds as JSON.
  std::string Report() const;

 private:
  bool on_ = false;
  frontend::PassTimes passes_;
  double step_ms_ = 0, compose_ms_ = 0, draw_ms_ = 0;
  long frames_ = 0, draw_calls_ = 0, instances_ = 0;
};

}  // namespace web
