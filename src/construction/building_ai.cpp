// The building's restore at start, the delivery and stacking of cubes, the feeding of the
// working spot, the strokes that squash cubes and grow parts, the flights and landings of parts
// (with the saved count) and the reference cubes.
#include "construction/building_ai.h"

#include <algorithm>

#include "construction/worker_ai.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scene_ref.h"
#include "progress/keys.h"

namespace {

constexpr float kFirstPlaceSeconds = 0.2f;
constexpr float kRiseSeconds = 0.1f;
constexpr float kSlideSeconds = 0.5f;
constexpr float kDropSeconds = 0.1f;
constexpr float kSquashSeconds = 0.1f;
constexpr float kGrowSeconds = 0.1f;
constexpr float kFlightSeconds = 1.0f;
constexpr float kReferenceSlideSeconds = 0.5f;

}  // namespace

std::span<const engine::Operation> BuildingAI::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&BuildingAI::AddCubesInList>("AddCubesInList"),
      engine::Op<&BuildingAI::CompressCube>("CompressCube"),
      engine::Op<&BuildingAI::MakeAnItem>("MakeAnItem"),
      engine::Op<&BuildingAI::MoveCubes>("MoveCubes"),
  };
  return ops;
}

int BuildingAI::ReferenceCubes() const {
  return std::min<int>(static_cast<int>(cubes.size()), kReferenceCubes);
}

WorkerAI& BuildingAI::Worker() const {
  engine::Transform& w = engine::Need(worker, "building worker");
  return engine::Need(w.gameObject().GetComponent<WorkerAI>(), "worker behaviour");
}

// --- restore ---

void BuildingAI::Start() {
  // A negative stored count is no progress at all.
  totalPartsHaveBuild =
      std::max(0, engine().prefs().GetInt(keys::TotalPartsHaveBuild(gameObject().name()),
                                          keys::kTotalPartsHaveBuildDefault));
  AlreadyBuildParts();
  ChangeCubesColor();
  GetCubesTransforms();
}

void BuildingAI::AlreadyBuildParts() {
  // A complete building's leftover cubes vanish with their parent, and its builder rests.
  if (totalPartsHaveBuild >= PartCount()) {
    engine::Need(cubesParent, "cubes parent").gameObject().SetActive(false);
    BuilderRests();
  }
  const int shown = std::min(totalPartsHaveBuild, PartCount());
  for (int i = 0; i < shown; ++i) {
    engine::Transform& part = engine::Need(partPos[static_cast<size_t>(i)], "fixed part");
    engine::Need(part.gameObject().GetComponent<engine::MeshRenderer>(), "fixed part mesh")
        .set_enabled(true);
  }
  if (built && shown > 0) built->gameObject().Settle();
  if (totalPartsHaveBuild >= PartCount()) {
    PartsSettle();
    // Standing since before this scene: nothing of it moves again (its cubes are gone, its
    // builder rests), so the whole building, table and builder too, is one piece.
    gameObject().Settle();
  }
}

void BuildingAI::PartsSettle() {
  if (parts) parts->gameObject().Settle();
}

void BuildingAI::ChangeCubesColor() {
  if (!cubeColourWanted.Check(*this, "ChangeCubesColor")) return;
  for (engine::Transform* cube : cubes)
    if (auto* mesh =
            engine::Need(cube, "reference cube").gameObject().GetComponent<engine::MeshRenderer>())
      mesh->material = CubeColour();
}

std::shared_ptr<engine::Material> BuildingAI::CubeColour() {
  std::shared_ptr<engine::Material> colour;
  cubeColourWanted.Emit(colour);
  return colour;
}

void BuildingAI::GetCubesTransforms() {
  for (int i = 0; i < ReferenceCubes(); ++i) {
    engine::Transform& cube = engine::Need(cubes[static_cast<size_t>(i)], "reference cube");
    cubesPos[static_cast<size_t>(i)] = cube.position();
    cubesRot[static_cast<size_t>(i)] = cube.eulerAngles();
    cubesSc[static_cast<size_t>(i)] = cube.localScale();
    cube.gameObject().SetActive(false);
  }
}

// --- delivery and stacking ---

void BuildingAI::AddCubesInList() {
  const engine::GameObject& original = engine::Need(gbCube, "cube template");
  const bool coloured = cubeColourWanted.Check(*this, "AddCubesInList");
  for (int i = 0; i < kCubesPerDelivery; ++i) {
    engine::GameObject& copy = engine().Instantiate(original);
    // Asked for every copy: the colour follows the dig site at the moment of delivery.
    if (coloured)
      if (auto* mesh = copy.GetComponent<engine::MeshRenderer>()) mesh->material = CubeColour();
    copy.transform().SetParent(cubesParent, true);
    cubesList.push_back(&copy.transform());
  }
  SetPositions(0);
}

void BuildingAI::SetPositions(int n) {
  if (n >= kCubesPerDelivery) {
    // The first delivery since the scene was loaded starts the work; later ones only pile up.
    if (!isCubesAvailable) {
      isCubesAvailable = true;
      MoveCubesList();
      Worker().isHammeringAllow = true;
    }
    return;
  }
  if (currentCube >= QueuedCubes()) return;
  engine::Tweens& tweens = engine().tweens();
  engine::Transform& cube = *cubesList[static_cast<size_t>(currentCube)];
  if (currentCube == 0) {
    tweens.MoveTo(cube, engine::Need(defaultCubePosOnTable, "stack bottom"), kFirstPlaceSeconds,
                  [this, n] {
                    ++currentCube;
                    SetPositions(n + 1);
                  });
    return;
  }
  // On top of the cube stacked before it, whether that one still waits or has been used.
  engine::Transform& below = *cubesList[static_cast<size_t>(currentCube - 1)];
  tweens.MoveTo(cube, below, kFirstPlaceSeconds, [this, n, &cube, &below] {
    engine()
        .tweens()
        .MoveY(cube, below.position().y + kStackStep, kRiseSeconds)
        .OnComplete([this, n] {
          ++currentCube;
          SetPositions(n + 1);
        });
  });
}

