// A small build site for the construction tests: a walkable ground, a dig site with two dug
// blocks, the build site manager, the truck with its wheels and one parking spot per building,
// and buildings with their work tables, cubes, parts and builders. The store lives in a fresh
// folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "construction/build_manager.h"
#include "construction/building_ai.h"
#include "construction/truck_ai.h"
#include "construction/worker_ai.h"
#include "digging/dig_manager.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/prefs.h"

namespace site_test {

namespace fs = std::filesystem;

// Assembles a complete build site in a real engine and gives tests direct pointers to its pieces.
// Constructing a Site opens an empty store, fixes the frame length, attaches a log and creates the
// objects; no frame runs until the test steps. Tests therefore seed the store between construction
// and the first step, then advance the clock with the run helpers or strike with Stroke. The
// pointers refer to objects created through the Site's own engine, so they must not be used after
// the Site is gone.
struct Shape {
  std::vector<int> parts = {3, 3};  // parts of each building
  int referenceCubes = 2;
  // When false, `truck` and `agent` stay null, `tyres` stays empty and the manager has no truck to
  // send.
  bool truck = true;
  bool hammerClip = false;  // builders animate and hammer by themselves
};

// One building with everything its component needs.
struct Building {
  engine::GameObject* object = nullptr;
  BuildingAI* ai = nullptr;
  WorkerAI* worker = nullptr;
  engine::AudioSource* sound = nullptr;
  engine::Transform* spot = nullptr;   // working spot
  engine::Transform* stack = nullptr;  // bottom of the stack
  engine::Transform* parking = nullptr;

