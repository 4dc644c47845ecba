/*
 * Runs a scene's objects from creation to release and drives them frame by frame. DoLoad clears
 * the old scene, runs a builder and awakes what it made; components then pass through Awake,
 * OnEnable, Start and Update, with Refresh as the gate that queues or withdraws them. Step
 * advances the clocks, runs starts, updates, due calls, systems and tweens, and only then frees
 * destroyed objects and performs a requested load. Three shared marks decide what may happen at
 * once: in_frame_, building_scene_, which holds back creation steps, and hold_, which counts
 * nested walks over objects and delays freeing.
 */
#include "platform/engine.h"

#include <algorithm>
#include <unordered_set>

#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace engine {

// The class declares log_ ahead of prefs_ and app_, so it is already constructed when both receive
// it here; that order in the header has to stay.
Engine::Engine()
    : prefs_(std::make_unique<PrefStore>(log_)),
      screen_(std::make_unique<Screen>()),
      app_(log_),
      environment_(std::make_unique<Environment>()),
      audio_listener_(std::make_unique<AudioListener>()),
      dialogs_(std::make_unique<DialogQueue>()),
      followed_screen_(std::make_unique<Screen>()) {
  // Tween callbacks belong to no component, so their faults are logged with the operation name
  // alone. The lambda keeps `this`, which stays valid because an Engine can be neither copied nor
  // moved.
  tweens_.set_fault_reporter(
      [this](const char* what) { ReportFault(nullptr, "tween callback", what); });
}

Engine::~Engine() {
  // Components may reach the engine while they go: disable them first, then free.
  for (auto& o : objects_)
    for (auto& c : o->components_) c->live_ = false;
  scheduler_.Clear();
  // Freed here rather than by the member destructors: updaters_, systems_ and the other members
  // declared after objects_ would already be gone by then, while component destructors may still
  // reach them. OnDisable is not called on this path.
  roots_.clear();
  objects_.clear();
}

// --- scenes ---

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
  scenes_.push_back({std::move(name), std::move(builder)});
}

// The first match wins, so a second scene registered under the same name can be reached only by
// its index.
int Engine::SceneIndex(std::string_view name) const {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return static_cast<int>(i);
  return -1;
}

// A reference into scenes_ holds until the next RegisterScene, which may move the entries.
// Out-of-range indices get a static empty string, so the reference is valid for them too.
const std::string& Engine::SceneName(int index) const {
  static const std::string none;
  if (index < 0 || index >= sceneCount()) return none;
  return scenes_[static_cast<size_t>(index)].name;
}

void Engine::LoadScene(std::string_view name) {
  const int index = SceneIndex(name);
  if (index < 0) {
    log_.Error("Scene '" + std::string(name) + "' is not in the scene list");
    return;
  }
  LoadScene(index);
}

void Engine::LoadScene(int build_index) {
  if (build_index < 0 || build_index >= sceneCount()) {
    log_.Error("No scene at build index " + std::to_string(build_index));
    return;
  }
  // Loading now would free objects that a caller further up the stack is still using. Only one
  // request is kept: when two scenes are asked for in the same frame, the later one wins.
  if (in_frame_ || building_scene_ || hold_ > 0) {
    pending_load_ = build_index;
    return;
  }
  DoLoad(build_index);
}

// An unknown name returns a handle that stays at progress 0 and not done, and leaves an earlier
// asynchronous load in place. A valid call replaces the earlier one, whose handle then never
// completes.
std::shared_ptr<AsyncLoad> Engine::LoadSceneAsync(std::string_view name) {
  auto load = std::make_shared<AsyncLoad>();
  load->scene = std::string(name);
  if (SceneIndex(name) < 0) {
    log_.Error("Scene '" + std::string(name) + "' is not in the scene list");
    return load;
  }
  // Ready two frames from now: the loading scene keeps drawing meanwhile.
  load->ready_frame = time_.frameCount() + 2;
  async_load_ = load;
  return load;
}

