// One building and its work table. Each truck unload brings 10 cubes in the dig site's ground
// colour, stacked on the table; the builder's strokes squash the cube at the working spot and
// grow the next part; every third stroke the part flies into place, the count of built parts is
// saved, and the next cube slides over. When every part is in place the build site moves on.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/signal.h"

class WorkerAI;

class BuildingAI : public engine::Component {
  ENGINE_COMPONENT(BuildingAI)
 public:
  static constexpr int kCubesPerDelivery = 10;
  static constexpr int kReferenceCubes = 10;  // room in the record arrays
  static constexpr float kStackStep = 0.5f;   // each cube sits this far above the one before
  static constexpr float kSquash = 0.15f;     // height a worked cube loses
  static constexpr float kPartGrowth = 0.4f;  // per stroke, on each axis

  engine::Transform* worker = nullptr;      // the builder, with its WorkerAI
  engine::Transform* posOnTable = nullptr;  // the working spot
  std::vector<engine::Transform*> cubes;    // reference cubes, recorded and hidden at start
  std::array<engine::Vec3, kReferenceCubes> cubesPos{};
  std::array<engine::Vec3, kReferenceCubes> cubesRot{};
  std::array<engine::Vec3, kReferenceCubes> cubesSc{};
  std::vector<engine::Transform*> partPos;         // fixed parts in build order, meshes hidden
  std::vector<engine::Transform*> partToBePlaced;  // flying parts, inactive until their turn
  // Holds the fixed and the flying parts and nothing else: settled (see GameObject::Settle)
  // while every part stands in place. May be null.
  engine::Transform* parts = nullptr;
  // Under `parts`, standing where it stands: the fixed parts, and each flying part once it has
  // landed for good; settled again at every landing, so that what stands is drawn as one piece
  // while the building grows. May be null.
  engine::Transform* built = nullptr;

 private:
  int totalPartsHaveBuild = 0;  // parts built; also the index of the next part
  int cubeNo = 0;               // reference cube used as the squash measure

 public:
  bool isCubesAvailable = false;  // the working spot is being fed
  // Asks for the colour of new cubes (the dig site's next ground); the listener fills it in.
  engine::Signal<std::shared_ptr<engine::Material>&> cubeColourWanted{"DigManager.instance"};
  // The last part is in place: the build site moves on to the next building.
  engine::Signal<> complete{"BuildManager.instance"};
  // The last part is in place, for the player's eyes and ears.
  engine::Signal<BuildingAI&> finished{"the celebration"};
  engine::GameObject* gbCube = nullptr;                // template of the delivered cubes
  engine::Transform* defaultCubePosOnTable = nullptr;  // bottom of the stack
  engine::Transform* cubesParent = nullptr;            // holds every delivered cube
  std::vector<engine::Transform*> cubesList;           // delivered cubes, in delivery order

 private:
  int currentCube = 0;     // next cube of cubesList to be stacked
  int _currentCubeNo = 0;  // cube at the working spot

 public:
  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  // One truck unload: 10 new cubes, stacked one by one.
  void AddCubesInList();
  // A hammer stroke: squash the working cube, grow the next part.
  void CompressCube();
  // Every third stroke: the working cube is used up and its part flies into place.
  void MakeAnItem();
  // Slides the reference cubes along the table.
  void MoveCubes();

  // How far the building has come: parts in place, and parts in all.
  int partsBuilt() const { return totalPartsHaveBuild; }
  int partsInAll() const { return PartCount(); }

 private:
  void SetPositions(int n);
  void MoveCubesList();
  void MoveCoubesDown(int n);
  void PartLanded();
  void IncreaseBuildingIndex();
  // A finished building's builder stops his animation.
  void BuilderRests();
  // Every part stands in place: nothing of them moves again.
  void PartsSettle();
  void AlreadyBuildParts();
  void ChangeCubesColor();
  std::shared_ptr<engine::Material> CubeColour();
  void GetCubesTransforms();

  int PartCount() const { return static_cast<int>(partPos.size()); }
  int QueuedCubes() const { return static_cast<int>(cubesList.size()); }
  int ReferenceCubes() const;
  WorkerAI& Worker() const;
};
