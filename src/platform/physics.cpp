// Trigger volumes: overlap tests between box and sphere colliders in world space, and the
// enter/exit reports the game's bulldozers and goal volumes react to.
//
// Each frame tests every pair that includes a trigger, in the order the colliders were enabled,
// so runs under a fixed step report the same calls in the same order. Boxes are oriented (they
// turn with their object). A collider that is disabled, deactivated or destroyed leaves its
// pairs without an exit, and the system forgets it at that moment, so it is never reached again.
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

using Shape = TriggerShape;

Vec3 Abs(const Vec3& v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

Shape ShapeOf(const Collider& c, const BoxCollider* box, const SphereCollider* sphere) {
  Shape s;
  const Transform& t = c.transform();
  const Vec3 scale = Abs(t.lossyScale());
  s.centre = t.TransformPoint(c.center);
  if (box) {
    const Quat r = t.rotation();
    s.kind = Shape::kBox;
    s.axis[0] = r.Rotate({1, 0, 0});
    s.axis[1] = r.Rotate({0, 1, 0});
    s.axis[2] = r.Rotate({0, 0, 1});
    const Vec3 half = Abs(box->size).Scaled(scale) * 0.5f;
    s.half[0] = half.x;
    s.half[1] = half.y;
    s.half[2] = half.z;
    s.reach = half.Length();
  } else if (sphere) {
    s.kind = Shape::kSphere;
    s.radius = std::fabs(sphere->radius) * std::max({scale.x, scale.y, scale.z});
    s.reach = s.radius;
  }
  // Widened well past any rounding, so that it never turns away a pair the exact test takes.
  s.reach = s.reach * 1.01f + 1e-3f;
  return s;
}

Shape ShapeOf(const Collider& c) {
  return ShapeOf(c, dynamic_cast<const BoxCollider*>(&c), dynamic_cast<const SphereCollider*>(&c));
}

// The key of a collider's shape now; depth stays -1 past TriggerShapeKey::kMaxDepth.
TriggerShapeKey KeyOf(const Collider& c, const BoxCollider* box, const SphereCollider* sphere) {
  TriggerShapeKey k;
  int depth = 0;
  for (const Transform* t = &c.transform(); t; t = t->parent()) {
    if (depth == TriggerShapeKey::kMaxDepth) return k;
    k.links[depth++] = {t->gameObject().id(), t->version()};
  }
  k.depth = depth;
  k.center = c.center;
  if (box) k.size = box->size;
  if (sphere) k.radius = sphere->radius;
  return k;
}

bool SameKey(const TriggerShapeKey& a, const TriggerShapeKey& b) {
  if (a.depth < 0 || a.depth != b.depth) return false;
  for (int i = 0; i < a.depth; ++i)
    if (a.links[i].id != b.links[i].id || a.links[i].version != b.links[i].version) return false;
  // Bitwise, so that a size that is not a number still counts as unchanged.
  return std::memcmp(&a.center, &b.center, sizeof(Vec3)) == 0 &&
         std::memcmp(&a.size, &b.size, sizeof(Vec3)) == 0 &&
         std::memcmp(&a.radius, &b.radius, sizeof(float)) == 0;
}

// Comparisons are written so that a position that is not a number never overlaps.
bool SpheresOverlap(const Shape& a, const Shape& b) {
  const float r = a.radius + b.radius;
  return (b.centre - a.centre).SqrLength() <= r * r;
}

bool BoxSphereOverlap(const Shape& box, const Shape& sphere) {
  const Vec3 d = sphere.centre - box.centre;
  float outside = 0;  // squared distance from the sphere's centre to the box
  for (int i = 0; i < 3; ++i) {
    const float along = d.Dot(box.axis[i]);
    const float excess = std::fabs(along) - box.half[i];
    if (excess > 0) outside += excess * excess;
  }
  return outside <= sphere.radius * sphere.radius;
}

// Separating-axis test of two oriented boxes: the three axes of each, and their nine crosses.
bool BoxesOverlap(const Shape& a, const Shape& b) {
  float r[3][3], abs_r[3][3];
  const float kEpsilon = 1e-6f;  // keeps near-parallel edges from producing a false axis
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = a.axis[i].Dot(b.axis[j]);
      abs_r[i][j] = std::fabs(r[i][j]) + kEpsilon;
    }
  const Vec3 d = b.centre - a.centre;
  const float t[3] = {d.Dot(a.axis[0]), d.Dot(a.axis[1]), d.Dot(a.axis[2])};
  const float* ea = a.half;
  const float* eb = b.half;
  auto apart = [](float distance, float reach) { return !(std::fabs(distance) <= reach); };

  for (int i = 0; i < 3; ++i) {
    const float rb = eb[0] * abs_r[i][0] + eb[1] * abs_r[i][1] + eb[2] * abs_r[i][2];
    if (apart(t[i], ea[i] + rb)) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = ea[0] * abs_r[0][j] + ea[1] * abs_r[1][j] + ea[2] * abs_r[2][j];
    const float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (apart(tj, ra + eb[j])) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = ea[i1] * abs_r[i2][j] + ea[i2] * abs_r[i1][j];
      const float rb = eb[j1] * abs_r[i][j2] + eb[j2] * abs_r[i][j1];
      if (apart(t[i2] * r[i1][j] - t[i1] * r[i2][j], ra + rb)) return false;
    }
  }
  return true;
}

