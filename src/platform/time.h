// Frame time: the game clock (scaled by the time scale) and the real, unscaled clock.
#pragma once

namespace engine {

class Time {
 public:
  float time() const { return static_cast<float>(time_); }  // game seconds since the run began
  double timeExact() const { return time_; }
  float deltaTime() const { return delta_; }                   // scaled step of this frame
  float unscaledDeltaTime() const { return unscaled_delta_; }  // real step of this frame
  double unscaledTime() const { return unscaled_time_; }
  float timeScale() const { return time_scale_; }
  void set_timeScale(float scale) { time_scale_ = scale < 0 ? 0 : scale; }
  long frameCount() const { return frame_; }
  // The largest real step one frame may take; a longer gap (a hitch, a debugger) is cut.
  float maximumDeltaTime() const { return max_delta_; }
  void set_maximumDeltaTime(float seconds) { max_delta_ = seconds; }

  // Advances both clocks by one frame of the given real length. While the application is
  // `paused` (a full-screen advert covers it, as a phone pauses the app below one) the game
  // clock stands still whatever the time scale; the real clock runs on.
  void Advance(double real_seconds, bool paused = false) {
    const double step = real_seconds > max_delta_ ? max_delta_ : real_seconds;
    unscaled_delta_ = static_cast<float>(step);
    unscaled_time_ += step;
    const double scaled = paused ? 0.0 : step * time_scale_;
    delta_ = static_cast<float>(scaled);
    time_ += scaled;
    ++frame_;
  }

 private:
  double time_ = 0;
  double unscaled_time_ = 0;
  float delta_ = 0;
  float unscaled_delta_ = 0;
  float time_scale_ = 1;
  float max_delta_ = 1.0f / 3.0f;
  long frame_ = 0;
};

}  // namespace engine
