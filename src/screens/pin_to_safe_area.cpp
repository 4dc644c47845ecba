#include "screens/pin_to_safe_area.h"

#include <vector>

#include "platform/engine.h"

float PinToSafeArea::CurrentWidth(const engine::RectTransform& rect, const engine::Screen& screen) {
  std::vector<const engine::Transform*> chain;
  for (const engine::Transform* t = &rect.transform(); t; t = t->parent()) chain.push_back(t);
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  engine::Rect r{0, 0, w, h};
  for (const engine::Transform* t : chain)
    if (const auto* canvas = t->gameObject().GetComponent<engine::Canvas>()) {
      // The canvas spans the screen, or the portrait column it keeps to.
      const engine::CanvasFrame frame = engine::FrameCanvas(*canvas, screen);
      const engine::Rect area = canvas->portraitColumn ? frame.area : r;
      r = {0, 0, area.width / frame.scale, area.height / frame.scale};
      break;
    }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (const auto* rt = (*it)->gameObject().GetComponent<engine::RectTransform>())
      r = rt->Resolve(r);
  return r.width;
}

void PinToSafeArea::Start() {
  parentRectTransform = gameObject().GetComponentInParent<engine::RectTransform>();
  if (const auto* own = gameObject().GetComponent<engine::RectTransform>()) {
    builtMin = own->offsetMin;
    builtMax = own->offsetMax;
  }
}

void PinToSafeArea::Update() {
  // Any change of the four values (the first frame too, from all zeros), or of the size. An
  // empty area is none: a screen that has not said where its safe area is.
  const engine::Screen& s = engine().screen();
  if (s.safeArea.width <= 0 || s.safeArea.height <= 0) return;
  const bool resized = s.width != lastWidth || s.height != lastHeight;
  if (resized) {
    // The next pass scales by the panel's width as built, not as an earlier size left it.
    if (auto* own = gameObject().GetComponent<engine::RectTransform>()) {
      own->offsetMin = builtMin;
      own->offsetMax = builtMax;
    }
  }
  if (resized || s.safeArea != lastSafeArea) ApplySafeArea();
}

void PinToSafeArea::ApplySafeArea() {
  const engine::Screen& screen = engine().screen();
  const engine::Rect s = screen.safeArea;
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  if (w > 0 && parentRectTransform) {
    const float k = CurrentWidth(*parentRectTransform, screen) / w;
    if (auto* own = gameObject().GetComponent<engine::RectTransform>()) {
      // Sideways each edge keeps off its own side's margin; up and down the margins are taken
      // crosswise, the bottom edge rising by the margin above the safe area.
      const float x_max = s.x + s.width, y_max = s.y + s.height;
      own->offsetMin = {s.x * k, (h - y_max) * k};
      own->offsetMax = {-(w - x_max) * k, -s.y * k};
    }
  }
  lastSafeArea = s;
  lastWidth = screen.width;
  lastHeight = screen.height;
}
