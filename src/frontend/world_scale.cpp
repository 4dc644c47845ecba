/*
 * Steers the world's scale by the average frame rate of a window of frames, within fixed limits,
 * and applies the battery saver's cap on top.
 */
#include "frontend/world_scale.h"

#include <algorithm>
#include <cmath>

#include "frontend/renderer.h"

namespace frontend {

float WorldScaleGovernor::Frame(double ms) {
  if (pinned_ || !std::isfinite(ms) || ms <= 0 || ms > kGapMs) return scale_;
  sum_ms_ += ms;
  if (++frames_ < kWindow) return scale_;
  // Thirty frames in 1200 ms make 25 a second, so a scale of 1 drops to 0.9; from 30 to 40 it
  // holds.
  const double fps = 1000.0 * frames_ / sum_ms_;
  sum_ms_ = 0;
  frames_ = 0;
  if (fps < kLowFps)
    scale_ = std::max(kMinWorldScale, scale_ - kStep);
  else if (fps > kHighFps)
    scale_ = std::min(1.0f, scale_ + kStep);
  return scale_;
}

void WorldScaleGovernor::Pin(float scale) {
  scale_ = std::isfinite(scale) ? std::clamp(scale, kMinWorldScale, 1.0f) : 1.0f;
  pinned_ = true;
}

float ChooseWorldScale(WorldScaleGovernor& governor, bool adaptive, bool saver, double ms) {
  if (governor.pinned()) return governor.scale();
  const float scale = adaptive ? governor.Frame(ms) : 1.0f;
  return saver ? std::min(scale, kSaverWorldScale) : scale;
}

// The threshold is about 29.3 ms: at 60 ticks a second, 16.7 waits and 33.3 draws.
bool SaverFrameDue(double ms) {
  // A little short of the frame time, so that ticks a hair early still count.
  return ms >= 1000.0 / kSaverFps - 4.0;
}

}  // namespace frontend
