// The UI model: canvases, rectangles with anchors, texts, images and buttons. Nothing here draws;
// the frontend reads these components each frame. Buttons can be pressed by code (tests, bot).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace engine {

// Root of a UI tree, laid out at a reference resolution and scaled to the screen.
class Canvas : public Component {
  ENGINE_COMPONENT(Canvas)
 public:
  Canvas() : Component(ComponentKind::kCanvas) {}
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.5f;  // 0: scale by width, 1: by height
  int sortingOrder = 0;
  // Laid into the screen's safe area by the frontend; off for a canvas whose own component
  // (the HUD's safe-area pin) applies the insets, so they do not count twice.
  bool fitSafeArea = true;
  // In a window wider than the reference shape the canvas keeps to a column of that shape in
  // the middle (a portrait game in a landscape window), and it is scaled so that the whole
  // reference canvas fits: no two pieces laid out apart at the reference size meet.
  bool portraitColumn = false;

  // Screen pixels per reference pixel on a screen of this size: the width and height ratios
  // blended in log space by matchWidthOrHeight. The one rule for drawing and for layout code.
  float ScaleFor(float width, float height) const;
};

struct Screen;
// Where a canvas lies on the screen, in pixels (origin lower-left), and its scale.
struct CanvasFrame {
  Rect area;
  float scale = 1;
};
CanvasFrame FrameCanvas(const Canvas& canvas, const Screen& screen);

// Rectangle relative to the parent rectangle: anchors (0..1 of the parent), pivot, and offsets
// of the lower-left and upper-right corners from their anchors, in reference pixels.
class RectTransform : public Component {
  ENGINE_COMPONENT(RectTransform)
 public:
  RectTransform() : Component(ComponentKind::kRectTransform) {}
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 offsetMin{-50, -50};
  Vec2 offsetMax{50, 50};

  Vec2 sizeDelta() const { return {offsetMax.x - offsetMin.x, offsetMax.y - offsetMin.y}; }
  // Sets a fixed size around the anchor point (anchorMin == anchorMax).
  void SetAnchored(Vec2 anchor, Vec2 position, Vec2 size);
  // Stretches over the parent with insets.
  void SetStretch(float left, float bottom, float right, float top);
  // The rectangle in the parent's space given the parent's rectangle.
  Rect Resolve(const Rect& parent) const;
};

enum class TextAlign { kLeft, kCenter, kRight };
// How a text meets its rectangle: kWrap breaks long lines at spaces; kShrink never wraps (only
// "\n" breaks a line) and draws smaller, down from fontSize, until every line fits the
// rectangle, so a number of any length stays inside its box.
enum class TextFit { kWrap, kShrink };

class Text : public Component {
  ENGINE_COMPONENT(Text)
 public:
  Text() : Component(ComponentKind::kText) {}
  std::string text;
  float fontSize = 40;
  Color color{1, 1, 1, 1};
  TextAlign align = TextAlign::kCenter;
  bool bold = false;
  TextFit fit = TextFit::kWrap;
};

// Grey levels, one byte a pixel, rows from the top: drawn stretched with nearest-neighbour
// sampling so that its cells stay crisp (the transfer code's QR picture).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> grey;
};

class Image : public Component {
  ENGINE_COMPONENT(Image)
 public:
  Image() : Component(ComponentKind::kImage) {}
  Color color{1, 1, 1, 1};
  std::string sprite;       // name of a sprite the frontend knows, empty for a plain rectangle
  float fillAmount = 1.0f;  // 0..1, horizontal fill from the left
  bool filled = false;      // whether fillAmount applies
  float cornerRadius = 0;   // in reference pixels; rounded panels and buttons
  // Drawn over the image's rectangle, opaque, when set; the frontend uploads each new one once.
  std::shared_ptr<const Picture> picture;
};

