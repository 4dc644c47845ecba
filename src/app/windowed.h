// The windowed run: the game in a window, frame by frame in real time, until the window is
// closed, the game quits, a signal arrives or the asked time is up. With --screenshot it steps
// fixed frames as fast as it can and saves the frame shown at the asked game time.
#pragma once

#include <csignal>

#include "app/options.h"

namespace session {
class GameSession;
}

namespace app {

// The scene is already loaded. Returns the process exit code (3: no display or no font).
int RunWindowed(session::GameSession& game, const Options& options,
                const volatile std::sig_atomic_t& stop_signal);

}  // namespace app
