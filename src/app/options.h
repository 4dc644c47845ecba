// The digsite command line: what the player or a test asked for.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

enum class BotMode { kNone, kClaim, kDouble, kGreedy };
enum class AdResult { kDefault, kFinished, kSkipped, kFailed };

// A scripted tap: a left-button press at window pixel (x, y), origin top-left as in the UI
// dump, once the game clock reaches `at` seconds.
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
  std::optional<double> screenshot_at;  // game seconds of the screenshot and the UI dump
  std::vector<Tap> taps;
  int width = 540;
  int height = 960;
  bool dev_build = false;
  bool ad_ready_set = false;
  std::vector<std::string> ad_ready;  // "all", "none" or placement names
  AdResult ad_result = AdResult::kDefault;
};

struct ParseResult {
  Options options;
  bool ok = true;
  bool help = false;
  std::string error;  // one line saying what is wrong
};

ParseResult ParseArgs(const std::vector<std::string>& args);
const char* Usage();
// A finite decimal number filling the whole argument ("10s", "nan" and "1e999" are refused).
bool ParseFiniteNumber(const std::string& s, double& out);
// $XDG_DATA_HOME/digsite, else ~/.local/share/digsite.
std::string DefaultProfileDir();

}  // namespace app
