/*
 * Connects a component to its object's engine, so that operations, delayed calls and routines run
 * in game time. A name or member pointer is looked up in the Operations() table, and the entry
 * found is either run through Guarded or handed to the scheduler. Routine frames belong to
 * routines_ from StartCoroutine until they finish, are stopped or the component is destroyed.
 * Scheduling goes through object_, so the component must be attached first.
 */
#include "platform/component.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine.h"

namespace engine {

Component::~Component() {
  for (auto h : routines_) h.destroy();
  if (object_) object_->engine().managers().Forget(this);
}

std::weak_ptr<const void> Component::lifetime() const {
  // Made on the first request; only its ownership count matters, the char is never read.
  if (!life_) life_ = std::make_shared<char>(0);
  return life_;
}

Transform& Component::transform() const {
  return object_->transform();
}
Engine& Component::engine() const {
  return object_->engine();
}

void Component::set_enabled(bool enabled) {
  // An unchanged value stops here, so OnEnabledChanged runs only on a real switch. Without an
  // object only the flag is stored.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_) engine().OnEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && object_->activeInHierarchy();
}

const Operation* Component::FindOperation(std::string_view name) const {
  for (const Operation& op : Operations())
    if (op.name == name) return &op;
  return nullptr;
}

const Operation* Component::FindOperation(OperationRef op) const {
  for (const Operation& entry : Operations())
    if (entry.call == op.call) return &entry;
  return nullptr;
}

const Operation& Component::NeedOperation(OperationRef op) const {
  if (const Operation* entry = FindOperation(op)) return *entry;
  // "... SpellMember() [with auto Fn = &Panel::Close]": the member pointer alone.
  std::string_view member = op.spelled();
  if (const size_t at = member.find("Fn = "); at != std::string_view::npos) {
    // Drops the five characters of "Fn = ", then cuts at the first ']' or ';', which leaves
    // "&Panel::Close" of the spelling above.
    member.remove_prefix(at + 5);
    member = member.substr(0, member.find_first_of("];"));
  }
  throw std::logic_error(std::string(ClassName()) + " has no operation for " + std::string(member) +
                         ": add it to " + std::string(ClassName()) + "::Operations()");
}

bool Component::Call(std::string_view name) {
  const Operation* op = FindOperation(name);
  if (!op) {
    engine().log().Error(std::string(ClassName()) + " has no operation '" + std::string(name) +
                         "'");
    return false;
  }
  return engine().Guarded(this, op->name, [&] { op->call(*this); });
}

void Component::Invoke(std::string_view op, float delay) {
  InvokeRepeating(op, delay, 0);
}

void Component::Invoke(OperationRef op, float delay) {
  InvokeRepeating(op, delay, 0);
}

void Component::InvokeRepeating(OperationRef op, float delay, float interval) {
  InvokeRepeating(NeedOperation(op).name, delay, interval);
}

void Component::InvokeRepeating(std::string_view op, float delay, float interval) {
  const Operation* found = FindOperation(op);
  if (!found) {
    engine().log().Error("Cannot schedule " + std::string(ClassName()) + "." + std::string(op) +
                         ": no such operation");
    return;
  }
  Engine& e = engine();
  // A negative delay counts as 0. Interval 0, which Invoke passes, means a single call, while a
  // negative one becomes 1e-9 and so still repeats.
  const double due = e.time().timeExact() + std::max(0.0f, delay);
  // A repeat shorter than a frame still runs at most once a frame.
  const double every = interval > 0 ? interval : (interval < 0 ? 1e-9 : 0.0);
  e.scheduler().AddCall(this, found, due, every, e.time().frameCount());
}

void Component::CancelInvoke(std::string_view op) {
  engine().scheduler().Cancel(this, op);
}
void Component::CancelInvoke() {
  engine().scheduler().Cancel(this, {});
}
bool Component::IsInvoking(std::string_view op) const {
  return object_ && engine().scheduler().IsPending(this, op);
}

void Component::StartCoroutine(Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return;
  // Owner and list entry must be in place before the first resume: Wait::await_suspend reads the
  // owner, and a routine that ends without waiting is looked up by ForgetRoutine at once.
  h.promise().owner = this;
  routines_.push_back(h);
  ResumeRoutine(h);
}

void Component::StopAllCoroutines() {
  // Queued resumes are purged while the handles they refer to still exist.
  engine().scheduler().PurgeRoutines(this);
  for (auto h : routines_) h.destroy();
  routines_.clear();
}

void Component::ResumeRoutine(std::coroutine_handle<> h) {
  h.resume();
  if (h.done()) ForgetRoutine(h);
}

void Component::ForgetRoutine(std::coroutine_handle<> h) {
  auto it = std::find(routines_.begin(), routines_.end(), h);
  if (it != routines_.end()) {
    *it = routines_.back();
    routines_.pop_back();
  }
  h.destroy();
}

// --- routines ---

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    if (owner) owner->engine().ReportFault(owner, "routine", e.what());
  }
}

void Wait::await_suspend(Routine::Handle h) const {
  Component* owner = h.promise().owner;
  Engine& e = owner->engine();
  // Zero, negative and NaN waits all become 0.
  const double s = seconds > 0 ? seconds : 0;
  e.scheduler().AddResume(owner, h, e.time().timeExact() + s, e.time().frameCount());
}

}  // namespace engine
