#include "content/scenes.h"

#include "platform/engine.h"

namespace content {

namespace {

// Stands in for the game's scenes until they exist: a camera, the ground and a light.
void BuildPlaceholder(engine::Engine& e) {
  auto& cam = e.CreateObject("Main Camera");
  cam.AddComponent<engine::Camera>();
  cam.transform().set_position({0, 12, -14});
  cam.transform().set_eulerAngles({40, 0, 0});
  auto& ground = e.CreateObject("Ground");
  auto& r = ground.AddComponent<engine::MeshRenderer>();
  r.mesh = engine::Mesh::kPlane;
  r.material = engine::Material::Make("Ground", {0.55f, 0.42f, 0.28f, 1});
  ground.transform().set_localScale({20, 1, 20});
  e.CreateObject("Sun").AddComponent<engine::Light>();
}

}  // namespace

void RegisterScenes(engine::Engine& engine) {
  engine.RegisterScene("Placeholder", BuildPlaceholder);
}

}  // namespace content
