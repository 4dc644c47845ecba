// The digsite command line: what the player or a test asked for.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

enum class BotMode { kNone, kClaim, kDouble, kGreedy };
enum class AdResult { kDefault, kFinished, kSkipped, kFailed };

struct Options {
  std::string profile_dir;  // empty: the default profile folder
  std::string start_scene;  // empty: the first scene of the list
  bool headless = false;
  std::optional<double> seconds;
  BotMode bot = BotMode::kNone;
  std::string log_file;
  std::string screenshot_file;
  std::optional<double> screenshot_at;
  int width = 540;
  int height = 960;
  bool dev_build = false;
  bool ad_ready_set = false;
  std::vector<std::string> ad_ready;  // "all", "none" or placement names
  AdResult ad_result = AdResult::kDefault;
  // A start as if this many seconds had passed since the dig site was last seen.
  std::optional<double> away_seconds;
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
