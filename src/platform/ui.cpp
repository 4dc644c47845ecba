#include "platform/ui.h"

#include "platform/engine.h"

namespace engine {

void RectTransform::SetAnchored(Vec2 anchor, Vec2 position, Vec2 size) {
  anchorMin = anchorMax = anchor;
  offsetMin = {position.x - size.x * pivot.x, position.y - size.y * pivot.y};
  offsetMax = {offsetMin.x + size.x, offsetMin.y + size.y};
}

void RectTransform::SetStretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  offsetMin = {left, bottom};
  offsetMax = {-right, -top};
}

Rect RectTransform::Resolve(const Rect& parent) const {
  const float x0 = parent.x + parent.width * anchorMin.x + offsetMin.x;
  const float y0 = parent.y + parent.height * anchorMin.y + offsetMin.y;
  const float x1 = parent.x + parent.width * anchorMax.x + offsetMax.x;
  const float y1 = parent.y + parent.height * anchorMax.y + offsetMax.y;
  return {x0, y0, x1 - x0, y1 - y0};
}

void Button::Bind(Component& target, std::string operation) {
  bindings_.push_back({&target, std::move(operation)});
}

bool Button::Press() {
  // A press between frames may come before the scene's first frame: it meets the started scene.
  engine().StartLoadedScene();
  if (!interactable || !isActiveAndEnabled()) return false;
  ++press_count_;
  lastPressTime = engine().time().unscaledTime();
  for (auto& fn : listeners_) engine().Guarded(this, "listener", fn);
  // Copy: a handler may load a scene or rebind buttons.
  const auto bindings = bindings_;
  for (const Binding& b : bindings)
    if (b.target) b.target->Call(b.operation);
  return true;
}

}  // namespace engine
