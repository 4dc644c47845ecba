// Typed announcements between components: a subsystem says what happened ("a block is full")
// and whoever the scene's content connected hears it, so the announcing side never names the
// listening one. Receivers are called in the order they were connected, at once, inside the
// announcing operation. A connection ends when the component that receives it is destroyed,
// as a manager leaves its slot (ManagerSlot).
//
//   engine::Signal<engine::Transform*> blockFull{"BuildManager.instance"};
//   blockFull.Connect(buildManager, &BuildManager::AddTarget);  // in the content
//   if (blockFull.Check(*this, "Dig")) blockFull.Emit(block);   // in the dig site
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/instance.h"

namespace engine {

class SignalBase {
 public:
  // `receiver` names what should be listening, for the error a missing one logs.
  explicit SignalBase(const char* receiver) : receiver_(receiver) {}
  const char* receiver() const { return receiver_; }

 protected:
  // "<receiver> is missing in this scene (<Class>.<operation>)", as a missing manager logs.
  void ReportMissing(const Component& caller, const char* operation) const;
  [[noreturn]] void ThrowMissing() const;

 private:
  const char* receiver_;
};

template <class... Args>
class Signal : public SignalBase {
 public:
  explicit Signal(const char* receiver = "a receiver") : SignalBase(receiver) {}

  // A member function of a component; ends when that component is destroyed.
  template <class C, class R, class... Params>
  void Connect(C& receiver, R (C::*fn)(Params...)) {
    C* target = &receiver;
    Add(receiver, [target, fn](Args... args) { (target->*fn)(std::forward<Args>(args)...); });
  }
  // Any callable, for as long as `lifetime` exists.
  template <class F>
  void Connect(const Component& lifetime, F&& fn) {
    Add(lifetime, std::function<void(Args...)>(std::forward<F>(fn)));
  }

  // Whether a live receiver is connected.
  bool connected() const {
    for (const auto& s : slots_)
      if (!s->life.expired()) return true;
    return false;
  }
  // For code that goes on without a receiver: true when there is one, otherwise logs the
  // missing receiver against the caller's operation.
  bool Check(const Component& caller, const char* operation) const {
    if (connected()) return true;
    ReportMissing(caller, operation);
    return false;
  }

  // Calls every live receiver in connection order; a receiver connected meanwhile waits for
  // the next announcement.
  void Emit(Args... args) {
    const size_t n = slots_.size();
    for (size_t i = 0; i < n && i < slots_.size(); ++i) {
      const std::shared_ptr<Slot> s = slots_[i];
      if (!s->life.expired()) s->fn(args...);
    }
  }
  // As reaching through a missing manager: a script fault when nobody listens, which the
  // engine logs and which stops the announcing operation.
  void EmitOrFault(Args... args) {
    if (!connected()) ThrowMissing();
    Emit(std::forward<Args>(args)...);
  }

 private:
  struct Slot {
    std::weak_ptr<const void> life;
    std::function<void(Args...)> fn;
  };

  void Add(const Component& lifetime, std::function<void(Args...)> fn) {
    Prune();
    slots_.push_back(std::make_shared<Slot>(Slot{lifetime.lifetime(), std::move(fn)}));
  }
  // Ended connections go when the next one is made, never while an announcement runs. A copy
  // of the signal (a component copied from a template) keeps the same receivers.
  void Prune() {
    std::erase_if(slots_, [](const std::shared_ptr<Slot>& s) { return s->life.expired(); });
  }

  std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace engine
