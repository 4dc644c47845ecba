// A small play scene for the dig site tests: a walkable ground, dig areas with their ground
// materials and target markers, digger men (with or without their behaviour), dug blocks, and
// on request the build site and the economy. The store lives in a fresh folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "construction/build_manager.h"
#include "digging/dig_manager.h"
#include "digging/digger_man_ai.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "progress/economy.h"
#include "support/temp_folder.h"

namespace dig_test {

namespace fs = std::filesystem;

struct Shape {
  int areas = DigManager::kAreaCount;
  int targets = DigManager::kLastTarget + 1;
  int men = 10;
  int blocks = 10;
  bool withAI = false;    // men carry DiggerManAI (otherwise only what the manager touches)
  bool buildSite = true;  // a BuildManager in the scene
  bool economy = false;   // an Economy in the scene
  // Where target t of area a stands; by default a grid near the middle of the ground.
  std::function<engine::Vec3(int a, int t)> targetAt = nullptr;
};

class Scene {
 public:
  explicit Scene(Shape shape = {}) : shape_(std::move(shape)) {
    e.prefs().Open(folder_.path() / "prefs.sqlite3");
    e.set_fixed_step(1.0 / 60);
    log = std::make_shared<engine::MemoryLogSink>();
    e.log().AddSink(log);
    Build();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

 private:
  // Outlives the engine, whose store writes there until it closes.
  test_support::TempFolder folder_{"dig-test"};

 public:
  engine::Engine e;
  std::shared_ptr<engine::MemoryLogSink> log;
  DigManager* dm = nullptr;
  BuildManager* build = nullptr;
  Economy* economy = nullptr;
  std::vector<std::shared_ptr<engine::Material>> groundMaterial;  // one per area

  engine::GameObject& area(int a) const {
    return *dm->digAreas[static_cast<size_t>(a)].diggingArea;
  }
  engine::Transform& target(int a, int t) const {
    return *dm->digAreas[static_cast<size_t>(a)].digTargets[static_cast<size_t>(t)];
  }
  bool markerShown(int a, int t) const {
    return target(a, t).gameObject().GetComponent<engine::MeshRenderer>()->enabled();
  }
  engine::Transform& block(int i) const { return *dm->diggedBlock[static_cast<size_t>(i)]; }
  float height(int i) const { return block(i).localScale().y; }
  const engine::Material* blockMaterial(int i) const {
    return block(i).GetChild(0)->gameObject().GetComponent<engine::MeshRenderer>()->material.get();
  }
  const engine::Material* blockEffectMaterial(int i) const {
    return block(i)
        .GetChild(1)
        ->gameObject()
        .GetComponent<engine::ParticleRenderer>()
        ->material.get();
  }
  int blockPuffs(int i) const {
    return block(i).GetChild(1)->gameObject().GetComponent<engine::ParticleSystem>()->playCount();
  }
  int allBlockPuffs() const {
    int n = 0;
    for (int i = 0; i < static_cast<int>(dm->diggedBlock.size()); ++i) n += blockPuffs(i);
    return n;
  }
  // The last block the build site was given (null before the first).
  engine::Transform* handedOver() const { return build->lastTarget; }
  engine::GameObject& man(int i) const { return *dm->diggerMan[static_cast<size_t>(i)]; }
  DiggerManAI& ai(int i) const { return *man(i).GetComponent<DiggerManAI>(); }
  engine::NavMeshAgent& agent(int i) const { return *man(i).GetComponent<engine::NavMeshAgent>(); }
  engine::Animator& animator(int i) const { return *man(i).GetComponent<engine::Animator>(); }
  int activeMen() const {
    int n = 0;
    for (auto* m : dm->diggerMan) n += m->activeSelf() ? 1 : 0;
    return n;
  }
  double now() { return e.time().timeExact(); }

  // Steps frames until the game clock reaches `t`, calling `each` after every frame.
  void RunUntil(double t, const std::function<void()>& each = {}) {
    while (now() < t - 1e-9) {
      e.Step();
      if (each) each();
    }
  }

 private:
  void Build() {
    auto& ground = e.CreateObject("Ground");
    ground.transform().set_localScale({40, 1, 40});
    ground.AddComponent<engine::NavGround>();

    if (shape_.buildSite) build = &e.CreateObject("BuildSite").AddComponent<BuildManager>();
    if (shape_.economy) economy = &e.CreateObject("Economy").AddComponent<Economy>();
    dm = &e.CreateObject("DigSite").AddComponent<DigManager>();
    // Connected as the play scene connects them.
    if (build) {
      dm->blockFull.Connect(*build, &BuildManager::AddTarget);
      build->blockLoaded.Connect(*dm, &DigManager::CompressDiggedBlock);
    }
    if (economy) dm->strokeToPay.Connect(*economy, &Economy::AddCoinsAt);

    auto place = shape_.targetAt ? shape_.targetAt : [](int, int t) {
      return engine::Vec3{static_cast<float>(t % 8) - 4, 0, static_cast<float>(t / 8) - 4};
    };
    for (int a = 0; a < shape_.areas; ++a) {
      auto& piece = e.CreateObject("Area " + std::to_string(a));
      groundMaterial.push_back(
          engine::Material::Make("ground " + std::to_string(a), {0.1f * (a % 10), 0.5f, 0.2f}));
      piece.AddComponent<engine::MeshRenderer>().material = groundMaterial.back();
      digArea record{&piece, {}};
      for (int t = 0; t < shape_.targets; ++t) {
        auto& marker = e.CreateObject("Target " + std::to_string(t), &piece.transform());
        marker.transform().set_position(place(a, t));
        marker.AddComponent<engine::MeshRenderer>();
        record.digTargets.push_back(&marker.transform());
      }
      dm->digAreas.push_back(record);
    }

    auto dug_colour = engine::Material::Make("not yet coloured", {1, 0, 1});
    for (int b = 0; b < shape_.blocks; ++b) {
      auto& block = e.CreateObject("Block " + std::to_string(b));
      block.transform().set_localScale({1, 0, 1});
      auto& mesh = e.CreateObject("Mesh", &block.transform());
      mesh.AddComponent<engine::MeshRenderer>().material = dug_colour;
      auto& dust = e.CreateObject("Dust", &block.transform());
      dust.AddComponent<engine::ParticleSystem>();
      dust.AddComponent<engine::ParticleRenderer>().material = dug_colour;
      if (b > 0) block.SetActive(false);  // the scene shows block 0 from the start
      dm->diggedBlock.push_back(&block.transform());
    }

    for (int m = 0; m < shape_.men; ++m) dm->diggerMan.push_back(&MakeMan(m));
  }

  engine::GameObject& MakeMan(int index) {
    auto& man = e.CreateObject("Digger " + std::to_string(index));
    man.SetActive(false);  // the dig site brings the men in
    man.transform().set_position({-6, 0, -6});
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->parameters = {"Dig"};
    controller->states = {
        {"Walk", engine::AnimationClip::Make("walk", 1.0f, true), 1.0f},
        {"Digging", engine::AnimationClip::Make("dig", 1.2f, true, {{0.6f, "CheckEvent"}}), 1.0f}};
    controller->transitions = {{0, 1, {{"Dig", true}}, false}, {1, 0, {{"Dig", false}}, false}};
    man.AddComponent<engine::Animator>().controller = controller;
    man.AddComponent<engine::NavMeshAgent>();
    if (shape_.withAI) {
      man.AddComponent<engine::AudioSource>();
      auto& dust = e.CreateObject("Dig dust", &man.transform());
      auto& ai = man.AddComponent<DiggerManAI>();
      ai.diggingEffect = &dust.AddComponent<engine::ParticleSystem>();
      ai.diggingEffectRend = &dust.AddComponent<engine::ParticleRenderer>();
      ai.diggingSound = engine::AudioClip::Make("dig");
      // As the play scene connects it: a speed purchase reaches the man through his behaviour.
      dm->manPaceChanged.Connect(ai, &DiggerManAI::PaceChanged);
    }
    return man;
  }

  Shape shape_;
};

}  // namespace dig_test
