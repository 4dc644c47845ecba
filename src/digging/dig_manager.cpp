// The dig site manager's start-up, target and area progression, the dug-block cycle with its
// payments, and the digger upgrades.
#include "digging/dig_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/number_format.h"
#include "platform/prefs.h"
#include "platform/scene_ref.h"
#include "progress/keys.h"

namespace {

// A quarter adds up exactly in binary, so eight strokes land on 2.0, which still counts as
// growing, and the ninth makes 2.25 and hands the block over. A step that rounds could shift that
// count by one.
constexpr float kStrokeHeight = 0.25f;
constexpr float kFullHeight = 2.0f;
constexpr float kGrowSeconds = 0.5f;
constexpr float kCompressSeconds = 2.0f;
constexpr float kPaymentDelay = 0.3f;
constexpr float kSpeedStep = keys::kDiggerManSpeedStep;

engine::MeshRenderer& AreaMesh(const digArea& area) {
  return engine::Need(
      engine::Need(area.diggingArea, "dig area ground").GetComponent<engine::MeshRenderer>(),
      "dig area ground mesh");
}

}  // namespace

// BulldozerAI::Start already looks the manager up through this slot, so it has to be filled before
// the Start calls run.
void DigManager::Awake() {
  instance.Set(*this);
}

// The table is static because the returned span only points at it.
std::span<const engine::Operation> DigManager::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&DigManager::LateParticleOfDiggedBlock>("LateParticleOfDiggedBlock"),
      engine::Op<&DigManager::ReachedOnTarget>("ReachedOnTarget"),
      engine::Op<&DigManager::Dig>("Dig"),
      engine::Op<&DigManager::AddWorker>("AddWorker"),
      engine::Op<&DigManager::IncreaseDiggersSpeed>("IncreaseDiggersSpeed"),
  };
  return ops;
}

// The stored values are read and repaired first, because everything from LogSpeed down works from
// the members and not from the store.
void DigManager::Start() {
  auto& prefs = engine().prefs();
  currentDigArea = prefs.GetInt(keys::kCurrentDigArea, keys::kCurrentDigAreaDefault);
  currentDigTargets = prefs.GetInt(keys::kCurrentDigTargets, keys::kCurrentDigTargetsDefault);
  diggerManCount = prefs.GetInt(keys::kDiggerManCount, keys::kDiggerManCountDefault);
  bulldozerCount = prefs.GetInt(keys::kBulldozerCount, keys::kBulldozerCountDefault);
  diggerManSpeed = prefs.GetFloat(keys::kDiggerManSpeed, keys::kDiggerManSpeedDefault);
  // Upgrades only ever add to a positive speed, and no player buys anywhere near the fastest
  // one: zero, negative, sub-normal, infinite, NaN or absurdly fast is a damaged save, which
  // would stand the men still or fire the dig stroke without end.
  if (!(std::isnormal(diggerManSpeed) && diggerManSpeed > 0 &&
        diggerManSpeed <= keys::kDiggerManSpeedMax)) {
    engine().log().Warning("DigManager: the stored digger speed " +
                           engine::FormatGeneral(diggerManSpeed) + " cannot be used (\"" +
                           std::string(keys::kDiggerManSpeed) +
                           "\"); the men dig at the starting speed");
    // Only the member is reset; the store keeps the damaged value until the next speed purchase
    // writes over it.
    diggerManSpeed = keys::kDiggerManSpeedDefault;
  }
  // Purchases only add men; a count below 0 (one purchase past the largest int) brings none.
  if (diggerManCount < 0) {
    engine().log().Warning("DigManager: the stored digger count " +
                           engine::FormatInt(diggerManCount) + " cannot be used (\"" +
                           std::string(keys::kDiggerManCount) +
                           "\"); the men come as on a new save");
    diggerManCount = keys::kDiggerManCountDefault;
  }
  bulldozerSpeed = prefs.GetFloat(keys::kBulldozerSpeed, keys::kBulldozerSpeedDefault);
  LogSpeed();
  ActiveCurrentDigArea(currentDigArea);
  // The first man is five seconds away, so the calls below run before anyone is brought in.
  StartCoroutine(ActiveDiggerMen());
  ChangeDiggedBlockMaterial();
  SetIncreasedSpeed();
}

