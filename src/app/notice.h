// What the player in the window is told about saving: a refusal to start (the profile is in use,
// the save cannot be read), on a screen of its own before the game exits; and a banner over play
// while progress cannot be saved. Headless runs say the same on stderr and in the log only.
#pragma once

#include <csignal>
#include <string>

#include "app/options.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace app {

// Shows `text` in a window until the player closes it or presses OK, a stop signal comes, or
// half a minute passes. With --screenshot and --at it saves that moment instead, as a game run
// does. Does nothing when no window can open: the text has gone to stderr already.
void ShowRefusalWindow(const Options& options, const std::string& text,
                       const volatile std::sig_atomic_t& stop_signal);

// Tells the player on screen, once for each spell of failed saves, that progress is not being
// saved; the banner goes once saving works again, or after a while.
class SaveNotice {
 public:
  // Called after every frame.
  void Tick(engine::Engine& engine);
  bool showing() const { return banner_ != nullptr; }

  static constexpr double kSeconds = 15;

 private:
  int told_ = 0;  // spells of failure told so far
  engine::GameObject* banner_ = nullptr;
  double shown_at_ = 0;
};

}  // namespace app
