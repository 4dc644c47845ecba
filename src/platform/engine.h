// The engine: owns the loaded scene's objects, the frame loop, time, delayed calls, routines,
// tweens, scene loading and the services the game reaches (log, store, input, screen, app).
//
// One frame (Step):
//   1. an asynchronous load that is ready takes over;
//   2. the clocks advance; frame systems follow a change of the screen (FollowScreen);
//   3. start steps of components that have not started yet;
//   4. per-frame steps of active components;
//   5. due delayed calls and routine resumptions;
//   6. frame systems (animators, navigation, triggers), in the order they were added;
//   7. tweens;
//   8. destroyed objects go away; a load asked for during the frame takes effect.
// Every call into game code is guarded: a script fault logs an error and stops only that call.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_services.h"
#include "platform/input.h"
#include "platform/instance.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/scheduler.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/wall_clock.h"

namespace engine {

// Held by the engine and reached through it; a unit that uses one includes its own header
// (platform/prefs.h, platform/ui.h, platform/render.h), so a change there rebuilds only those.
class PrefStore;
class DialogQueue;
struct Screen;
struct Environment;
struct AudioListener;
class Engine;

// Builds one scene's objects into the engine (content's scene functions).
using SceneBuilder = std::function<void(Engine&)>;

// A per-frame facility of the platform (animation, navigation, triggers).
class FrameSystem {
 public:
  virtual ~FrameSystem() = default;
  virtual void Step(Engine& engine, float scaled_dt) = 0;
  // Called before the objects of an unloading scene are destroyed.
  virtual void OnSceneUnload(Engine& /*engine*/) {}
  // Called when the screen's size, density or safe area has changed, before game code or a
  // layout meets the new screen: UI built at the old size fits itself to the new one.
  virtual void OnScreenChange(Engine& /*engine*/) {}
};

// Progress of an asynchronous scene load; it completes on a later frame and then takes over.
struct AsyncLoad {
  std::string scene;
  float progress = 0;
  bool isDone = false;
  bool allowSceneActivation = true;
  long ready_frame = 0;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Log& log() { return log_; }
  PrefStore& prefs() { return *prefs_; }
  Input& input() { return input_; }
  Screen& screen() { return *screen_; }
  AppServices& app() { return app_; }
  Time& time() { return time_; }
  Tweens& tweens() { return tweens_; }
  Scheduler& scheduler() { return scheduler_; }
  Environment& environment() { return *environment_; }
  AudioListener& audioListener() { return *audio_listener_; }
  WallClock& clock() { return clock_; }
  DialogQueue& dialogs() { return *dialogs_; }
  // The scene-wide managers of this engine's scene (`ManagerSlot`).
  ManagerRegistry& managers() { return managers_; }
  const ManagerRegistry& managers() const { return managers_; }

  // --- scenes ---
  void RegisterScene(std::string name, SceneBuilder builder);
  int sceneCount() const { return static_cast<int>(scenes_.size()); }
  int SceneIndex(std::string_view name) const;  // -1 when unknown
  const std::string& SceneName(int index) const;
  const std::string& activeSceneName() const { return active_name_; }
  int activeSceneIndex() const { return active_index_; }
  // Single-scene loads. Inside a frame they take effect at the end of it; between frames at once.
  // Unknown names or indices log an error and change nothing.
  void LoadScene(std::string_view name);
  void LoadScene(int build_index);
  std::shared_ptr<AsyncLoad> LoadSceneAsync(std::string_view name);
  // Called at every scene change, before the old scene goes (the app flushes the store there).
  void set_on_scene_change(std::function<void()> fn) { on_scene_change_ = std::move(fn); }

  // --- objects ---
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Copies a template object with its children and components, at the template's place.
  GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
  void Destroy(GameObject& object);
  void DontDestroyOnLoad(GameObject& object);
  GameObject* Find(std::string_view name) const;  // first active object of that name
  template <class T>
  T* FindObjectOfType() const {
    for (auto& o : objects_)
      if (!o->destroyed_ && o->activeInHierarchy())
        if (auto* c = o->GetComponent<T>()) return c;
    return nullptr;
  }
  size_t objectCount() const { return objects_.size(); }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  // The objects without a parent, in the order they became one; what walks the scene each frame
  // starts here rather than at every object. Destroyed ones stay listed until they are freed.
  const std::vector<GameObject*>& roots() const { return roots_; }

