// The phone's back button (Escape on a keyboard) acts on the topmost thing on screen: it closes
// a full-screen advert as its close button does, or answers the dialog on screen, or goes back
// one screen, by pressing that screen's own button as a tap on it would. The scene lists its
// screens from the top down, each with the button that leaves it; the first one showing is
// taken, and a screen may be listed again with a button to press when the first is hidden. A
// dialog on screen that the scene does not list takes the press and nothing happens, so that
// it never reaches what lies below.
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
