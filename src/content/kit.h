// Small builders the scene functions share: meshes, figures, UI widgets and the game's palette.
// Positions are metres (one unit one metre), UI sizes reference pixels of a 1080 x 1920 canvas.
#pragma once

#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace content {

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using MaterialRef = std::shared_ptr<engine::Material>;

// The game's colours, so that every scene speaks one visual language.
namespace palette {
inline constexpr Color kGrass{0.47f, 0.70f, 0.33f, 1};
inline constexpr Color kRoad{0.36f, 0.37f, 0.40f, 1};
inline constexpr Color kSoil{0.55f, 0.38f, 0.22f, 1};
inline constexpr Color kSafetyYellow{0.98f, 0.76f, 0.12f, 1};
inline constexpr Color kOrange{0.96f, 0.52f, 0.15f, 1};
inline constexpr Color kSkin{0.93f, 0.74f, 0.58f, 1};
inline constexpr Color kDenim{0.20f, 0.33f, 0.58f, 1};
inline constexpr Color kSteel{0.55f, 0.58f, 0.62f, 1};
inline constexpr Color kRubber{0.12f, 0.12f, 0.13f, 1};
inline constexpr Color kWood{0.62f, 0.44f, 0.26f, 1};
inline constexpr Color kWhite{0.96f, 0.96f, 0.94f, 1};
inline constexpr Color kPanel{0.10f, 0.13f, 0.22f, 0.88f};
inline constexpr Color kPanelSolid{0.13f, 0.17f, 0.28f, 1};
inline constexpr Color kButtonGreen{0.25f, 0.72f, 0.35f, 1};
inline constexpr Color kButtonBlue{0.20f, 0.52f, 0.90f, 1};
inline constexpr Color kButtonPurple{0.58f, 0.35f, 0.85f, 1};
inline constexpr Color kGold{1.0f, 0.82f, 0.20f, 1};
inline constexpr Color kText{1, 1, 1, 1};
inline constexpr Color kTextDark{0.12f, 0.12f, 0.15f, 1};
}  // namespace palette

MaterialRef Mat(const std::string& name, Color c, const std::string& texture = {});

// An object with a mesh renderer; `size` becomes its local scale.
engine::GameObject& Shape(engine::Engine& e, const std::string& name, engine::Transform* parent,
                          Vec3 local_pos, Vec3 size, const MaterialRef& m,
                          engine::Mesh mesh = engine::Mesh::kBox);
// An empty object placed at a local position.
engine::GameObject& Node(engine::Engine& e, const std::string& name,
                         engine::Transform* parent = nullptr, Vec3 local_pos = {});

// A worker figure (digger man or builder): torso, head with helmet, arms, legs and a tool,
// named so the renderer can pose them ("ArmL", "ArmR", "LegL", "LegR", "Tool").
void Figure(engine::Engine& e, engine::Transform& root, Color shirt, Color helmet,
            const std::string& tool);

// --- UI ---
struct Anchors {
  Vec2 min, max;
  Vec2 offset_min, offset_max;
};
// Anchored at one point with a fixed size.
Anchors At(Vec2 anchor, Vec2 pos, Vec2 size);
// Stretched over the parent with insets (left, bottom, right, top).
Anchors Fill(float left = 0, float bottom = 0, float right = 0, float top = 0);

engine::GameObject& UiNode(engine::Engine& e, const std::string& name, engine::Transform* parent,
                           const Anchors& a);
engine::Image& UiImage(engine::Engine& e, const std::string& name, engine::Transform* parent,
                       const Anchors& a, Color c, float radius = 0);
engine::Text& UiText(engine::Engine& e, const std::string& name, engine::Transform* parent,
                     const Anchors& a, const std::string& text, float size,
                     Color c = palette::kText, engine::TextAlign align = engine::TextAlign::kCenter,
                     bool bold = false);
// A text that shrinks to its box instead of wrapping, for what can grow to any length (amounts,
// levels, names): returns it.
inline engine::Text& ShrinkToFit(engine::Text& t) {
  t.fit = engine::TextFit::kShrink;
  return t;
}
// Button faces and their labels stand out from each other by at least 4.5 : 1: a dark or
// mid colour is darkened until white (and gold) text reads on it; a light one keeps its colour
// and takes dark text.
Color ReadableFace(Color c);
Color LabelOn(Color face);
// A coloured, rounded button bound to a component operation, with a centred label; its face
// colour is made readable as above.
// The name `target`'s class registered for `operation`, for the objects named after it.
std::string OperationName(const engine::Component& target, engine::OperationRef operation);
engine::Button& UiButton(engine::Engine& e, const std::string& name, engine::Transform* parent,
                         const Anchors& a, Color c, const std::string& label,
                         engine::Component& target, engine::OperationRef operation,
                         float label_size = 44);
// A canvas with a 1080 x 1920 reference resolution, kept to a portrait column in the middle
// of a wider window.
engine::GameObject& UiCanvas(engine::Engine& e, const std::string& name, int sorting = 0);

}  // namespace content
