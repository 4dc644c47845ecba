// The HUD's texts of a play scene or a test slice: the view that sits on the economy's object.
#pragma once

#include <gtest/gtest.h>

#include "hud/hud_view.h"
#include "progress/economy.h"

namespace test_support {

inline HudView& View(Economy& economy) {
  HudView* view = economy.gameObject().GetComponent<HudView>();
  if (!view) ADD_FAILURE() << "no HudView on the economy's object";
  return *view;
}

}  // namespace test_support