void DigManager::LogSpeed() {
  engine().log().Info("Digger Man Speed : " + engine::FormatGeneral(diggerManSpeed, 7));
}

// Gives 21 for a scene with 25 records and 5 for one with 5. Throwing on an empty list keeps a
// length of zero away from the wrapping in AreaSlot and DiggingAreaMaterial.
int DigManager::AreaRecords() const {
  const int count = std::min<int>(static_cast<int>(digAreas.size()), kAreaCount);
  if (count == 0) throw engine::ScriptFault("DigManager has no dig areas");
  return count;
}

// The stored area index keeps growing and is wrapped only here: with 21 records, area 21 uses
// record 0 and area 22 record 1. Index digAreas through this, not with the raw number.
int DigManager::AreaSlot(int area) const {
  return engine::Wrap(area, AreaRecords());
}

// Asking does not advance anything; only ReachedOnTarget does, so men who ask between two arrivals
// share a target. The index wraps at the area's own list: with 40 targets, index 45 gives target
// 5. Null when the area has no targets.
engine::Transform* DigManager::GetTarget() {
  const auto& targets = digAreas[static_cast<size_t>(AreaSlot(currentDigArea))].digTargets;
  if (targets.empty()) return nullptr;
  return targets[static_cast<size_t>(
      engine::Wrap(currentDigTargets, static_cast<long long>(targets.size())))];
}

void DigManager::ActiveCurrentDigArea(int n) {
  // The fixed walk over the scene's areas; exactly one of them stays visible.
  const int shown = AreaSlot(n);
  const int count = AreaRecords();
  for (int i = 0; i < count; ++i) {
    engine::GameObject& ground =
        engine::Need(digAreas[static_cast<size_t>(i)].diggingArea, "dig area ground");
    if (i == shown) {
      ground.SetActive(true);
      RemoveMeshRendrer(n);
    } else {
      ground.SetActive(false);
    }
  }
}

// Only the renderer is switched off, so the target's transform can still be read as a destination.
// Targets without a mesh are passed over.
void DigManager::RemoveMeshRendrer(int n) {
  // Target markers are for laying out the scene; they stay hidden while the game runs.
  for (engine::Transform* t : digAreas[static_cast<size_t>(AreaSlot(n))].digTargets)
    if (auto* mesh =
            engine::Need(t, "dig target").gameObject().GetComponent<engine::MeshRenderer>())
      mesh->set_enabled(false);
}

// The waits add up: man 0 comes after 5 s, man 1 after 11 s, man 2 after 18 s.
engine::Routine DigManager::ActiveDiggerMen() {
  // Men come in one by one, each a second later than the gap before; the count is read after
  // every wait so that purchases made meanwhile count.
  for (size_t i = 0; i < diggerMan.size(); ++i) {
    co_await engine::Wait(static_cast<float>(i) + 5.0f);
    // The count is the index of the last man, not the number of men, so a count of 0 still brings
    // in man 0.
    if (static_cast<long long>(i) <= diggerManCount) ActivateMan(static_cast<int>(i));
  }
}

// The range test matters to AddWorker, whose count can pass the end of a crew smaller than ten.
void DigManager::ActivateMan(int index) {
  if (index < 0 || index >= static_cast<int>(diggerMan.size())) return;
  engine::Need(diggerMan[static_cast<size_t>(index)], "digger man").SetActive(true);
}

