#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace engine {

float Canvas::ScaleFor(float width, float height) const {
  const float rw = referenceResolution.x > 0 ? width / referenceResolution.x : 1;
  const float rh = referenceResolution.y > 0 ? height / referenceResolution.y : 1;
  if (rw <= 0 || rh <= 0) return 1;
  const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(std::log2(rw) * (1 - m) + std::log2(rh) * m);
}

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
  if (const Dialog* d = gameObject().GetComponentInParent<Dialog>(); d && !d->shown()) return false;
  ++press_count_;
  lastPressTime = engine().time().unscaledTime();
  for (auto& fn : listeners_) engine().Guarded(this, "listener", fn);
  // Copy: a handler may load a scene or rebind buttons.
  const auto bindings = bindings_;
  for (const Binding& b : bindings)
    if (b.target) b.target->Call(b.operation);
  return true;
}

double Dialog::shownFor() const {
  return shown() ? engine().time().unscaledTime() - shown_at_ : -1;
}

bool Dialog::takesTaps() const {
  return shown() && shownFor() >= kDialogTapGuardSeconds;
}

void Dialog::OnEnable() {
  engine().dialogs().Open(*this, engine().time().unscaledTime());
}

void Dialog::OnDisable() {
  engine().dialogs().Close(*this, engine().time().unscaledTime());
}

void DialogQueue::Open(Dialog& d, double now) {
  if (std::find(open_.begin(), open_.end(), &d) != open_.end()) return;
  if (d.opensOver && !open_.empty()) {
    open_.front()->shown_at_ = -1;
    open_.insert(open_.begin(), &d);
  } else {
    open_.push_back(&d);
  }
  if (open_.front() == &d) d.shown_at_ = now;
}

void DialogQueue::Close(Dialog& d, double now) {
  const auto it = std::find(open_.begin(), open_.end(), &d);
  if (it == open_.end()) return;
  const bool was_front = it == open_.begin();
  open_.erase(it);
  d.shown_at_ = -1;
  // The next one comes on screen now, and its tap guard starts now.
  if (was_front && !open_.empty()) open_.front()->shown_at_ = now;
}

}  // namespace engine
