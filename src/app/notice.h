// A refusal to start (the profile is in use, the save cannot be read), shown to the player in the
// window on a screen of its own before the game exits. Headless runs say it on stderr only.
#pragma once

#include <csignal>
#include <string>

#include "app/options.h"

namespace app {

// Shows `text` in a window until the player closes it or presses OK, a stop signal comes, or
// half a minute passes. With --screenshot and --at it saves that moment instead, as a game run
// does. Does nothing when no window can open: the text has gone to stderr already.
void ShowRefusalWindow(const Options& options, const std::string& text,
                       const volatile std::sig_atomic_t& stop_signal);

}  // namespace app
