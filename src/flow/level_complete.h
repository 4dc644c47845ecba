// A goal volume: when the player's vehicle (tag "Player") drives in, the goal marker stops and
// disappears and the level is complete. It stays armed; every later entry completes again.
#pragma once

#include "platform/component.h"

class LevelComplete : public engine::Component {
  ENGINE_COMPONENT(LevelComplete)
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};
