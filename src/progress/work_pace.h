// The dig site's recent pace: coins per second from work payments over the last five minutes of
// game time, measured in ten-second buckets so that it costs the same however long the game runs.
// The economy feeds it every work payment; earnings while away are paid at this pace.
#pragma once

#include <array>

class WorkPace {
 public:
  static constexpr int kBuckets = 30;
  static constexpr double kBucketSeconds = 10;
  static constexpr double kWindowSeconds = kBuckets * kBucketSeconds;

  // Counts one payment made at game time `now`.
  void Add(double now, double coins);
  // Coins per second over the window before `now` (or over the time since the measure began,
  // while that is shorter); 0 before anything has been measured.
  double Pace(double now);
  // Starts the measure afresh at `now` as if the whole window before it had run at `pace`.
  void Seed(double now, double pace);

 private:
  // Moves the current bucket up to the one holding `now`, emptying those passed over.
  void Roll(double now);

  std::array<double, kBuckets> sums_{};
  long current_ = 0;  // number of the bucket being filled (game time / bucket length)
  double begin_ = 0;  // game time the measure covers from
  bool started_ = false;
};
