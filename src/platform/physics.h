// Trigger volumes: box and sphere colliders. When a collider starts or stops overlapping a
// trigger collider, OnTriggerEnter / OnTriggerExit run once on the components of both objects,
// each given the other collider (its object's tag and name tell who it is). Moving colliders
// (agents walking through) are tested every frame.
#pragma once

#include <cstdint>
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

// A collider in world space, as the overlap tests take it.
struct TriggerShape {
  enum Kind { kNone, kBox, kSphere } kind = kNone;
  Vec3 centre{};
  Vec3 axis[3]{};   // box axes in world space (unit length)
  float half[3]{};  // box half extents along those axes
  float radius = 0;
  float reach = 0;  // a little more than the farthest point from the centre: a quick first test
};

// What a collider's world shape was made from: its own size, and the id and change count of
// every transform from its object up to the root. The same key, the same shape.
struct TriggerShapeKey {
  static constexpr int kMaxDepth = 8;  // deeper objects are shaped anew every frame
  int depth = -1;                      // -1: nothing kept
  struct Link {
    uint64_t id, version;
  } links[kMaxDepth]{};
  Vec3 center{}, size{};
  float radius = 0;
};

class TriggerSystem : public FrameSystem {
 public:
  void Step(Engine& engine, float scaled_dt) override;
  void Add(Collider* c);
  void Remove(Collider* c);
  size_t colliderCount() const { return colliders_.size(); }

 private:
  struct Entry {
    Collider* collider;
    uint64_t serial;                   // tells a re-enabled collider from its earlier self
    const BoxCollider* box = nullptr;  // the collider as what it is, found once
    const SphereCollider* sphere = nullptr;
    TriggerShapeKey key{};  // the shape below is made again only when this changes
    TriggerShape shape{};
  };
  struct Touch {
    Collider* a;  // a trigger
    Collider* b;
    uint64_t serial_a, serial_b;
    bool seen;  // still overlapping in this frame's test
  };
  bool Live(const Collider* c, uint64_t serial) const;
  void Report(Engine& engine, const Touch& pair, bool enter);

  std::vector<Entry> colliders_;       // enabled colliders, in the order they were enabled
  std::vector<Touch> touching_;        // overlapping pairs, in the order they began
  std::vector<Touch> exits_, enters_;  // this frame's changes (kept to reuse their storage)
  uint64_t next_serial_ = 0;
};

// Whether two colliders overlap now, in world space.
bool Overlaps(const Collider& a, const Collider& b);

}  // namespace engine
