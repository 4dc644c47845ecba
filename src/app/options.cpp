#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace app {

const char* Usage() {
  return "usage: digsite [--profile DIR] [--start-scene NAME] [--headless] [--seconds S]\n"
         "               [--bot none|claim|double|greedy] [--log FILE]\n"
         "               [--screenshot FILE] [--ui-dump FILE] [--at S] [--size WxH]\n"
         "               [--tap X,Y@S ...] [--dev-build]"
         " [--ad-ready all|none|PLACEMENT,...] [--ad-result "
         "finished|skipped|failed]\n";
}

std::string DefaultProfileDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/digsite";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/digsite";
  return ".digsite";
}

bool ParseFiniteNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

namespace {

bool ParseSeconds(const std::string& s, double& out) {
  double v = 0;
  if (!ParseFiniteNumber(s, v) || v < 0) return false;
  out = v;
  return true;
}

bool ParseSize(const std::string& s, int& w, int& h) {
  const auto x = s.find('x');
  if (x == std::string::npos) return false;
  auto num = [](const std::string& t, int& out) {
    if (t.empty() || t.size() > 5) return false;
    for (char c : t)
      if (c < '0' || c > '9') return false;
    out = std::atoi(t.c_str());
    return out >= 64 && out <= 16384;
  };
  return num(s.substr(0, x), w) && num(s.substr(x + 1), h);
}

// "X,Y@S": window pixels from the top-left corner, then game seconds.
bool ParseTap(const std::string& s, Tap& tap) {
  const auto comma = s.find(',');
  const auto at = s.find('@');
  if (comma == std::string::npos || at == std::string::npos || at < comma) return false;
  double x = 0, y = 0, t = 0;
  if (!ParseFiniteNumber(s.substr(0, comma), x) ||
      !ParseFiniteNumber(s.substr(comma + 1, at - comma - 1), y) ||
      !ParseSeconds(s.substr(at + 1), t) || x < 0 || y < 0 || x > 16384 || y > 16384)
    return false;
  tap = {static_cast<float>(x), static_cast<float>(y), t};
  return true;
}

std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const auto c = s.find(',', start);
    out.push_back(s.substr(start, c == std::string::npos ? std::string::npos : c - start));
    if (c == std::string::npos) break;
    start = c + 1;
  }
  return out;
}

}  // namespace

ParseResult ParseArgs(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  auto fail = [&](std::string why) {
    r.ok = false;
    r.error = std::move(why);
    return r;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      r.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--dev-build") {
      o.dev_build = true;
    } else if (a == "--profile") {
      if (!value(v) || v.empty()) return fail("--profile needs a folder");
      o.profile_dir = v;
    } else if (a == "--start-scene") {
      if (!value(v) || v.empty()) return fail("--start-scene needs a scene name");
      o.start_scene = v;
    } else if (a == "--seconds") {
      double s = 0;
      if (!value(v) || !ParseSeconds(v, s))
        return fail("--seconds needs a number of seconds, 0 or more");
      o.seconds = s;
    } else if (a == "--bot") {
      if (!value(v)) return fail("--bot needs one of none, claim, double, greedy");
      if (v == "none")
        o.bot = BotMode::kNone;
      else if (v == "claim")
        o.bot = BotMode::kClaim;
      else if (v == "double")
        o.bot = BotMode::kDouble;
      else if (v == "greedy")
        o.bot = BotMode::kGreedy;
      else
        return fail("--bot must be none, claim, double or greedy, not '" + v + "'");
    } else if (a == "--log") {
      if (!value(v) || v.empty()) return fail("--log needs a file name");
      o.log_file = v;
    } else if (a == "--screenshot") {
      if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
      o.screenshot_file = v;
    } else if (a == "--ui-dump") {
      if (!value(v) || v.empty()) return fail("--ui-dump needs a file name");
      o.ui_dump_file = v;
    } else if (a == "--tap") {
      Tap tap;
      if (!value(v) || !ParseTap(v, tap))
        return fail("--tap needs X,Y@S: window pixels from the top-left, then game seconds");
      o.taps.push_back(tap);
    } else if (a == "--at") {
      double s = 0;
      if (!value(v) || !ParseSeconds(v, s)) return fail("--at needs a number of seconds");
      o.screenshot_at = s;
    } else if (a == "--size") {
      if (!value(v) || !ParseSize(v, o.width, o.height))
        return fail("--size needs WIDTHxHEIGHT, each 64 to 16384, for example 540x960");
    } else if (a == "--ad-ready") {
      if (!value(v) || v.empty()) return fail("--ad-ready needs all, none or placement names");
      o.ad_ready_set = true;
      o.ad_ready = SplitCommas(v);
      for (auto& p : o.ad_ready)
        if (p.empty()) return fail("--ad-ready has an empty placement name");
    } else if (a == "--ad-result") {
      if (!value(v)) return fail("--ad-result needs finished, skipped or failed");
      if (v == "finished")
        o.ad_result = AdResult::kFinished;
      else if (v == "skipped")
        o.ad_result = AdResult::kSkipped;
      else if (v == "failed")
        o.ad_result = AdResult::kFailed;
      else
        return fail("--ad-result must be finished, skipped or failed, not '" + v + "'");
    } else {
      return fail("unknown argument '" + a + "'");
    }
  }
  if (!o.screenshot_file.empty() && !o.screenshot_at)
    return fail("--screenshot needs --at S as well");
  if (!o.ui_dump_file.empty() && !o.screenshot_at) return fail("--ui-dump needs --at S as well");
  if (o.screenshot_at && o.screenshot_file.empty() && o.ui_dump_file.empty())
    return fail("--at goes with --screenshot or --ui-dump");
  return r;
}

}  // namespace app
