/*
 * Keeps delayed calls and routine resumptions in one heap with the earliest due on top. Cancelling
 * only marks entries, since taking one out of the middle would break the heap order; RunDue and
 * Retain discard the marked ones they meet. During RunDue an entry can also sit in deferred_ or be
 * the running current_, so a search of the heap alone could miss it.
 */
#include "platform/scheduler.h"

#include <algorithm>

#include "platform/component.h"

namespace engine {

void Scheduler::AddCall(Component* owner, const Operation* op, double due, double interval,
                        long frame) {
  Push({due, next_seq_++, frame, owner, op, {}, interval, false});
}

void Scheduler::AddResume(Component* owner, std::coroutine_handle<> h, double due, long frame) {
  Push({due, next_seq_++, frame, owner, nullptr, h, 0, false});
}

// Routine resumptions have a null op, so even an empty name leaves them alone.
void Scheduler::Cancel(const Component* owner, std::string_view op_name) {
  auto matches = [&](const Entry& e) {
    return e.owner == owner && e.op && (op_name.empty() || e.op->name == op_name);
  };
  for (auto& e : heap_)
    if (matches(e)) e.cancelled = true;
  for (auto& e : deferred_)
    if (matches(e)) e.cancelled = true;
  // The running entry has left the heap; this mark is what stops RunDue from pushing its repeat
  // back.
  if (current_ && matches(*current_)) current_->cancelled = true;
}

bool Scheduler::IsPending(const Component* owner, std::string_view op_name) const {
  auto matches = [&](const Entry& e) {
    return !e.cancelled && e.owner == owner && e.op && e.op->name == op_name;
  };
  // A one-shot call that is running no longer counts as pending, while a repeating one does.
  if (current_ && matches(*current_) && current_->interval > 0) return true;
  return std::any_of(heap_.begin(), heap_.end(), matches) ||
         std::any_of(deferred_.begin(), deferred_.end(), matches);
}

void Scheduler::Purge(const Component* owner) {
  for (auto& e : heap_)
    if (e.owner == owner) e.cancelled = true;
  for (auto& e : deferred_)
    if (e.owner == owner) e.cancelled = true;
  if (current_ && current_->owner == owner) current_->cancelled = true;
}

void Scheduler::PurgeRoutines(const Component* owner) {
  for (auto& e : heap_)
    if (e.owner == owner && !e.op) e.cancelled = true;
  for (auto& e : deferred_)
    if (e.owner == owner && !e.op) e.cancelled = true;
}

void Scheduler::Push(const Entry& e) {
  heap_.push_back(e);
  std::push_heap(heap_.begin(), heap_.end(), Later);
}

Scheduler::Entry Scheduler::Pop() {
  // Moves the earliest entry to the back, so the heap must not be empty here.
  std::pop_heap(heap_.begin(), heap_.end(), Later);
  Entry e = heap_.back();
  heap_.pop_back();
  return e;
}

void Scheduler::Heapify() {
  std::make_heap(heap_.begin(), heap_.end(), Later);
}

}  // namespace engine
