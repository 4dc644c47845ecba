// Walkable ground for the navigation tests: a slab centred on `centre`, `sx` by `sz` across.
#pragma once

#include "platform/engine.h"
#include "platform/navigation.h"

namespace test_support {

inline engine::GameObject& AddGround(engine::Engine& e, const engine::Vec3& centre, float sx,
                                     float sz) {
  auto& g = e.CreateObject("Ground");
  g.AddComponent<engine::NavGround>();
  g.transform().set_position(centre);
  g.transform().set_localScale({sx, 1, sz});
  return g;
}

}  // namespace test_support
