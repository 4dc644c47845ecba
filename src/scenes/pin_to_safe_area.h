// Keeps a stretched UI panel inside the screen's safe area (clear of notches and rounded
// corners) by insetting its edges, and follows every change of that area.
#pragma once

#include "platform/component.h"
#include "platform/math.h"
#include "platform/ui.h"

class PinToSafeArea : public engine::Component {
  ENGINE_COMPONENT(PinToSafeArea)
 public:
  void Start() override;
  void Update() override;

  void ApplySafeArea();

  // Width in UI units of a rectangle as laid out now, its canvas covering the whole screen.
  static float CurrentWidth(const engine::RectTransform& rect, const engine::Screen& screen);

 private:
  engine::Rect lastSafeArea{};
  engine::RectTransform* parentRectTransform = nullptr;  // sets the scale; normally our own
};