// --- feeding the working spot ---

void BuildingAI::MoveCubesList() {
  if (_currentCubeNo >= QueuedCubes()) return;
  engine::Transform& cube = *cubesList[static_cast<size_t>(_currentCubeNo)];
  engine()
      .tweens()
      .Move(cube, engine::Need(posOnTable, "working spot").position(), kSlideSeconds)
      .OnComplete([this] { MoveCoubesDown(_currentCubeNo + 1); });
}

void BuildingAI::MoveCoubesDown(int n) {
  if (n >= QueuedCubes()) return;
  engine::Transform& cube = *cubesList[static_cast<size_t>(n)];
  engine().tweens().MoveY(cube, cube.position().y - kStackStep, kDropSeconds).OnComplete([this, n] {
    MoveCoubesDown(n + 1);
  });
}

// --- strokes and parts ---

void BuildingAI::CompressCube() {
  if (_currentCubeNo >= QueuedCubes()) return;
  engine::Tweens& tweens = engine().tweens();
  engine::Transform& cube = *cubesList[static_cast<size_t>(_currentCubeNo)];
  // Squashed to the reference height less a bit: later strokes leave it at that height.
  if (cubeNo >= 0 && cubeNo < static_cast<int>(cubes.size())) {
    const float reference =
        engine::Need(cubes[static_cast<size_t>(cubeNo)], "reference cube").localScale().y;
    tweens.ScaleY(cube, reference - kSquash, kSquashSeconds);
  }
  if (totalPartsHaveBuild < PartCount() &&
      totalPartsHaveBuild < static_cast<int>(partToBePlaced.size())) {
    engine::Transform& part =
        engine::Need(partToBePlaced[static_cast<size_t>(totalPartsHaveBuild)], "flying part");
    part.gameObject().SetActive(true);
    const float g = kPartGrowth;
    tweens.Scale(part, part.localScale() + engine::Vec3{g, g, g}, kGrowSeconds);
  }
}

void BuildingAI::MakeAnItem() {
  if (totalPartsHaveBuild >= PartCount()) return;
  if (_currentCubeNo >= QueuedCubes()) return;
  const size_t p = static_cast<size_t>(totalPartsHaveBuild);
  if (p >= partToBePlaced.size()) throw engine::ScriptFault("flying part is missing");
  engine::Transform& flying = engine::Need(partToBePlaced[p], "flying part");
  engine::Transform& fixed = engine::Need(partPos[p], "fixed part");
  cubesList[static_cast<size_t>(_currentCubeNo)]->gameObject().SetActive(false);
  engine().tweens().MoveTo(flying, fixed, kFlightSeconds, [this] { PartLanded(); });
}

void BuildingAI::PartLanded() {
  // A second flight of the part that completed the building counts nothing more.
  if (totalPartsHaveBuild >= PartCount()) return;
  if (_currentCubeNo < QueuedCubes()) {
    ++_currentCubeNo;
    if (built) {
      // It stands for good: in with what is built (the same place, `built` standing where its
      // parent does), and that drawn as one piece again.
      engine::Transform& landed =
          engine::Need(partToBePlaced[static_cast<size_t>(totalPartsHaveBuild)], "flying part");
      landed.SetParent(built, false);
      built->gameObject().Settle();
    }
    ++totalPartsHaveBuild;
    MoveCubesList();
    IncreaseBuildingIndex();
    engine().prefs().SetInt(keys::TotalPartsHaveBuild(gameObject().name()), totalPartsHaveBuild);
  } else {
    isCubesAvailable = false;
  }
}

void BuildingAI::IncreaseBuildingIndex() {
  if (totalPartsHaveBuild < PartCount()) return;
  if (complete.Check(*this, "IncreaseBuildingIndex")) complete.Emit();
  BuilderRests();
  PartsSettle();
  engine().log().Info("Building Complete");
  finished.Emit(*this);
}

void BuildingAI::BuilderRests() {
  // His job is done: he stands still instead of hammering at nothing, so that a finished town
  // costs no animation each frame.
  if (!worker) return;
  if (auto* animator = worker->gameObject().GetComponent<engine::Animator>())
    animator->set_enabled(false);
}

// --- reference cubes ---

void BuildingAI::MoveCubes() {
  const int count = ReferenceCubes();
  if (cubeNo >= count) {
    isCubesAvailable = false;
    cubeNo = 0;
    Worker().isHammeringAllow = false;
  }
  if (!isCubesAvailable) return;
  engine::Tweens& tweens = engine().tweens();
  tweens.Move(engine::Need(cubes[static_cast<size_t>(cubeNo)], "reference cube"),
              engine::Need(posOnTable, "working spot").position(), kReferenceSlideSeconds);
  for (int i = cubeNo + 1; i < count; ++i) {
    engine::Transform& before = engine::Need(cubes[static_cast<size_t>(i - 1)], "reference cube");
    tweens.MoveY(engine::Need(cubes[static_cast<size_t>(i)], "reference cube"), before.position().y,
                 kReferenceSlideSeconds);
  }
}
