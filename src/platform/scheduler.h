// Delayed calls and routine resumptions, ordered by due time in game seconds. Only what is due
// is touched each frame: a min-heap keeps waiting entries cost-free.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>
#include "platform/coroutine.h"

namespace engine {

class Component;
struct Operation;

class Scheduler {
 public:
  struct Entry {
    double due;
    uint64_t seq;  // creation order breaks ties, so runs are deterministic
    long frame;    // frame it was scheduled in; it never runs in that same frame
    Component* owner;
    const Operation* op;  // delayed call, or null for a routine resumption
    std::coroutine_handle<> routine;
    double interval;  // > 0 for repeating delayed calls
    bool cancelled;
  };

  void AddCall(Component* owner, const Operation* op, double due, double interval, long frame);
  void AddResume(Component* owner, std::coroutine_handle<> h, double due, long frame);
  void Cancel(const Component* owner, std::string_view op_name);  // empty name: all calls
  bool IsPending(const Component* owner, std::string_view op_name) const;
  // Drops every entry of the owner (routines and calls); used when a component is destroyed.
  void Purge(const Component* owner);
  void PurgeRoutines(const Component* owner);
  // Keeps only the entries whose owner passes the test; used at scene loads.
  template <class Keep>
  void Retain(Keep keep) {
    std::vector<Entry> kept;
    for (auto& e : heap_)
      if (!e.cancelled && keep(e.owner)) kept.push_back(e);
    heap_ = std::move(kept);
    Heapify();
  }

  // Runs everything due at game time `now`, skipping entries made during this frame.
  // `run` is called for each entry, in due order.
  template <class Run>
  void RunDue(double now, long frame, Run run) {
    deferred_.clear();
    while (!heap_.empty() && heap_.front().due <= now + kEpsilon) {
      Entry e = Pop();
      if (e.cancelled) continue;
      if (e.frame >= frame) {
        deferred_.push_back(e);
        continue;
      }
      current_ = &e;
      run(e);
      current_ = nullptr;
      if (e.interval > 0 && !e.cancelled) {
        e.due += e.interval;
        if (e.due <= now + kEpsilon) e.due = now;  // never more than one run per frame
        e.frame = frame;
        Push(e);
      }
    }
    for (auto& e : deferred_) Push(e);
  }

  size_t size() const { return heap_.size(); }
  void Clear() { heap_.clear(); }

 private:
  static constexpr double kEpsilon = 1e-7;
  static bool Later(const Entry& a, const Entry& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
  void Push(const Entry& e);
  Entry Pop();
  void Heapify();

  std::vector<Entry> heap_;
  std::vector<Entry> deferred_;
  Entry* current_ = nullptr;  // the entry running now, so a call can cancel its own repeat
  uint64_t next_seq_ = 0;
};

}  // namespace engine
