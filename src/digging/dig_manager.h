// The dig site manager: the dig areas and their targets, the progress through them (kept in the
// store), the digger men it brings in, and the dug blocks that every dig stroke grows. Each
// stroke pays the player 0.3 s later; a full block goes to the build site for the truck.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/instance.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/signal.h"

// One ground area of the dig site and the points the digger men walk to in it.
struct digArea {
  engine::GameObject* diggingArea = nullptr;   // visible ground piece; carries the area material
  std::vector<engine::Transform*> digTargets;  // visiting order; each carries a marker mesh
};

class DigManager : public engine::Component {
  ENGINE_COMPONENT(DigManager)
 public:
  // The areas a scene is meant to have, and the targets used in each.
  static constexpr int kAreaCount = 21;
  static constexpr int kLastTarget = 60;
  // Digger upgrades beyond this many have no man left to bring in.
  static constexpr int kMaxExtraDiggers = 9;
  // Blocks that take the ground material.
  static constexpr int kColouredBlocks = 10;

  // Set in the scene.
  std::vector<digArea> digAreas;
  std::vector<engine::GameObject*> diggerMan;
  // Block transforms in fill order; child 0 has the mesh, child 1 the particle effect.
  std::vector<engine::Transform*> diggedBlock;

  // Working state. The four stored counters are written as soon as they change.
  int currentDiggedBlock = 0;
  int diggerManCount = 0;
  int bulldozerCount = -1;
  int currentDigArea = 0;
  int currentDigTargets = 0;
  float diggerManSpeed = 1.0f;
  float bulldozerSpeed = 1.0f;
  static constexpr engine::ManagerSlot<DigManager> instance{"DigManager.instance"};
  float blockScaleY = 0;  // height given to the block being filled

  // What the dig site announces; the scene's content connects the listeners.
  // A dig stroke's payment is due (0.3 s after the stroke), with where it happened: the block
  // being dug, else the middle of the dig site.
  engine::Signal<engine::Vec3> strokeToPay{"Economy.Instance"};
  static constexpr engine::Vec3 kSiteMiddle{0, 0, 12};
  // A block is full and waits for the truck.
  engine::Signal<engine::Transform*> blockFull{"BuildManager.instance"};
  // The pace changed (a speed purchase) for this man: whoever owns his walking speed sets it
  // and says so; a man nobody answers for walks at the pace as it is.
  engine::Signal<engine::GameObject&, bool&> manPaceChanged{"the digger man's behaviour"};

  void Awake() override;
  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  // The target the digger men are sent to next.
  engine::Transform* GetTarget();
  // A digger man has arrived: the next target, and the next area after the last target.
  void ReachedOnTarget();
  // One dig stroke: the block grows; the ninth stroke hands it over and starts the next.
  void Dig();
  // The truck has loaded the block of this name: shrink it away and hide it.
  void CompressDiggedBlock(const std::string& name);
  // Ground material of the area after the current one (dig effect, building cubes).
  std::shared_ptr<engine::Material> DiggingAreaMaterial();
  // Upgrades bought in the economy.
  void AddWorker();
  void IncreaseDiggersSpeed();
  // Whether one more digger purchase would bring a man in: false once every man works.
  bool HasRoomForMan() const;
  // How many more digger purchases bring a man in (0 once every man works).
  int RoomForMen() const;
  int GetActiveDigArea();

 private:
  // Area records in use: the scene's, up to the dig site's 21.
  int AreaRecords() const;
  // The record behind an area index: the dig site cycles through its areas again.
  int AreaSlot(int area) const;
  void ActiveCurrentDigArea(int n);
  void RemoveMeshRendrer(int n);
  engine::Routine ActiveDiggerMen();
  void ChangeDiggedBlockMaterial();
  void SetIncreasedSpeed();
  void LateParticleOfDiggedBlock();
  void LogSpeed();
  void ActivateMan(int index);
  engine::Transform* CurrentBlock() const;
  // Where a stroke's payment is shown to come from.
  engine::Vec3 StrokePlace() const;
};
