// The process's exit codes, one list for every command (README.md's table says the same).
#pragma once

namespace app {

enum class ExitCode : int {
  kDone = 0,            // played (or the command did its work), and the progress is saved
  kCannotWrite = 1,     // the progress, the log file, the screenshot or an output failed
  kBadCommandLine = 2,  // usage and a one-line reason on stderr
  kCannotRun = 3,       // no display or no font for the window
  kProfileInUse = 4,    // another Dig Site plays on this profile
  kSaveUnreadable = 5,  // the saved progress is there but cannot be read; nothing changed
  kRefused = 6,         // `digsite save`: the code or backup is refused; nothing changed
  kNotConfirmed = 7,    // `digsite save`: the replacement was not agreed to; nothing changed
};

// What main() returns for it.
constexpr int Code(ExitCode code) {
  return static_cast<int>(code);
}

}  // namespace app
