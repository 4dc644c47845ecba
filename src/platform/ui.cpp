/*
 * Works out where canvases and rectangles lie on the screen, carries out button presses, and
 * decides which dialog is up. A dialog joins the engine's queue when enabled and leaves it when
 * disabled. Only the queue writes shown_at_; presses and the tap guard read it, and a value of 0
 * or more means shown. All these times are unscaled, so the game's time scale does not stretch the
 * guard.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace engine {

float Canvas::ScaleFor(float width, float height) const {
  const float rw = referenceResolution.x > 0 ? width / referenceResolution.x : 1;
  const float rh = referenceResolution.y > 0 ? height / referenceResolution.y : 1;
  // A zero size would send log2 to minus infinity, so the scale falls back to 1.
  if (rw <= 0 || rh <= 0) return 1;
  const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Blending logs gives a geometric mean: ratios 2 and 1 with m 0.5 give about 1.41, not 1.5.
  return std::exp2(std::log2(rw) * (1 - m) + std::log2(rh) * m);
}

CanvasFrame FrameCanvas(const Canvas& canvas, const Screen& screen) {
  const float w = static_cast<float>(screen.width);
  const float h = static_cast<float>(screen.height);
  // The canvas covers the safe area: nothing sits under a notch or a rounded corner.
  Rect base = canvas.fitSafeArea ? screen.safeArea : Rect{0, 0, w, h};
  if (base.width <= 0 || base.height <= 0) base = {0, 0, w, h};
  const Vec2 ref = canvas.referenceResolution;
  if (!canvas.portraitColumn || ref.x <= 0 || ref.y <= 0) return {base, canvas.ScaleFor(w, h)};
  // A banner at the top or the bottom takes its strip off the column.
  const Rect& b = screen.bannerArea;
  const float top = base.y + base.height;
  if (b.width > 0 && b.height > 0 && b.y < top && b.y + b.height > base.y) {
    // The banner's centre picks the side to cut. On a base of 0 to 1920, a banner at y 1800, 120
    // high, has its centre at 1860, above 960, so the top loses 120.
    const float cut_top = b.y + b.height / 2 > base.y + base.height / 2 ? top - b.y : 0;
    const float cut_bottom = cut_top > 0 ? 0 : b.y + b.height - base.y;
    // A cut of half the height or more is ignored, so the column keeps a usable height.
    if (cut_top + cut_bottom < base.height / 2) {
      base.y += cut_bottom;
      base.height -= cut_top + cut_bottom;
    }
  }
  // A 1920x1080 window with a 1080x1920 reference gives a column 607.5 wide, starting at x 656.25,
  // at scale 0.5625.
  const float column = std::min(base.width, base.height * ref.x / ref.y);
  const Rect area{base.x + (base.width - column) / 2, base.y, column, base.height};
  return {area, std::min(column / ref.x, base.height / ref.y)};
}

void RectTransform::SetAnchored(Vec2 anchor, Vec2 position, Vec2 size) {
  anchorMin = anchorMax = anchor;
  // Uses the pivot as it is now, so set the pivot first; changing it later does not move the
  // rectangle.
  offsetMin = {position.x - size.x * pivot.x, position.y - size.y * pivot.y};
  offsetMax = {offsetMin.x + size.x, offsetMin.y + size.y};
}

void RectTransform::SetStretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  offsetMin = {left, bottom};
  // offsetMax is measured from the upper-right anchor, so insets towards the inside are negative.
  offsetMax = {-right, -top};
}

Rect RectTransform::Resolve(const Rect& parent) const {
  const float x0 = parent.x + parent.width * anchorMin.x + offsetMin.x;
  const float y0 = parent.y + parent.height * anchorMin.y + offsetMin.y;
  const float x1 = parent.x + parent.width * anchorMax.x + offsetMax.x;
  const float y1 = parent.y + parent.height * anchorMax.y + offsetMax.y;
  // Insets of 10 in a parent 200 wide give 180; insets wider than the parent give a negative
  // width.
  return {x0, y0, x1 - x0, y1 - y0};
}

void Button::Bind(Component& target, std::string operation) {
  bindings_.push_back({&target, std::move(operation), nullptr});
}

void Button::Bind(Component& target, OperationRef operation) {
  const Operation& op = target.NeedOperation(operation);
  // The entry's address is kept, so the operation table must outlive this binding.
  bindings_.push_back({&target, std::string(op.name), &op});
}

bool Button::Press() {
  // A press between frames may come before the scene's first frame: it meets the started scene.
  engine().StartLoadedScene();
  if (!interactable || !isActiveAndEnabled()) return false;
  if (const Dialog* d = gameObject().GetComponentInParent<Dialog>();
      d && d->enabled() && !d->shown())
    return false;
  // Counted before any handler runs, so handlers already see this press.
  ++press_count_;
  lastPressTime = engine().time().unscaledTime();
  for (auto& fn : listeners_) engine().Guarded(this, "listener", fn);
  // Copy: a handler may load a scene or rebind buttons.
  const auto bindings = bindings_;
  for (const Binding& b : bindings) {
    if (!b.target) continue;
    if (b.op)
      engine().Guarded(b.target, b.op->name, [&] { b.op->call(*b.target); });
    else
      b.target->Call(b.operation);
  }
  return true;
}

double Dialog::shownFor() const {
  return shown() ? engine().time().unscaledTime() - shown_at_ : -1;
}

bool Dialog::takesTaps() const {
  return shown() && shownFor() >= kDialogTapGuardSeconds;
}

double TapGuardLeft(const GameObject& piece) {
  const double now = piece.engine().time().unscaledTime();
  double left = 0;
  for (const Transform* t = &piece.transform(); t; t = t->parent()) {
    const GameObject& o = t->gameObject();
    // The longest remaining guard on the way up wins: an object activated 0.1 s ago still holds
    // taps for 0.3 s.
    left = std::max(left, kDialogTapGuardSeconds - (now - o.activatedAt()));
    // A waiting dialog counts as the full guard at every call, so the result cannot reach 0 until
    // it is shown.
    if (const Dialog* d = o.GetComponent<Dialog>(); d && d->enabled())
      left = std::max(left,
                      d->shown() ? kDialogTapGuardSeconds - d->shownFor() : kDialogTapGuardSeconds);
  }
  return left;
}

void Dialog::OnEnable() {
  engine().dialogs().Open(*this, engine().time().unscaledTime());
}

void Dialog::OnDisable() {
  engine().dialogs().Close(*this, engine().time().unscaledTime());
}

void DialogQueue::Open(Dialog& d, double now) {
  if (std::find(open_.begin(), open_.end(), &d) != open_.end()) return;
  // With A up and B waiting, an opensOver dialog C makes the order C, A, B, and A loses its stamp
  // until C closes.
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
  // Closing a waiting dialog must not restart the guard of the one on screen.
  const bool was_front = it == open_.begin();
  open_.erase(it);
  d.shown_at_ = -1;
  // The next one comes on screen now, and its tap guard starts now.
  if (was_front && !open_.empty()) open_.front()->shown_at_ = now;
}

}  // namespace engine
