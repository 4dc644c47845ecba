// The HUD's texts of a play scene or a test slice: the view that sits on the economy's object.
#pragma once

#include <gtest/gtest.h>

#include "hud/hud_view.h"
#include "platform/engine.h"
#include "progress/economy.h"

namespace test_support {

inline HudView& View(Economy& economy) {
  HudView* view = economy.gameObject().GetComponent<HudView>();
  if (!view) ADD_FAILURE() << "no HudView on the economy's object";
  return *view;
}

// The play scene's level-complete panel: the HUD's, shown by the economy's `levelPanelShown`.
inline engine::GameObject& LevelPanel(engine::Engine& e) {
  engine::GameObject* hud = e.Find("HUD");
  engine::Transform* panel = hud ? hud->transform().Find("pnLevelComplete") : nullptr;
  if (!panel) ADD_FAILURE() << "no pnLevelComplete under the HUD";
  return panel->gameObject();
}

}  // namespace test_support
