// Scene objects and their transforms. A GameObject has an active flag, a name, a tag, one
// Transform and any number of components. Objects are owned by the engine's current scene (or
// by the survivors kept across scene loads) and are made with Engine::CreateObject.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace engine {

class Engine;
class GameObject;

// Position, rotation and scale relative to the parent; world values are derived on request.
class Transform {
 public:
  explicit Transform(GameObject& owner) : object_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *object_; }
  const std::string& name() const;

  Transform* parent() const { return parent_; }
  // keep_world: the object keeps its world position, rotation and (approximately) scale.
  void SetParent(Transform* parent, bool keep_world = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;  // null when out of range
  const std::vector<Transform*>& children() const { return children_; }
  Transform* Find(std::string_view child_name) const;  // direct child by name

  Vec3 localPosition() const { return local_position_; }
  void set_localPosition(const Vec3& p) {
    local_position_ = p;
    ++version_;
  }
  Quat localRotation() const { return local_rotation_; }
  void set_localRotation(const Quat& q) {
    local_rotation_ = q.Normalized();
    ++version_;
  }
  Vec3 localEulerAngles() const { return local_rotation_.ToEuler(); }
  void set_localEulerAngles(const Vec3& e) {
    local_rotation_ = Quat::FromEuler(e);
    ++version_;
  }
  Vec3 localScale() const { return local_scale_; }
  void set_localScale(const Vec3& s) {
    local_scale_ = s;
    ++version_;
  }

  Vec3 position() const;
  void set_position(const Vec3& p);
  Quat rotation() const;
  void set_rotation(const Quat& q);
  Vec3 eulerAngles() const { return rotation().ToEuler(); }
  void set_eulerAngles(const Vec3& e) { set_rotation(Quat::FromEuler(e)); }
  Vec3 lossyScale() const;

  // Turns by Euler angles about the object's own axes.
  void Rotate(const Vec3& euler_degrees);
  // The same turn given as a rotation, for callers that turn by one fixed amount every frame.
  void RotateBy(const Quat& turn);
  // RotateBy for each of them (nulls skipped); those with the same local rotation share one
  // product, so a set of wheels turning together costs one turn.
  static void RotateEachBy(std::span<Transform* const> transforms, const Quat& turn);
  Vec3 TransformPoint(const Vec3& local) const;
  // Counts the changes of the local position, rotation, scale and parent: with the object's
  // id, the same count along the parents tells that the world values are as they were.
  uint64_t version() const { return version_; }
  // Counts the changes of the direct children: one added, removed or renamed.
  uint64_t childrenVersion() const { return children_version_; }

 private:
  friend class Engine;
  friend class GameObject;

  GameObject* object_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 local_position_{};
  Quat local_rotation_{};
  Vec3 local_scale_{1, 1, 1};
  uint64_t version_ = 0;
  uint64_t children_version_ = 0;
};

class GameObject {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Engine& engine() const { return *engine_; }
  uint64_t id() const { return id_; }
  const std::string& name() const { return name_; }
  void set_name(std::string name) {
    name_ = std::move(name);
    if (transform_.parent_) ++transform_.parent_->children_version_;
  }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  // Unscaled seconds when the object was made or last set active: when the screen, panel or
  // piece it heads came up (the tap guard reads it).
  double activatedAt() const { return activated_at_; }
  bool destroyed() const { return destroyed_; }
  bool survivesLoads() const { return survives_; }
  // How its subtree looks has settled (a finished building's parts): nothing in it moves or
  // changes until the next Settle, so a renderer may keep it drawn as one piece, made once.
  // 0 while it may change at any frame; each Settle gives a new number, a new look.
  uint32_t settled() const { return settled_; }
  void Settle() { settled_ = settled_ + 1 == 0 ? 1 : settled_ + 1; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // This object first, then the nearest ancestor that has one.
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (auto* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* c = GetComponent<T>()) return c;
    for (Transform* child : transform_.children())
      if (auto* c = child->gameObject().GetComponentInChildren<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls the named operation on every component that has it (animation events use this).
  // Logs an error when no component has it.
  void SendMessage(std::string_view operation);
  // The components that answer a message and their entries, found once for a sender that sends
  // it again and again (an animation's events). Components are only ever added to an object,
  // so the list stays true while the object has as many as when it was found (a copied
  // sender's list, found on the original, is not).
  struct Receivers {
    const GameObject* object = nullptr;
    size_t components = 0;
    std::vector<std::pair<Component*, const Operation*>> list;
  };
  Receivers FindReceivers(std::string_view operation) const;
  bool Current(const Receivers& r) const {
    return r.object == this && r.components == components_.size();
  }
  // As SendMessage, to receivers found before.
  void SendMessage(const Receivers& receivers, std::string_view operation);

 private:
  friend class Engine;
  friend class Transform;

  void Attach(std::unique_ptr<Component> c);

  Engine* engine_;
  uint64_t id_;
  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_self_ = true;
  double activated_at_ = 0;
  bool destroyed_ = false;
  bool survives_ = false;
  uint32_t settled_ = 0;
  bool awake_pending_ = true;  // components wait for their creation step
};

}  // namespace engine