// Recolours the first ten blocks together, including full ones still waiting for the truck; later
// blocks keep the material they have.
void DigManager::ChangeDiggedBlockMaterial() {
  const std::shared_ptr<engine::Material> ground =
      AreaMesh(digAreas[static_cast<size_t>(AreaSlot(currentDigArea))]).material;
  const int count = std::min<int>(static_cast<int>(diggedBlock.size()), kColouredBlocks);
  for (int i = 0; i < count; ++i) {
    engine::Transform& block = engine::Need(diggedBlock[static_cast<size_t>(i)], "dug block");
    engine::GameObject& mesh = engine::Need(block.GetChild(0), "dug block mesh").gameObject();
    engine::GameObject& effect = engine::Need(block.GetChild(1), "dug block effect").gameObject();
    engine::Need(mesh.GetComponent<engine::MeshRenderer>(), "dug block mesh renderer").material =
        ground;
    engine::Need(effect.GetComponent<engine::ParticleRenderer>(), "dug block particle renderer")
        .material = ground;
  }
}

void DigManager::SetIncreasedSpeed() {
  for (engine::GameObject* man : diggerMan) {
    engine::GameObject& m = engine::Need(man, "digger man");
    engine::Need(m.GetComponent<engine::Animator>(), "digger man animator").speed = diggerManSpeed;
    // The man's behaviour owns his walking speed (a stand stays a stand); a man without one
    // walks at the pace as it is.
    bool taken = false;
    // DiggerManAI::PaceChanged answers only for its own man and reads diggerManSpeed back from
    // this manager, so the member must hold the new pace before this is emitted.
    manPaceChanged.Emit(m, taken);
    if (!taken)
      engine::Need(m.GetComponent<engine::NavMeshAgent>(), "digger man agent").speed =
          diggerManSpeed;
  }
}

void DigManager::IncreaseDiggersSpeed() {
  diggerManSpeed += kSpeedStep;
  engine().prefs().SetFloat(keys::kDiggerManSpeed, diggerManSpeed);
  LogSpeed();
  SetIncreasedSpeed();
}

// The next count is also the next man's index. With ten men, a count of 8 leaves room for man 9,
// and a count of 9 does not. The sum is widened so that the largest int cannot overflow.
bool DigManager::HasRoomForMan() const {
  const long long next = static_cast<long long>(diggerManCount) + 1;
  return next <= kMaxExtraDiggers && next < static_cast<long long>(diggerMan.size());
}

// With ten men and a count of 4 this gives 5. An empty crew makes the last index -1, which the
// floor turns into 0.
int DigManager::RoomForMen() const {
  const long long last = std::min(static_cast<long long>(kMaxExtraDiggers),
                                  static_cast<long long>(diggerMan.size()) - 1);
  return static_cast<int>(std::max(0LL, last - static_cast<long long>(diggerManCount)));
}

// Man 0 needs no purchase, so the raised count is itself the new man's index: the first purchase
// activates man 1. Purchases past the ninth are still counted and stored.
void DigManager::AddWorker() {
  diggerManCount = engine::Next(diggerManCount);
  engine().prefs().SetInt(keys::kDiggerManCount, diggerManCount);
  if (diggerManCount > kMaxExtraDiggers) {
    engine().log().Info("Active Bulldozer here or do something else - digger 10 Completed");
    return;
  }
  ActivateMan(diggerManCount);
}

// Progress is shared, so an arrival by whichever man moves it on. Targets run from 0 to 60, which
// makes 61 arrivals an area; the next one starts at target 0.
void DigManager::ReachedOnTarget() {
  auto& prefs = engine().prefs();
  if (currentDigTargets >= kLastTarget) {
    currentDigArea = engine::Next(currentDigArea);
    prefs.SetInt(keys::kCurrentDigArea, currentDigArea);
    ActiveCurrentDigArea(currentDigArea);
    currentDigTargets = 0;
    prefs.SetInt(keys::kCurrentDigTargets, 0);
    // Reads currentDigArea, so it must follow the step to the new area or the blocks would keep
    // the old ground.
    ChangeDiggedBlockMaterial();
  } else {
    currentDigTargets = engine::Next(currentDigTargets);
    prefs.SetInt(keys::kCurrentDigTargets, currentDigTargets);
  }
}

