// The dig site of the play scene: 21 dig areas shown one at a time, each with 61 targets in a
// visiting order that walks the men across the pit; ten digger men; ten dug blocks beside it.
#include <cmath>

#include "content/gameplay.h"
#include "content/kit.h"
#include "digging/dig_manager.h"
#include "digging/digger_man_ai.h"
#include "platform/animator.h"
#include "platform/navigation.h"

namespace content {

namespace {

using namespace layout;

// Earth tones from sand through clay and loam to rock, one per area.
Color AreaColour(int i) {
  static const Color stops[] = {{0.80f, 0.66f, 0.42f, 1}, {0.72f, 0.45f, 0.27f, 1},
                                {0.45f, 0.32f, 0.22f, 1}, {0.62f, 0.30f, 0.20f, 1},
                                {0.52f, 0.50f, 0.46f, 1}, {0.80f, 0.66f, 0.42f, 1}};
  const float t = static_cast<float>(i) / (kAreaCount - 1) * 5.0f;
  const int k = static_cast<int>(t);
  const float f = t - static_cast<float>(k);
  const Color& a = stops[k];
  const Color& b = stops[k < 5 ? k + 1 : 5];
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, 1};
}

// Target i of area `area`: a serpentine over 5 rows of 12 points, then the pit's centre. Each
// area turns the pattern a little, so that the men dig in new places.
Vec3 TargetPoint(int area, int i) {
  if (i == kTargetsPerArea - 1) return {kPitCentreX, 0, kPitCentreZ};
  const int row = i / 12;
  int col = i % 12;
  if (row % 2 == 1) col = 11 - col;
  float x = -5.5f + static_cast<float>(col);
  float z = -4.0f + 2.0f * static_cast<float>(row);
  if (area % 2 == 1) z = -z;  // odd areas start at the far side
  if (area % 3 == 2) x = -x;  // every third starts on the right
  const float jitter = 0.2f * std::sin(static_cast<float>(area * 7 + i * 3));
  return {kPitCentreX + x * 0.95f + jitter, 0, kPitCentreZ + z * 0.85f};
}

std::shared_ptr<engine::AnimatorController> DiggerController() {
  static auto controller = [] {
    auto c = std::make_shared<engine::AnimatorController>();
    c->parameters = {"Dig"};
    // About one stroke a second at speed 1; the event sits where the shovel bites.
    c->states = {{"Walk", engine::AnimationClip::Make("walk", 0.8f, true)},
                 {"Dig", engine::AnimationClip::Make("dig", 1.0f, true, {{0.55f, "CheckEvent"}})}};
    c->transitions = {{0, 1, {{"Dig", true}}, false}, {1, 0, {{"Dig", false}}, false}};
    return c;
  }();
  return controller;
}

engine::GameObject& DiggerManObject(engine::Engine& e, int i) {
  static const auto dig_sound = engine::AudioClip::Make("dig", 0.25f);
  static const Color shirts[] = {{0.85f, 0.25f, 0.22f, 1},
                                 {0.22f, 0.55f, 0.85f, 1},
                                 {0.30f, 0.70f, 0.35f, 1},
                                 {0.90f, 0.60f, 0.15f, 1},
                                 {0.60f, 0.35f, 0.75f, 1}};
  auto& man = e.CreateObject("DiggerMan" + std::to_string(i));
  man.set_tag("DiggerMan");
  man.transform().set_position({-kPitWidth / 2 - 1.2f, 0, kPitCentreZ - 3.0f + 0.6f * i});
  man.transform().set_eulerAngles({0, 90, 0});
  Figure(e, man.transform(), shirts[i % 5], palette::kSafetyYellow, "shovel");

  auto& agent = man.AddComponent<engine::NavMeshAgent>();
  agent.speed = 1.0f;
  agent.acceleration = 12.0f;
  agent.angularSpeed = 540.0f;
  agent.stoppingDistance = 0.05f;
  agent.radius = 0.3f;
  auto& anim = man.AddComponent<engine::Animator>();
  anim.controller = DiggerController();
  man.AddComponent<engine::AudioSource>().volume = 0.6f;

  auto& fx = Node(e, "DigEffect", &man.transform(), {0, 0.1f, 0.6f});
  auto& ps = fx.AddComponent<engine::ParticleSystem>();
  ps.burstCount = 10;
  ps.lifetime = 0.5f;
  ps.speed = 2.2f;
  ps.size = 0.12f;
  auto& pr = fx.AddComponent<engine::ParticleRenderer>();

  auto& ai = man.AddComponent<DiggerManAI>();
  ai.diggingEffect = &ps;
  ai.diggingEffectRend = &pr;
  ai.diggingSound = dig_sound;
  man.SetActive(false);  // the dig site brings the men in one by one
  return man;
}

engine::Transform& DugBlock(engine::Engine& e, int i) {
  static const MaterialRef soil = Mat("DugSoil", palette::kSoil);
  // One row along the pit's far edge, between the pit and the street the truck comes down.
  const float x = kPitCentreX - 6.75f + 1.5f * static_cast<float>(i);
  const float z = kPitCentreZ + kPitDepth / 2 + 3.8f;
  auto& block = Node(e, "DugBlock" + std::to_string(i), nullptr, {x, 0, z});
  // Local Y scale is the block's height: 0 empty, 2 full.
  block.transform().set_localScale({1, 0, 1});
  Shape(e, "Mesh", &block.transform(), {0, 0.5f, 0}, {1.4f, 1.0f, 1.4f}, soil);
  auto& fx = Node(e, "BlockEffect", &block.transform(), {0, 1.0f, 0});
  auto& ps = fx.AddComponent<engine::ParticleSystem>();
  ps.burstCount = 14;
  ps.lifetime = 0.7f;
  ps.speed = 1.6f;
  fx.AddComponent<engine::ParticleRenderer>().material = soil;
  block.SetActive(i == 0);  // only the first block shows at the start
  return block.transform();
}

}  // namespace

DigManager& BuildDigSite(engine::Engine& e) {
  auto& site = e.CreateObject("DigSite");
  auto& dm = site.AddComponent<DigManager>();
  static const MaterialRef marker = Mat("TargetMarker", {1, 0.2f, 0.2f, 1});

  for (int a = 0; a < kAreaCount; ++a) {
    const std::string n = std::to_string(a);
    auto& ground =
        Shape(e, "DigArea" + n, nullptr, {kPitCentreX, 0.02f, kPitCentreZ},
              {kPitWidth + 1.0f, 0.04f, kPitDepth + 1.0f}, Mat("AreaGround" + n, AreaColour(a)));
    auto& targets = Node(e, "DigTargets" + n);
    digArea area;
    area.diggingArea = &ground;
    for (int t = 0; t < kTargetsPerArea; ++t) {
      auto& m = Shape(e, "Target" + std::to_string(t), &targets.transform(), TargetPoint(a, t),
                      {0.15f, 0.3f, 0.15f}, marker, engine::Mesh::kCylinder);
      m.GetComponent<engine::MeshRenderer>()->set_enabled(false);  // markers are for layout only
      area.digTargets.push_back(&m.transform());
    }
    ground.SetActive(a == 0);
    dm.digAreas.push_back(area);
  }
  Node(e, "DiggerMenStart", nullptr, {-kPitWidth / 2 - 1.2f, 0, kPitCentreZ});
  for (int i = 0; i < kDiggerMen; ++i) dm.diggerMan.push_back(&DiggerManObject(e, i));
  for (int i = 0; i < kDugBlocks; ++i) dm.diggedBlock.push_back(&DugBlock(e, i));
  return dm;
}

}  // namespace content
