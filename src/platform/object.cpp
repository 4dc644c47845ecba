/*
 * Derives world placement by walking up the parent chain on each request, and passes activity,
 * parenting and component changes on to the engine. Only local values are stored, so moving a
 * parent moves its whole subtree without touching the children, and a world setter converts its
 * input into the parent's space first. Each write to a local value or to the parent link must bump
 * the version counter, because holders of derived world values compare it. Engine notifications
 * come last, once the object's own state is complete.
 */
#include "platform/object.h"

#include <algorithm>
#include <cstring>

#include "platform/engine.h"

namespace engine {

// --- Transform ---

const std::string& Transform::name() const {
  return object_->name();
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view child_name) const {
  for (Transform* c : children_)
    if (c->name() == child_name) return c;
  return nullptr;
}

// World values are read before the link changes, since afterwards they would be derived through
// the new parent. Without keep_world the local values stay as they are, so the object moves with
// its new parent's frame.
void Transform::SetParent(Transform* parent, bool keep_world) {
  if (parent == parent_ || parent == this) return;
  const bool had_parent = parent_ != nullptr;
  const Vec3 world_pos = position();
  const Quat world_rot = rotation();
  const Vec3 world_scale = lossyScale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    ++parent_->children_version_;
  }
  parent_ = parent;
  ++version_;
  if (parent_) {
    parent_->children_.push_back(this);
    ++parent_->children_version_;
  }
  if (keep_world) {
    set_position(world_pos);
    set_rotation(world_rot);
    const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    // A world scale of 6 under a parent scale of 3 becomes a local 2; on an axis where the
    // parent's scale is 0 the world value is kept as the local one.
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    local_scale_ = {div(world_scale.x, ps.x), div(world_scale.y, ps.y), div(world_scale.z, ps.z)};
  }
  object_->engine().OnParentChanged(*object_, had_parent);
  // The new ancestors may be active where the old ones were not, or the reverse, so activity is
  // announced even though the object's own flag is unchanged.
  object_->engine().OnActiveChanged(*object_);
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  const Vec3 p = local_position_ + local_rotation_.Rotate(local_scale_.Scaled(local));
  return parent_ ? parent_->TransformPoint(p) : p;
}

// Recurses to the root first, then undoes each level in the reverse of TransformPoint: offset,
// rotation, scale. With an unrotated root at x = 10 and scale 2, world x = 14 gives (14 - 10) / 2
// = 2. A zero scale axis gives 0.
static Vec3 InverseTransformPoint(const Transform& t, const Vec3& world) {
  const Vec3 in_parent = t.parent() ? InverseTransformPoint(*t.parent(), world) : world;
  const Vec3 v = t.localRotation().Inverse().Rotate(in_parent - t.localPosition());
  const Vec3 s = t.localScale();
  auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}

Vec3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(local_position_) : local_position_;
}

void Transform::set_position(const Vec3& p) {
  local_position_ = parent_ ? InverseTransformPoint(*parent_, p) : p;
  ++version_;
}

Quat Transform::rotation() const {
  return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
}

void Transform::set_rotation(const Quat& q) {
  local_rotation_ = (parent_ ? parent_->rotation().Inverse() * q : q).Normalized();
  ++version_;
}

Vec3 Transform::lossyScale() const {
  return parent_ ? parent_->lossyScale().Scaled(local_scale_) : local_scale_;
}

void Transform::Rotate(const Vec3& euler_degrees) {
  RotateBy(Quat::FromEuler(euler_degrees));
}

// Multiplying on the right turns about the object's own axes; renormalizing keeps rounding error
// from building up over many small turns.
void Transform::RotateBy(const Quat& turn) {
  local_rotation_ = (local_rotation_ * turn).Normalized();
  ++version_;
}

void Transform::RotateEachBy(std::span<Transform* const> transforms, const Quat& turn) {
  bool known = false;
  Quat from{}, to{};
  for (Transform* t : transforms) {
    if (!t) continue;
    // Only the last distinct rotation is remembered, so equal ones share the product when they are
    // adjacent in the span. The bitwise comparison means a shared result is exactly what RotateBy
    // would give.
    if (!known || std::memcmp(&t->local_rotation_, &from, sizeof(Quat)) != 0) {
      from = t->local_rotation_;
      to = (from * turn).Normalized();
      known = true;
    }
    t->local_rotation_ = to;
    ++t->version_;
  }
}

// --- GameObject ---

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine),
      id_(engine.NextObjectId()),
      name_(std::move(name)),
      transform_(*this),
      activated_at_(engine.time().unscaledTime()) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().active_self_) return false;
  return !destroyed_;
}

void GameObject::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  // Stamped before the engine is told, so code run by that notification already reads the new
  // time.
  if (active) activated_at_ = engine_->time().unscaledTime();
  engine_->OnActiveChanged(*this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->object_ = this;
  components_.push_back(std::move(c));
  engine_->OnAttached(*components_.back());
}

void GameObject::SendMessage(std::string_view operation) {
  bool found = false;
  // Goes by index and rereads the size because a called operation may add components, which can
  // reallocate the vector; those added meanwhile are reached too.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->FindOperation(operation)) continue;
    found = true;
    c->Call(operation);
  }
  if (!found)
    engine_->log().Error("'" + name_ + "' has no component with the operation '" +
                         std::string(operation) + "'");
}

GameObject::Receivers GameObject::FindReceivers(std::string_view operation) const {
  Receivers r;
  r.object = this;
  r.components = components_.size();
  for (const auto& c : components_)
    if (const Operation* op = c->FindOperation(operation)) r.list.emplace_back(c.get(), op);
  return r;
}

// Does not check that the list is still valid; the sender confirms that with Current and otherwise
// calls FindReceivers again.
void GameObject::SendMessage(const Receivers& receivers, std::string_view operation) {
  for (const auto& [c, op] : receivers.list)
    engine_->Guarded(c, op->name, [c = c, op = op] { op->call(*c); });
  if (receivers.list.empty())
    engine_->log().Error("'" + name_ + "' has no component with the operation '" +
                         std::string(operation) + "'");
}

}  // namespace engine
