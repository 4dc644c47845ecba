// The wall clock: calendar time in whole seconds since 1970-01-01 UTC, for what the game measures
// across runs (how long the player was away). Two sources:
//   - the system clock, for a player's run, optionally shifted by an offset;
//   - a frame clock: a chosen start moved on by the engine's real (unscaled) frame time, so that
//     tests, headless runs and balance runs see the same times on every run.
// The engine starts on the frame clock; the game session switches a player's run (the window, the
// page) to the system clock.
// Beside it, a monotonic clock in seconds that counts time the machine or page spent suspended
// but no correction of the calendar clock, to measure a pause within a run: CLOCK_BOOTTIME on
// Linux (CLOCK_MONOTONIC elsewhere), the page's performance.now in the browser, and on a frame
// clock the unscaled time plus the suspensions simulated with Jump.
#pragma once

#include <cstdint>

#include "platform/time.h"

namespace engine {

class WallClock {
 public:
  // 2026-01-01 00:00:00 UTC: where a frame clock starts when nobody chooses.
  static constexpr int64_t kDefaultStart = 1767225600;

  explicit WallClock(const Time& time) : time_(time) { UseFrames(kDefaultStart); }

  // Whole seconds since the epoch, rounded down.
  int64_t Now() const;

  // The system's calendar clock, `offset` seconds ahead of it.
  void UseSystem(int64_t offset = 0);
  // A frame clock that reads `start` now and moves on with the engine's unscaled time.
  void UseFrames(int64_t start);
  // Seconds of the monotonic clock; only differences between readings mean anything.
  double Monotonic() const;

  // Moves the clock on by `seconds` at once (a frame clock jumps; the system clock's offset
  // grows), as if the game had been suspended that long: the monotonic clock moves on too.
  // Negative values set the calendar clock back, as Correct does.
  void Jump(int64_t seconds);
  // Sets the calendar clock `seconds` ahead (or back), as a correction from the network does:
  // the monotonic clock does not move.
  void Correct(int64_t seconds);
  bool system() const { return system_; }

 private:
  const Time& time_;
  bool system_ = false;
  int64_t offset_ = 0;    // system clock: seconds added to the system's time
  double start_ = 0;      // frame clock: the reading at unscaled time 0
  double suspended_ = 0;  // seconds of suspension simulated with Jump, added to Monotonic
};

}  // namespace engine
