// The player's sound switch: every scene applies the stored setting to the listener when it
// starts, and a settings button flips it, saves it and shows the new state on its label.
#pragma once

#include <span>

#include "platform/component.h"
#include "platform/ui.h"

class SoundSetting : public engine::Component {
  ENGINE_COMPONENT(SoundSetting)
 public:
  engine::Text* label = nullptr;  // the toggle's label, if this scene has one

  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  bool SoundOn();
  void ToggleSound();

 private:
  void Apply();
};
