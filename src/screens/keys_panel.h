// The settings' KEYS panel: which key of a keyboard presses which button of the play scene.
// Its button in the settings opens it over them; CLOSE (or the back button) goes back to them.
#pragma once

#include <span>

#include "platform/component.h"
#include "platform/object.h"

class KeysPanel : public engine::Component {
  ENGINE_COMPONENT(KeysPanel)
 public:
  engine::GameObject* panel = nullptr;  // set in the scene

  std::span<const engine::Operation> Operations() const override;
  void OpenKeys();
  void CloseKeys();
};
