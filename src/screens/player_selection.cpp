/*
 * Swaps one panel for another on a press; either is skipped where the scene has not set it.
 */
#include "screens/player_selection.h"

std::span<const engine::Operation> PlayerSelection::Operations() const {
  static const engine::Operation ops[] = {engine::Op<&PlayerSelection::PressPlayer>("PressPlayer")};
  return ops;
}

void PlayerSelection::PressPlayer() {
  if (dailPlayerSelection) dailPlayerSelection->SetActive(false);
  if (loading) loading->SetActive(true);
}
