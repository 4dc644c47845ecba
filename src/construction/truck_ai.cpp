// The truck's queue, its trips, the arrival test, the stops at blocks and building sites, and
// the waits between them.
#include "construction/truck_ai.h"

#include <algorithm>
#include <string>

#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/scene_ref.h"
#include "progress/keys.h"

void TruckAI::Awake() {
  instance.Set(*this);
}

std::span<const engine::Operation> TruckAI::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&TruckAI::CheckNewIndexAdded>("CheckNewIndexAdded"),
      engine::Op<&TruckAI::StartTruck>("StartTruck"),
  };
  return ops;
}

void TruckAI::Start() {
  defaultParkingPos = &transform();
  agent = gameObject().GetComponent<engine::NavMeshAgent>();
  // Stands still until the first full block.
  engine::Need(agent, "truck agent").speed = 0;
}

void TruckAI::AddTargetPoint(engine::Transform* t) {
  ++blocksQueued;
  if (truckTargets.size() >= kMaxStopsAhead) return;
  truckTargets.push_back(t);
  // The spot is chosen now, from the stored building number. Past the last building the truck
  // keeps hauling to the last building's spot, where nothing is unloaded any more.
  if (!siteParking.empty()) {
    const int stored =
        engine().prefs().GetInt(keys::kCurrentBuilding, keys::kCurrentBuildingDefault);
    const int last = static_cast<int>(siteParking.size()) - 1;
    truckTargets.push_back(siteParking[static_cast<size_t>(std::clamp(stored, 0, last))]);
  }
  if (!once) {
    once = true;
    StartTruck();
  }
}

void TruckAI::StartTruck() {
  if (currentTargetIndex < 0 || currentTargetIndex >= static_cast<int>(truckTargets.size())) return;
  engine::Transform& target =
      engine::Need(truckTargets[static_cast<size_t>(currentTargetIndex)], "truck destination");
  engine::NavMeshAgent& a = engine::Need(agent, "truck agent");
  a.SetDestination(target.position());
  a.speed = kDriveSpeed;
  isMoving = true;
}

void TruckAI::Update() {
  if (!agent) return;
  // Arrived: nothing left to plan, within stopping distance, and standing or without a path.
  if (!agent->pathPending() && agent->remainingDistance() <= agent->stoppingDistance &&
      (!agent->hasPath() || agent->velocity().SqrLength() == 0.0f) && isMoving) {
    isMoving = false;
    StopTruck();
  }
  if (agent->speed > 0) RotateTyres();
}

void TruckAI::StopTruck() {
  agent->speed = 0;
  engine::Transform& stop =
      engine::Need(truckTargets[static_cast<size_t>(currentTargetIndex)], "truck destination");
  const std::string name = stop.name();
  // A fault behind the hand-off (a missing manager) is logged; the truck keeps its rhythm.
  if (name.find("Block") != std::string::npos) {
    engine().Guarded(this, "StopTruck", [&] { blockReached.EmitOrFault(name); });
    DoneWithStop();
    NextStopOrWait();
  } else if (name.find("Site") != std::string::npos) {
    engine().Guarded(this, "StopTruck", [&] { StartBuilding(); });
    DoneWithStop();
    NextStopOrWait();
  } else {
    // Neither a block nor a site: stay here for good, rolling on the spot.
    agent->SetDestination(engine::Need(defaultParkingPos, "truck parking").position());
    agent->speed = kParkedSpeed;
  }
}

void TruckAI::DoneWithStop() {
  // A stop behind the truck is never read again.
  if (!truckTargets.empty()) truckTargets.pop_front();
  currentTargetIndex = 0;
}

void TruckAI::NextStopOrWait() {
  if (currentTargetIndex >= static_cast<int>(truckTargets.size()))
    CheckNewIndexAdded();
  else
    StartCoroutine(MoveCall());
}

engine::Routine TruckAI::MoveCall() {
  co_await engine::Wait(3.0f);
  StartTruck();
}

void TruckAI::CheckNewIndexAdded() {
  if (currentTargetIndex < static_cast<int>(truckTargets.size()))
    StartCoroutine(MoveCall());
  else
    Invoke(engine::Ref<&TruckAI::CheckNewIndexAdded>, kQueueCheckEvery);
}

void TruckAI::StartBuilding() {
  siteReached.EmitOrFault();
}

void TruckAI::RotateTyres() {
  // One degree a frame about the axle, the same turn for every tyre.
  static const engine::Quat kTurn = engine::Quat::FromEuler({1, 0, 0});
  const size_t n = std::min<size_t>(tyre.size(), kTyres);
  engine::Transform::RotateEachBy(std::span(tyre.data(), n), kTurn);
}
