// Asks the mediator for one video when its scene starts; a test scene's way of showing adverts.
#pragma once

#include "platform/component.h"

class CallingTestAds : public engine::Component {
  ENGINE_COMPONENT(CallingTestAds)
 public:
  void Start() override;
};
