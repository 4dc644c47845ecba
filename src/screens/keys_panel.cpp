/*
 * Shows and hides one panel through two named operations; where the scene sets no panel, both do
 * nothing.
 */
#include "screens/keys_panel.h"

#include "platform/engine.h"

std::span<const engine::Operation> KeysPanel::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&KeysPanel::OpenKeys>("OpenKeys"),
      engine::Op<&KeysPanel::CloseKeys>("CloseKeys"),
  };
  return ops;
}

void KeysPanel::OpenKeys() {
  if (panel) panel->SetActive(true);
}

void KeysPanel::CloseKeys() {
  if (panel) panel->SetActive(false);
}
