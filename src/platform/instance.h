// Scene-wide manager fields ("instance"): a static pointer to the one manager of the current
// scene that clears itself when that manager goes away with its scene.
//
// Reaching through a missing manager (`BuildManager::instance->AddTarget(b)`) is a script
// fault: the engine logs an error naming the manager and the operation that was running, and
// that operation stops there, as a game engine does with a null reference. Code that goes on
// without the manager asks `if (instance.Check(*this, "Dig"))` (logs the same error) or, where
// a missing manager is normal, `if (auto* m = instance.get())`.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

class Component;

// Thrown when a component reaches a manager that the scene lacks; caught by the engine at the
// boundary of the operation that was running.
class ScriptFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InstanceRefBase {
 public:
  explicit InstanceRefBase(const char* name);
  ~InstanceRefBase();
  InstanceRefBase(const InstanceRefBase&) = delete;
  InstanceRefBase& operator=(const InstanceRefBase&) = delete;

  const char* name() const { return name_; }
  [[noreturn]] void Missing() const;
  // For code that goes on without the manager: true when it is there; otherwise logs the same
  // error a fault would ("<name> is missing in this scene (<Class>.<operation> ...)").
  bool Check(const Component& caller, const char* operation) const;
  // Called when a component is destroyed: every field that points at it is cleared.
  static void Forget(const Component* c);

 protected:
  Component* target_ = nullptr;

 private:
  const char* name_;
};

template <class T>
class InstanceRef : public InstanceRefBase {
 public:
  using InstanceRefBase::InstanceRefBase;

  InstanceRef& operator=(T* t) {
    target_ = t;
    return *this;
  }
  T* get() const { return static_cast<T*>(target_); }
  explicit operator bool() const { return target_ != nullptr; }
  T* operator->() const {
    if (!target_) Missing();
    return get();
  }
  T& operator*() const { return *operator->(); }
};

}  // namespace engine