void Engine::DoLoad(int index) {
  if (on_scene_change_) on_scene_change_();
  for (auto& s : systems_) s->OnSceneUnload(*this);

  // Survival is decided at the topmost ancestor, because that is where DontDestroyOnLoad puts its
  // mark. A destroyed object goes even under a surviving root.
  auto root_survives = [](const GameObject* o) {
    const Transform* t = &o->transform();
    while (t->parent()) t = t->parent();
    return t->gameObject().survivesLoads() && !o->destroyed();
  };
  std::unordered_set<const Component*> kept_components;
  std::unordered_set<const GameObject*> kept_objects;
  for (auto& o : objects_) {
    if (!root_survives(o.get())) continue;
    kept_objects.insert(o.get());
    for (auto& c : o->components_) kept_components.insert(c.get());
  }
  // Going objects end their active period before anything is freed.
  for (auto& o : objects_) {
    // destroyed_ is set before OnDisable runs, so a handler that calls Find does not get this
    // object back. live_ is cleared directly instead of through Refresh, since the updater list is
    // filtered in one go below.
    if (kept_objects.count(o.get())) continue;
    o->destroyed_ = true;
    for (auto& c : o->components_)
      if (c->live_) {
        c->live_ = false;
        Component* raw = c.get();
        Guarded(raw, "OnDisable", [&] { raw->OnDisable(); });
      }
  }
  // Done after the OnDisable calls, so that whatever those handlers schedule or animate for a
  // going object is dropped as well.
  scheduler_.Retain([&](const Component* c) { return kept_components.count(c) != 0; });
  tweens_.Retain([&](const GameObject* o) { return kept_objects.count(o) != 0; });
  auto keep_c = [&](Component* c) { return kept_components.count(c) != 0; };
  std::erase_if(updaters_, [&](Component* c) { return !keep_c(c); });
  // Filtering shifted the survivors, and RemoveUpdater relies on each slot matching the
  // component's position in updaters_.
  for (size_t i = 0; i < updaters_.size(); ++i) updaters_[i]->update_slot_ = static_cast<int>(i);
  std::erase_if(pending_starts_, [&](Component* c) { return !keep_c(c); });
  pending_destroy_.clear();
  std::erase_if(roots_, [&](const GameObject* o) { return !kept_objects.count(o); });
  // The going objects are moved out and objects_ is compacted before any is freed, so a destructor
  // that looks through the engine's objects meets only survivors and no null entries.
  std::vector<std::unique_ptr<GameObject>> going;
  for (auto& o : objects_)
    if (!kept_objects.count(o.get())) going.push_back(std::move(o));
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o; });
  going.clear();

  active_index_ = index;
  active_name_ = scenes_[static_cast<size_t>(index)].name;
  *environment_ = Environment{};
  // A load that takes over cancels the other kind of request too. Both are cleared before the
  // builder runs, so a load requested by the new scene itself is kept.
  pending_load_.reset();
  async_load_.reset();

  // Survivors sit at the front of objects_, so the walk below covers only what this load adds.
  const size_t first_new = objects_.size();
  building_scene_ = true;
  // A script fault ends the builder but not the load: the objects made up to that point stay and
  // still get their creation steps.
  Guard(nullptr, "build scene " + active_name_,
        [&] { scenes_[static_cast<size_t>(index)].builder(*this); });
  building_scene_ = false;
  // Every object of the scene exists now: creation steps, in creation order.
  ++hold_;
  // Walked by index because an Awake may create objects and grow objects_; those are visited as
  // well, and awoken_ keeps them from being awoken twice.
  for (size_t i = first_new; i < objects_.size(); ++i) {
    GameObject& o = *objects_[i];
    if (!o.activeInHierarchy()) continue;
    for (size_t k = 0; k < o.components_.size(); ++k) {
      Component& c = *o.components_[k];
      if (!c.awoken_) Awake(c);
      // Activity is read again after Awake, which may have disabled the component or deactivated
      // its object.
      Refresh(c, c.enabled_ && o.activeInHierarchy());
    }
  }
  if (--hold_ == 0) FlushDestroyed();
  scene_unstarted_ = true;
}

void Engine::StartLoadedScene() {
  if (!scene_unstarted_ || in_frame_) return;
  // A load asked for by a start step waits for the end of the next frame, as inside one, and
  // objects destroyed meanwhile are freed there too: the caller may be one of them.
  ++hold_;
  RunStarts();
  --hold_;
}

// --- objects ---

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& o = *objects_.back();
  // Each object begins as a root; OnParentChanged takes it off the list once it has a parent.
  roots_.push_back(&o);
  if (parent) o.transform_.SetParent(parent, false);
  return o;
}

void Engine::OnParentChanged(GameObject& o, bool had_parent) {
  const bool has_parent = o.transform_.parent_ != nullptr;
  if (has_parent == had_parent) return;
  if (!has_parent) {
    roots_.push_back(&o);
    return;
  }
  // Searched from the back: a new object is parented right after it is made.
  const auto it = std::find(roots_.rbegin(), roots_.rend(), &o);
  // A reverse iterator's base() points one past its element, hence the std::next. With roots A, B,
  // C and `it` at C, the erased position is 2, which is C itself.
  if (it != roots_.rend()) roots_.erase(std::next(it).base());
}

