// Scene-wide managers ("instance"): the one manager of a kind in the current scene, kept by the
// engine that holds the scene. A manager class names its slot once, as a constant:
//
//   static constexpr engine::ManagerSlot<DigManager> instance{"DigManager.instance"};
//   void DigManager::Awake() { instance.Set(*this); }           // the manager takes its slot
//   DigManager::instance(engine()).Dig();                       // a component reaches it
//
// The slot holds no pointer: each engine keeps its own managers (`Engine::managers()`), so two
// engines in one process never see each other's scene, and a manager leaves its slot when it
// is destroyed.
//
// Reaching through a missing manager is a script fault: the engine logs an error naming the
// manager and the operation that was running, and that operation stops there, as a game engine
// does with a null reference. Code that goes on without the manager asks
// `if (instance.Check(*this, "Dig"))` (logs the same error) or, where a missing manager is
// normal, `if (auto* m = instance.get(engine()))`.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Component;
class Engine;

// Thrown when a component reaches a manager that the scene lacks; caught by the engine at the
// boundary of the operation that was running.
class ScriptFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ManagerSlotBase {
 public:
  constexpr explicit ManagerSlotBase(const char* name) : name_(name) {}
  ManagerSlotBase(const ManagerSlotBase&) = delete;
  ManagerSlotBase& operator=(const ManagerSlotBase&) = delete;

  const char* name() const { return name_; }
  [[noreturn]] void Missing() const;
  // For code that goes on without the manager: true when the caller's engine has it; otherwise
  // logs the same error a fault would ("<name> is missing in this scene (<Class>.<operation>)").
  bool Check(const Component& caller, const char* operation) const;

 protected:
  Component* Find(const Engine& engine) const;
  void Put(Component& manager) const;

 private:
  const char* name_;
};

// The managers of one engine's scene, one per slot; a handful, so a lookup is a short scan.
class ManagerRegistry {
 public:
  Component* Find(const ManagerSlotBase& slot) const;
  void Set(const ManagerSlotBase& slot, Component* manager);
  // Called when a component is destroyed: every slot that holds it is emptied.
  void Forget(const Component* c);

 private:
  std::vector<std::pair<const ManagerSlotBase*, Component*>> slots_;
};

template <class T>
class ManagerSlot : public ManagerSlotBase {
 public:
  using ManagerSlotBase::ManagerSlotBase;

  // The manager in the component's engine; called from its creation step.
  void Set(T& manager) const { Put(manager); }
  T* get(const Engine& engine) const { return static_cast<T*>(Find(engine)); }
  // The manager, or a script fault when the scene lacks it.
  T& operator()(const Engine& engine) const {
    T* t = get(engine);
    if (!t) Missing();
    return *t;
  }
};

}  // namespace engine
