/*
 * Payments land in a ring of bucket sums, indexed by bucket number modulo kBuckets. Add and Pace
 * both call Roll first, which empties the slots time has passed over; Seed overwrites the whole
 * state.
 */
#include "progress/work_pace.h"

#include <algorithm>
#include <cmath>

namespace {

long BucketOf(double now) {
  return static_cast<long>(std::floor(now / WorkPace::kBucketSeconds));
}

}  // namespace

void WorkPace::Roll(double now) {
  const long target = BucketOf(now);
  if (!started_) {
    started_ = true;
    begin_ = now;
    current_ = target;
    return;
  }
  if (target <= current_) return;
  // A gap of 30 buckets or more outlives every sum; moving from 12 to 15 clears slots 13 to 15.
  if (target - current_ >= kBuckets) {
    sums_.fill(0);
  } else {
    for (long b = current_ + 1; b <= target; ++b) sums_[static_cast<size_t>(b % kBuckets)] = 0;
  }
  current_ = target;
}

void WorkPace::Add(double now, double coins) {
  Roll(now);
  sums_[static_cast<size_t>(current_ % kBuckets)] += coins;
}

double WorkPace::Pace(double now) {
  Roll(now);
  // The window: the full buckets before the current one and the part of it that has passed.
  const double window_start = static_cast<double>(current_ - (kBuckets - 1)) * kBucketSeconds;
  const double covered = now - std::max(window_start, begin_);
  if (covered <= 0) return 0;
  double sum = 0;
  for (double s : sums_) sum += s;
  return sum / covered;
}

void WorkPace::Seed(double now, double pace) {
  started_ = true;
  current_ = BucketOf(now);
  begin_ = now - kWindowSeconds;
  const double current_start = static_cast<double>(current_) * kBucketSeconds;
  sums_.fill(pace * kBucketSeconds);
  // Only the elapsed part: seeding at 304 s stores 4 s here, matching the 294 s Pace then divides
  // by.
  sums_[static_cast<size_t>(current_ % kBuckets)] = pace * (now - current_start);
}
