// UI layout and hit testing over the scene's canvases.
#include "frontend/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "frontend/gfx_math.h"
#include "frontend/scene_parts.h"
#include "platform/ui.h"

namespace frontend {

namespace {

// Where press feedback shrinks a button's subtree: p' = centre + (p - centre) * k.
struct Squeeze {
  // With `k` at 1 the rectangle comes back untouched and the centre is never read, so a default
  // Squeeze stands for no feedback at all.
  float cx = 0, cy = 0, k = 1;
  engine::Rect Apply(const engine::Rect& r) const {
    if (k == 1) return r;
    return {cx + (r.x - cx) * k, cy + (r.y - cy) * k, r.width * k, r.height * k};
  }
};

// The half pixel of slack absorbs the rounding left by dividing by the canvas scale and
// multiplying back.
bool SameRect(const engine::Rect& a, const engine::Rect& b) {
  constexpr float kEps = 0.5f;  // pixels
  return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps &&
         std::fabs(a.width - b.width) < kEps && std::fabs(a.height - b.height) < kEps;
}

// What stays the same through the walk of one canvas; whatever changes from subtree to subtree
// travels as Visit's own arguments.
struct Ctx {
  const engine::Screen* screen;
  double now;
  float scale;
  std::vector<UiItem>* out;
};

// Walks depth first and appends an object's image, then its text, then its children, so the order
// of `out` is the drawing order that TopItemAt relies on. `owner`, `dialog` and `squeeze` are
// copies: what an object sets reaches its descendants but not its siblings.
void Visit(const engine::GameObject& o, const engine::Rect& parent_px, const Ctx& ctx,
           engine::Button* owner, const engine::Dialog* dialog, Squeeze squeeze) {
  const UiParts p = FindUiParts(o);
  if (p.dialog && p.dialog->enabled()) {
    // A dialog waiting behind the one on screen is not drawn and catches nothing.
    if (!p.dialog->shown()) return;
    dialog = p.dialog;
  }
  // Rectangles resolve in reference pixels; the parent's pixels convert back for that.
  engine::Rect rect = parent_px;
  if (p.rect) {
    // At scale 2 a parent 200 pixels wide resolves as 100 units, and a 50 unit result becomes 100
    // pixels again.
    const float s = ctx.scale;
    const engine::Rect parent_units{parent_px.x / s, parent_px.y / s, parent_px.width / s,
                                    parent_px.height / s};
    const engine::Rect r = p.rect->Resolve(parent_units);
    rect = {r.x * s, r.y * s, r.width * s, r.height * s};
  }
  float tint = 1;
  if (p.button && p.button->enabled()) {
    owner = p.button;
    const double since = ctx.now - p.button->lastPressTime;
    // A negative press time gives no feedback, and neither does a press later than `now`.
    if (p.button->lastPressTime >= 0 && since >= 0 && since < kPressFeedbackSeconds) {
      // Shrink and darken, easing back over the feedback time.
      const float f = static_cast<float>(1.0 - since / kPressFeedbackSeconds);
      // `f` falls from 1 at the press to 0 at the end. Halfway, at 0.075 s, it is 0.5, so the
      // button draws at 0.965 of its size with a tint of 0.875.
      const engine::Rect shown = squeeze.Apply(rect);
      squeeze = {shown.x + shown.width / 2, shown.y + shown.height / 2, 1.0f - 0.07f * f};
      tint = 1.0f - 0.25f * f;
    }
  }
  const engine::Rect shown = squeeze.Apply(rect);
  const bool image_drawn = p.image && p.image->enabled();
  // An enabled button without a drawn image still adds an item, with a null image, so that it can
  // be pressed.
  if (image_drawn || (p.button && p.button->enabled())) {
    UiItem item;
    item.object = &o;
    item.rect = shown;
    // A dialog's own backdrop dims the whole window, not only a portrait column or the safe
    // area it is laid in, and so keeps taps beside the column from reaching the game below.
    if (p.dialog && p.dialog->enabled() && image_drawn && SameRect(rect, parent_px))
      item.rect = {0, 0, static_cast<float>(ctx.screen->width),
                   static_cast<float>(ctx.screen->height)};
    item.image = image_drawn ? p.image : nullptr;
    // An image below a button carries that button, so a press on it counts for the button. With no
    // button above it the field is null, and the image still stops presses from reaching what lies
    // behind.
    item.button = owner;
    item.dialog = dialog;
    item.scale = ctx.scale;
    item.tint = p.button ? tint : 1.0f;
    item.disabled = p.button && !p.button->interactable;
    item.hit_target = true;
    ctx.out->push_back(item);
  }
  if (p.text && p.text->enabled() && !p.text->text.empty()) {
    UiItem item;
    item.object = &o;
    item.rect = shown;
    item.text = p.text;
    item.button = owner;
    item.dialog = dialog;
    // The squeeze goes into the text's scale as well as its rectangle, so that the glyphs shrink
    // with the button. `hit_target` stays false, which lets a press on a label fall through to the
    // image behind it.
    item.scale = ctx.scale * squeeze.k;
    ctx.out->push_back(item);
  }
  for (const engine::Transform* child : o.transform().children()) {
    const engine::GameObject& c = child->gameObject();
    // Children get the unsqueezed `rect`; passing `shown` would shrink them twice, since each
    // applies the squeeze itself.
    if (c.activeSelf() && !c.destroyed()) Visit(c, rect, ctx, owner, dialog, squeeze);
  }
}

}  // namespace

void LayoutCanvas(const engine::GameObject& root, const engine::Screen& screen, double now,
                  std::vector<UiItem>& out) {
  const engine::Canvas* canvas = FindUiParts(root).canvas;
  if (!canvas || !canvas->enabled()) return;
  const engine::CanvasFrame frame = engine::FrameCanvas(*canvas, screen);
  Ctx ctx{&screen, now, frame.scale, &out};
  Visit(root, frame.area, ctx, nullptr, nullptr, {});
}

void LayoutUi(const engine::Engine& engine, const engine::Screen& screen, double now,
              std::vector<UiItem>& out) {
  out.clear();
  std::vector<const engine::GameObject*> canvases;
  for (const engine::GameObject* o : engine.roots()) {
    if (!o->activeSelf() || o->destroyed()) continue;
    if (FindUiParts(*o).canvas) canvases.push_back(o);
  }
  // Must come before the layout: items are appended canvas by canvas, and later ones count as on
  // top.
  SortCanvases(canvases);
  for (const engine::GameObject* c : canvases) LayoutCanvas(*c, screen, now, out);
}

const UiItem* TopItemAt(const std::vector<UiItem>& items, float x, float y) {
  // Searches from the last drawn item back, so the first hit is the topmost.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->hit_target) continue;
    const engine::Rect& r = it->rect;
    // The right and top edges are left out, so two rectangles that share an edge never both claim
    // a point on it.
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return &*it;
  }
  return nullptr;
}

