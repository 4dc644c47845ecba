/*
 * Runs the reset question: asking swaps the main panel for the dialog, NO swaps them back, and YES
 * clears the progress and loads scene 0. Each press plays the menu's click before anything else,
 * while the menu is still there.
 */
#include "screens/progress_reset.h"

#include "platform/engine.h"
#include "progress/preferences.h"
#include "screens/canvas_menu.h"

namespace {

void Click(engine::Engine& e) {
  // Where no menu is found the press goes on without a sound.
  if (CanvasMenu* menu = CanvasMenu::instance.get(e)) menu->BtnSound();
}

}  // namespace

std::span<const engine::Operation> ProgressReset::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&ProgressReset::BtnReset>("BtnReset"),
      engine::Op<&ProgressReset::BtnResetYes>("BtnResetYes"),
      engine::Op<&ProgressReset::BtnResetNo>("BtnResetNo"),
  };
  return ops;
}

void ProgressReset::BtnReset() {
  Click(engine());
  if (dailMainMenu) dailMainMenu->SetActive(false);
  if (dailReset) dailReset->SetActive(true);
}

void ProgressReset::BtnResetYes() {
  Click(engine());
  // Cleared before the load, so that the first scene starts from the reset values.
  Preferences::Instance(engine()).Reset();
  // Last: a press between frames loads at once and this scene is gone afterwards.
  engine().LoadScene(0);
}

void ProgressReset::BtnResetNo() {
  Click(engine());
  if (dailReset) dailReset->SetActive(false);
  if (dailMainMenu) dailMainMenu->SetActive(true);
}