class Button : public Component {
  ENGINE_COMPONENT(Button)
 public:
  Button() : Component(ComponentKind::kButton) {}
  struct Binding {
    Component* target = nullptr;
    std::string operation;  // the registered name, which the bot, the lint and the UI dump read
    const Operation* op = nullptr;  // found when bound by member pointer
  };

  // Binds a named operation of a component; the name is looked up at each press.
  void Bind(Component& target, std::string operation);
  // Binds a member function of a component, found in its table now: one missing there throws
  // (Component::NeedOperation), and a press calls the entry found.
  void Bind(Component& target, OperationRef operation);
  // Extra code-side listener (the frontend's click sound, tests).
  void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }

  bool interactable = true;
  // Presses the button as a player would: ignored while it is not interactable, not active, or
  // on a dialog that waits behind another.
  // Returns whether the press was taken.
  bool Press();
  const std::vector<Binding>& bindings() const { return bindings_; }
  void RemapReferences(const CopyMap& map) override {
    for (Binding& b : bindings_) map.Remap(b.target);
  }
  int pressCount() const { return press_count_; }
  double lastPressTime = -1;  // unscaled seconds, for the frontend's press feedback

 private:
  std::vector<Binding> bindings_;
  std::vector<std::function<void()>> listeners_;
  int press_count_ = 0;
};

// How long a dialog, screen or panel just shown ignores taps, in unscaled seconds: a tap meant
// for what was there before (the second tap of a double tap) must not land on it.
inline constexpr double kDialogTapGuardSeconds = 0.4;

class GameObject;
// Seconds until a tap may reach this piece of UI, 0 when it takes taps now: the guard runs
// from the latest moment the piece or any object above it came up (made, set active, or its
// dialog brought on screen). The one rule for pointer presses and the UI dump.
double TapGuardLeft(const GameObject& piece);

// A dialog: a panel that asks the player something. Dialogs show one at a time, so that two
// never cover each other's buttons: one that opens while another is up waits, active but not
// shown, until that one closes. A dialog that `opensOver` shows at once instead, and the one it
// covers waits under it (a sub-dialog such as settings over pause, or news that must not wait).
// The engine's first step is unchanged: the dialog's object is active as its owner made it.
class Dialog : public Component {
  ENGINE_COMPONENT(Dialog)
 public:
  Dialog() : Component(ComponentKind::kDialog) {}
  bool opensOver = false;

  // Whether the dialog is the one on screen.
  bool shown() const { return shown_at_ >= 0; }
  // Unscaled seconds since it came on screen; negative while it waits or is closed.
  double shownFor() const;
  // Whether a tap may reach it: shown, and for longer than the tap guard.
  bool takesTaps() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class DialogQueue;
  double shown_at_ = -1;  // unscaled seconds, -1 while waiting or closed
};

// The open dialogs in the order they show: the first is on screen, the rest wait.
class DialogQueue {
 public:
  void Open(Dialog& d, double now);
  void Close(Dialog& d, double now);
  const Dialog* front() const { return open_.empty() ? nullptr : open_.front(); }
  const std::vector<Dialog*>& open() const { return open_; }

 private:
  std::vector<Dialog*> open_;
};

// Keeps a UI element over a point of the world, as a number rising from a dig stroke: the
// frontend centres the element on where the camera sees `point`, and leaves it out while the
// point is behind the camera. Its own anchors and offsets then give only its size.
class WorldAnchor : public Component {
  ENGINE_COMPONENT(WorldAnchor)
 public:
  Vec3 point;
};

// The screen: its size in pixels and the safe area not covered by notches or rounded corners.
struct Screen {
  int width = 1080;
  int height = 1920;
  Rect safeArea{0, 0, 1080, 1920};
  float dpi = 160;
  // Where a banner advert shows, in pixels; empty while none does. The game's portrait column
  // keeps clear of it.
  Rect bannerArea{};
  void SetSize(int w, int h) {
    width = w;
    height = h;
    safeArea = {0, 0, static_cast<float>(w), static_cast<float>(h)};
  }
};

}  // namespace engine
