// Animators: named bool parameters, states that each play a clip, transitions on parameters,
// and clips whose events call a component operation by name at given times.
//
// Every event fires exactly once each time playback passes its time, in order, however large
// the frame step and at any playback speed. A disabled animator neither advances nor fires.
// The renderer poses figures from currentClip() and currentTime().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"

namespace engine {

struct AnimationEvent {
  float time;             // seconds into the clip
  std::string operation;  // component operation called on the animator's object
};

struct AnimationClip {
  std::string name;     // also tells the renderer which pose to play ("walk", "dig", "hammer")
  float length = 1.0f;  // seconds at speed 1
  bool loop = true;
  std::vector<AnimationEvent> events;  // sorted by time when the clip is made with Make
  static std::shared_ptr<AnimationClip> Make(std::string name, float length, bool loop,
                                             std::vector<AnimationEvent> events = {});
};

struct AnimatorCondition {
  std::string parameter;
  bool value = true;
};

struct AnimatorTransition {
  int from = -1;  // state index, or -1 for any state
  int to = 0;
  std::vector<AnimatorCondition> conditions;  // all must hold
  // Wait for the current pass of the clip to end before switching (a loop's end, or the end
  // of a clip that does not loop).
  bool exitAtEnd = false;
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<AnimationClip> clip;
  float speed = 1.0f;  // multiplies the animator's playback speed
};

// The shared description of an animator: parameters, states and transitions.
struct AnimatorController {
  std::vector<std::string> parameters;  // bool parameters, false at start
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  int defaultState = 0;

  int StateIndex(std::string_view name) const;  // -1 when absent
};

class Animator : public Component {
  ENGINE_COMPONENT(Animator)
 public:
  Animator() : Component(ComponentKind::kAnimator) {}
  std::shared_ptr<AnimatorController> controller;
  float speed = 1.0f;  // playback speed

  // Unknown parameter names log a warning and are ignored, as an engine does.
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;

  int currentState() const { return state_; }
  const std::string& currentStateName() const;
  const AnimationClip* currentClip() const;
  float currentTime() const { return static_cast<float>(time_); }  // seconds into the clip
  long eventsFired() const { return events_fired_; }

  // One frame of playback; called by the animation system with the scaled frame time.
  void Advance(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Plan;  // the controller checked and indexed for playback

  void EnterState(int index);
  bool TryTransition(bool at_end);
  void Bind();  // takes up `controller`: parameters false, default state
  void Play(double dt);
  bool FireDue(double until, bool pass_end, unsigned epoch);
  void Warn(const std::string& text) const;

  std::vector<bool> values_;
  int state_ = -1;
  double time_ = 0;
  long events_fired_ = 0;
  int slot_ = -1;                              // index in the animation system's list while enabled
  std::shared_ptr<AnimatorController> bound_;  // the controller the plan was made from
  std::shared_ptr<const Plan> plan_;
  // Who answers each of the plan's events, found at its first firing, not by name every time.
  std::vector<GameObject::Receivers> receivers_;
  unsigned next_event_ = 0;  // next event of the current pass, in time order
  unsigned epoch_ = 0;       // bumped when disabled or rebound: stops a frame in progress
  bool finished_ = false;    // at the end of a clip that does not loop, or a still state
  bool advancing_ = false;
  bool warned_no_controller_ = false;
  bool warned_speed_ = false;
  // The last transition check that found none: while the state, the parameters and whether
  // the pass had ended are the same, the next check finds none either and is skipped.
  unsigned values_version_ = 0;  // bumped whenever a parameter changes
  struct NoTransition {
    int state = -1;
    bool at_end = false;
    unsigned values_version = 0;
    const Plan* plan = nullptr;
  } no_transition_{};
  friend class AnimationSystem;
};

// Advances every enabled animator of the active objects once per frame.
class AnimationSystem : public FrameSystem {
 public:
  void Step(Engine& engine, float scaled_dt) override;
  void Add(Animator* a);
  void Remove(Animator* a);
  size_t activeCount() const { return active_.size(); }

 private:
  std::vector<Animator*> active_;
  std::vector<Animator*> frame_;  // this frame's copy: handlers may enable or disable animators
};

}  // namespace engine
