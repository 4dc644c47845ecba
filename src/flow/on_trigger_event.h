// A general trigger volume: an object with the chosen tag entering or leaving it fails the
// level, completes it, reaches a mission objective or (on entry) writes its name to the log.
#pragma once

#include <string>

#include "platform/component.h"

enum class FuncOnTriggerEnter {
  None = 0,
  LevelFailed = 1,
  LevelComplete = 2,
  ObjectiveComplete = 3,
  DebugLog = 4,
};

enum class FuncOnTriggerExit {
  None = 0,
  LevelFailed = 1,
  LevelComplete = 2,
  ObjectiveComplete = 3,
};

class OnTriggerEvent : public engine::Component {
  ENGINE_COMPONENT(OnTriggerEvent)
 public:
  std::string otherGObjectTag;  // compared exactly, case included
  FuncOnTriggerEnter funcOnTriggerEnter = FuncOnTriggerEnter::None;
  FuncOnTriggerExit funcOnTriggerExit = FuncOnTriggerExit::None;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  // What entry and exit share; `name` is only used by the entry's log row.
  void Act(int what, bool entering, const std::string& name);
};