engine::Button* HitTest(const std::vector<UiItem>& items, float x, float y) {
  const UiItem* top = TopItemAt(items, x, y);
  return top ? top->button : nullptr;
}

bool PressAt(const std::vector<UiItem>& items, float x, float y) {
  const UiItem* top = TopItemAt(items, x, y);
  // A topmost piece without a button swallows the press; nothing below it is tried.
  if (!top || !top->button) return false;
  // A screen, panel or dialog that has just come up does not take the tap yet.
  if (top->object && engine::TapGuardLeft(*top->object) > 0) return false;
  return top->button->Press();
}

bool PressBound(const std::vector<UiItem>& items, std::string_view operation) {
  for (const UiItem& item : items) {
    engine::Button* b = item.button;
    // Only the item of the button's own object will do, as a child image has its own middle, which
    // may lie elsewhere.
    if (!b || !item.hit_target || item.object != &b->gameObject() || !b->isActiveAndEnabled())
      continue;
    bool bound = false;
    for (const auto& binding : b->bindings()) bound = bound || binding.operation == operation;
    if (!bound) continue;
    const float x = item.rect.x + item.rect.width / 2;
    const float y = item.rect.y + item.rect.height / 2;
    const UiItem* top = TopItemAt(items, x, y);
    // When something else covers this button the loop goes on, since another button may be bound
    // to the same operation.
    if (top && top->button == b) return PressAt(items, x, y);
  }
  return false;
}

// Unlike PressBound, this ignores whether the button is covered, and any item that carries it will
// do.
engine::Button* FindBoundButton(const std::vector<UiItem>& items, std::string_view operation) {
  for (const UiItem& item : items) {
    if (!item.button || !item.button->isActiveAndEnabled()) continue;
    for (const auto& binding : item.button->bindings())
      if (binding.operation == operation) return item.button;
  }
  return nullptr;
}

void PlaceOverWorld(std::vector<UiItem>& items, const FrameScene& scene, float width,
                    float height) {
  if (!scene.has_camera) return;
  PlaceOverWorld(items,
                 {scene.camera_pos, scene.camera_rot, scene.fov, scene.near_clip, scene.far_clip},
                 width, height);
}

void PlaceOverWorld(std::vector<UiItem>& items, const UiCamera& camera, float width, float height) {
  if (width <= 0 || height <= 0) return;
  // The clamps keep the near plane above zero and the far plane at least 1 beyond it, so the depth
  // range never collapses.
  const Mat4 view_proj = Perspective(camera.fov, width / height, std::max(0.01f, camera.near_clip),
                                     std::max(camera.near_clip + 1.0f, camera.far_clip)) *
                         ViewMatrix(camera.position, camera.rotation);
  // The predicate also does the moving: true drops the piece, false keeps it, shifted or not.
  std::erase_if(items, [&](UiItem& item) {
    const auto* anchor = item.object ? item.object->GetComponent<engine::WorldAnchor>() : nullptr;
    if (!anchor || !anchor->enabled()) return false;
    float clip[4];
    view_proj.Apply(anchor->point, clip);
    // At or behind the camera the divisor is zero or negative, and dividing would blow up or
    // mirror the point.
    if (clip[3] <= 0.01f) return true;
    // Maps -1..1 to the window: 0.5 across a width of 800 lands at 600. Height needs no flip, as
    // both origins are at the bottom.
    const float x = (clip[0] / clip[3] * 0.5f + 0.5f) * width;
    const float y = (clip[1] / clip[3] * 0.5f + 0.5f) * height;
    item.rect.x = x - item.rect.width / 2;
    item.rect.y = y - item.rect.height / 2;
    return false;
  });
}

}  // namespace frontend
