// The bulldozer's start-up, its pass over the area points, the arrival test, and the per-frame
// track scroll, wheel turn and Space-key boost.
#include "digging/bulldozer_ai.h"

#include <algorithm>

#include "digging/dig_manager.h"
#include "platform/engine.h"
#include "platform/scene_ref.h"

namespace {

constexpr float kFirstCheck = 1.0f;
constexpr float kCheckEvery = 2.0f;
constexpr float kArrivedWithin = 1.0f;

}  // namespace

std::span<const engine::Operation> BulldozerAI::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&BulldozerAI::CheckRemainingDistance>("CheckRemainingDistance"),
  };
  return ops;
}

engine::Transform* BulldozerAI::CurrentArea() const {
  if (digAreas.empty()) return nullptr;
  int area = 0;
  if (DigManager::instance.Check(*this, "SetDigTargets"))
    area = DigManager::instance(engine()).currentDigArea;
  return digAreas[static_cast<size_t>(engine::Wrap(area, static_cast<long long>(digAreas.size())))];
}

void BulldozerAI::Start() {
  agent = gameObject().GetComponent<engine::NavMeshAgent>();
  SetDigTargets();
  if (engine::Transform* first = digTargets[0])
    engine::Need(agent, "bulldozer agent").SetDestination(first->position());
  InvokeRepeating("CheckRemainingDistance", kFirstCheck, kCheckEvery);
  currentTarget = 1;
  // The dig effect keeps the colour of the area it started in.
  if (engine::Transform* area = CurrentArea())
    if (auto* ground = area->gameObject().GetComponent<engine::MeshRenderer>())
      engine::Need(diggingEffect, "bulldozer dig effect").material = ground->material;
}

void BulldozerAI::SetDigTargets() {
  // Room for a whole pass; an area with fewer points leaves the rest empty and the pass ends
  // at its last point.
  if (digTargets.size() < static_cast<size_t>(kPoints)) digTargets.resize(kPoints);
  engine::Transform* area = CurrentArea();
  for (int i = 0; i < kPoints; ++i)
    digTargets[static_cast<size_t>(i)] = area ? area->GetChild(i) : nullptr;
  currentTarget = 0;
}

void BulldozerAI::CheckRemainingDistance() {
  const float left = engine::Need(agent, "bulldozer agent").remainingDistance();
  if (left >= 0 && left < kArrivedWithin) NextTarget();
}

void BulldozerAI::NextTarget() {
  ++currentTarget;
  if (currentTarget >= kPoints || !digTargets[static_cast<size_t>(currentTarget)]) SetDigTargets();
  if (engine::Transform* next = digTargets[static_cast<size_t>(currentTarget)])
    engine::Need(agent, "bulldozer agent").SetDestination(next->position());
}

void BulldozerAI::Update() {
  MoveOffSet();
  RotateTyres();
  if (agent && engine().input().GetKey(engine::Key::kSpace))
    agent->speed = agent->speed + (agent->speed + 1);
}

void BulldozerAI::MoveOffSet() {
  // Taken from the clock, not accumulated: the tracks scroll steadily, moving or not.
  const float y = -(engine().time().time() * scrollSpeed);
  const size_t n = std::min<size_t>(rend.size(), kTracks);
  for (size_t i = 0; i < n; ++i)
    if (rend[i] && rend[i]->material) rend[i]->material->mainTextureOffset = {0, y};
}

void BulldozerAI::RotateTyres() {
  // One degree a frame about the axle, the same turn for every tyre.
  static const engine::Quat kTurn = engine::Quat::FromEuler({1, 0, 0});
  const size_t n = std::min<size_t>(tyre.size(), kTyres);
  engine::Transform::RotateEachBy(std::span(tyre.data(), n), kTurn);
}

void BulldozerAI::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject().CompareTag("Target")) engine().log().Info("Triggers");
}
