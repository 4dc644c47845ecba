// The digger man's work cycle: first walk, arrival test, next target, the walk-and-stop
// rhythm and the dig stroke.
#include "digging/digger_man_ai.h"

#include "digging/dig_manager.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/scene_ref.h"

namespace {

constexpr float kStartDelay = 0.5f;
constexpr float kArrivalCheckEvery = 0.8f;
constexpr float kArrivedWithin = 0.1f;
constexpr float kNextTargetDelay = 0.5f;
constexpr float kWalkSeconds = 0.8f;
constexpr float kStandSeconds = 2.833f;
constexpr const char* kDigParameter = "Dig";

}  // namespace

std::span<const engine::Operation> DiggerManAI::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&DiggerManAI::LateStart>("LateStart"),
      engine::Op<&DiggerManAI::CheckRemainingDistance>("CheckRemainingDistance"),
      engine::Op<&DiggerManAI::CheckEvent>("CheckEvent"),
  };
  return ops;
}

void DiggerManAI::Start() {
  audioSource = gameObject().GetComponent<engine::AudioSource>();
  Invoke(engine::Ref<&DiggerManAI::LateStart>, kStartDelay);
}

void DiggerManAI::LateStart() {
  DigManager& site = DigManager::instance(engine());
  target = site.GetTarget();
  agent = gameObject().GetComponent<engine::NavMeshAgent>();
  engine::NavMeshAgent& walker = engine::Need(agent, "digger man agent");
  walker.SetDestination(engine::Need(target, "dig target").position());
  ApplySpeed();
  engine::Need(diggingEffectRend, "dig effect renderer").material = site.DiggingAreaMaterial();
  InvokeRepeating(engine::Ref<&DiggerManAI::CheckRemainingDistance>, kArrivalCheckEvery,
                  kArrivalCheckEvery);
}

void DiggerManAI::CheckRemainingDistance() {
  const float left = engine::Need(agent, "digger man agent").remainingDistance();
  if (left >= 0 && left < kArrivedWithin && !once && isDigging) {
    once = true;
    DigManager::instance(engine()).ReachedOnTarget();
    StartCoroutine(Wait4NextTarget());
  }
}

engine::Routine DiggerManAI::Wait4NextTarget() {
  co_await engine::Wait(kNextTargetDelay);
  // Whatever is current now, after this man's report and any other man's.
  target = DigManager::instance(engine()).GetTarget();
  engine::Need(agent, "digger man agent")
      .SetDestination(engine::Need(target, "dig target").position());
  once = false;
  if (!onceDig) {
    onceDig = true;
    engine::Need(gameObject().GetComponent<engine::Animator>(), "digger man animator")
        .SetBool(kDigParameter, true);
    StartCoroutine(WalkStop());
  }
}

// Each cycle ends by starting the next as a new routine. That is no endless recursion: the new
// routine runs only up to its first wait before this one ends. Clang warns on it regardless.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winfinite-recursion"
#endif
engine::Routine DiggerManAI::WalkStop() {
  standing_ = false;
  ApplySpeed();
  co_await engine::Wait(kWalkSeconds);
  standing_ = true;
  ApplySpeed();
  co_await engine::Wait(kStandSeconds);
  StartCoroutine(WalkStop());
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

void DiggerManAI::CheckEvent() {
  engine::Need(diggingEffect, "dig effect").Play();
  engine::Need(audioSource, "digger man audio source").PlayOneShot(diggingSound);
  DigManager::instance(engine()).Dig();
}

void DiggerManAI::MoveBackToInitalPosition(engine::Transform* t) {
  isDigging = false;
  target = t;
  engine::Need(agent, "digger man agent").SetDestination(engine::Need(t, "destination").position());
  engine::Need(gameObject().GetComponent<engine::Animator>(), "digger man animator")
      .SetBool(kDigParameter, false);
  // He sets off at once, a stand of the rhythm or not; the rhythm goes on from there.
  standing_ = false;
  ApplySpeed();
}

void DiggerManAI::PaceChanged(engine::GameObject& man, bool& taken) {
  if (&man != &gameObject()) return;
  ApplySpeed();
  taken = true;
}

void DiggerManAI::ApplySpeed() {
  // Before his start step the man has no agent of his own yet: the one on his object.
  engine::NavMeshAgent* walker = agent ? agent : gameObject().GetComponent<engine::NavMeshAgent>();
  engine::Need(walker, "digger man agent").speed =
      standing_ ? 0.0f : DigManager::instance(engine()).diggerManSpeed;
}
