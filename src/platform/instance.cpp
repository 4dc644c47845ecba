/*
 * Maps each slot's address to a manager in the engine's own registry, and turns a missing manager
 * or signal receiver into either a thrown ScriptFault or an error reported through the caller's
 * engine.
 */
#include "platform/instance.h"

#include <string>

#include "platform/engine.h"
#include "platform/signal.h"

namespace engine {

// Slots match by address, not by name, so two slots with equal names stay separate.
Component* ManagerRegistry::Find(const ManagerSlotBase& slot) const {
  for (const auto& [key, manager] : slots_)
    if (key == &slot) return manager;
  return nullptr;
}

void ManagerRegistry::Set(const ManagerSlotBase& slot, Component* manager) {
  for (auto& [key, held] : slots_)
    if (key == &slot) {
      // The last manager set wins, which keeps one entry per slot.
      held = manager;
      return;
    }
  slots_.emplace_back(&slot, manager);
}

// The entry stays with a null manager, so Find answers as for a slot never set, and a later Set
// reuses it.
void ManagerRegistry::Forget(const Component* c) {
  for (auto& entry : slots_)
    if (entry.second == c) entry.second = nullptr;
}

Component* ManagerSlotBase::Find(const Engine& engine) const {
  return engine.managers().Find(*this);
}

void ManagerSlotBase::Put(Component& manager) const {
  manager.engine().managers().Set(*this, &manager);
}

void ManagerSlotBase::Missing() const {
  throw ScriptFault(std::string(name_) + " is missing in this scene");
}

bool ManagerSlotBase::Check(const Component& caller, const char* operation) const {
  if (Find(caller.engine())) return true;
  caller.engine().ReportFault(&caller, operation,
                              (std::string(name_) + " is missing in this scene").c_str());
  return false;
}

void SignalBase::ReportMissing(const Component& caller, const char* operation) const {
  caller.engine().ReportFault(&caller, operation,
                              (std::string(receiver_) + " is missing in this scene").c_str());
}

void SignalBase::ThrowMissing() const {
  throw ScriptFault(std::string(receiver_) + " is missing in this scene");
}

}  // namespace engine
