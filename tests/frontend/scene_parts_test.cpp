// The frontend finds what it draws by kind, so a game's own subclass of a platform class is
// drawn as that class.
#include <gtest/gtest.h>

#include "frontend/scene_parts.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace {

class TintedMesh : public engine::MeshRenderer {
  ENGINE_COMPONENT(TintedMesh)
 public:
  float tint = 0.5f;
};

class LabelText : public engine::Text {
  ENGINE_COMPONENT(LabelText)
};

TEST(SceneParts, SubclassesArePickedAsTheirPlatformClass) {
  engine::Engine e;
  engine::GameObject& o = e.CreateObject("Thing");
  const TintedMesh& mesh = o.AddComponent<TintedMesh>();
  const engine::Light& light = o.AddComponent<engine::Light>();
  const frontend::WorldParts world = frontend::FindWorldParts(o);
  EXPECT_EQ(world.mesh, &mesh);
  EXPECT_EQ(world.light, &light);
  EXPECT_EQ(world.camera, nullptr);

  engine::GameObject& label = e.CreateObject("Label");
  const LabelText& text = label.AddComponent<LabelText>();
  EXPECT_EQ(frontend::FindUiParts(label).text, &text);

  // A copy made from a template keeps its kind.
  engine::GameObject& copy = e.Instantiate(o);
  EXPECT_EQ(frontend::FindWorldParts(copy).mesh, copy.GetComponent<TintedMesh>());
  EXPECT_NE(frontend::FindWorldParts(copy).mesh, nullptr);
}

}  // namespace
