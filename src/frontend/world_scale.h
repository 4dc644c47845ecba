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
  bool pinned() const { return pinned_; }
  // Keeps the scale where it is from now on (a measurement that wants full resolution).
  void Pin(float scale);

 private:
  float scale_ = 1;
  bool pinned_ = false;
  double sum_ms_ = 0;
  int frames_ = 0;
};

// The battery saver: at most this many frames a second, and the world at most at this share
// of the pixels each way.
inline constexpr double kSaverFps = 30;
inline constexpr float kSaverWorldScale = 0.7f;

// The world's scale for a drawn frame `ms` after the one before: the governor's where the
// resolution follows the frame rate (`adaptive`), else full; with the battery saver (`saver`)
// at most kSaverWorldScale. A pinned governor keeps its scale whatever the switches say.
float ChooseWorldScale(WorldScaleGovernor& governor, bool adaptive, bool saver, double ms);

// Whether a frame may be drawn `ms` after the last drawn one with the battery saver on: the
// host's ticks come at the display's rate, every other one of 60 is drawn.
bool SaverFrameDue(double ms);

}  // namespace frontend
