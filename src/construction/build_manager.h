// The build site manager: the ordered buildings of the scene and the number of the one under
// construction (kept in the store), and the go-between of the hauling chain: full blocks go to
// the truck, loaded blocks back to the dig site, unloads to the current building, and a finished
// building moves construction on to the next.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/instance.h"
#include "platform/object.h"
#include "platform/signal.h"

class BuildManager : public engine::Component {
  ENGINE_COMPONENT(BuildManager)
 public:
  engine::Transform* trucks = nullptr;                 // the truck, with its TruckAI
  std::vector<engine::Transform*> building;            // in build order, each with a BuildingAI
  std::vector<engine::Transform*> buildingParkingPos;  // each building's truck stop, in build order
  int currentBuilding = 0;  // building under construction; the count of buildings once all done
  static constexpr engine::ManagerSlot<BuildManager> instance{"BuildManager.instance"};

  // The truck has loaded a block (by its object name); the dig site shrinks it away.
  engine::Signal<const std::string&> blockLoaded{"DigManager.instance"};

  // The last block handed over (the dig site's tests follow the hand-over through it).
  engine::Transform* lastTarget = nullptr;

  void Awake() override;
  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  // A full dug block, ready for the truck.
  void AddTarget(engine::Transform* t);
  // The truck has loaded the block of this name: the dig site shrinks it away.
  void CompressDiggedBlock(const std::string& name);
  // The truck has reached the build site: the current building gets a batch of cubes.
  void ActiveCubesNow();
  // The current building is complete: on to the next one.
  void NextBuilding();

 private:
  // Reads the stored building number and shows every building up to it.
  void ActiveBuildings();
};
