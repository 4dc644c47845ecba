#include "screens/back_button.h"

#include "ads/ad_sandbox.h"
#include "platform/engine.h"

void BackButton::Update() {
  if (engine().input().GetKeyDown(engine::Key::kEscape)) Back();
}

bool BackButton::Back() {
  // A full-screen advert covers everything: back closes it as its own button does (early, a
  // skip), and the game below takes nothing.
  if (engine().app().advertOnScreen) {
    auto* ads = engine().GetSystem<engine::AdSandbox>();
    return ads && ads->PressClose();
  }
  const engine::Dialog* front = engine().dialogs().front();
  const engine::GameObject* top = nullptr;
  for (const Step& s : steps) {
    if (!s.screen || !s.screen->activeInHierarchy()) continue;
    // A dialog waiting behind the one on screen is not the top one.
    if (const auto* d = s.screen->GetComponent<engine::Dialog>(); d && d->enabled() && !d->shown())
      continue;
    // Below a dialog the scene does not list, nothing is the top one.
    if (front && front != s.screen->GetComponent<engine::Dialog>()) return false;
    if (top && top != s.screen) return false;
    top = s.screen;
    // The screen's next listed button where this one is hidden.
    if (s.button && s.button->isActiveAndEnabled()) return s.button->Press();
  }
  return false;
}
