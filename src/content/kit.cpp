/*
 * Turns plain values such as names, positions, colours and labels into engine objects, and keeps
 * no layout state of its own. On the 3D side, figures are assembled from meshes hung on unscaled
 * pivots. On the UI side, every widget starts as a rectangle node that then receives an image, a
 * text or a canvas. Buttons combine these steps, and pass their colour through a luminance test
 * that settles both the face and the label.
 */
#include "content/kit.h"
#include "platform/render.h"
#include "platform/ui.h"

#include <cmath>

namespace content {

MaterialRef Mat(const std::string& name, Color c, const std::string& texture) {
  return engine::Material::Make(name, c, texture);
}

// The scale set here also applies to any child, so parts that belong together hang from a Node,
// whose scale is left alone, and not from another Shape.
engine::GameObject& Shape(engine::Engine& e, const std::string& name, engine::Transform* parent,
                          Vec3 local_pos, Vec3 size, const MaterialRef& m, engine::Mesh mesh) {
  auto& o = e.CreateObject(name, parent);
  o.transform().set_localPosition(local_pos);
  o.transform().set_localScale(size);
  auto& r = o.AddComponent<engine::MeshRenderer>();
  r.mesh = mesh;
  r.material = m;
  return o;
}

engine::GameObject& Node(engine::Engine& e, const std::string& name, engine::Transform* parent,
                         Vec3 local_pos) {
  auto& o = e.CreateObject(name, parent);
  o.transform().set_localPosition(local_pos);
  return o;
}

void Figure(engine::Engine& e, engine::Transform& root, Color shirt, Color helmet,
            const std::string& tool) {
  // These materials are made on the first call and shared by every later figure, so changing one
  // changes them all. Shirt and helmet depend on the arguments and are made per call.
  static const MaterialRef skin = Mat("Skin", palette::kSkin);
  static const MaterialRef denim = Mat("Denim", palette::kDenim);
  static const MaterialRef boots = Mat("Boots", palette::kRubber);
  static const MaterialRef steel = Mat("Steel", palette::kSteel);
  static const MaterialRef wood = Mat("Handle", palette::kWood);
  const MaterialRef shirt_m = Mat("Shirt", shirt);
  const MaterialRef helmet_m = Mat("Helmet", helmet);
  Shape(e, "Torso", &root, {0, 1.05f, 0}, {0.46f, 0.56f, 0.28f}, shirt_m);
  Shape(e, "Vest", &root, {0, 1.08f, -0.02f}, {0.48f, 0.18f, 0.3f}, Mat("Vest", palette::kOrange));
  Shape(e, "Head", &root, {0, 1.52f, 0}, {0.28f, 0.3f, 0.28f}, skin, engine::Mesh::kSphere);
  Shape(e, "Helmet", &root, {0, 1.66f, 0}, {0.34f, 0.16f, 0.34f}, helmet_m, engine::Mesh::kSphere);
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -0.12f : 0.12f;
    // The node sits at the hip and the meshes hang below it, so rotating the node swings the whole
    // leg; the arms do the same from the shoulder.
    auto& leg = Node(e, side == 0 ? "LegL" : "LegR", &root, {x, 0.78f, 0});
    Shape(e, "Leg", &leg.transform(), {0, -0.38f, 0}, {0.17f, 0.72f, 0.2f}, denim);
    Shape(e, "Boot", &leg.transform(), {0, -0.74f, 0.04f}, {0.19f, 0.1f, 0.28f}, boots);
    auto& arm = Node(e, side == 0 ? "ArmL" : "ArmR", &root, {side == 0 ? -0.3f : 0.3f, 1.3f, 0});
    Shape(e, "Arm", &arm.transform(), {0, -0.26f, 0}, {0.13f, 0.52f, 0.14f}, shirt_m);
    Shape(e, "Hand", &arm.transform(), {0, -0.55f, 0}, {0.12f, 0.12f, 0.12f}, skin,
          engine::Mesh::kSphere);
  }
  // A child of the root, not of an arm, so turning an arm does not carry the tool along.
  auto& t = Node(e, "Tool", &root, {0.3f, 0.78f, 0.18f});
  // Any other text, an empty one included, gives the hammer.
  if (tool == "shovel") {
    Shape(e, "Handle", &t.transform(), {0, 0.2f, 0.1f}, {0.05f, 0.9f, 0.05f}, wood,
          engine::Mesh::kCylinder);
    Shape(e, "Blade", &t.transform(), {0, -0.3f, 0.12f}, {0.26f, 0.3f, 0.04f}, steel);
  } else {
    Shape(e, "Handle", &t.transform(), {0, 0.05f, 0.15f}, {0.05f, 0.5f, 0.05f}, wood,
          engine::Mesh::kCylinder);
    Shape(e, "HammerHead", &t.transform(), {0, 0.3f, 0.15f}, {0.22f, 0.1f, 0.1f}, steel);
  }
}

