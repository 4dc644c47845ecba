// One game on one profile folder, headless at the game's fixed step with every scene of the
// content registered, for the tests that play the real scenes.
#pragma once

#include <cmath>
#include <filesystem>
#include <string_view>

#include "content/scenes.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace test_support {

struct ProfileGame {
  explicit ProfileGame(const std::filesystem::path& dir) : profile(dir) {
    e.prefs().Open(dir / "prefs.sqlite3");
    e.set_fixed_step(1.0 / 60.0);
    content::RegisterScenes(e);
  }
  void Play(double seconds) {
    for (int i = 0; i < std::lround(seconds * 60); ++i) e.Step();
  }
  // The first live button bound to `op`; with `shown`, only one the player can see.
  engine::Button* ButtonFor(std::string_view op, bool shown = false) {
    for (auto& o : e.objects())
      if (auto* b = o->GetComponent<engine::Button>())
        for (auto& binding : b->bindings())
          if (binding.operation == op && !o->destroyed() && (!shown || o->activeInHierarchy()))
            return b;
    return nullptr;
  }

  std::filesystem::path profile;
  engine::Engine e;
};

}  // namespace test_support
