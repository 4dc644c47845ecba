// One digger man: asks the dig site for a target, walks there, reports the arrival and asks
// again half a second later. After his first arrival he digs for good and moves in a fixed
// rhythm (0.8 s walking, 2.833 s standing). Each stroke event of his digging animation puffs
// dust, plays the dig sound and tells the dig site.
#pragma once

#include <memory>
#include <span>

#include "platform/component.h"
#include "platform/navigation.h"
#include "platform/object.h"
#include "platform/render.h"

class DiggerManAI : public engine::Component {
  ENGINE_COMPONENT(DiggerManAI)
 public:
  engine::ParticleRenderer* diggingEffectRend = nullptr;  // takes the ground material
  engine::ParticleSystem* diggingEffect = nullptr;        // played at every stroke
  engine::AudioSource* audioSource = nullptr;             // the man's own, found at start
  std::shared_ptr<engine::AudioClip> diggingSound;
  engine::NavMeshAgent* agent = nullptr;  // the man's own, found when he begins work
  engine::Transform* target = nullptr;    // where he was last sent
  bool once = false;                      // arrival reported, next target not set yet
  bool onceDig = false;                   // digging and the walk-and-stop rhythm have begun
  bool isDigging = true;                  // arrivals count for the dig site

  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  // The digging animation's stroke event.
  void CheckEvent();
  // For the scene's buttons: walk to t; arrivals no longer count and digging stops.
  void MoveBackToInitalPosition(engine::Transform* t);
  // The dig site's pace changed (a speed purchase) for `man`: if he is this one, he walks at it
  // from now on, a stand of the rhythm stays a stand, and `taken` says so. This component is
  // the one writer of its man's agent speed.
  void PaceChanged(engine::GameObject& man, bool& taken);
  // Whether the walk-and-stop rhythm holds him still now.
  bool standing() const { return standing_; }

 private:
  void LateStart();
  void CheckRemainingDistance();
  engine::Routine Wait4NextTarget();
  engine::Routine WalkStop();
  // The man's agent speed: 0 in a stand, else the dig site's pace.
  void ApplySpeed();
  bool standing_ = false;
};
