// The keys the game reads, as the player holds them: both frontends (the window and the page)
// feed their key events here and hand the engine the same input.
#pragma once

#include <optional>
#include <string_view>

#include "platform/input.h"

namespace frontend {

class HeldKeys {
 public:
  // A key went down (held) or up. A fresh press of Escape (not the keyboard's repeat) is also
  // a tap of the phone's back button: the scene's back handler decides what it closes.
  void Set(engine::Key key, bool held, bool repeat, engine::Input& in);
  // The held keys, and the "Vertical" axis from W/S and the arrows (both ways at once: none).
  void Apply(engine::Input& in) const;

 private:
  bool held_[6] = {};
};

// The game's key for a browser KeyboardEvent.code ("Space", "KeyW", "ArrowUp", ...); none for
// keys the game does not read, which the page then leaves to the browser.
std::optional<engine::Key> KeyFromDomCode(std::string_view code);

}  // namespace frontend
