// How sharp the page can afford to draw the world: a page that cannot keep its frames within
// the budget draws the world at fewer pixels (the renderer's world scale) in small steps, and
// steps back up when frames have room again. The canvas and the UI stay at the device's pixels
// throughout; only the 3D world is stretched.
#pragma once

namespace frontend {

class WorldScaleGovernor {
 public:
  // Frames a second below which the world's pixels come down, and above which they go back up.
  static constexpr double kLowFps = 30, kHighFps = 40;
  static constexpr int kWindow = 30;     // frames judged together
  static constexpr float kStep = 0.1f;   // the scale's change a window
  static constexpr double kGapMs = 250;  // longer: a hitch or a hidden page, not the pace

  // One drawn frame, `ms` after the previous drawn frame; returns the scale to draw at.
  float Frame(double ms);
  float scale() const { return scale_; }
  // Keeps the scale where it is from now on (a measurement that wants full resolution).
  void Pin(float scale);

 private:
  float scale_ = 1;
  bool pinned_ = false;
  double sum_ms_ = 0;
  int frames_ = 0;
};

}  // namespace frontend
