// Lays out the scene's canvases on the window and answers which button a press lands on.
// Pure: no window or GL, so that layout and hit testing can be checked on their own.
// Rectangles are window pixels with the origin at the lower-left corner, as the UI model uses.
#pragma once

#include <vector>

#include "frontend/scene_walk.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace frontend {

// How long a pressed button shows its feedback, in unscaled seconds.
inline constexpr double kPressFeedbackSeconds = 0.15;

// One drawable piece of UI, in the order it is drawn (later pieces on top).
struct UiItem {
  const engine::GameObject* object = nullptr;
  engine::Rect rect;                       // window pixels
  const engine::Image* image = nullptr;    // set for an image (or a bare button's hit area)
  const engine::Text* text = nullptr;      // set for a text
  engine::Button* button = nullptr;        // the button this piece belongs to (self or ancestor)
  const engine::Dialog* dialog = nullptr;  // the dialog this piece belongs to, if any
  float scale = 1;                         // canvas pixels per reference pixel
  float tint = 1;                          // < 1 while a button shows press feedback
  bool disabled = false;                   // image of a button that is not interactable
  bool hit_target = false;                 // images and buttons catch presses; texts do not
};

// Every visible piece of UI of the active canvases, lowest sortingOrder first. Inactive
// subtrees add nothing, nor do dialogs that wait behind the one on screen. `now` (unscaled seconds)
// drives press feedback.
void LayoutUi(const engine::Engine& engine, const engine::Screen& screen, double now,
              std::vector<UiItem>& out);

// Lays out one canvas tree (its root must carry a Canvas); appends to out.
void LayoutCanvas(const engine::GameObject& root, const engine::Screen& screen, double now,
                  std::vector<UiItem>& out);

// Where the world is seen from, for UI pinned over a point of it.
struct UiCamera {
  engine::Vec3 position;
  engine::Quat rotation;
  float fov = 50, near_clip = 0.3f, far_clip = 400;
};

// Moves each piece that carries a WorldAnchor so that it is centred over its point as the
// camera sees it on a window of width x height pixels; drops those whose point lies behind.
void PlaceOverWorld(std::vector<UiItem>& items, const UiCamera& camera, float width, float height);

// The same, from where the walked scene's camera stands; nothing when it has none.
void PlaceOverWorld(std::vector<UiItem>& items, const FrameScene& scene, float width, float height);

// The topmost piece under (x, y) window pixels that catches presses, or null.
const UiItem* TopItemAt(const std::vector<UiItem>& items, float x, float y);

// The button a press at (x, y) window pixels lands on: the topmost image or button under the
// point decides; null when that piece belongs to no button or nothing is there.
engine::Button* HitTest(const std::vector<UiItem>& items, float x, float y);

// Presses what HitTest finds, unless it lies on a screen, panel or dialog shown for less than
// the tap guard (engine::TapGuardLeft).
// Returns whether a button took the press.
bool PressAt(const std::vector<UiItem>& items, float x, float y);

// Presses the button bound to `operation` as a tap at the middle of its face would: only when
// that button is what a press there meets (nothing covers it) and it takes taps now.
// Returns whether the button took the press.
bool PressBound(const std::vector<UiItem>& items, std::string_view operation);

// The active button bound to the named operation, if one is laid out.
engine::Button* FindBoundButton(const std::vector<UiItem>& items, std::string_view operation);

}  // namespace frontend
