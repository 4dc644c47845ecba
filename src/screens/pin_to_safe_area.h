// Keeps a stretched UI panel inside the screen's safe area (clear of notches and rounded
// corners) by insetting its edges, and follows every change of that area. A screen of a new
// size starts it over from the panel as built, as a fresh start at that size does.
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
  int lastWidth = 0, lastHeight = 0;
  engine::Vec2 builtMin{}, builtMax{};                   // the panel's own edges before any inset
  engine::RectTransform* parentRectTransform = nullptr;  // sets the scale; normally our own
};
