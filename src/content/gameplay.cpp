// Assembles the play scene from its pieces: the world, the dig site and the HUD.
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

  // The grass under the whole town: 126 x 136 m. Men, truck and bulldozers walk on the dig
  // site's apron and on the streets (the build site marks those), not across lawns and plots.
  auto& ground = Shape(e, "Ground", nullptr, {0, 0, 44}, {126, 1, 136},
                       Mat("Grass", palette::kGrass, "grass"), engine::Mesh::kPlane);
  ground.GetComponent<engine::MeshRenderer>()->castShadows = false;
  Node(e, "DigSiteApron", nullptr, {0, 0, 6}).transform().set_localScale({32, 1, 24});
  e.Find("DigSiteApron")->AddComponent<engine::NavGround>();
}

void BuildGamePlay(engine::Engine& e) {
  Tavlin::BuildMediator(e);
  BuildWorld(e);
  DigManager& dm = BuildDigSite(e);
  BuildSite(e, dm);
  BuildHud(e);
  AddPlayScreen(e);
}

}  // namespace content