  // The index is unchecked and the list is empty until a delivery. Each delivery appends ten, so
  // the second one's cubes are 10 to 19, and used cubes keep their index.
  engine::Transform& cube(int i) const { return *ai->cubesList[static_cast<size_t>(i)]; }
  int cubeCount() const { return static_cast<int>(ai->cubesList.size()); }
  // flying(i) is the part that grows and travels; fixed(i) marks where it lands. Both lists share
  // one index.
  engine::Transform& flying(int i) const { return *ai->partToBePlaced[static_cast<size_t>(i)]; }
  engine::Transform& fixed(int i) const { return *ai->partPos[static_cast<size_t>(i)]; }
  // Looks at the renderer, not at the object's active flag: fixed parts stay active while hidden,
  // because their transforms serve as landing places.
  bool fixedShown(int i) const {
    return fixed(i).gameObject().GetComponent<engine::MeshRenderer>()->enabled();
  }
  // Built from the current name, so renaming the object changes the key. "House 3" gives
  // "totalPartsHaveBuildHouse 3".
  std::string key() const { return "totalPartsHaveBuild" + object->name(); }
};

// Compares axis by axis and knows nothing of angles wrapping round: 359.9999 and 0 degrees are not
// near.
inline bool Near(const engine::Vec3& a, const engine::Vec3& b, float eps = 1e-3f) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

inline std::string Str(const engine::Vec3& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

class Site {
 public:
  explicit Site(Shape shape = {}) : shape_(std::move(shape)) {
    static int counter = 0;
    // The counter separates sites within one process, the process id separates parallel runs, and
    // the random number covers a reused id with a leftover folder.
    dir_ = fs::temp_directory_path() /
           ("digsite-site-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) +
            "-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    e.prefs().Open(dir_ / "prefs.sqlite3");
    // Every Step advances the game clock by the same 1/60 s whatever the machine's speed, so tests
    // can name the exact frame of an event.
    e.set_fixed_step(1.0 / 60);
    log = std::make_shared<engine::MemoryLogSink>();
    // Attached before Build so that lines logged while the scene is put together are kept too.
    e.log().AddSink(log);
    Build();
  }
  ~Site() {
    // The error-code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A copy would remove the same folder twice, and its pointers and the captured `this` would
  // still refer to the first site.
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  engine::Engine e;
  std::shared_ptr<engine::MemoryLogSink> log;
  DigManager* dm = nullptr;
  BuildManager* build = nullptr;
  TruckAI* truck = nullptr;
  engine::NavMeshAgent* agent = nullptr;
  std::vector<engine::Transform*> tyres;
  std::vector<Building> buildings;
  std::vector<std::shared_ptr<engine::Material>> ground;  // the dig site's area materials

  // The list is filled only during construction, so a test may hold the returned reference for the
  // life of the Site.
  Building& b(int i) { return buildings[static_cast<size_t>(i)]; }
  engine::Transform& block(int i) const { return *dm->diggedBlock[static_cast<size_t>(i)]; }
  double now() { return e.time().timeExact(); }

  // Steps frames until the game clock reaches `t`, calling `each` after every frame.
  void RunUntil(double t, const std::function<void()>& each = {}) {
    // The tolerance absorbs rounding in the summed frame times; without it a clock a hair below
    // `t` would run one frame too many. From 0 to 0.2 it takes 12 frames. A `t` already past runs
    // none.
    while (now() < t - 1e-9) {
      e.Step();
      if (each) each();
    }
  }
  // Steps until `done` holds, at most `limit` game seconds; returns whether it did.
  bool RunUntilTrue(const std::function<bool()>& done, double limit = 60) {
    const double end = now() + limit;
    // The condition is tested before the limit, so one that already holds costs no frame, and one
    // that comes true on the last frame still counts.
    while (!done()) {
      if (now() >= end) return false;
      e.Step();
    }
    return true;
  }
  // One hammer stroke of a builder, as its clip's event would call it, then time to settle.
  void Stroke(int building, double settle = 0.4) {
    // Calls the event's handler directly, so it works without an animator. The default 0.4 s is 24
    // frames, shorter than a part's one-second flight: after a third stroke the part is still in
    // the air, and tests must run on before checking the landing.
    b(building).worker->PlayHammerSound();
    e.RunFor(settle);
  }

 private:
  void Build() {
    auto& floor = e.CreateObject("Ground");
    floor.transform().set_localScale({60, 1, 60});
    floor.AddComponent<engine::NavGround>();

    // The order matters: the dig site connects to this manager, the truck is handed to it, and
    // each building needs the dig site for its colours and the truck for its parking spot.
    build = &e.CreateObject("BuildSite").AddComponent<BuildManager>();
    BuildDigSite();
    build->blockLoaded.Connect(*dm, &DigManager::CompressDiggedBlock);
    if (shape_.truck) BuildTruck();
    for (size_t i = 0; i < shape_.parts.size(); ++i) BuildBuilding(static_cast<int>(i));
  }

  void BuildDigSite() {
    dm = &e.CreateObject("DigSite").AddComponent<DigManager>();
    for (int a = 0; a < 2; ++a) {
      auto& piece = e.CreateObject("Area " + std::to_string(a));
      // The areas differ in red (0 and 0.3) and in identity. Keeping the shared pointers lets
      // tests compare a cube's material by pointer.
      ground.push_back(
          engine::Material::Make("ground " + std::to_string(a), {0.3f * a, 0.5f, 0.2f}));
      piece.AddComponent<engine::MeshRenderer>().material = ground.back();
      dm->digAreas.push_back({&piece, {}});
    }
    for (int i = 0; i < 2; ++i) {
      auto& block = e.CreateObject("Block " + std::to_string(i));
      // Block 0 stands at x = -10 and block 1 at x = -4, away from the buildings, which begin at x
      // = 10.
      block.transform().set_position({-10.0f + 6.0f * i, 0, -10});
      block.transform().set_localScale({1, 2, 1});
      e.CreateObject("Mesh", &block.transform()).AddComponent<engine::MeshRenderer>();
      auto& dust = e.CreateObject("Dust", &block.transform());
      dust.AddComponent<engine::ParticleSystem>();
      dust.AddComponent<engine::ParticleRenderer>();
      dm->diggedBlock.push_back(&block.transform());
    }
  }

  void BuildTruck() {
    auto& body = e.CreateObject("Truck");
    body.transform().set_position({0, 0, 0});
    agent = &body.AddComponent<engine::NavMeshAgent>();
    agent->acceleration = 60;
    agent->stoppingDistance = 0.2f;
    truck = &body.AddComponent<TruckAI>();
    for (int w = 0; w < 6; ++w) {
      auto& wheel = e.CreateObject("Wheel " + std::to_string(w), &body.transform());
      // Both lists hold the same wheels in the same order, so a test's index is also the truck's.
      tyres.push_back(&wheel.transform());
      truck->tyre.push_back(&wheel.transform());
    }
    // The manager receives only the transform and must find the TruckAI on that object.
    build->trucks = &body.transform();
  }

  void BuildBuilding(int index) {
    const std::string n = std::to_string(index);
    // Buildings stand 12 apart: 10, 22, 34 and so on.
    const float x = 10.0f + 12.0f * index;
    Building site;
    auto& house = e.CreateObject("House " + n);
    if (index > 0) house.SetActive(false);  // the scene shows the first building only
    site.object = &house;
    engine::Transform* root = &house.transform();

    auto& worker = e.CreateObject("Builder " + n);
    site.sound = &worker.AddComponent<engine::AudioSource>();
    if (shape_.hammerClip) AddHammerAnimator(worker);
    site.worker = &worker.AddComponent<WorkerAI>();
    site.worker->audioSource = site.sound;
    site.worker->hammeringSound = engine::AudioClip::Make("hammer");

    auto& ai = house.AddComponent<BuildingAI>();
    // The handler fills in the caller's reference when the signal fires, so a cube gets the
    // material of that moment, not the one valid when the site was built.
    ai.cubeColourWanted.Connect(*dm, [this](std::shared_ptr<engine::Material>& colour) {
      colour = dm->DiggingAreaMaterial();
    });
    site.ai = &ai;
    // Builder and building refer to each other; the builder was made first, so its half of the
    // link can be set only now.
    site.worker->buildingAI = &ai;
    ai.worker = &worker.transform();

    auto& spot = e.CreateObject("Working spot", root);
    spot.transform().set_position({x, 1, 0});
    ai.posOnTable = site.spot = &spot.transform();
    auto& bottom = e.CreateObject("Stack bottom", root);
    bottom.transform().set_position({x - 2, 1, 0});
    // A turn unlike the default lets tests see that a stacked cube takes over the rotation as well
    // as the position.
    bottom.transform().set_eulerAngles({0, 30, 0});
    bottom.transform().set_localScale({1, 1, 1});
    ai.defaultCubePosOnTable = site.stack = &bottom.transform();
    ai.cubesParent = &e.CreateObject("Cubes", root).transform();

    auto& cube = e.CreateObject("Cube " + n);  // the template stands off the table
    cube.transform().set_position({x, 0.5f, 6});
    // Half the size of the stack bottom, so that a cube reaching the stack's scale is a visible
    // change.
    cube.transform().set_localScale({0.5f, 0.5f, 0.5f});
    cube.AddComponent<engine::MeshRenderer>();
    ai.gbCube = &cube;

    for (int r = 0; r < shape_.referenceCubes; ++r) {
      auto& ref = e.CreateObject("Reference " + std::to_string(r), root);
      ref.transform().set_position({x + 3, 1.0f + r, 3});
      ref.AddComponent<engine::MeshRenderer>();
      ai.cubes.push_back(&ref.transform());
    }
    const int parts = shape_.parts[static_cast<size_t>(index)];
    auto& parts_node = e.CreateObject("Parts", root);
    ai.parts = &parts_node.transform();
    // Built hangs below Parts. Fixed parts start under Built and flying ones under Parts; a flying
    // part moves to Built when it lands, which lets the two groups settle separately.
    ai.built = &e.CreateObject("Built", ai.parts).transform();
    for (int p = 0; p < parts; ++p) {
      auto& fixed = e.CreateObject("Part " + std::to_string(p), ai.built);
      // Each part gets its own place, so landing on the wrong one shows: part 2 of building 0 is
      // at (11, 7, -6).
      fixed.transform().set_position({x + 0.5f * p, 5.0f + p, -6});
      fixed.transform().set_eulerAngles({0, 90, 0});
      fixed.transform().set_localScale({2, 1, 2});
      // Hidden through the renderer while the object stays active, which is what fixedShown reads.
      fixed.AddComponent<engine::MeshRenderer>().set_enabled(false);
      ai.partPos.push_back(&fixed.transform());
      auto& flying = e.CreateObject("Flying part " + std::to_string(p), ai.parts);
      flying.transform().set_position({x + 2, 1, -2});
      flying.SetActive(false);
      // One push here for each push to partPos above; leaving one out would shift every later
      // pair.
      ai.partToBePlaced.push_back(&flying.transform());
    }

    auto& parking = e.CreateObject("Parking Site " + n);
    parking.transform().set_position({x, 0, -4});
    site.parking = &parking.transform();
    // Added in building order, so a parking spot's index equals its building's. Without a truck
    // there is no list to fill.
    if (truck) truck->siteParking.push_back(site.parking);

    build->building.push_back(root);
    buildings.push_back(site);
  }

  // A builder's hammering loop: the switch event, the reference-cube event and one stroke per
  // half second, so that three strokes last longer than a part's flight.
  void AddHammerAnimator(engine::GameObject& worker) {
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->parameters = {"hammer"};
    // Each clip loops every 0.5 s. In the hammering clip the stroke at 0.3 s comes before the
    // check at 0.45 s, so a pass that has begun strikes before the builder can be switched back.
    // Three strokes take 1.5 s, against one second of flight.
    controller->states = {
        {"Idle",
         engine::AnimationClip::Make("idle", 0.5f, true, {{0.25f, "CheckHammeringCondition"}})},
        {"Hammering", engine::AnimationClip::Make("hammer", 0.5f, true,
                                                  {{0.1f, "MoveCubes"},
                                                   {0.3f, "PlayHammerSound"},
                                                   {0.45f, "CheckHammeringCondition"}})}};
    // The numbers are positions in the state list above, 0 for Idle and 1 for Hammering, so
    // reordering the states means changing these too.
    controller->transitions = {{0, 1, {{"hammer", true}}, false},
                               {1, 0, {{"hammer", false}}, true}};
    worker.AddComponent<engine::Animator>().controller = controller;
  }

  Shape shape_;
  fs::path dir_;
};

}  // namespace site_test
