// Shows the level object of the current level (counted from 1) and hides the others. In
// testing mode a fixed level is forced and stored instead.
#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/object.h"

class LevelManager : public engine::Component {
  ENGINE_COMPONENT(LevelManager)
 public:
  std::vector<engine::GameObject*> Levels;  // index 0 is level 1
  bool isTesting = false;
  int TestLevel = 1;

  void Start() override;
};
