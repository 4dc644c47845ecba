// The builder's three animation events: the hammering switch, the reference-cube nudge and the
// stroke itself.
#include "construction/worker_ai.h"

#include "construction/building_ai.h"
#include "platform/object.h"
#include "platform/scene_ref.h"

namespace {
constexpr const char* kHammerParameter = "hammer";
}  // namespace

std::span<const engine::Operation> WorkerAI::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&WorkerAI::CheckHammeringCondition>("CheckHammeringCondition"),
      engine::Op<&WorkerAI::MoveCubes>("MoveCubes"),
      engine::Op<&WorkerAI::PlayHammerSound>("PlayHammerSound"),
  };
  return ops;
}

void WorkerAI::Start() {
  animator = gameObject().GetComponent<engine::Animator>();
}

void WorkerAI::CheckHammeringCondition() {
  // BuildingAI sets isHammeringAllow once its first delivery is stacked; the animator learns of a
  // change only when this event next runs.
  engine::Need(animator, "worker animator").SetBool(kHammerParameter, isHammeringAllow);
}

void WorkerAI::MoveCubes() {
  if (moveCubesAllow) engine::Need(buildingAI, "worker's building").MoveCubes();
}

void WorkerAI::PlayHammerSound() {
  BuildingAI& building = engine::Need(buildingAI, "worker's building");
  // Counted down before the test, so after a reset the kStrokesPerPart-th stroke is the one that
  // sends a part off.
  --hammerCount;
  if (hammerCount > 0) {
    moveCubesAllow = false;
  } else {
    building.MakeAnItem();
    hammerCount = kStrokesPerPart;
  }
  engine::Need(audioSource, "worker sound source").PlayOneShot(hammeringSound);
  // BuildingAI moves on to the next cube and part only when a flight lands, so on a part-making
  // stroke this still grows the part just launched.
  building.CompressCube();
}
