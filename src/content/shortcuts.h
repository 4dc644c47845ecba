// The desktop's keys: each presses an on-screen button of the play scene, found by the
// operation it is bound to, through the same press as a tap at its middle (so a button covered
// by a dialog, or on a panel that has just come up, does not take it). Both hosts read this one
// table, and the settings' KEYS panel lists it.
#pragma once

#include <string_view>

namespace content {

struct Shortcut {
  std::string_view code;  // the browser's KeyboardEvent.code; the window maps its keys to it
  std::string_view key;   // as the KEYS panel names it
  std::string_view what;  // what it presses, in the panel's words
  // The operations of the buttons it presses, the first one that takes the press.
  std::string_view operations[2];
};

inline constexpr Shortcut kShortcuts[] = {
    {"Digit1", "1", "buy SPEED", {"AddSpeed"}},
    {"Digit2", "2", "buy DIGGER", {"AddDiggerWorker"}},
    {"Digit3", "3", "buy EARNING", {"AddBuilderWorker"}},
    {"KeyB", "B", "buy \u00d71, \u00d710 or MAX", {"CycleBuyAmount"}},
    {"KeyC", "C", "CLAIM the TIME BONUS", {"ClaimReward"}},
    {"Enter", "Enter", "COLLECT the earnings while away", {"Collect"}},
    {"KeyP", "P", "pause, and RESUME", {"BtnPause", "BtnResume"}},
};

// The shortcut of a key code, or null.
inline const Shortcut* FindShortcut(std::string_view code) {
  // The number pad's keys are the row's.
  if (code == "Numpad1") code = "Digit1";
  if (code == "Numpad2") code = "Digit2";
  if (code == "Numpad3") code = "Digit3";
  if (code == "NumpadEnter") code = "Enter";
  for (const Shortcut& s : kShortcuts)
    if (s.code == code) return &s;
  return nullptr;
}

}  // namespace content
