// Trigger volumes: box and sphere colliders. When a collider starts or stops overlapping a
// trigger collider, OnTriggerEnter / OnTriggerExit run once on the components of both objects,
// each given the other collider (its object's tag and name tell who it is). Moving colliders
// (agents walking through) are tested every frame.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/math.h"

namespace engine {

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center{};  // in the object's local space

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider() = default;
  Collider(const Collider&) = default;
};

// A box of the given size (local units) around center; scaled by the object's scale.
class BoxCollider : public Collider {
  ENGINE_COMPONENT(BoxCollider)
 public:
  Vec3 size{1, 1, 1};
};

class SphereCollider : public Collider {
  ENGINE_COMPONENT(SphereCollider)
 public:
  float radius = 0.5f;  // scaled by the largest axis of the object's scale
};

class TriggerSystem : public FrameSystem {
 public:
  void Step(Engine& engine, float scaled_dt) override;
  void Add(Collider* c);
  void Remove(Collider* c);
  size_t colliderCount() const { return colliders_.size(); }

 private:
  std::vector<Collider*> colliders_;
  std::set<std::pair<Collider*, Collider*>> touching_;  // (trigger, other)
};

// Whether two colliders overlap now, in world space.
bool Overlaps(const Collider& a, const Collider& b);

}  // namespace engine