// Copies one object, then its children, recording each original and its copy in `map` for
// RemapTree. Parent links and object_ are written directly, so local placement is carried over
// unchanged and OnAttached does not run: no creation step happens during the copy.
GameObject& Engine::CloneTree(const GameObject& src, Transform* parent, CopyMap& map) {
  GameObject& o = CreateObject(src.name_, nullptr);
  map.Add(&src, &o);
  map.Add(&src.transform_, &o.transform_);
  o.tag_ = src.tag_;
  o.active_self_ = src.active_self_;
  o.transform_.local_position_ = src.transform_.local_position_;
  o.transform_.local_rotation_ = src.transform_.local_rotation_;
  o.transform_.local_scale_ = src.transform_.local_scale_;
  if (parent) {
    o.transform_.parent_ = parent;
    parent->children_.push_back(&o.transform_);
    ++parent->children_version_;
    OnParentChanged(o, false);
  }
  for (auto& c : src.components_) {
    auto copy = c->Clone();
    copy->object_ = &o;
    map.Add(c.get(), copy.get());
    o.components_.push_back(std::move(copy));
  }
  for (Transform* child : src.transform_.children_)
    CloneTree(child->gameObject(), &o.transform_, map);
  return o;
}

GameObject& Engine::Instantiate(const GameObject& original, Transform* parent) {
  const bool was_building = building_scene_;
  building_scene_ = true;  // hold creation steps until the whole copy exists
  CopyMap map;
  // The root is cloned without a parent and attached only afterwards, so copying an object into
  // its own subtree does not meet the copy while still walking the template.
  GameObject& root = CloneTree(original, nullptr, map);
  // Now that every copy exists, references into the template are turned to the copy.
  RemapTree(root, map);
  root.name_ = original.name_ + "(Clone)";
  // The copy stands where the template stands in the world.
  root.transform_.local_position_ = original.transform_.position();
  root.transform_.local_rotation_ = original.transform_.rotation();
  ++root.transform_.version_;
  if (parent) root.transform_.SetParent(parent, true);
  // Restored, not simply cleared: inside a scene builder it stays true, and DoLoad awakes the copy
  // together with the rest of the scene.
  building_scene_ = was_building;
  if (!building_scene_) AwakeTree(root);
  return root;
}

void Engine::RemapTree(GameObject& o, const CopyMap& map) {
  for (auto& c : o.components_) c->RemapReferences(map);
  for (Transform* child : o.transform_.children_) RemapTree(child->gameObject(), map);
}

void Engine::AwakeTree(GameObject& o) {
  ++hold_;
  const bool active = o.activeInHierarchy();
  if (active)
    for (size_t k = 0; k < o.components_.size(); ++k) {
      Component& c = *o.components_[k];
      if (!c.awoken_) Awake(c);
      Refresh(c, c.enabled_ && o.activeInHierarchy());
    }
  // A copy of the list, because creation steps may add, remove or move children during the walk.
  // Parents are handled before their children.
  const auto kids = o.transform_.children_;
  for (Transform* child : kids) AwakeTree(child->gameObject());
  if (--hold_ == 0 && !in_frame_) FlushDestroyed();
}

// Ends the object's activity at once but frees it later if a frame, a build or a walk is under
// way. Until then pointers to it stay valid and destroyed_ tells it apart.
void Engine::Destroy(GameObject& object) {
  if (object.destroyed_) return;
  // The whole subtree goes; its calls, routines and tweens end now.
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (Transform* child : o->transform_.children_) stack.push_back(&child->gameObject());
    for (auto& c : o->components_) Refresh(*c, false);
    o->destroyed_ = true;
    for (auto& c : o->components_) {
      scheduler_.Purge(c.get());
      std::erase(pending_starts_, c.get());
    }
    tweens_.KillFor(o);
    pending_destroy_.push_back(o);
  }
  if (!in_frame_ && !building_scene_ && hold_ == 0) FlushDestroyed();
}

