// Scrolls a renderer's main texture along V with the game clock, scaled by the "Vertical" input
// axis: the offset is computed afresh every frame, so an axis of 0 brings it back to rest.
#pragma once

#include "platform/component.h"
#include "platform/render.h"

class OffSetMoving : public engine::Component {
  ENGINE_COMPONENT(OffSetMoving)
 private:
  float scrollSpeed = 0.25f;
  engine::MeshRenderer* rend = nullptr;  // the object's own, found at start

 public:
  void Start() override;
  void Update() override;
};
