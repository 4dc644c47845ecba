/*
 * Reads calendar seconds from the system clock plus an offset, or from a start moved on by
 * unscaled engine time; one flag picks the source.
 */
#include "platform/wall_clock.h"

#include <chrono>
#include <cmath>

namespace engine {

int64_t WallClock::Now() const {
  if (system_) {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::floor<std::chrono::seconds>(since_epoch).count() + offset_;
  }
  return static_cast<int64_t>(std::floor(start_ + time_.unscaledTime()));
}

void WallClock::UseSystem(int64_t offset) {
  system_ = true;
  offset_ = offset;
}

void WallClock::UseFrames(int64_t start) {
  system_ = false;
  // Taking off the time already run makes Now() read `start` at once: 1000 at unscaled time 5
  // stores 995.
  start_ = static_cast<double>(start) - time_.unscaledTime();
}

void WallClock::Jump(int64_t seconds) {
  if (system_)
    offset_ += seconds;
  else
    start_ += static_cast<double>(seconds);
}

}  // namespace engine
