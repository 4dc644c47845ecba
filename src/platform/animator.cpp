// Animator playback: parameters, state changes and clip events.
//
// Playback time moves through a state's clip in passes. An event at time t fires when playback
// moves over t, in the half-open range [previous, current): an event at 0 fires as a pass
// begins, and one at (or beyond) the clip's length as the pass ends. A pass end is also the only
// moment an exit-at-end transition may apply. A controller is read once, when the animator takes
// it up (at Awake, or on its first use after `controller` is changed), into a Plan: parameter
// indices instead of names, events in time order, bad entries reported and left out.
#include "platform/animator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace engine {

namespace {

// A frame plays at most this many state switches; later pass ends just loop.
constexpr int kMaxSwitchesPerFrame = 8;
// Guard against absurd speeds: a frame never plays more passes than this. Each pass may fire
// events that do real work (a dig stroke and its payment), so the bound is what one frame can
// afford, still far above any speed the game's upgrades reach.
constexpr long kMaxPassesPerFrame = 64;

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

struct Animator::Plan {
  struct State {
    const AnimationClip* clip = nullptr;
    double length = 0;
    double speed = 1;
    bool loop = true;
    bool still = true;  // nothing to play: no clip, or a clip without length
    unsigned first_event = 0;
    unsigned event_count = 0;
  };
  struct Event {
    double time;     // within [0, length]
    unsigned index;  // in the clip's event list
  };
  struct Condition {
    unsigned parameter;
    bool value;
  };
  struct Transition {
    int from;
    int to;
    bool exitAtEnd;
    unsigned first_condition;
    unsigned condition_count;
  };

  std::vector<std::string> parameters;
  std::vector<State> states;
  std::vector<Event> events;
  std::vector<Condition> conditions;
  std::vector<Transition> transitions;
  int default_state = -1;

  int Parameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
      if (parameters[i] == name) return static_cast<int>(i);
    return -1;
  }
};

// --- clips and controllers ---

std::shared_ptr<AnimationClip> AnimationClip::Make(std::string name, float length, bool loop,
                                                   std::vector<AnimationEvent> events) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = std::move(name);
  clip->length = length;
  clip->loop = loop;
  // A time that is not a number sorts last rather than breaking the order.
  auto key = [](const AnimationEvent& e) {
    return std::isnan(e.time) ? std::numeric_limits<float>::infinity() : e.time;
  };
  std::stable_sort(
      events.begin(), events.end(),
      [&](const AnimationEvent& a, const AnimationEvent& b) { return key(a) < key(b); });
  clip->events = std::move(events);
  return clip;
}

