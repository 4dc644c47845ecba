#include "scenes/back_button.h"

#include "platform/engine.h"

void BackButton::Update() {
  if (engine().input().GetKeyDown(engine::Key::kEscape)) Back();
}

bool BackButton::Back() {
  // A full-screen advert has its own close button; the game below it takes no keys.
  if (engine().app().advertOnScreen) return false;
  for (const Step& s : steps) {
    if (!s.screen || !s.screen->activeInHierarchy()) continue;
    // A dialog waiting behind the one on screen is not the top one.
    if (const auto* d = s.screen->GetComponent<engine::Dialog>(); d && !d->shown()) continue;
    return s.button && s.button->Press();
  }
  return false;
}
