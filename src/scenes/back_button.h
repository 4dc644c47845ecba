// The phone's back button (Escape on a keyboard): closes the topmost open dialog or goes back one
// screen by pressing that screen's own button, as a tap on it would. The scene lists its screens
// from the top down, each with the button that leaves it; the first one showing is taken.
#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/ui.h"

class BackButton : public engine::Component {
  ENGINE_COMPONENT(BackButton)
 public:
  struct Step {
    engine::GameObject* screen = nullptr;
    engine::Button* button = nullptr;
  };
  std::vector<Step> steps;  // topmost first

  void Update() override;
  // What a press of the back button does now; false when nothing showing takes it.
  bool Back();
};
