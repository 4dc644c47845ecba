// The builder at a building's work table. Its hammering clip drives it: one event per stroke
// plays the hammer sound and works the cube at the working spot, every third stroke turns the
// cube into the next part, and another event starts or stops the hammering loop on whether the
// building has cubes ready.
#pragma once

#include <memory>
#include <span>

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/render.h"

class BuildingAI;

class WorkerAI : public engine::Component {
  ENGINE_COMPONENT(WorkerAI)
 public:
  static constexpr int kStrokesPerPart = 3;

  engine::AudioSource* audioSource = nullptr;
  std::shared_ptr<engine::AudioClip> hammeringSound;

 private:
  engine::Animator* animator = nullptr;  // the worker's own, found at start

 public:
  bool isHammeringAllow = false;     // set by the building once its cubes are ready
  BuildingAI* buildingAI = nullptr;  // the building this worker serves

 private:
  int hammerCount = kStrokesPerPart;  // strokes still needed for the current part
  bool moveCubesAllow = true;         // MoveCubes events still reach the building

 public:
  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  // Animation events.
  void CheckHammeringCondition();
  void MoveCubes();
  void PlayHammerSound();
};
