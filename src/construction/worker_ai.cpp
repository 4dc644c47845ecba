// The builder's three animation events: the hammering switch, the reference-cube nudge and the
// stroke itself.
#include "construction/worker_ai.h"

#include "construction/building_ai.h"
#include "digging/scene_ref.h"
#include "platform/object.h"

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
  digging::Need(animator, "worker animator").SetBool(kHammerParameter, isHammeringAllow);
}

void WorkerAI::MoveCubes() {
  if (moveCubesAllow) digging::Need(buildingAI, "worker's building").MoveCubes();
}

void WorkerAI::PlayHammerSound() {
  BuildingAI& building = digging::Need(buildingAI, "worker's building");
  --hammerCount;
  if (hammerCount > 0) {
    moveCubesAllow = false;
  } else {
    building.MakeAnItem();
    hammerCount = kStrokesPerPart;
  }
  digging::Need(audioSource, "worker sound source").PlayOneShot(hammeringSound);
  building.CompressCube();
}