bool ShapesOverlap(const Shape& a, const Shape& b) {
  if (a.kind == Shape::kNone || b.kind == Shape::kNone) return false;
  // Plainly too far apart for any point of the two to meet; anything not a finite number is
  // left to the exact tests below.
  const float reach = a.reach + b.reach;
  const float apart = (b.centre - a.centre).SqrLength();
  if (std::isfinite(apart) && apart > reach * reach) return false;
  if (a.kind == Shape::kSphere && b.kind == Shape::kSphere) return SpheresOverlap(a, b);
  if (a.kind == Shape::kBox && b.kind == Shape::kBox) return BoxesOverlap(a, b);
  return a.kind == Shape::kBox ? BoxSphereOverlap(a, b) : BoxSphereOverlap(b, a);
}

}  // namespace

bool Overlaps(const Collider& a, const Collider& b) {
  return ShapesOverlap(ShapeOf(a), ShapeOf(b));
}

// --- colliders ---

void Collider::OnEnable() {
  engine().System<TriggerSystem>().Add(this);
}

void Collider::OnDisable() {
  if (auto* s = engine().GetSystem<TriggerSystem>()) s->Remove(this);
}

// --- the per-frame system ---

void TriggerSystem::Add(Collider* c) {
  if (!c) return;
  for (const Entry& e : colliders_)
    if (e.collider == c) return;
  colliders_.push_back({c, ++next_serial_, dynamic_cast<const BoxCollider*>(c),
                        dynamic_cast<const SphereCollider*>(c)});
}

void TriggerSystem::Remove(Collider* c) {
  // Its pairs end silently, and nothing here points at it afterwards.
  std::erase_if(colliders_, [c](const Entry& e) { return e.collider == c; });
  std::erase_if(touching_, [c](const Touch& t) { return t.a == c || t.b == c; });
}

bool TriggerSystem::Live(const Collider* c, uint64_t serial) const {
  for (const Entry& e : colliders_)
    if (e.collider == c) return e.serial == serial;
  return false;
}

void TriggerSystem::Step(Engine& engine, float /*scaled_dt*/) {
  bool any_trigger = false;
  for (const Entry& e : colliders_) any_trigger = any_trigger || e.collider->isTrigger;
  if (!any_trigger && touching_.empty()) return;

  // World shapes are made again only for colliders that moved (or changed size).
  for (Entry& e : colliders_) {
    TriggerShapeKey key = KeyOf(*e.collider, e.box, e.sphere);
    if (SameKey(key, e.key)) continue;
    e.shape = ShapeOf(*e.collider, e.box, e.sphere);
    e.key = key;
  }

  for (Touch& t : touching_) t.seen = false;
  enters_.clear();
  exits_.clear();
  const size_t n = colliders_.size();
  for (size_t i = 0; i < n; ++i) {
    Collider* a = colliders_[i].collider;
    if (!a->isTrigger) continue;
    for (size_t j = 0; j < n; ++j) {
      Collider* b = colliders_[j].collider;
      if (j == i || (b->isTrigger && j < i)) continue;     // two triggers: test the pair once
      if (&a->gameObject() == &b->gameObject()) continue;  // an object does not touch itself
      if (!ShapesOverlap(colliders_[i].shape, colliders_[j].shape)) continue;
      auto known = std::find_if(touching_.begin(), touching_.end(), [&](const Touch& t) {
        return (t.a == a && t.b == b) || (t.a == b && t.b == a);
      });
      if (known != touching_.end()) {
        known->seen = true;
        continue;
      }
      const Touch touch{a, b, colliders_[i].serial, colliders_[j].serial, true};
      touching_.push_back(touch);
      enters_.push_back(touch);
    }
  }
  // Pairs not seen this frame have come apart (or no longer include a trigger).
  for (const Touch& t : touching_)
    if (!t.seen) exits_.push_back(t);
  std::erase_if(touching_, [](const Touch& t) { return !t.seen; });

  // Handlers may move, enable, disable or destroy anything: the lists above are ours alone.
  for (const Touch& t : exits_) Report(engine, t, false);
  for (const Touch& t : enters_) Report(engine, t, true);
}

void TriggerSystem::Report(Engine& engine, const Touch& pair, bool enter) {
  auto live = [&] { return Live(pair.a, pair.serial_a) && Live(pair.b, pair.serial_b); };
  const char* operation = enter ? "OnTriggerEnter" : "OnTriggerExit";
  Collider* const sides[2][2] = {{pair.a, pair.b}, {pair.b, pair.a}};
  for (const auto& side : sides) {
    if (!live()) return;
    Collider& other = *side[1];
    const auto& components = side[0]->gameObject().components();
    // By index: a handler may add components to this object.
    for (size_t k = 0; k < components.size(); ++k) {
      Component* c = components[k].get();
      engine.Guarded(c, operation, [&] {
        if (enter)
          c->OnTriggerEnter(other);
        else
          c->OnTriggerExit(other);
      });
      // A handler that disabled either collider ended the pair: no one hears of it again.
      if (!live()) return;
    }
  }
}

}  // namespace engine
