#include "screens/level_selection.h"

#include <string>

#include "platform/engine.h"
#include "progress/preferences.h"
#include "screens/canvas_menu.h"

void LevelSelection::Start() {
  Preferences& prefs = Preferences::Instance(engine());
  // A development build opens every level, and that stays stored.
  if (engine().app().isDevelopmentBuild) prefs.set_UnlockLevel(static_cast<int>(Levels.size()));
  const long long unlocked = prefs.UnlockLevel();
  for (size_t a = 0; a < Levels.size(); ++a) {
    engine::Button* b = Levels[a];
    if (!b) continue;
    const bool locked = static_cast<long long>(a) > unlocked;
    if (engine::Transform* lock = b->transform().Find("_lock"))
      lock->gameObject().SetActive(locked);
    b->interactable = !locked;
  }
}

void LevelSelection::PressLevel(int levelNo) {
  Preferences::Instance(engine()).set_Level(levelNo);
  // The click first and the load last: a press between frames loads at once, and this scene
  // with its menu is gone afterwards.
  if (CanvasMenu::instance.Check(*this, "PressLevel")) CanvasMenu::instance(engine()).BtnSound();
  engine().LoadScene("Loading");
}

std::span<const engine::Operation> LevelButton::Operations() const {
  static const engine::Operation ops[] = {engine::Op<&LevelButton::PressLevel>("PressLevel")};
  return ops;
}

void LevelButton::PressLevel() {
  if (!selection) {
    engine().log().Error("LevelButton " + gameObject().name() + " has no level selection");
    return;
  }
  selection->PressLevel(levelNo);
}
