// Components: the game's code lives in classes derived from Component, attached to scene
// objects. Start here when writing a new game class:
//
//   class Truck : public engine::Component {
//     ENGINE_COMPONENT(Truck)
//    public:
//     void Start() override { Invoke("CheckNewIndexAdded", 2.0f); }
//     std::span<const engine::Operation> Operations() const override {
//       static const engine::Operation ops[] = {
//           engine::Op<&Truck::CheckNewIndexAdded>("CheckNewIndexAdded")};
//       return ops;
//     }
//     void CheckNewIndexAdded();
//   };
//
// Lifecycle: Awake (creation step, the first time the object is active), Start (before the
// object's first frame; in a loading scene after every object has been awoken), Update (every
// frame while active), trigger enter/exit, and OnEnable/OnDisable around active periods.
// Delayed calls and routines run in game time and end with the component.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/routine.h"

namespace engine {

class Collider;
class Engine;
class GameObject;
class Transform;
class Component;

// A named operation of a component, callable by delayed calls, buttons and animation events.
struct Operation {
  std::string_view name;
  void (*call)(Component&);
};

namespace detail {
template <class T>
struct MemberOf;
template <class C>
struct MemberOf<void (C::*)()> {
  using type = C;
};
}  // namespace detail

namespace detail {
// One function per member function: an operation's entry and a binding by member pointer hold
// the same address, so a binding finds its entry by it.
template <auto Fn>
void CallMember(Component& c) {
  using C = typename MemberOf<decltype(Fn)>::type;
  (static_cast<C&>(c).*Fn)();
}
// The member pointer as the compiler spells it (GCC and Clang both name the template's
// argument in the function's name), for the message of a binding that fails.
template <auto Fn>
const char* SpellMember() {
  return __PRETTY_FUNCTION__;
}
}  // namespace detail

// Builds an Operation entry from a member function taking no arguments.
template <auto Fn>
constexpr Operation Op(std::string_view name) {
  return {name, &detail::CallMember<Fn>};
}

// A member function to bind a button or a delayed call to, as the compiler knows it: a renamed
// function fails the build, and the binding finds the name its class registered for it
// (`Component::NeedOperation`).
//   button.Bind(economy, engine::Ref<&Economy::OnClickSpeed>);
struct OperationRef {
  void (*call)(Component&);
  const char* (*spelled)();
};
template <auto Fn>
inline constexpr OperationRef Ref{&detail::CallMember<Fn>, &detail::SpellMember<Fn>};

// What a template's tree became in its copy (objects, transforms, components), so that each
// copied component can point into the copy where the original pointed into the template.
// References to anything outside the template stay as they are.
class CopyMap {
 public:
  void Add(const GameObject* original, GameObject* copy) { objects_[original] = copy; }
  void Add(const Transform* original, Transform* copy) { transforms_[original] = copy; }
  void Add(const Component* original, Component* copy) { components_[original] = copy; }

  void Remap(GameObject*& ref) const { Swap(objects_, ref); }
  void Remap(Transform*& ref) const { Swap(transforms_, ref); }
  // Any component class: found by its Component part, so a subclass finds its copy.
  template <class T>
  requires std::is_base_of_v<Component, T>
  void Remap(T*& ref) const {
    if (!ref) return;
    const auto it = components_.find(ref);
    if (it != components_.end()) ref = static_cast<T*>(it->second);
  }
  template <class T>
  void Remap(std::vector<T*>& refs) const {
    for (T*& r : refs) Remap(r);
  }

 private:
  template <class T>
  static void Swap(const std::unordered_map<const T*, T*>& map, T*& ref) {
    if (!ref) return;
    const auto it = map.find(ref);
    if (it != map.end()) ref = it->second;
  }
  std::unordered_map<const GameObject*, GameObject*> objects_;
  std::unordered_map<const Transform*, Transform*> transforms_;
  std::unordered_map<const Component*, Component*> components_;
};

// The platform classes the frontend draws or plays, told apart in one comparison per component
// instead of a name or a cast; a subclass keeps the kind of the platform class it extends.
enum class ComponentKind : unsigned char {
  kOther,
  kRectTransform,
  kImage,
  kText,
  kButton,
  kCanvas,
  kDialog,
  kMeshRenderer,
  kParticleSystem,
  kParticleRenderer,
  kLight,
  kCamera,
  kAudioSource,
  kAnimator,
};

class Component {
 public:
  virtual ~Component();

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  Engine& engine() const;

