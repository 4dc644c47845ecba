/*
 * Moves the player between the main panel, the level selection and the exit dialog. Buttons reach
 * the methods through the names in Operations; each handler clicks first, then hides the panel
 * being left and shows the next, or quits.
 */
#include "screens/canvas_menu.h"

#include "platform/engine.h"

namespace {

// A panel that was not set is passed over.
void Show(engine::GameObject* panel, bool on) {
  if (panel) panel->SetActive(on);
}

}  // namespace

void CanvasMenu::Awake() {
  instance.Set(*this);
}

std::span<const engine::Operation> CanvasMenu::Operations() const {
  // Static because the returned span points into it after the call ends.
  static const engine::Operation ops[] = {
      engine::Op<&CanvasMenu::BtnPlay>("BtnPlay"),
      engine::Op<&CanvasMenu::BtnExit>("BtnExit"),
      engine::Op<&CanvasMenu::BtnMainMenu>("BtnMainMenu"),
      engine::Op<&CanvasMenu::BtnExitYes>("BtnExitYes"),
      engine::Op<&CanvasMenu::BtnExitNo>("BtnExitNo"),
      engine::Op<&CanvasMenu::RateNow>("RateNow"),
      engine::Op<&CanvasMenu::MoreGames>("MoreGames"),
      engine::Op<&CanvasMenu::BtnSound>("BtnSound"),
  };
  return ops;
}

void CanvasMenu::Start() {
  audioSource = gameObject().GetComponent<engine::AudioSource>();
  engine().time().set_timeScale(1);
  // Only shows the main panel; the other two must already be inactive, as nothing here hides them.
  Show(dailMainMenu, true);
}

void CanvasMenu::BtnSound() {
  // Clicks whatever the stored sound setting says.
  if (audioSource && buttonSound) audioSource->PlayOneShot(buttonSound);
}

void CanvasMenu::BtnPlay() {
  BtnSound();
  Show(dailMainMenu, false);
  Show(dailLevelSelection, true);
}

void CanvasMenu::BtnExit() {
  BtnSound();
  Show(dailMainMenu, false);
  Show(dailExit, true);
}

void CanvasMenu::BtnMainMenu() {
  BtnSound();
  Show(dailMainMenu, true);
  Show(dailLevelSelection, false);
}

void CanvasMenu::BtnExitYes() {
  BtnSound();
  engine().app().Quit();
}

void CanvasMenu::BtnExitNo() {
  BtnSound();
  Show(dailMainMenu, true);
  Show(dailExit, false);
}

// The store pages are the ad mediator's business; the menu only clicks.
void CanvasMenu::RateNow() {
  BtnSound();
}

void CanvasMenu::MoreGames() {
  BtnSound();
}
