// The one truck between the dig site and the build site. Every full block becomes two stops in
// its queue: the block itself (loaded away) and the parking spot of the building under
// construction at that moment (cubes unloaded). It stands 3 s after every stop and looks for new
// work every 2 s once the queue is used up; its wheels turn while it has speed. Late in the game
// the dig site fills blocks far faster than one truck hauls them: the queue keeps only the stops
// still ahead (a cap far beyond what the truck could reach in days of play), so a long session's
// memory stays flat.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/instance.h"
#include "platform/navigation.h"
#include "platform/object.h"
#include "platform/signal.h"

class TruckAI : public engine::Component {
  ENGINE_COMPONENT(TruckAI)
 public:
  // Speeds the truck is given: driving, and the slow roll of a truck parked for good.
  static constexpr float kDriveSpeed = 15.0f;
  static constexpr float kParkedSpeed = 3.5f;
  static constexpr float kQueueCheckEvery = 2.0f;
  static constexpr int kTyres = 6;

 private:
  engine::NavMeshAgent* agent = nullptr;  // the truck's own, found at start

 public:
  std::vector<engine::Transform*> tyre;         // wheels 0 to 5 turn
  std::vector<engine::Transform*> siteParking;  // one spot per building, names hold "Site"
  std::deque<engine::Transform*> truckTargets;  // the stops ahead, in the order they were queued
  // Stops ahead beyond which a new full block is counted but not queued: at 3 s or more a stop
  // the truck would need over nine days of play to reach it.
  static constexpr size_t kMaxStopsAhead = size_t{1} << 18;
  long long blocksQueued = 0;  // every full block handed to the truck, queued or past the cap

 private:
  int currentTargetIndex = 0;  // stop being driven to or just reached (0 once the last is done)

 private:
  engine::Transform* defaultParkingPos = nullptr;  // the truck's own transform

 public:
  static constexpr engine::ManagerSlot<TruckAI> instance{"TruckAI.instance"};
  // Stopped at a full block (its object name): the build site passes the load on.
  engine::Signal<const std::string&> blockReached{"BuildManager.instance"};
  // Stopped at the building site: the current building gets its cubes.
  engine::Signal<> siteReached{"BuildManager.instance"};

 private:
  bool once = false;      // the first full block has started the truck
  bool isMoving = false;  // on the way to a stop: arms the arrival test

 public:
  void Awake() override;
  void Start() override;
  void Update() override;
  std::span<const engine::Operation> Operations() const override;

  // Queues a full block and the current building's parking spot; the first one starts the
  // truck at once.
  void AddTargetPoint(engine::Transform* t);
  // Drives to the stop at the current index.
  void StartTruck();

 private:
  void StopTruck();
  void DoneWithStop();
  engine::Routine MoveCall();
  void CheckNewIndexAdded();
  void StartBuilding();
  void RotateTyres();
  // After a load or an unload: on to the next stop 3 s later, or wait for one.
  void NextStopOrWait();
};