int AnimatorController::StateIndex(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

// --- setup ---

void Animator::Warn(const std::string& text) const {
  engine().log().Warning("Animator on '" + gameObject().name() + "': " + text);
}

void Animator::Awake() {
  Bind();
}

void Animator::Bind() {
  ++epoch_;
  bound_ = controller;
  plan_.reset();
  receivers_.clear();
  values_.clear();
  state_ = -1;
  time_ = 0;
  next_event_ = 0;
  finished_ = false;
  if (!bound_) return;  // reported on the first frame, in case a controller is given after Awake

  const AnimatorController& c = *bound_;
  auto plan = std::make_shared<Plan>();
  plan->parameters = c.parameters;

  const int state_count = static_cast<int>(c.states.size());
  for (const AnimatorState& s : c.states) {
    Plan::State ps;
    ps.clip = s.clip.get();
    ps.speed = s.speed;
    ps.first_event = static_cast<unsigned>(plan->events.size());
    if (!s.clip) {
      Warn("state '" + s.name + "' has no clip; it holds still");
    } else if (!(s.clip->length > 0) || !std::isfinite(s.clip->length)) {
      Warn("clip '" + s.clip->name + "' has length " + Num(s.clip->length) +
           "; it holds still and fires no events");
    } else {
      const AnimationClip& clip = *s.clip;
      ps.length = clip.length;
      ps.loop = clip.loop;
      ps.still = false;
      for (size_t i = 0; i < clip.events.size(); ++i) {
        const AnimationEvent& e = clip.events[i];
        double t = e.time;
        if (!(t >= 0 && t <= ps.length)) {
          Warn("event '" + e.operation + "' at " + Num(t) + " s lies outside clip '" + clip.name +
               "' (0 to " + Num(ps.length) + " s); it fires at the nearer end");
          t = t < 0 ? 0 : ps.length;  // not a number counts as the end
        }
        plan->events.push_back({t, static_cast<unsigned>(i)});
      }
      // Hand-made clips may list events out of order; playback needs time order.
      std::stable_sort(plan->events.begin() + ps.first_event, plan->events.end(),
                       [](const Plan::Event& a, const Plan::Event& b) { return a.time < b.time; });
    }
    ps.event_count = static_cast<unsigned>(plan->events.size()) - ps.first_event;
    plan->states.push_back(ps);
  }

  for (size_t i = 0; i < c.transitions.size(); ++i) {
    const AnimatorTransition& t = c.transitions[i];
    const std::string which = "transition " + std::to_string(i);
    if (t.to < 0 || t.to >= state_count || t.from < -1 || t.from >= state_count) {
      Warn(which + " refers to a state that does not exist (from " + std::to_string(t.from) +
           " to " + std::to_string(t.to) + "); it is ignored");
      continue;
    }
    Plan::Transition pt{t.from, t.to, t.exitAtEnd, static_cast<unsigned>(plan->conditions.size()),
                        0};
    bool ok = true;
    for (const AnimatorCondition& cond : t.conditions) {
      const int p = plan->Parameter(cond.parameter);
      if (p < 0) {
        Warn(which + " tests unknown parameter '" + cond.parameter + "'; it is ignored");
        ok = false;
        break;
      }
      plan->conditions.push_back({static_cast<unsigned>(p), cond.value});
    }
    if (!ok) {
      plan->conditions.resize(pt.first_condition);
      continue;
    }
    pt.condition_count = static_cast<unsigned>(plan->conditions.size()) - pt.first_condition;
    plan->transitions.push_back(pt);
  }

  if (state_count == 0) {
    Warn("the controller has no states");
  } else if (c.defaultState < 0 || c.defaultState >= state_count) {
    Warn("default state " + std::to_string(c.defaultState) + " does not exist; using '" +
         c.states[0].name + "'");
    plan->default_state = 0;
  } else {
    plan->default_state = c.defaultState;
  }

  values_.assign(plan->parameters.size(), false);
  ++values_version_;
  plan_ = std::move(plan);
  if (plan_->default_state >= 0) EnterState(plan_->default_state);
}

void Animator::OnEnable() {
  engine().System<AnimationSystem>().Add(this);
}

void Animator::OnDisable() {
  ++epoch_;  // a frame in progress for this animator ends here
  if (auto* s = engine().GetSystem<AnimationSystem>()) s->Remove(this);
}

// --- parameters ---

void Animator::SetBool(std::string_view name, bool value) {
  if (controller.get() != bound_.get()) Bind();
  if (!plan_) {
    Warn("no controller; parameter '" + std::string(name) + "' is ignored");
    return;
  }
  const int i = plan_->Parameter(name);
  if (i < 0) {
    Warn("no parameter '" + std::string(name) + "'; ignored");
    return;
  }
  // Only a change counts: the game sets most parameters every frame to what they already are.
  if (values_[static_cast<size_t>(i)] == value) return;
  values_[static_cast<size_t>(i)] = value;
  ++values_version_;
}

bool Animator::GetBool(std::string_view name) const {
  const AnimatorController* c = controller.get();
  if (!c) {
    Warn("no controller; parameter '" + std::string(name) + "' reads false");
    return false;
  }
  if (c != bound_.get()) {
    // Not taken up yet: every parameter starts false.
    if (std::find(c->parameters.begin(), c->parameters.end(), name) != c->parameters.end())
      return false;
  } else if (const int i = plan_->Parameter(name); i >= 0) {
    return values_[static_cast<size_t>(i)];
  }
  Warn("no parameter '" + std::string(name) + "'; reads false");
  return false;
}

// --- pose ---

const std::string& Animator::currentStateName() const {
  static const std::string none;
  if (!bound_ || state_ < 0 || static_cast<size_t>(state_) >= bound_->states.size()) return none;
  return bound_->states[static_cast<size_t>(state_)].name;
}

const AnimationClip* Animator::currentClip() const {
  if (!plan_ || state_ < 0) return nullptr;
  return plan_->states[static_cast<size_t>(state_)].clip;
}

// --- playback ---

void Animator::EnterState(int index) {
  state_ = index;
  time_ = 0;
  next_event_ = 0;
  finished_ = plan_->states[static_cast<size_t>(index)].still;
}

bool Animator::TryTransition(bool at_end) {
  const Plan& p = *plan_;
  const NoTransition now{state_, at_end, values_version_, &p};
  const NoTransition& last = no_transition_;
  if (last.plan == now.plan && last.state == now.state && last.at_end == now.at_end &&
      last.values_version == now.values_version)
    return false;
  for (const Plan::Transition& t : p.transitions) {
    if (t.exitAtEnd && !at_end) continue;
    if (t.from >= 0 ? t.from != state_ : t.to == state_) continue;
    bool hold = true;
    for (unsigned k = 0; k < t.condition_count && hold; ++k) {
      const Plan::Condition& c = p.conditions[t.first_condition + k];
      hold = values_[c.parameter] == c.value;
    }
    if (!hold) continue;
    EnterState(t.to);
    return true;
  }
  no_transition_ = now;
  return false;
}

void Animator::Advance(float dt) {
  if (slot_ < 0 || !(dt > 0)) return;
  if (advancing_) {
    Warn("Advance called from one of its own events; ignored");
    return;
  }
  if (controller.get() != bound_.get()) Bind();
  if (!plan_) {
    if (!warned_no_controller_) Warn("no controller; it plays nothing");
    warned_no_controller_ = true;
    return;
  }
  if (state_ < 0) return;
  advancing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{advancing_};
  Play(dt);
}

void Animator::Play(double left) {
  const unsigned epoch = epoch_;
  int switches = 0;
  // Transitions that need no pass end apply before time moves (a stopped clip has ended).
  if (TryTransition(finished_)) ++switches;

  long passes = 0;
  while (left > 0) {
    const Plan::State& s = plan_->states[static_cast<size_t>(state_)];
    if (finished_) return;
    const double rate = static_cast<double>(speed) * s.speed;
    if (!(rate > 0)) {
      if (rate < 0 && !warned_speed_) {
        Warn("negative playback speed " + Num(rate) + " is not supported; it holds still");
        warned_speed_ = true;
      }
      return;
    }
    const double to_end = (s.length - time_) / rate;  // frame time left in this pass
    if (left < to_end) {
      const double target = time_ + left * rate;
      if (!FireDue(target, false, epoch)) return;
      time_ = target;
      return;
    }
    left -= to_end;
    if (!FireDue(s.length, true, epoch)) return;
    time_ = s.length;
    ++passes;

    // The pass has ended: a transition may apply; otherwise loop or stop.
    if (switches < kMaxSwitchesPerFrame && TryTransition(true)) {
      ++switches;
    } else if (s.loop) {
      time_ = 0;
      next_event_ = 0;
      // Without events nothing can change in the passes that follow: skip the whole ones.
      if (s.event_count == 0) left = std::fmod(left * rate, s.length) / rate;
    } else {
      finished_ = true;
      return;
    }
    if (passes >= kMaxPassesPerFrame) {
      Warn("playback covers more than " + std::to_string(kMaxPassesPerFrame) +
           " passes in one frame; the rest of the frame is dropped");
      return;
    }
  }
}

bool Animator::FireDue(double until, bool pass_end, unsigned epoch) {
  const Plan::State& s = plan_->states[static_cast<size_t>(state_)];
  while (next_event_ < s.event_count) {
    const Plan::Event& ev = plan_->events[s.first_event + next_event_];
    if (!pass_end && !(ev.time < until)) break;
    ++next_event_;
    ++events_fired_;
    if (ev.time > time_) time_ = ev.time;  // handlers see the pose of their event
    // A handler may swap the controller; keep the clip alive until the call returns.
    const std::shared_ptr<AnimatorController> keep = bound_;
    if (ev.index < s.clip->events.size()) {
      const std::string& name = s.clip->events[ev.index].operation;
      const size_t at = s.first_event + next_event_ - 1;
      receivers_.resize(plan_->events.size());
      // Moved out while the handlers run: one of them may rebind this animator.
      GameObject::Receivers to = std::move(receivers_[at]);
      if (!gameObject().Current(to)) to = gameObject().FindReceivers(name);
      gameObject().SendMessage(to, name);
      if (slot_ < 0 || epoch_ != epoch) return false;
      receivers_[at] = std::move(to);
    }
    // The handler may have disabled or rebound the animator: stop without touching the plan.
    if (slot_ < 0 || epoch_ != epoch) return false;
  }
  return true;
}

// --- the per-frame system ---

void AnimationSystem::Add(Animator* a) {
  if (!a) return;
  const int slot = a->slot_;
  // A copied animator carries its template's slot: trust it only if the list agrees.
  if (slot >= 0 && static_cast<size_t>(slot) < active_.size() &&
      active_[static_cast<size_t>(slot)] == a)
    return;
  a->slot_ = static_cast<int>(active_.size());
  active_.push_back(a);
}

void AnimationSystem::Remove(Animator* a) {
  if (!a || a->slot_ < 0) return;
  const size_t slot = static_cast<size_t>(a->slot_);
  a->slot_ = -1;
  if (slot >= active_.size() || active_[slot] != a) return;
  // Swap with the last entry: O(1), and the order stays a pure function of the calls made.
  Animator* last = active_.back();
  active_.pop_back();
  if (last == a) return;
  active_[slot] = last;
  last->slot_ = static_cast<int>(slot);
}

void AnimationSystem::Step(Engine& /*engine*/, float scaled_dt) {
  if (!(scaled_dt > 0)) return;  // time scale 0 freezes every animator
  frame_.assign(active_.begin(), active_.end());
  // Objects freed during the frame go only after the frame systems, so every entry is valid;
  // Advance skips those disabled by an earlier event.
  for (Animator* a : frame_) a->Advance(scaled_dt);
}

}  // namespace engine
