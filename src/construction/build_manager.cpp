// The build site manager's restore of the buildings, its forwarding between the dig site, the
// truck and the buildings, and the move to the next building.
#include "construction/build_manager.h"

#include <algorithm>

#include "construction/building_ai.h"
#include "construction/truck_ai.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/scene_ref.h"
#include "progress/keys.h"

void BuildManager::Awake() {
  instance.Set(*this);
}

std::span<const engine::Operation> BuildManager::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&BuildManager::ActiveCubesNow>("ActiveCubesNow"),
      engine::Op<&BuildManager::NextBuilding>("NextBuilding"),
  };
  return ops;
}

void BuildManager::Start() {
  // The truck and the buildings announce their arrivals and completions; the site answers.
  if (TruckAI* truck = trucks ? trucks->gameObject().GetComponent<TruckAI>() : nullptr) {
    truck->blockReached.Connect(*this, &BuildManager::CompressDiggedBlock);
    truck->siteReached.Connect(*this, &BuildManager::ActiveCubesNow);
  }
  for (engine::Transform* b : building)
    if (BuildingAI* done = b ? b->gameObject().GetComponent<BuildingAI>() : nullptr)
      done->complete.Connect(*this, &BuildManager::NextBuilding);
  ActiveBuildings();
}

void BuildManager::ActiveBuildings() {
  currentBuilding = engine().prefs().GetInt(keys::kCurrentBuilding, keys::kCurrentBuildingDefault);
  // Up to and including the current one, stopping at the last that exists; nothing is hidden.
  const long long last =
      std::min<long long>(currentBuilding, static_cast<long long>(building.size()) - 1);
  for (long long i = 0; i <= last; ++i)
    engine::Need(building[static_cast<size_t>(i)], "building").gameObject().SetActive(true);
}

void BuildManager::AddTarget(engine::Transform* t) {
  lastTarget = t;
  // Reported, not thrown: the dig site's stroke must go on without a truck.
  TruckAI* truck = trucks ? trucks->gameObject().GetComponent<TruckAI>() : nullptr;
  if (!truck) {
    engine().log().Error("BuildManager.trucks has no TruckAI (BuildManager.AddTarget)");
    return;
  }
  truck->AddTargetPoint(t);
}

void BuildManager::CompressDiggedBlock(const std::string& name) {
  blockLoaded.EmitOrFault(name);
}

void BuildManager::ActiveCubesNow() {
  // Past the last building (or before the first) no building takes cubes.
  if (currentBuilding < 0 || currentBuilding >= static_cast<int>(building.size())) return;
  engine::Transform& current =
      engine::Need(building[static_cast<size_t>(currentBuilding)], "building");
  engine::Need(current.gameObject().GetComponent<BuildingAI>(), "building behaviour")
      .AddCubesInList();
}

void BuildManager::NextBuilding() {
  currentBuilding = engine::Next(currentBuilding);
  engine().prefs().SetInt(keys::kCurrentBuilding, currentBuilding);
  ActiveBuildings();
}
