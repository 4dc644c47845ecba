// The player selection panel: a choice hides it and shows the loading panel. Nothing is stored.
#pragma once

#include <span>

#include "platform/component.h"
#include "platform/object.h"

class PlayerSelection : public engine::Component {
  ENGINE_COMPONENT(PlayerSelection)
 public:
  engine::GameObject* dailPlayerSelection = nullptr;
  engine::GameObject* loading = nullptr;

  std::span<const engine::Operation> Operations() const override;
  // Bound to the player buttons; which one was pressed does not matter.
  void PressPlayer();
};
