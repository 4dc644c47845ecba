#include "flow/level_manager.h"

#include <string>

#include "platform/engine.h"
#include "progress/preferences.h"

void LevelManager::Start() {
  const long long count = static_cast<long long>(Levels.size());
  engine().log().Info(".........Levels LEngth " + std::to_string(count));
  Preferences& prefs = Preferences::Instance(engine());
  if (isTesting) {
    prefs.set_Level(TestLevel);
    // The others keep what the scene gave them. A test level outside the list shows nothing.
    const long long index = static_cast<long long>(TestLevel) - 1;
    if (index >= 0 && index < count)
      if (engine::GameObject* level = Levels[static_cast<size_t>(index)]) level->SetActive(true);
    return;
  }
  // Level 0 (nothing chosen yet) or past the list leaves every level object hidden.
  const long long current = static_cast<long long>(prefs.Level()) - 1;
  for (long long i = 0; i < count; ++i)
    if (engine::GameObject* level = Levels[static_cast<size_t>(i)]) level->SetActive(i == current);
}
