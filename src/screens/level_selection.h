// The level selection panel: opens the level buttons up to the stored unlock count (every one
// in a development build), shows a padlock ("_lock" child) on the others, and starts the
// chosen level through the loading scene.
#pragma once

#include <span>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/ui.h"

class LevelSelection : public engine::Component {
  ENGINE_COMPONENT(LevelSelection)
 public:
  std::vector<engine::Button*> Levels;  // in level order: index 0 is level 1

  void Start() override;

  // A level button: levelNo is the level it stands for, counted from 1.
  void PressLevel(int levelNo);
};

// Sits beside a level button and carries the level it stands for, the way a scene's button
// wiring carries an argument; the button is bound to its "PressLevel".
class LevelButton : public engine::Component {
  ENGINE_COMPONENT(LevelButton)
 public:
  LevelSelection* selection = nullptr;
  int levelNo = 1;

  std::span<const engine::Operation> Operations() const override;
  void PressLevel();
};
