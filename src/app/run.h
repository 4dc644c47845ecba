// Runs the game: sets up the engine from the command line, loads the first scene and drives
// frames until the time is up, the game quits or a signal asks it to stop.
#pragma once

#include "app/exit_code.h"
#include "app/options.h"
#include "session/game_session.h"

namespace app {

// Returns the process exit code (app/exit_code.h).
int Run(const Options& options);

// The profile folder the options name, or the default one.
std::string ProfileDir(const Options& options);

// The session's settings for what the command line asks.
session::Settings SessionSettings(const Options& options);

// Sets the engine up as Run does (log sinks aside): store, services, scenes. Used by tests
// and benchmarks that drive frames themselves. Returns false with a message on failure.
bool Prepare(engine::Engine& engine, const Options& options, std::string* error);

}  // namespace app
