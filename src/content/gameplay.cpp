// Assembles the play scene from its pieces: the world, the dig site, the HUD, the play screen
// and the welcome-back panel.
#include "content/gameplay.h"

#include "ads/mediator_object.h"
#include "content/kit.h"
#include "content/screens.h"
#include "platform/navigation.h"

namespace content {

void BuildWorld(engine::Engine& e) {
  auto& env = e.environment();
  env.ambientColor = {0.55f, 0.58f, 0.65f, 1};
  env.skyMaterial = Mat("Sky", {0.53f, 0.78f, 0.96f, 1});

  auto& cam = e.CreateObject("Main Camera");
  cam.AddComponent<engine::Camera>().fieldOfView = 55;
  cam.transform().set_position({0, 26, -13});
  cam.transform().set_eulerAngles({52, 0, 0});

  auto& sun = e.CreateObject("Sun");
  auto& light = sun.AddComponent<engine::Light>();
  light.intensity = 1.1f;
  light.color = {1, 0.97f, 0.9f, 1};
  sun.transform().set_eulerAngles({55, -35, 0});

  // One walkable ground for men, truck and bulldozers: 60 x 100 m.
  auto& ground = Shape(e, "Ground", nullptr, {0, 0, 30}, {60, 1, 100},
                       Mat("Grass", palette::kGrass, "grass"), engine::Mesh::kPlane);
  ground.AddComponent<engine::NavGround>();
  ground.GetComponent<engine::MeshRenderer>()->castShadows = false;
}

void BuildGamePlay(engine::Engine& e) {
  Tavlin::BuildMediator(e);
  BuildWorld(e);
  DigManager& dm = BuildDigSite(e);
  BuildSite(e, dm);
  BuildHud(e);
  AddPlayScreen(e);
  BuildWelcomeBack(e);
}

}  // namespace content
