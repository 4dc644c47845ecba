// The splash scene's controller: shows the splash picture for one second, then opens the main
// menu.
#pragma once

#include "platform/component.h"
#include "platform/routine.h"

class SplashScreen : public engine::Component {
  ENGINE_COMPONENT(SplashScreen)
 public:
  static constexpr float kShowSeconds = 1.0f;

  void Start() override;

 private:
  engine::Routine LateLoad();
};