void Engine::FlushDestroyed() {
  if (pending_destroy_.empty()) return;
  // A set, because an object can be listed twice: destroying a child and then its parent in one
  // frame lists the child again, as it is still among the parent's children.
  std::unordered_set<const GameObject*> going(pending_destroy_.begin(), pending_destroy_.end());
  pending_destroy_.clear();
  for (const GameObject* o : going) {
    Transform* p = o->transform_.parent_;
    // Only a surviving parent needs its child list mended; a parent that is going too takes its
    // list with it.
    if (p && !going.count(&p->gameObject())) {
      auto& sib = p->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), &o->transform_), sib.end());
      ++p->children_version_;
    }
  }
  std::erase_if(roots_, [&](const GameObject* o) { return going.count(o) != 0; });
  std::erase_if(objects_,
                [&](const std::unique_ptr<GameObject>& o) { return going.count(o.get()) != 0; });
}

void Engine::DontDestroyOnLoad(GameObject& object) {
  Transform* t = &object.transform_;
  while (t->parent_) t = t->parent_;
  t->object_->survives_ = true;
}

GameObject* Engine::Find(std::string_view name) const {
  for (auto& o : objects_)
    if (!o->destroyed_ && o->name_ == name && o->activeInHierarchy()) return o.get();
  return nullptr;
}

// --- lifecycle ---

void Engine::OnAttached(Component& c) {
  if (building_scene_) return;
  GameObject& o = c.gameObject();
  if (!o.activeInHierarchy()) return;
  ++hold_;  // the caller still holds the new component
  Awake(c);
  Refresh(c, c.enabled_ && o.activeInHierarchy());
  --hold_;
}

void Engine::OnActiveChanged(GameObject& root) {
  if (building_scene_) return;
  const Transform* p = root.transform_.parent_;
  RefreshTree(root, p ? p->gameObject().activeInHierarchy() : true);
}

void Engine::OnEnabledChanged(Component& c) {
  if (building_scene_) return;
  const bool active = c.gameObject().activeInHierarchy();
  if (active && !c.awoken_) Awake(c);
  Refresh(c, active && c.enabled_);
}

void Engine::RefreshTree(GameObject& o, bool parent_active) {
  ++hold_;
  // Activity is handed down from the parent, so each level need not climb to the root again.
  const bool active = parent_active && o.active_self_ && !o.destroyed_;
  for (size_t k = 0; k < o.components_.size(); ++k) {
    Component& c = *o.components_[k];
    if (active && !c.awoken_) Awake(c);
    Refresh(c, active && c.enabled_);
  }
  const auto kids = o.transform_.children_;
  for (Transform* child : kids) RefreshTree(child->gameObject(), active);
  if (--hold_ == 0 && !in_frame_) FlushDestroyed();
}

void Engine::Awake(Component& c) {
  // Set before the call, so that Awake cannot be entered again if it toggles its own component or
  // object.
  c.awoken_ = true;
  Guarded(&c, "Awake", [&] { c.Awake(); });
}

void Engine::Refresh(Component& c, bool live) {
  // Calls that change nothing end here, so OnEnable and OnDisable come strictly in turn. A
  // component that has not been awoken cannot go live.
  if (c.live_ == live || (live && !c.awoken_)) return;
  c.live_ = live;
  if (live) {
    if (c.HasUpdate()) {
      c.update_slot_ = static_cast<int>(updaters_.size());
      updaters_.push_back(&c);
    }
    // Start runs once in a component's life, and start_queued_ keeps it from being queued twice
    // when it is switched off and on before the starts run.
    if (!c.started_ && !c.start_queued_) {
      c.start_queued_ = true;
      pending_starts_.push_back(&c);
    }
    Guarded(&c, "OnEnable", [&] { c.OnEnable(); });
  } else {
    RemoveUpdater(c);
    Guarded(&c, "OnDisable", [&] { c.OnDisable(); });
  }
}

// Removes in constant time by moving the last updater into the gap: with A, B, C, D, removing B
// leaves A, D, C and D takes slot 1. Update order therefore changes with removals. The component's
// own slot is cleared last, since it may itself be the last entry.
void Engine::RemoveUpdater(Component& c) {
  if (c.update_slot_ < 0) return;
  const size_t slot = static_cast<size_t>(c.update_slot_);
  Component* last = updaters_.back();
  updaters_[slot] = last;
  last->update_slot_ = static_cast<int>(slot);
  updaters_.pop_back();
  c.update_slot_ = -1;
}

