/*
 * Averages the drawn frames' times over a window and moves the scale one step whenever the average
 * rate leaves the band between the two limits.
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
  // 30 frames in 1200 ms give 25 fps, so 1.0 becomes 0.9.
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

}  // namespace frontend
