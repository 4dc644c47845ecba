// The menu's "reset progress" screen: a confirmation dialog in front of clearing the saved
// progress. A confirmed reset starts the game over from the first scene, consent included, as on
// a fresh install; the NO ADS purchase and the sound switch stay.
#pragma once

#include <span>

#include "platform/component.h"
#include "platform/object.h"

class ProgressReset : public engine::Component {
  ENGINE_COMPONENT(ProgressReset)
 public:
  engine::GameObject* dailReset = nullptr;  // the confirmation dialog
  engine::GameObject* dailMainMenu = nullptr;

  std::span<const engine::Operation> Operations() const override;

  void BtnReset();     // asks
  void BtnResetYes();  // clears the progress and starts over
  void BtnResetNo();   // back to the main panel
};