void Engine::RunStarts() {
  scene_unstarted_ = false;
  // Starts may activate more objects; those start in this same pass.
  for (size_t i = 0; i < pending_starts_.size(); ++i) {
    Component* c = pending_starts_[i];
    // Cleared even when the component is skipped as inactive, so that Refresh can queue it again
    // at its next activation.
    c->start_queued_ = false;
    if (!c->live_ || c->started_) continue;
    c->started_ = true;
    Guarded(c, "Start", [&] { c->Start(); });
  }
  pending_starts_.clear();
}

void Engine::RunUpdates() {
  // A snapshot, so that steps may activate, deactivate or destroy objects safely.
  static thread_local std::vector<Component*> snapshot;
  snapshot.assign(updaters_.begin(), updaters_.end());
  for (Component* c : snapshot) {
    // The slot is negative when an earlier update in this pass switched the component off. The
    // pointer is still good, because objects destroyed during a frame are freed only after it.
    if (c->update_slot_ < 0 || !c->started_) continue;
    Guarded(c, "Update", [&] { c->Update(); });
  }
}

// --- frames ---

void Engine::Step() {
  Step(fixed_step_);
}

void Engine::Step(double real_seconds) {
  in_frame_ = true;
  time_.Advance(real_seconds, app_.advertOnScreen);
  FollowScreen();
  tweens_.BeginFrame(time_.frameCount());
  RunStarts();
  RunUpdates();
  scheduler_.RunDue(time_.timeExact(), time_.frameCount(), [&](Scheduler::Entry& e) {
    if (e.op) {
      Component* c = e.owner;
      const Operation* op = e.op;
      Guarded(c, op->name, [&] { op->call(*c); });
    } else {
      e.owner->ResumeRoutine(e.routine);
    }
  });
  // By index, since a step may add a system through System<T>() and make the vector reallocate; a
  // system added this way also steps in this frame.
  for (size_t i = 0; i < systems_.size(); ++i) {
    FrameSystem* s = systems_[i].get();
    Guarded(nullptr, "frame system", [&] { s->Step(*this, time_.deltaTime()); });
  }
  tweens_.Update(time_.deltaTime(), time_.unscaledDeltaTime());
  input_.EndFrame();
  in_frame_ = false;
  FlushDestroyed();
  if (async_load_ && !async_load_->isDone) {
    // For a request made at frame count 10, ready_frame is 12: progress reads 0.45 at counts 10
    // and 11 and 0.9 at 12. It stays at 0.9 while allowSceneActivation is false.
    const long left = async_load_->ready_frame - time_.frameCount();
    async_load_->progress = left <= 0 ? 0.9f : 0.45f;
    if (left <= 0 && async_load_->allowSceneActivation) {
      // DoLoad resets async_load_, so this copy keeps the handle alive to be marked done once the
      // new scene is built.
      auto load = async_load_;
      const int index = SceneIndex(load->scene);
      DoLoad(index);
      load->progress = 1.0f;
      load->isDone = true;
    }
  }
  if (pending_load_) {
    const int index = *pending_load_;
    pending_load_.reset();
    DoLoad(index);
  }
}

void Engine::RunFor(double seconds) {
  // The small allowance absorbs rounding: sixty steps of 1/60 may add up to slightly under one
  // second, which would otherwise cost an extra frame.
  const double end = time_.unscaledTime() + seconds - 1e-9;
  while (time_.unscaledTime() < end && !app_.quitRequested()) Step();
}

void Engine::FollowScreen() {
  const Screen& now = *screen_;
  const Screen& was = *followed_screen_;
  if (now.width == was.width && now.height == was.height && now.dpi == was.dpi &&
      now.safeArea == was.safeArea)
    return;
  *followed_screen_ = now;
  // The new screen is recorded before the systems are told, so one that calls FollowScreen while
  // adapting returns at once instead of recursing.
  for (size_t i = 0; i < systems_.size(); ++i) {
    FrameSystem* s = systems_[i].get();
    Guarded(nullptr, "frame system", [&] { s->OnScreenChange(*this); });
  }
}

void Engine::AddSystem(std::shared_ptr<FrameSystem> system) {
  systems_.push_back(std::move(system));
}

bool Engine::Guard(const Component* c, std::string_view operation,
                   const std::function<void()>& fn) {
  return Guarded(c, operation, fn);
}

// Logs the message with its origin, such as "(Door.Start)" for a component of class Door, or
// "(frame system)" when there is no component.
void Engine::ReportFault(const Component* c, std::string_view operation, const char* what) {
  std::string where =
      c ? std::string(c->ClassName()) + "." + std::string(operation) : std::string(operation);
  log_.Error(std::string(what) + " (" + where + ")");
}

}  // namespace engine
