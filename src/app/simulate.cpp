// `digsite simulate`: a balance run of the play scene. Plays fixed frames of 1/60 s with a bot
// as fast as the machine allows, watches the economy after every frame (purchases, levels,
// finished buildings, work income) and writes a table row per game minute and a chart of the
// whole run. Without --profile the run uses a temporary profile, never the player's.
#include "app/simulate.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/bot.h"
#include "app/run.h"
#include "construction/build_manager.h"
#include "construction/truck_ai.h"
#include "digging/dig_manager.h"
#include "platform/engine.h"
#include "progress/away_earnings.h"
#include "progress/economy.h"
#include "progress/keys.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr long kFramesPerMinute = 3600;

volatile std::sig_atomic_t g_simulate_stop = 0;

void OnSimulateStop(int) {
  g_simulate_stop = 1;
}

// "1:05:09" for game seconds; "-" for what never happened.
std::string Clock(double seconds) {
  if (seconds < 0) return "-";
  const long s = std::lround(seconds);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

std::string Num(double v) {
  if (!std::isfinite(v)) return "";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// Counts what the game logged as warnings or errors, keeping the first few to show at the end;
// the terminal belongs to the progress bar meanwhile.
class CountingSink : public engine::LogSink {
 public:
  void Write(engine::LogLevel level, std::string_view text) override {
    if (level == engine::LogLevel::kInfo) return;
    ++count_;
    if (kept_.size() < 5) kept_.emplace_back(text);
  }
  int count() const { return count_; }
  const std::vector<std::string>& kept() const { return kept_; }

 private:
  int count_ = 0;
  std::vector<std::string> kept_;
};

// A bar on a terminal, a few plain lines elsewhere (a log file, a CI run).
class Progress {
 public:
  // `of`: what the hours are of ("game time", or "the day" for a run in sessions).
  Progress(double hours, const char* of)
      : hours_(hours), of_(of), tty_(::isatty(STDERR_FILENO) == 1) {}

  void Update(double done, int level) {
    const auto now = std::chrono::steady_clock::now();
    if (tty_) {
      if (now - last_draw_ < std::chrono::milliseconds(100) && done < 1) return;
      last_draw_ = now;
      constexpr int kWidth = 30;
      const int filled = static_cast<int>(done * kWidth);
      std::string bar(static_cast<size_t>(filled), '#');
      bar.resize(kWidth, '.');
      std::fprintf(stderr, "\rsimulate [%s] %3d%%  %.2f of %g h  level %d  %.0f s ", bar.c_str(),
                   static_cast<int>(done * 100), done * hours_, hours_, level, Elapsed(now));
      drawn_ = true;
    } else {
      const int tenth = static_cast<int>(done * 10);
      if (tenth <= last_tenth_) return;
      last_tenth_ = tenth;
      std::fprintf(stderr, "simulate: %d%% (%.2f of %g h of %s, level %d, %.0f s)\n", tenth * 10,
                   done * hours_, hours_, of_, level, Elapsed(now));
    }
  }
  void Finish() {
    if (tty_ && drawn_) std::fputc('\n', stderr);
  }

 private:
  double Elapsed(std::chrono::steady_clock::time_point now) const {
    return std::chrono::duration<double>(now - start_).count();
  }

  double hours_;
  const char* of_;
  bool tty_;
  bool drawn_ = false;
  int last_tenth_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_draw_{};
};

// Follows the play scene frame by frame and turns what changed into samples and events.
class Recorder {
 public:
  explicit Recorder(BalanceRun& run) : run_(run) {}

  // Time of the day less game time: the absences so far.
  void AddAbsence(double seconds) { day_offset_ += seconds; }

  // After every frame and bot tick.
  void Frame(engine::Engine& e) {
    Economy* econ = Economy::Instance.get();
    if (!econ) return;
    const double now = e.time().timeExact();
    const size_t first_event = run_.events.size();
    const AwayEarnings* away = AwayEarnings::Instance.get();
    const double offer = away ? away->offeredCoins() : 0;
    if (econ != econ_ || econ_alive_.expired()) {
      // A new scene (whose economy may take the old one's address): start from what it holds.
      econ_ = econ;
      econ_alive_ = econ->lifetime();
      prev_ = Read(*econ);
      prev_offer_ = offer;
      parts_keys_.clear();
      if (BuildManager* bm = BuildManager::instance.get())
        for (engine::Transform* b : bm->building)
          if (b) parts_keys_.push_back(keys::TotalPartsHaveBuild(b->gameObject().name()));
      prev_buildings_ = Buildings();
      blocks_base_ = blocks_dug_ - QueuedBlocks();
      return;
    }
    const Economic cur = Read(*econ);
    double paid = 0;
    auto purchase = [&](int before, int after, double price, Upgrade u) {
      for (int l = before + 1; l <= after; ++l) {
        run_.events.push_back({BalanceEvent::Kind::kPurchase, now, u, l, price});
        paid += price;
      }
    };
    purchase(prev_.speed_lvl, cur.speed_lvl, prev_.speed_price, Upgrade::kSpeed);
    purchase(prev_.digger_lvl, cur.digger_lvl, prev_.digger_price, Upgrade::kDigger);
    purchase(prev_.earning_lvl, cur.earning_lvl, prev_.earning_price, Upgrade::kEarning);
    double reward = 0;
    if (cur.level != prev_.level) {
      run_.events.push_back({BalanceEvent::Kind::kLevel, now, Upgrade::kSpeed, cur.level, 0});
      reward = econ->rewardForLevelCompletion;
    }
    // An offer that went away was collected (the balance-run bots collect plainly).
    double collected = 0;
    if (prev_offer_ > 0 && offer == 0) {
      collected = prev_offer_;
      run_.events.push_back({BalanceEvent::Kind::kAway, now, Upgrade::kSpeed, 0, collected});
      away_ += collected;
    }
    prev_offer_ = offer;
    // What is left of the change in the balance once spending and rewards are taken out.
    income_ += (cur.balance - prev_.balance) + paid - reward - collected;
    prev_ = cur;
    const int built = Buildings();
    if (built > prev_buildings_)
      for (int b = prev_buildings_ + 1; b <= built; ++b)
        run_.events.push_back({BalanceEvent::Kind::kBuilding, now, Upgrade::kSpeed, b, 0});
    prev_buildings_ = built;
    blocks_dug_ = blocks_base_ + QueuedBlocks();
    for (size_t i = first_event; i < run_.events.size(); ++i)
      run_.events[i].day_seconds = now + day_offset_;
  }

  // A row at the end of a game minute; `minute` false for one at the end of a session, which
  // shows the balance there and leaves the minute's income to the next row.
  void Sample(engine::Engine& e, bool minute = true) {
    Economy* econ = Economy::Instance.get();
    if (!econ) return;
    // A session that ends on a minute already has its row.
    if (!minute && !run_.samples.empty() && run_.samples.back().seconds == e.time().timeExact())
      return;
    BalanceSample s;
    s.seconds = e.time().timeExact();
    s.day_seconds = s.seconds + day_offset_;
    s.away = away_;
    s.balance = econ->coinsTotal;
    s.income = minute ? income_ : NAN;
    s.rate = econ->rateOfCurrentWorkDoing;
    s.level = econ->levelNo;
    s.speed_lvl = econ->speedLvl;
    s.speed_price = econ->speedCoins;
    s.digger_lvl = econ->diggerLvl;
    s.digger_price = econ->diggerWorkerCoins;
    s.earning_lvl = econ->earningLvl;
    s.earning_price = econ->earningCoins;
    if (DigManager* dm = DigManager::instance.get())
      for (engine::GameObject* man : dm->diggerMan) s.diggers += man && man->activeSelf();
    s.blocks_dug = blocks_dug_;
    for (const std::string& key : parts_keys_)
      s.parts_built += std::max(0, e.prefs().GetInt(key, keys::kTotalPartsHaveBuildDefault));
    s.buildings_finished = Buildings();
    run_.samples.push_back(s);
    away_ = 0;
    if (minute) income_ = 0;
  }

 private:
  struct Economic {
    double balance = 0;
    int level = 0;
    int speed_lvl = 0, digger_lvl = 0, earning_lvl = 0;
    double speed_price = 0, digger_price = 0, earning_price = 0;
  };
  static Economic Read(const Economy& econ) {
    return {econ.coinsTotal, econ.levelNo,    econ.speedLvl,          econ.diggerLvl,
            econ.earningLvl, econ.speedCoins, econ.diggerWorkerCoins, econ.earningCoins};
  }
  static int Buildings() {
    BuildManager* bm = BuildManager::instance.get();
    if (!bm) return 0;
    return std::clamp(bm->currentBuilding, 0, static_cast<int>(bm->building.size()));
  }
  // Every full block puts the block and a parking spot into the truck's queue.
  static long QueuedBlocks() {
    TruckAI* truck = TruckAI::instance.get();
    if (!truck) return 0;
    const long per_block = truck->siteParking.empty() ? 1 : 2;
    return static_cast<long>(truck->truckTargets.size()) / per_block;
  }

  BalanceRun& run_;
  const Economy* econ_ = nullptr;
  std::weak_ptr<const void> econ_alive_;
  Economic prev_;
  int prev_buildings_ = 0;
  std::vector<std::string> parts_keys_;
  double income_ = 0;
  double prev_offer_ = 0;
  double away_ = 0;        // collected since the last row
  double day_offset_ = 0;  // absences so far
  long blocks_dug_ = 0;
  long blocks_base_ = 0;
};

// --- the chart ---

std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Px(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// Axis labels: 1500 as "1.5K", powers of ten beyond billions as "1e12".
std::string Short(double v) {
  const double a = std::fabs(v);
  char buf[32];
  if (a >= 1e12)
    std::snprintf(buf, sizeof buf, "%.3g", v);
  else if (a >= 1e9)
    std::snprintf(buf, sizeof buf, "%gB", v / 1e9);
  else if (a >= 1e6)
    std::snprintf(buf, sizeof buf, "%gM", v / 1e6);
  else if (a >= 1e3)
    std::snprintf(buf, sizeof buf, "%gK", v / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

double NiceStep(double range, int ticks) {
  const double raw = range / ticks;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * mag >= raw) return m * mag;
  return 10 * mag;
}

struct Series {
  std::string name;
  std::string colour;
  bool dashed = false;
  std::vector<double> values;  // one per sample
};

struct Marker {
  double seconds;
  double value;
  std::string colour;
};

struct Panel {
  std::string id;
  std::string title;
  bool log_scale = false;
  std::vector<Series> series;
  std::vector<Marker> markers;                        // dots on the curves
  std::vector<std::pair<double, std::string>> rules;  // labelled vertical lines
  std::vector<Marker> ticks;  // short strokes along the bottom edge (value unused)
  std::vector<Marker> away;   // earnings while away collected (squares on the curves)
};

Panel MakePanel(std::string id, std::string title, bool log_scale) {
  Panel p;
  p.id = std::move(id);
  p.title = std::move(title);
  p.log_scale = log_scale;
  return p;
}

constexpr const char* kSpeedColour = "#1f77b4";
constexpr const char* kDiggerColour = "#ff7f0e";
constexpr const char* kEarningColour = "#2ca02c";
constexpr const char* kAwayColour = "#e377c2";

class SvgChart {
 public:
  SvgChart(const BalanceRun& run, std::ostream& out) : run_(run), out_(out) {
    for (const BalanceSample& s : run.samples) end_ = std::max(end_, s.day_seconds);
    for (const auto& absence : run.absences) end_ = std::max(end_, absence.second);
    if (end_ <= 0) end_ = run.hours * 3600;
    if (end_ <= 0) end_ = 60;
  }

  // `more`: a second line under the subtitle, when there is one.
  void Write(const std::vector<Panel>& panels, const std::string& subtitle,
             const std::string& more = {}) {
    const double top = more.empty() ? kTop : kTop + 18;
    const double height = top + panels.size() * (kPanelH + kGap) + 30;
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
         << Px(height) << "\" viewBox=\"0 0 " << kWidth << " " << Px(height)
         << "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"12\">\n"
         << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
         << "<text x=\"" << kLeft << "\" y=\"28\" font-size=\"18\" font-weight=\"bold\">"
         << Escape(Title()) << "</text>\n"
         << "<text x=\"" << kLeft << "\" y=\"50\" fill=\"#333\">" << Escape(subtitle)
         << "</text>\n";
    if (!more.empty())
      out_ << "<text x=\"" << kLeft << "\" y=\"68\" fill=\"#333\">" << Escape(more) << "</text>\n";
    double y = top;
    for (size_t i = 0; i < panels.size(); ++i) {
      WritePanel(panels[i], y, i + 1 == panels.size());
      y += kPanelH + kGap;
    }
    out_ << "</svg>\n";
  }

 private:
  static constexpr double kWidth = 1200;
  static constexpr double kLeft = 80;
  static constexpr double kRight = 230;  // room for the legends
  static constexpr double kTop = 80;
  static constexpr double kPanelH = 190;
  static constexpr double kGap = 46;

  std::string Title() const {
    const char* bot = run_.bot == BotMode::kClaim ? "claim" : "greedy";
    char buf[200];
    if (Sessions())
      std::snprintf(buf, sizeof buf,
                    "Dig Site balance run: %g h of the day in sessions of %s play and %s away, %s "
                    "bot",
                    run_.hours, Span(run_.session_play_seconds).c_str(),
                    Span(run_.session_away_seconds).c_str(), bot);
    else
      std::snprintf(buf, sizeof buf, "Dig Site balance run: %g h of game time, %s bot", run_.hours,
                    bot);
    return buf;
  }

  bool Sessions() const { return run_.session_play_seconds > 0; }
  // "90 s", "20 min", "3 h", "1.5 h".
  static std::string Span(double seconds) {
    char buf[40];
    if (seconds >= 3600)
      std::snprintf(buf, sizeof buf, "%g h", seconds / 3600);
    else if (seconds >= 60)
      std::snprintf(buf, sizeof buf, "%g min", seconds / 60);
    else
      std::snprintf(buf, sizeof buf, "%g s", seconds);
    return buf;
  }

  double PlotW() const { return kWidth - kLeft - kRight; }
  double X(double seconds) const { return kLeft + seconds / end_ * PlotW(); }

  void WritePanel(const Panel& p, double top, bool last) {
    // The value range over every curve of the panel.
    double lo = INFINITY, hi = -INFINITY;
    for (const Series& s : p.series)
      for (double v : s.values) {
        if (!std::isfinite(v) || (p.log_scale && v <= 0)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    for (const Marker& m : p.markers)
      if (std::isfinite(m.value) && (!p.log_scale || m.value > 0)) {
        lo = std::min(lo, m.value);
        hi = std::max(hi, m.value);
      }
    std::vector<double> ticks;
    if (p.log_scale) {
      if (!(lo <= hi)) lo = hi = 1;
      double d0 = std::floor(std::log10(lo)), d1 = std::ceil(std::log10(hi));
      if (d1 <= d0) d1 = d0 + 1;
      lo = std::pow(10.0, d0);
      hi = std::pow(10.0, d1);
      const int every = static_cast<int>(std::ceil((d1 - d0) / 8));
      for (double d = d0; d <= d1; d += every) ticks.push_back(std::pow(10.0, d));
    } else {
      lo = 0;
      if (!(hi > 0)) hi = 1;
      const double step = NiceStep(hi, 5);
      hi = std::ceil(hi / step) * step;
      for (double v = 0; v <= hi + step / 2; v += step) ticks.push_back(v);
    }
    auto y_of = [&](double v) {
      const double f = p.log_scale
                           ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo))
                           : (v - lo) / (hi - lo);
      return top + kPanelH - std::clamp(f, 0.0, 1.0) * kPanelH;
    };

    out_ << "<g class=\"panel\" id=\"" << Escape(p.id) << "\">\n";
    out_ << "<text x=\"" << kLeft << "\" y=\"" << Px(top - 8) << "\" font-size=\"14\" "
         << "font-weight=\"bold\">" << Escape(p.title) << "</text>\n";
    out_ << "<rect x=\"" << kLeft << "\" y=\"" << Px(top) << "\" width=\"" << Px(PlotW())
         << "\" height=\"" << kPanelH << "\" fill=\"#fafafa\" stroke=\"#999\"/>\n";
    // The player away: grey bands where nothing is dug.
    for (const auto& [from, to] : run_.absences)
      out_ << "<rect class=\"away\" x=\"" << Px(X(from)) << "\" y=\"" << Px(top) << "\" width=\""
           << Px(X(to) - X(from)) << "\" height=\"" << kPanelH << "\" fill=\"#dcdce8\"/>\n";
    for (double v : ticks) {
      const double y = y_of(v);
      out_ << "<line x1=\"" << kLeft << "\" y1=\"" << Px(y) << "\" x2=\"" << Px(kLeft + PlotW())
           << "\" y2=\"" << Px(y) << "\" stroke=\"#e2e2e2\"/>\n"
           << "<text x=\"" << kLeft - 6 << "\" y=\"" << Px(y + 4)
           << "\" text-anchor=\"end\" fill=\"#555\">" << Escape(Short(v)) << "</text>\n";
    }
    WriteTimeTicks(top, last);
    // Labels go in three staggered rows; one that would touch the last in its row is left out.
    double row_end[3] = {-1e9, -1e9, -1e9};
    int rule_no = 0;
    for (const auto& [seconds, rule_label] : p.rules) {
      const double x = X(seconds);
      const int row = rule_no++ % 3;
      const double label_y = top + 11 + 12 * row;
      const bool labelled = x >= row_end[row];
      if (labelled) row_end[row] = x + 8 + 6.5 * static_cast<double>(rule_label.size());
      out_ << "<line x1=\"" << Px(x) << "\" y1=\"" << Px(top) << "\" x2=\"" << Px(x) << "\" y2=\""
           << Px(top + kPanelH) << "\" stroke=\"#8c564b\" stroke-dasharray=\"3,3\"/>\n";
      if (labelled)
        out_ << "<text x=\"" << Px(x + 2) << "\" y=\"" << Px(label_y)
             << "\" font-size=\"10\" fill=\"#8c564b\">" << Escape(rule_label) << "</text>\n";
    }
    for (const Series& s : p.series) WriteCurve(s, p.log_scale, y_of);
    for (const Marker& m : p.markers) {
      if (!std::isfinite(m.value) || (p.log_scale && m.value <= 0)) continue;
      out_ << "<circle cx=\"" << Px(X(m.seconds)) << "\" cy=\"" << Px(y_of(m.value))
           << "\" r=\"3.2\" fill=\"" << m.colour << "\" stroke=\"white\" stroke-width=\"0.6\"/>\n";
    }
    for (const Marker& m : p.away) {
      if (!std::isfinite(m.value) || (p.log_scale && m.value <= 0)) continue;
      out_ << "<rect x=\"" << Px(X(m.seconds) - 4) << "\" y=\"" << Px(y_of(m.value) - 4)
           << "\" width=\"8\" height=\"8\" fill=\"" << m.colour
           << "\" stroke=\"white\" stroke-width=\"0.6\"/>\n";
    }
    for (const Marker& m : p.ticks) {
      const double x = X(m.seconds);
      out_ << "<line x1=\"" << Px(x) << "\" y1=\"" << Px(top + kPanelH - 9) << "\" x2=\"" << Px(x)
           << "\" y2=\"" << Px(top + kPanelH) << "\" stroke=\"" << m.colour
           << "\" stroke-width=\"1.2\"/>\n";
    }
    // The legend, beside the panel.
    double ly = top + 14;
    const double lx = kLeft + PlotW() + 16;
    for (const Series& s : p.series) {
      out_ << "<line x1=\"" << Px(lx) << "\" y1=\"" << Px(ly - 4) << "\" x2=\"" << Px(lx + 24)
           << "\" y2=\"" << Px(ly - 4) << "\" stroke=\"" << s.colour << "\" stroke-width=\"2\""
           << (s.dashed ? " stroke-dasharray=\"5,3\"" : "") << "/>\n"
           << "<text x=\"" << Px(lx + 30) << "\" y=\"" << Px(ly) << "\">" << Escape(s.name)
           << "</text>\n";
      ly += 18;
    }
    if (!p.markers.empty()) {
      out_ << "<circle cx=\"" << Px(lx + 12) << "\" cy=\"" << Px(ly - 4)
           << "\" r=\"3\" fill=\"#555\"/>\n"
           << "<text x=\"" << Px(lx + 30) << "\" y=\"" << Px(ly)
           << "\">purchase (price paid)</text>\n";
      ly += 18;
    }
    if (!p.ticks.empty()) {
      out_ << "<line x1=\"" << Px(lx + 12) << "\" y1=\"" << Px(ly - 9) << "\" x2=\"" << Px(lx + 12)
           << "\" y2=\"" << Px(ly) << "\" stroke=\"#555\" stroke-width=\"1.2\"/>\n"
           << "<text x=\"" << Px(lx + 30) << "\" y=\"" << Px(ly) << "\">purchase</text>\n";
      ly += 18;
    }
    if (!p.away.empty()) {
      out_ << "<rect x=\"" << Px(lx + 8) << "\" y=\"" << Px(ly - 8)
           << "\" width=\"8\" height=\"8\" "
           << "fill=\"" << kAwayColour << "\"/>\n"
           << "<text x=\"" << Px(lx + 30) << "\" y=\"" << Px(ly)
           << "\">away earnings collected</text>\n";
      ly += 18;
    }
    if (!p.rules.empty()) {
      out_ << "<line x1=\"" << Px(lx) << "\" y1=\"" << Px(ly - 4) << "\" x2=\"" << Px(lx + 24)
           << "\" y2=\"" << Px(ly - 4) << "\" stroke=\"#8c564b\" stroke-dasharray=\"3,3\"/>\n"
           << "<text x=\"" << Px(lx + 30) << "\" y=\"" << Px(ly) << "\">building finished</text>\n";
      ly += 18;
    }
    if (!run_.absences.empty())
      out_ << "<rect x=\"" << Px(lx) << "\" y=\"" << Px(ly - 10) << "\" width=\"24\" height=\"12\" "
           << "fill=\"#dcdce8\" stroke=\"#aaa\"/>\n"
           << "<text x=\"" << Px(lx + 30) << "\" y=\"" << Px(ly) << "\">player away</text>\n";
    out_ << "</g>\n";
  }

  void WriteTimeTicks(double top, bool labels) {
    const bool hours = end_ > 2 * 3600;
    const double unit = hours ? 3600 : 60;
    const double step = NiceStep(end_ / unit, 10) * unit;
    for (double t = 0; t <= end_ + step / 1000; t += step) {
      const double x = X(t);
      out_ << "<line x1=\"" << Px(x) << "\" y1=\"" << Px(top) << "\" x2=\"" << Px(x) << "\" y2=\""
           << Px(top + kPanelH) << "\" stroke=\"#eeeeee\"/>\n";
      out_ << "<text x=\"" << Px(x) << "\" y=\"" << Px(top + kPanelH + 14)
           << "\" text-anchor=\"middle\" fill=\"#555\" font-size=\"10\">" << Short(t / unit)
           << (hours ? " h" : " min") << "</text>\n";
    }
    if (labels)
      out_ << "<text x=\"" << Px(kLeft + PlotW() / 2) << "\" y=\"" << Px(top + kPanelH + 32)
           << "\" text-anchor=\"middle\">" << (Sessions() ? "time of day" : "game time")
           << "</text>\n";
  }

  template <class YOf>
  void WriteCurve(const Series& s, bool log_scale, YOf y_of) {
    // Values hold from one sample to the next: drawn as steps, broken where a value cannot show.
    std::string points;
    auto flush = [&] {
      if (points.empty()) return;
      out_ << "<polyline fill=\"none\" stroke=\"" << s.colour << "\" stroke-width=\"1.6\""
           << (s.dashed ? " stroke-dasharray=\"5,3\"" : "") << " points=\"" << points << "\"/>\n";
      points.clear();
    };
    double last_y = 0;
    bool have = false;
    for (size_t i = 0; i < s.values.size() && i < run_.samples.size(); ++i) {
      const double v = s.values[i];
      if (!std::isfinite(v) || (log_scale && v <= 0)) {
        flush();
        have = false;
        continue;
      }
      const double x = X(run_.samples[i].day_seconds);
      const double y = y_of(v);
      if (have) points += " " + Px(x) + "," + Px(last_y);
      points += (points.empty() ? "" : " ") + Px(x) + "," + Px(y);
      last_y = y;
      have = true;
    }
    flush();
  }

  const BalanceRun& run_;
  std::ostream& out_;
  double end_ = 0;
};

template <class Field>
Series Curve(const BalanceRun& run, std::string name, const char* colour, Field field,
             bool dashed = false) {
  Series s{std::move(name), colour, dashed, {}};
  s.values.reserve(run.samples.size());
  for (const BalanceSample& sample : run.samples) s.values.push_back(field(sample));
  return s;
}

const char* UpgradeColour(Upgrade u) {
  switch (u) {
    case Upgrade::kSpeed:
      return kSpeedColour;
    case Upgrade::kDigger:
      return kDiggerColour;
    case Upgrade::kEarning:
      return kEarningColour;
  }
  return kSpeedColour;
}

// What earnings while away added: how often, how much, and their share of all income.
std::string AwayLine(const BalanceRun& run) {
  int collects = 0;
  double away = 0, work = 0;
  for (const BalanceEvent& e : run.events)
    if (e.kind == BalanceEvent::Kind::kAway) {
      ++collects;
      away += e.price;
    }
  for (const BalanceSample& s : run.samples)
    if (std::isfinite(s.income)) work += s.income;
  char buf[160];
  std::snprintf(buf, sizeof buf, "away earnings: %d collected, %s coins (%.0f%% of all income)",
                collects, Short(away).c_str(), away + work > 0 ? 100 * away / (away + work) : 0.0);
  return buf;
}

std::string SummaryLine(const BalanceSummary& s) {
  return "first upgrade: speed " + Clock(s.first_speed) + ", digger " + Clock(s.first_digger) +
         ", earning " + Clock(s.first_earning) + " | level 10: " + Clock(s.level_10) +
         " | first building finished: " + Clock(s.first_building) + " (h:mm:ss of game time)";
}

}  // namespace

BalanceSummary Summarize(const BalanceRun& run) {
  BalanceSummary s;
  auto first = [](double& slot, double t) {
    if (slot < 0) slot = t;
  };
  if (!run.samples.empty()) {
    // Already there when the run began (a profile with progress).
    const BalanceSample& start = run.samples.front();
    if (start.level >= 10) s.level_10 = 0;
    if (start.buildings_finished >= 1) s.first_building = 0;
  }
  for (const BalanceEvent& e : run.events) {
    switch (e.kind) {
      case BalanceEvent::Kind::kPurchase:
        first(e.upgrade == Upgrade::kSpeed    ? s.first_speed
              : e.upgrade == Upgrade::kDigger ? s.first_digger
                                              : s.first_earning,
              e.seconds);
        break;
      case BalanceEvent::Kind::kLevel:
        if (e.value >= 10) first(s.level_10, e.seconds);
        break;
      case BalanceEvent::Kind::kBuilding:
        first(s.first_building, e.seconds);
        break;
      case BalanceEvent::Kind::kAway:
        break;
    }
  }
  return s;
}

// With sessions two more columns: the time of day and the earnings while away collected since
// the row before; a row at the end of a session leaves the income empty.
void WriteBalanceCsv(const BalanceRun& run, std::ostream& out) {
  const bool sessions = run.session_play_seconds > 0;
  out << "minute,seconds,balance,income_per_minute,rate_per_stroke,level,speed_level,"
         "speed_price,digger_level,digger_price,earning_level,earning_price,digger_men,"
         "blocks_dug,parts_built,buildings_finished"
      << (sessions ? ",day_seconds,away_collected\n" : "\n");
  for (const BalanceSample& s : run.samples) {
    out << std::lround(s.seconds / 60) << ',' << Num(s.seconds) << ',' << Num(s.balance) << ','
        << Num(s.income) << ',' << Num(s.rate) << ',' << s.level << ',' << s.speed_lvl << ','
        << Num(s.speed_price) << ',' << s.digger_lvl << ',' << Num(s.digger_price) << ','
        << s.earning_lvl << ',' << Num(s.earning_price) << ',' << s.diggers << ',' << s.blocks_dug
        << ',' << s.parts_built << ',' << s.buildings_finished;
    if (sessions) out << ',' << Num(s.day_seconds) << ',' << Num(s.away);
    out << '\n';
  }
}

void WriteBalanceSvg(const BalanceRun& run, std::ostream& out) {
  Panel coins = MakePanel(
      "coins", "Coins (log scale): balance, work income and the price of each upgrade", true);
  coins.series.push_back(Curve(run, "balance", "#222222", [](auto& s) { return s.balance; }));
  Series income = Curve(
      run, "income / min", "#7f7f7f", [](auto& s) { return s.income; }, true);
  // Nothing is dug while the player is away: the curve stops at each absence and takes up
  // again a minute after the return.
  for (const auto& [from, to] : run.absences)
    for (size_t i = 0; i < run.samples.size(); ++i)
      if (run.samples[i].day_seconds > from) {
        income.values[i] = NAN;
        break;
      }
  coins.series.push_back(std::move(income));
  coins.series.push_back(
      Curve(run, "speed price", kSpeedColour, [](auto& s) { return s.speed_price; }));
  coins.series.push_back(
      Curve(run, "digger price", kDiggerColour, [](auto& s) { return s.digger_price; }));
  coins.series.push_back(
      Curve(run, "earning price", kEarningColour, [](auto& s) { return s.earning_price; }));

  Panel levels = MakePanel("levels", "Levels (log scale): level number and upgrade levels", true);
  levels.series.push_back(Curve(run, "level", "#9467bd", [](auto& s) { return s.level; }));
  levels.series.push_back(
      Curve(run, "speed level", kSpeedColour, [](auto& s) { return s.speed_lvl; }));
  levels.series.push_back(
      Curve(run, "digger level", kDiggerColour, [](auto& s) { return s.digger_lvl; }));
  levels.series.push_back(
      Curve(run, "earning level", kEarningColour, [](auto& s) { return s.earning_lvl; }));

  Panel crew = MakePanel("crew", "Digger men at work and buildings finished", false);
  crew.series.push_back(Curve(run, "digger men", kDiggerColour, [](auto& s) { return s.diggers; }));
  crew.series.push_back(
      Curve(run, "buildings", "#8c564b", [](auto& s) { return s.buildings_finished; }));

  Panel work = MakePanel("work", "Work done (log scale): full blocks dug and parts built", true);
  work.series.push_back(Curve(run, "blocks dug", "#bcbd22", [](auto& s) { return s.blocks_dug; }));
  work.series.push_back(
      Curve(run, "parts built", "#17becf", [](auto& s) { return s.parts_built; }));

  for (const BalanceEvent& e : run.events) {
    if (e.kind == BalanceEvent::Kind::kPurchase) {
      coins.markers.push_back({e.day_seconds, e.price, UpgradeColour(e.upgrade)});
      levels.ticks.push_back({e.day_seconds, 0, UpgradeColour(e.upgrade)});
    } else if (e.kind == BalanceEvent::Kind::kBuilding) {
      const std::string label = "B" + std::to_string(e.value);
      crew.rules.emplace_back(e.day_seconds, label);
      work.rules.emplace_back(e.day_seconds, label);
    } else if (e.kind == BalanceEvent::Kind::kAway) {
      coins.away.push_back({e.day_seconds, e.price, kAwayColour});
    }
  }
  SvgChart(run, out).Write({coins, levels, crew, work}, SummaryLine(Summarize(run)),
                           run.session_play_seconds > 0 ? AwayLine(run) : std::string());
}

int Simulate(const std::vector<std::string>& args) {
  std::vector<std::string> all{"simulate"};
  all.insert(all.end(), args.begin(), args.end());
  const CommandLine cl = ParseCommandLine(all);
  if (cl.help) {
    std::fputs(cl.help_text.c_str(), stdout);
    return 0;
  }
  if (!cl.ok) {
    std::fprintf(stderr, "%sdigsite simulate: %s\n", cl.usage.c_str(), cl.error.c_str());
    return 2;
  }
  return Simulate(cl.simulate);
}

int Simulate(const SimulateOptions& so) {
  // A temporary profile unless one is named: a balance run never touches the player's.
  std::string profile = so.profile_dir;
  std::string temp_profile;
  if (profile.empty()) {
    std::string pattern = (fs::temp_directory_path() / "digsite-simulate-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::fprintf(stderr, "digsite simulate: cannot make a temporary profile folder\n");
      return 1;
    }
    profile = temp_profile = pattern;
  }
  struct RemoveTemp {
    const std::string& dir;
    ~RemoveTemp() {
      std::error_code ec;
      if (!dir.empty()) fs::remove_all(dir, ec);
    }
  } remove_temp{temp_profile};

  BalanceRun run;
  run.hours = so.hours;
  run.bot = so.bot;
  run.session_play_seconds = so.session_play_seconds;
  run.session_away_seconds = so.session_away_seconds;
  {
    engine::Engine engine;
    auto sink = std::make_shared<CountingSink>();
    engine.log().AddSink(sink);
    Options options;
    options.profile_dir = profile;
    options.start_scene = "GamePlay";
    options.headless = true;
    options.bot = so.bot;
    std::string error;
    if (!Prepare(engine, options, &error)) {
      std::fprintf(stderr, "digsite simulate: %s\n", error.c_str());
      return 1;
    }
    engine.LoadScene(options.start_scene);

    g_simulate_stop = 0;
    auto old_int = std::signal(SIGINT, OnSimulateStop);
    auto old_term = std::signal(SIGTERM, OnSimulateStop);
    Bot bot(so.bot);
    Recorder recorder(run);
    Progress progress(so.hours, so.session_play_seconds > 0 ? "the day" : "game time");
    auto running = [&] { return !g_simulate_stop && !engine.app().quitRequested(); };
    const long frames = std::max(1L, std::lround(so.hours * 3600 / kStep));
    long f = 0;  // game frames played
    // Plays `count` frames; `done` tells the progress bar how far the run is after frame f.
    auto play = [&](long count, long last, auto done) {
      for (long i = 0; i < count && running(); ++i) {
        ++f;
        engine.Step(kStep);
        bot.Tick(engine);
        engine.prefs().Tick(engine.time().unscaledTime());
        recorder.Frame(engine);
        if (f == 1 || f % kFramesPerMinute == 0 || f == last) {
          recorder.Sample(engine);
          const Economy* econ = Economy::Instance.get();
          progress.Update(done(), econ ? econ->levelNo : 0);
        }
      }
    };
    if (so.session_play_seconds <= 0) {
      play(frames, frames, [&] { return static_cast<double>(f) / static_cast<double>(frames); });
    } else {
      // A day of sessions: play, close the game (everything saved), come back later, as often
      // as the day allows. The wall clock jumps over each absence; the play scene starts anew.
      const double day = so.hours * 3600;
      double day_time = 0;
      while (running()) {
        const double session = std::min(so.session_play_seconds, day - day_time);
        const double start = day_time, game_start = engine.time().timeExact();
        play(std::max(1L, std::lround(session / kStep)), -1,
             [&] { return std::min(1.0, (start + engine.time().timeExact() - game_start) / day); });
        day_time += session;
        recorder.Sample(engine, /*minute=*/false);
        if (!running() || day_time >= day - kStep / 2) break;
        // Sessions without an absence between them are restarts of the game, nothing more.
        const double away = std::min(so.session_away_seconds, day - day_time);
        engine.prefs().Flush();
        if (away > 0) {
          engine.clock().Jump(std::llround(away));
          run.absences.emplace_back(day_time, day_time + away);
          recorder.AddAbsence(away);
          day_time += away;
        }
        if (day_time >= day - kStep / 2) break;
        engine.LoadScene(options.start_scene);
      }
      progress.Update(1, Economy::Instance ? Economy::Instance->levelNo : 0);
    }
    progress.Finish();
    std::signal(SIGINT, old_int);
    std::signal(SIGTERM, old_term);
    engine.prefs().Flush();
    if (g_simulate_stop)
      std::fprintf(stderr, "digsite simulate: stopped at %s of game time; writing what there is\n",
                   Clock(engine.time().timeExact()).c_str());
    if (sink->count() > 0) {
      std::fprintf(stderr, "digsite simulate: the game logged %d warnings or errors, first:\n",
                   sink->count());
      for (const std::string& line : sink->kept()) std::fprintf(stderr, "  %s\n", line.c_str());
    }
  }

  auto write = [](const std::string& path, auto writer, const BalanceRun& r) {
    std::ofstream file(path, std::ios::trunc);
    if (!file) return false;
    writer(r, file);
    file.close();
    return !file.fail();
  };
  if (!write(so.csv_file, WriteBalanceCsv, run)) {
    std::fprintf(stderr, "digsite simulate: cannot write '%s'\n", so.csv_file.c_str());
    return 1;
  }
  if (!write(so.plot_file, WriteBalanceSvg, run)) {
    std::fprintf(stderr, "digsite simulate: cannot write '%s'\n", so.plot_file.c_str());
    return 1;
  }
  const BalanceSummary s = Summarize(run);
  std::printf("%s\n", SummaryLine(s).c_str());
  std::printf("wrote %zu rows to %s and the chart to %s\n", run.samples.size(), so.csv_file.c_str(),
              so.plot_file.c_str());
  return 0;
}

}  // namespace app
