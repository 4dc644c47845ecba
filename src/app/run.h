// Runs the game: sets up the engine from the command line, loads the first scene and drives
// frames until the time is up, the game quits or a signal asks it to stop.
#pragma once

#include "app/options.h"
#include "session/game_session.h"

namespace app {

// Exit codes of a run beside 0 (played and saved), 1 (progress could not be saved), 2 (bad
// command line) and 3 (no display): the two refusals to start that leave the save untouched.
inline constexpr int kExitProfileInUse = 4;    // another copy plays on this profile
inline constexpr int kExitSaveUnreadable = 5;  // the save is there but cannot be read

// Returns the process exit code.
int Run(const Options& options);

// The profile folder the options name, or the default one.
std::string ProfileDir(const Options& options);

// The session's settings for what the command line asks.
session::Settings SessionSettings(const Options& options);

// Sets the engine up as Run does (log sinks aside): store, services, scenes. Used by tests
// and benchmarks that drive frames themselves. Returns false with a message on failure.
bool Prepare(engine::Engine& engine, const Options& options, std::string* error);

}  // namespace app