Anchors At(Vec2 anchor, Vec2 pos, Vec2 size) {
  // Pivot at the centre: pos is where the centre sits relative to the anchor.
  return {anchor,
          anchor,
          {pos.x - size.x / 2, pos.y - size.y / 2},
          {pos.x + size.x / 2, pos.y + size.y / 2}};
}

// Right and top are negated because the upper offset counts from the parent's top right corner:
// Fill(8, 8, 8, 8) gives offsets (8, 8) and (-8, -8).
Anchors Fill(float left, float bottom, float right, float top) {
  return {{0, 0}, {1, 1}, {left, bottom}, {-right, -top}};
}

engine::GameObject& UiNode(engine::Engine& e, const std::string& name, engine::Transform* parent,
                           const Anchors& a) {
  auto& o = e.CreateObject(name, parent);
  auto& r = o.AddComponent<engine::RectTransform>();
  r.anchorMin = a.min;
  r.anchorMax = a.max;
  r.offsetMin = a.offset_min;
  r.offsetMax = a.offset_max;
  return o;
}

engine::Image& UiImage(engine::Engine& e, const std::string& name, engine::Transform* parent,
                       const Anchors& a, Color c, float radius) {
  auto& img = UiNode(e, name, parent, a).AddComponent<engine::Image>();
  img.color = c;
  img.cornerRadius = radius;
  return img;
}

engine::Text& UiText(engine::Engine& e, const std::string& name, engine::Transform* parent,
                     const Anchors& a, const std::string& text, float size, Color c,
                     engine::TextAlign align, bool bold) {
  auto& t = UiNode(e, name, parent, a).AddComponent<engine::Text>();
  t.text = text;
  t.fontSize = size;
  t.color = c;
  t.align = align;
  t.bold = bold;
  return t;
}

namespace {

// Relative luminance, 0 for black to 1 for white: each channel is made linear before weighting,
// and alpha is ignored.
float Luminance(Color c) {
  auto lin = [](float v) {
    return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

// Light enough for dark text; anything darker carries white text.
constexpr float kLightFace = 0.45f;
// Dark enough that white and gold text both reach 4.5 : 1, also while a card glows.
constexpr float kDarkFace = 0.075f;

}  // namespace

// Safety yellow, at about 0.59, is kept; steel, at about 0.29, is darkened in 5% steps down to
// kDarkFace. For channels within 0 to 1 that limit ends the loop before the 40 steps run out.
Color ReadableFace(Color c) {
  if (Luminance(c) >= kLightFace) return c;
  for (int i = 0; i < 40 && Luminance(c) > kDarkFace; ++i)
    c = {c.r * 0.95f, c.g * 0.95f, c.b * 0.95f, c.a};
  return c;
}

// Uses the same threshold as ReadableFace, so a kept face gets dark text and a darkened one white.
Color LabelOn(Color face) {
  return Luminance(face) >= kLightFace ? palette::kTextDark : palette::kText;
}

std::string OperationName(const engine::Component& target, engine::OperationRef operation) {
  return std::string(target.NeedOperation(operation).name);
}

// An empty label creates no text child, so a search for the button's Text would then find none.
engine::Button& UiButton(engine::Engine& e, const std::string& name, engine::Transform* parent,
                         const Anchors& a, Color c, const std::string& label,
                         engine::Component& target, engine::OperationRef operation,
                         float label_size) {
  const Color face = ReadableFace(c);
  auto& img = UiImage(e, name, parent, a, face, 28);
  auto& b = img.gameObject().AddComponent<engine::Button>();
  b.Bind(target, operation);
  if (!label.empty())
    UiText(e, "Label", &img.transform(), Fill(8, 8, 8, 8), label, label_size, LabelOn(face),
           engine::TextAlign::kCenter, true);
  return b;
}

engine::GameObject& UiCanvas(engine::Engine& e, const std::string& name, int sorting) {
  auto& o = UiNode(e, name, nullptr, Fill());
  auto& c = o.AddComponent<engine::Canvas>();
  c.referenceResolution = {1080, 1920};
  c.sortingOrder = sorting;
  c.portraitColumn = true;
  return o;
}

}  // namespace content
