// The digsite command line: what the player or a test asked for. One parser (CLI11) reads the
// play options and the `simulate` subcommand; values are checked here so a refusal always says
// in one line what was wrong.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

enum class BotMode { kNone, kClaim, kDouble, kGreedy, kFounder };
enum class AdResult { kDefault, kFinished, kSkipped, kFailed };

// A scripted tap: a left-button press at window pixel (x, y), origin top-left as in the UI
// dump, once the run's unscaled time (the clock --seconds counts, which runs on while the game
// is paused) reaches `at` seconds.
struct Tap {
  float x = 0, y = 0;
  double at = 0;
};

struct Options {
  std::string profile_dir;  // empty: the default profile folder
  std::string start_scene;  // empty: the first scene of the list
  bool headless = false;
  std::optional<double> seconds;
  BotMode bot = BotMode::kNone;
  std::string log_file;
  std::string screenshot_file;
  std::string ui_dump_file;             // the laid-out UI as JSON, written at --at
  std::string clock_report_file;        // headless: the frame and game clock after every frame
  std::optional<double> screenshot_at;  // unscaled seconds of the screenshot and the UI dump
  std::vector<Tap> taps;
  int width = 540;
  int height = 960;
  bool dev_build = false;
  bool adaptive_resolution = false;  // the world's resolution follows the frame rate
  bool ad_ready_set = false;
  std::vector<std::string> ad_ready;  // "all", "none" or placement names
  AdResult ad_result = AdResult::kDefault;
  // A start as if this many seconds had passed since the dig site was last seen.
  std::optional<double> away_seconds;
};

// `digsite simulate`: a balance run.
struct SimulateOptions {
  double hours = 0;
  BotMode bot = BotMode::kGreedy;
  std::string profile_dir;  // empty: a fresh temporary profile, removed afterwards
  std::string csv_file;
  std::string plot_file;
  // Sessions of play with absences between them: play this many seconds, stay away that many,
  // again and again until --hours (then hours of the day, play and absences together) are up.
  // 0: one session of play without a break.
  double session_play_seconds = 0;
  double session_away_seconds = 0;
};

enum class Command { kPlay, kSimulate };

struct CommandLine {
  Command command = Command::kPlay;
  Options options;           // kPlay
  SimulateOptions simulate;  // kSimulate
  bool ok = true;
  bool help = false;
  std::string help_text;  // the full --help page of the command asked about
  std::string usage;      // the short usage of the command that was refused
  std::string error;      // one line saying what is wrong
};

// The whole command line after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The play command alone, and the arguments after "simulate" alone.
struct ParseResult {
  Options options;
  bool ok = true;
  bool help = false;
  std::string error;
};
ParseResult ParseArgs(const std::vector<std::string>& args);

struct SimulateParse {
  SimulateOptions options;
  bool ok = true;
  bool help = false;
  std::string error;
};
SimulateParse ParseSimulateArgs(const std::vector<std::string>& args);

// Short usage lines, made from the same option table as the parser.
std::string Usage();
std::string SimulateUsage();

// A finite decimal number filling the whole argument: "10s", "nan", "1e999", " 5" and hex
// such as "0x10" are refused.
bool ParseFiniteNumber(const std::string& s, double& out);
// Why writing `file` (given as `option`) would spoil the profile's save, or empty: the save,
// its journals, the lock or any SQLite database.
std::string SaveOutputClash(const std::string& option, const std::string& file,
                            const std::string& profile);
// $XDG_DATA_HOME/digsite, else ~/.local/share/digsite.
std::string DefaultProfileDir();

}  // namespace app
