/*
 * Gives calendar time and a monotonic reading from either the system or the engine's unscaled
 * time, as system_ selects. Shifts are kept apart from both sources and added when read.
 */
#include "platform/wall_clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

namespace {

// The system's clock that keeps counting while suspended and is never set.
double SystemMonotonic() {
#ifdef __EMSCRIPTEN__
  return emscripten_get_now() / 1000.0;  // performance.now, in milliseconds
#else
#ifdef CLOCK_BOOTTIME
  constexpr clockid_t kClock = CLOCK_BOOTTIME;
#else
  constexpr clockid_t kClock = CLOCK_MONOTONIC;
#endif
  timespec ts{};
  clock_gettime(kClock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
#endif
}

}  // namespace

int64_t WallClock::Now() const {
  if (system_) {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::floor<std::chrono::seconds>(since_epoch).count() + offset_;
  }
  return static_cast<int64_t>(std::floor(start_ + time_.unscaledTime()));
}

// Switching the source changes what this counts from, so readings from before and after a switch
// cannot be compared.
double WallClock::Monotonic() const {
  return (system_ ? SystemMonotonic() : time_.unscaledTime()) + suspended_;
}

void WallClock::UseSystem(int64_t offset) {
  system_ = true;
  offset_ = offset;
}

void WallClock::UseFrames(int64_t start) {
  system_ = false;
  // Taking off the time already run makes Now read start at once: start 1000 at unscaled 20 stores
  // 980.
  start_ = static_cast<double>(start) - time_.unscaledTime();
}

void WallClock::Jump(int64_t seconds) {
  // A negative jump is left out here, so the monotonic reading never goes back.
  if (seconds > 0) suspended_ += static_cast<double>(seconds);
  Correct(seconds);
}

void WallClock::Correct(int64_t seconds) {
  if (system_)
    offset_ += seconds;
  else
    start_ += static_cast<double>(seconds);
}

}  // namespace engine
