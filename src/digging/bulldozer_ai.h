// A bulldozer circling the current dig area as scenery: it drives from point to point of the
// area's 62 bulldozer points for ever, picking up a new area only when it starts a new pass,
// while its wheels turn and its tracks' texture scrolls every frame.
#pragma once

#include <span>
#include <vector>

#include "platform/component.h"
#include "platform/navigation.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/render.h"

class BulldozerAI : public engine::Component {
  ENGINE_COMPONENT(BulldozerAI)
 public:
  static constexpr int kPoints = 62;  // bulldozer points of one area
  static constexpr int kTyres = 6;
  static constexpr int kTracks = 2;

  engine::ParticleRenderer* diggingEffect = nullptr;  // takes the area's ground material
  std::vector<engine::Transform*> tyre;               // wheels 0 to 5 turn
  std::vector<engine::MeshRenderer*> rend;            // tracks 0 and 1 scroll
  std::vector<engine::Transform*> digAreas;    // like the dig site's areas; children are the points
  std::vector<engine::Transform*> digTargets;  // this pass's points, refilled at every wrap

 private:
  int currentTarget = 1;  // point being driven to
  engine::NavMeshAgent* agent = nullptr;
  float scrollSpeed = 0.75f;  // track texture lengths per second

 public:
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  std::span<const engine::Operation> Operations() const override;

 private:
  void CheckRemainingDistance();
  void SetDigTargets();
  void NextTarget();
  void RotateTyres();
  void MoveOffSet();
  // The bulldozer's record of the dig site's current area (the dig site goes round its areas
  // again past the last one), or null when it has none.
  engine::Transform* CurrentArea() const;
};