// Steps on from the wrapped slot, so with 21 records slot 20 leads to 0. A scene with a single
// area gets that area's own material.
std::shared_ptr<engine::Material> DigManager::DiggingAreaMaterial() {
  const int next =
      engine::Wrap(static_cast<long long>(AreaSlot(currentDigArea)) + 1, AreaRecords());
  return AreaMesh(digAreas[static_cast<size_t>(next)]).material;
}

int DigManager::GetActiveDigArea() {
  return currentDigArea;
}

engine::Vec3 DigManager::StrokePlace() const {
  if (const engine::Transform* block = CurrentBlock()) return block->position();
  return kSiteMiddle;
}

// Null covers an empty list as well as an empty entry, so callers need one test.
engine::Transform* DigManager::CurrentBlock() const {
  if (currentDiggedBlock < 0 || currentDiggedBlock >= static_cast<int>(diggedBlock.size()))
    return nullptr;
  return diggedBlock[static_cast<size_t>(currentDiggedBlock)];
}

// The height is counted in blockScaleY rather than read from the block, whose tween may still be
// running. The ninth stroke adds no height: it closes the block and opens the next one flat, yet
// it is paid like the others.
void DigManager::Dig() {
  engine::Tweens& tweens = engine().tweens();
  blockScaleY += kStrokeHeight;
  if (blockScaleY <= kFullHeight) {
    if (engine::Transform* block = CurrentBlock()) tweens.ScaleY(*block, blockScaleY, kGrowSeconds);
  } else {
    // Full: the build site queues it for the truck before the cycle moves on.
    if (engine::Transform* full = CurrentBlock())
      if (blockFull.Check(*this, "Dig")) blockFull.Emit(full);
    blockScaleY = 0;
    const int last = static_cast<int>(diggedBlock.size()) - 1;
    // With ten blocks, 8 moves to 9 and 9 returns to 0. An empty list makes last -1, which also
    // ends at 0.
    if (currentDiggedBlock >= 0 && currentDiggedBlock < last) {
      ++currentDiggedBlock;
    } else {
      currentDiggedBlock = 0;
      ChangeDiggedBlockMaterial();
    }
    if (engine::Transform* next = CurrentBlock()) {
      // A block used in an earlier round may have been hidden by CompressDiggedBlock, and may
      // still have its old height.
      next->gameObject().SetActive(true);
      tweens.ScaleY(*next, 0, kGrowSeconds);
    }
  }
  Invoke(engine::Ref<&DigManager::LateParticleOfDiggedBlock>, kPaymentDelay);
}

void DigManager::LateParticleOfDiggedBlock() {
  // The effect plays on the block that is current now (after a hand-off, the new one).
  if (engine::Transform* block = CurrentBlock()) {
    engine::Transform& effect = engine::Need(block->GetChild(1), "dug block effect");
    engine::Need(effect.gameObject().GetComponent<engine::ParticleSystem>(), "dug block particles")
        .Play();
  }
  // Sent even when there is no block to play an effect on; StrokePlace then gives the middle of
  // the site.
  strokeToPay.EmitOrFault(StrokePlace());
}

// Takes the first block with this name, so names must be unique among the blocks; an unknown name
// does nothing.
void DigManager::CompressDiggedBlock(const std::string& name) {
  for (engine::Transform* block : diggedBlock) {
    if (!block || block->name() != name) continue;
    // The callback runs when the two-second shrink ends and holds a plain pointer, so the object
    // must outlive the tween.
    engine::GameObject* object = &block->gameObject();
    engine().tweens().ScaleY(*block, 0, kCompressSeconds).OnComplete([object] {
      object->SetActive(false);
    });
    return;
  }
}