  // --- frames ---
  void set_fixed_step(double seconds) { fixed_step_ = seconds; }
  double fixed_step() const { return fixed_step_; }
  void Step();                     // one frame of the fixed step
  void Step(double real_seconds);  // one frame of the given real length
  // Steps fixed frames until `seconds` of real time have passed.
  void RunFor(double seconds);
  bool inFrame() const { return in_frame_; }
  // Runs the start steps that a scene loaded since the last frame still owes. Whatever reaches
  // game code between frames (a tap, a key, the bot) calls this first, so it meets the scene as
  // its start steps left it and never the bare fields of a component that has not started.
  void StartLoadedScene();
  size_t updatingCount() const { return updaters_.size(); }

  // Tells the frame systems when the screen has changed since they last heard (a window or
  // page resized, a phone turned). Every frame starts with it; whatever lays the UI out
  // between frames (a host's drawing, a press, the UI dump) calls it first.
  void FollowScreen();

  void AddSystem(std::shared_ptr<FrameSystem> system);
  template <class T>
  T* GetSystem() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }
  // Finds the system of that type, adding one the first time.
  template <class T>
  T& System() {
    if (auto* t = GetSystem<T>()) return *t;
    auto s = std::make_shared<T>();
    T& ref = *s;
    AddSystem(std::move(s));
    return ref;
  }

  // Runs game code with the script-fault guard: a fault logs an error naming the component's
  // class and the operation, and returns false.
  bool Guard(const Component* c, std::string_view operation, const std::function<void()>& fn);
  template <class Fn>
  bool Guarded(const Component* c, std::string_view operation, Fn&& fn) {
    try {
      fn();
      return true;
    } catch (const ScriptFault& f) {
      ReportFault(c, operation, f.what());
      return false;
    }
  }
  void ReportFault(const Component* c, std::string_view operation, const char* what);

  // --- internal hooks used by objects and components ---
  void OnAttached(Component& c);
  void OnActiveChanged(GameObject& root);
  void OnEnabledChanged(Component& c);
  void OnParentChanged(GameObject& o, bool had_parent);
  uint64_t NextObjectId() { return ++last_object_id_; }

 private:
  struct SceneEntry {
    std::string name;
    SceneBuilder builder;
  };

  void DoLoad(int index);
  void AwakeTree(GameObject& o);
  void Awake(Component& c);
  void RefreshTree(GameObject& o, bool parent_active);
  void Refresh(Component& c, bool active);
  void RemoveUpdater(Component& c);
  void RunStarts();
  void RunUpdates();
  void FlushDestroyed();
  GameObject& CloneTree(const GameObject& src, Transform* parent, CopyMap& map);
  void RemapTree(GameObject& o, const CopyMap& map);

  Log log_;
  std::unique_ptr<PrefStore> prefs_;
  Input input_;
  std::unique_ptr<Screen> screen_;
  AppServices app_;
  Time time_;
  Tweens tweens_;
  Scheduler scheduler_;
  std::unique_ptr<Environment> environment_;
  std::unique_ptr<AudioListener> audio_listener_;
  WallClock clock_{time_};
  std::unique_ptr<DialogQueue> dialogs_;
  ManagerRegistry managers_;

  std::vector<SceneEntry> scenes_;
  std::string active_name_;
  int active_index_ = -1;
  std::optional<int> pending_load_;
  std::shared_ptr<AsyncLoad> async_load_;
  std::function<void()> on_scene_change_;
  bool building_scene_ = false;
  bool scene_unstarted_ = false;  // a scene was loaded and its start steps have not run yet

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<Component*> updaters_;
  std::vector<Component*> pending_starts_;
  std::vector<GameObject*> pending_destroy_;
  std::vector<std::shared_ptr<FrameSystem>> systems_;
  std::unique_ptr<Screen> followed_screen_;  // the screen as the frame systems last heard of it
  uint64_t last_object_id_ = 0;
  double fixed_step_ = 1.0 / 60.0;
  bool in_frame_ = false;
  int hold_ = 0;  // > 0 while the engine walks objects: destroyed ones are freed afterwards
};

// The guard every call site into game code uses.
#define ENGINE_GUARDED(engine, component, operation, body) \
  (engine).Guarded((component), (operation), [&] { body; })

}  // namespace engine