  // A disabled component gets no Update and its OnDisable runs; routines and delayed calls go on.
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Expires when this component is destroyed; lets a connection or callback held elsewhere
  // tell whether it still exists. A copy has a lifetime of its own.
  std::weak_ptr<const void> lifetime() const;

  ComponentKind kind() const { return kind_; }
  virtual std::string_view ClassName() const = 0;
  virtual std::span<const Operation> Operations() const { return {}; }
  const Operation* FindOperation(std::string_view name) const;
  // The entry of this component's table that calls `op`, or nullptr.
  const Operation* FindOperation(OperationRef op) const;
  // As FindOperation, for a binding made while a scene is built: a member function missing
  // from the table is a mistake in the code, and throws std::logic_error saying which class
  // lacks which function and where to register it.
  const Operation& NeedOperation(OperationRef op) const;
  // Runs the named operation. An unknown name logs an error naming class and operation.
  bool Call(std::string_view name);

  // Delayed calls by operation name, in game seconds.
  void Invoke(std::string_view op, float delay);
  void Invoke(OperationRef op, float delay);
  void InvokeRepeating(std::string_view op, float delay, float interval);
  // By member pointer (engine::Ref): the operation's entry is found here, once; a member
  // missing from the table throws as NeedOperation does.
  void InvokeRepeating(OperationRef op, float delay, float interval);
  void CancelInvoke(std::string_view op);
  void CancelInvoke();
  bool IsInvoking(std::string_view op) const;

  // Starts a routine; it runs at once up to its first wait.
  void StartCoroutine(Routine routine);
  void StopAllCoroutines();
  int routineCount() const { return static_cast<int>(routines_.size()); }

  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}

  // Copy used when a template object is instantiated (ENGINE_COMPONENT provides it).
  virtual std::unique_ptr<Component> Clone() const = 0;
  // After the whole copy exists: a component that holds references to objects, transforms or
  // components passes each to `map.Remap`, so that those inside the template point into the
  // copy.
  virtual void RemapReferences(const CopyMap& /*map*/) {}
  virtual bool HasUpdate() const = 0;

 protected:
  Component() = default;
  explicit Component(ComponentKind kind) : kind_(kind) {}
  // A copy belongs to no object yet and has run no lifecycle step.
  Component(const Component& other) : enabled_(other.enabled_), kind_(other.kind_) {}
  Component& operator=(const Component&) = delete;

 private:
  friend class Engine;
  friend class GameObject;
  friend struct RoutineAccess;

  void ResumeRoutine(std::coroutine_handle<> h);
  void ForgetRoutine(std::coroutine_handle<> h);

  GameObject* object_ = nullptr;
  bool enabled_ = true;
  ComponentKind kind_ = ComponentKind::kOther;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // OnEnable has run and OnDisable has not
  bool start_queued_ = false;
  int update_slot_ = -1;  // index in the engine's per-frame list, or -1
  std::vector<std::coroutine_handle<>> routines_;
  mutable std::shared_ptr<const void> life_;  // made on first use
};

}  // namespace engine

// Declares the boilerplate every concrete component needs: its class name, its copy for
// templates, and whether it has a per-frame step (so that components without one cost nothing).
#define ENGINE_COMPONENT(Name)                                                      \
 public:                                                                            \
  std::string_view ClassName() const override {                                     \
    return #Name;                                                                   \
  }                                                                                 \
  std::unique_ptr<engine::Component> Clone() const override {                       \
    return std::make_unique<Name>(*this);                                           \
  }                                                                                 \
  bool HasUpdate() const override {                                                 \
    return !std::is_same_v<decltype(&Name::Update), void (engine::Component::*)()>; \
  }                                                                                 \
                                                                                    \
 private:
