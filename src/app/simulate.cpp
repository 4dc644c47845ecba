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
#include "app/exit_code.h"
#include "app/run.h"
#include "construction/build_manager.h"
#include "construction/truck_ai.h"
#include "digging/dig_manager.h"
#include "hud/hud_view.h"
#include "platform/engine.h"
#include "platform/profile_lock.h"
#include "progress/away_earnings.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "progress/milestones.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr long kFramesPerMinute = 3600;

volatile std::sig_atomic_t g_simulate_stop = 0;

void OnSimulateStop(int) {
  g_simulate_stop = 1;
}

}  // namespace

std::string GameClock(double seconds) {
  if (seconds < 0) return "-";
  const long s = std::lround(seconds);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

namespace {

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

// Nothing reads the HUD's texts in a balance run: its view formats none of them.
void QuietHud(engine::Engine& engine) {
  for (auto& o : engine.objects())
    if (auto* view = o->GetComponent<HudView>()) view->set_enabled(false);
}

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
  int last_tenth_ = -1;  // plain lines start with 0%: the run is under way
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
    Economy* econ = Economy::Instance.get(e);
    if (!econ) return;
    const double now = e.time().timeExact();
    const size_t first_event = run_.events.size();
    const AwayEarnings* away = AwayEarnings::Instance.get(e);
    const double offer = away ? away->offeredCoins() : 0;
    if (econ != econ_ || econ_alive_.expired()) {
      // A new scene (whose economy may take the old one's address): start from what it holds.
      econ_ = econ;
      econ_alive_ = econ->lifetime();
      prev_ = Read(*econ);
      prev_offer_ = offer;
      parts_keys_.clear();
      if (BuildManager* bm = BuildManager::instance.get(e))
        for (engine::Transform* b : bm->building)
          if (b) parts_keys_.push_back(keys::TotalPartsHaveBuild(b->gameObject().name()));
      prev_buildings_ = Buildings(e);
      blocks_base_ = blocks_dug_ - QueuedBlocks(e);
      // A scene that starts with more towns than the last: one was founded.
      const int towns = e.prefs().GetInt(keys::kTownCount, keys::kTownCountDefault);
      if (towns_seen_ && towns > towns_) {
        run_.events.push_back({BalanceEvent::Kind::kTown, now, Upgrade::kSpeed, towns,
                               static_cast<double>(econ->diamondsTotal - diamonds_),
                               now + day_offset_});
      }
      towns_seen_ = true;
      towns_ = towns;
      diamonds_ = econ->diamondsTotal;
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
    const int built = Buildings(e);
    if (built > prev_buildings_)
      for (int b = prev_buildings_ + 1; b <= built; ++b)
        run_.events.push_back({BalanceEvent::Kind::kBuilding, now, Upgrade::kSpeed, b, 0});
    prev_buildings_ = built;
    blocks_dug_ = blocks_base_ + QueuedBlocks(e);
    for (size_t i = first_event; i < run_.events.size(); ++i)
      run_.events[i].day_seconds = now + day_offset_;
  }

  // A row at the end of a game minute; `minute` false for one at the end of a session, which
  // shows the balance there and leaves the minute's income to the next row.
  void Sample(engine::Engine& e, bool minute = true) {
    Economy* econ = Economy::Instance.get(e);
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
    if (DigManager* dm = DigManager::instance.get(e))
      for (engine::GameObject* man : dm->diggerMan) s.diggers += man && man->activeSelf();
    s.blocks_dug = blocks_dug_;
    for (const std::string& key : parts_keys_)
      s.parts_built += std::max(0, e.prefs().GetInt(key, keys::kTotalPartsHaveBuildDefault));
    s.buildings_finished = Buildings(e);
    s.diamonds = econ->diamondsTotal;
    s.towns = e.prefs().GetInt(keys::kTownCount, keys::kTownCountDefault);
    s.milestones = milestones::MilestoneDiamonds(s.speed_lvl, s.digger_lvl, s.earning_lvl);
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
  static int Buildings(const engine::Engine& e) {
    BuildManager* bm = BuildManager::instance.get(e);
    if (!bm) return 0;
    return std::clamp(bm->currentBuilding, 0, static_cast<int>(bm->building.size()));
  }
  // Every full block handed to the truck, as the dig site counts them.
  static long QueuedBlocks(const engine::Engine& e) {
    TruckAI* truck = TruckAI::instance.get(e);
    if (!truck) return 0;
    return static_cast<long>(truck->blocksQueued);
  }

  BalanceRun& run_;
  const Economy* econ_ = nullptr;
  std::weak_ptr<const void> econ_alive_;
  Economic prev_;
  int prev_buildings_ = 0;
  std::vector<std::string> parts_keys_;
  double income_ = 0;
  double prev_offer_ = 0;
  double away_ = 0;          // collected since the last row
  double day_offset_ = 0;    // absences so far
  bool towns_seen_ = false;  // towns founded and diamonds held as the last scene began
  int towns_ = 0;
  int diamonds_ = 0;
  long blocks_dug_ = 0;
  long blocks_base_ = 0;
};

}  // namespace

std::string SummaryLine(const BalanceSummary& s) {
  return "first upgrade: speed " + GameClock(s.first_speed) + ", digger " +
         GameClock(s.first_digger) + ", earning " + GameClock(s.first_earning) +
         " | level 10: " + GameClock(s.level_10) +
         " | first building finished: " + GameClock(s.first_building) +
         (s.towns > 0 ? " | first new town: " + GameClock(s.first_town) + ", " +
                            std::to_string(s.towns) + " founded"
                      : std::string()) +
         " (h:mm:ss of game time)";
}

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
      case BalanceEvent::Kind::kTown:
        first(s.first_town, e.seconds);
        ++s.towns;
        break;
    }
  }
  return s;
}

bool HasTowns(const BalanceRun& run) {
  for (const BalanceEvent& e : run.events)
    if (e.kind == BalanceEvent::Kind::kTown) return true;
  for (const BalanceSample& s : run.samples)
    if (s.diamonds > 0 || s.towns > 0) return true;
  return false;
}

// With sessions two more columns: the time of day and the earnings while away collected since
// the row before; a row at the end of a session leaves the income empty.
void WriteBalanceCsv(const BalanceRun& run, std::ostream& out) {
  const bool sessions = run.session_play_seconds > 0;
  const bool towns = HasTowns(run);
  out << "minute,seconds,balance,income_per_minute,rate_per_stroke,level,speed_level,"
         "speed_price,digger_level,digger_price,earning_level,earning_price,digger_men,"
         "blocks_dug,parts_built,buildings_finished"
      << (sessions ? ",day_seconds,away_collected" : "")
      << (towns ? ",diamonds,towns,milestones\n" : "\n");
  for (const BalanceSample& s : run.samples) {
    out << std::lround(s.seconds / 60) << ',' << Num(s.seconds) << ',' << Num(s.balance) << ','
        << Num(s.income) << ',' << Num(s.rate) << ',' << s.level << ',' << s.speed_lvl << ','
        << Num(s.speed_price) << ',' << s.digger_lvl << ',' << Num(s.digger_price) << ','
        << s.earning_lvl << ',' << Num(s.earning_price) << ',' << s.diggers << ',' << s.blocks_dug
        << ',' << s.parts_built << ',' << s.buildings_finished;
    if (sessions) out << ',' << Num(s.day_seconds) << ',' << Num(s.away);
    if (towns) out << ',' << s.diamonds << ',' << s.towns << ',' << s.milestones;
    out << '\n';
  }
}

int Simulate(const std::vector<std::string>& args) {
  std::vector<std::string> all{"simulate"};
  all.insert(all.end(), args.begin(), args.end());
  const CommandLine cl = ParseCommandLine(all);
  if (cl.help) {
    std::fputs(cl.help_text.c_str(), stdout);
    return Code(ExitCode::kDone);
  }
  if (!cl.ok) {
    std::fprintf(stderr, "%sdigsite simulate: %s\n", cl.usage.c_str(), cl.error.c_str());
    return Code(ExitCode::kBadCommandLine);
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
      return Code(ExitCode::kCannotWrite);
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

  // A named profile is played like any other run: one game at a time on it.
  engine::ProfileLock lock;
  if (lock.Acquire(profile) == engine::ProfileLock::Outcome::kInUse) {
    const std::string pid = lock.holder() > 0 ? std::to_string(lock.holder()) : "unknown";
    std::fprintf(stderr, "digsite simulate: this profile is in use by another Dig Site (pid %s)\n",
                 pid.c_str());
    return Code(ExitCode::kProfileInUse);
  }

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
      return Code(ExitCode::kCannotWrite);
    }
    engine.LoadScene(options.start_scene);
    QuietHud(engine);

    g_simulate_stop = 0;
    // A stop asked for (Ctrl-C, kill, a closed terminal) ends the run and writes what there is;
    // a closed pipe on stderr does not end it at all.
    auto old_int = std::signal(SIGINT, OnSimulateStop);
    auto old_term = std::signal(SIGTERM, OnSimulateStop);
    auto old_hup = std::signal(SIGHUP, OnSimulateStop);
    auto old_pipe = std::signal(SIGPIPE, SIG_IGN);
    Bot bot(so.bot);
    Recorder recorder(run);
    Progress progress(so.hours, so.session_play_seconds > 0 ? "the day" : "game time");
    auto running = [&] { return !g_simulate_stop && !engine.app().quitRequested(); };
    const long frames = std::max(1L, std::lround(so.hours * 3600 / kStep));
    // The store flushes at most once a second of real time, as a player's does: a balance run
    // plays hours of game time in a real second, and a kill loses no more of its work than a
    // player's loses of play. Flushes change no value, so the run stays the same run.
    const auto run_start = std::chrono::steady_clock::now();
    auto real_seconds = [&] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - run_start).count();
    };
    long f = 0;  // game frames played
    // Plays `count` frames; `done` tells the progress bar how far the run is after frame f.
    auto play = [&](long count, long last, auto done) {
      for (long i = 0; i < count && running(); ++i) {
        ++f;
        engine.Step(kStep);
        bot.Tick(engine);
        engine.prefs().Tick(real_seconds());
        recorder.Frame(engine);
        if (f == 1 || f % kFramesPerMinute == 0 || f == last) {
          recorder.Sample(engine);
          const Economy* econ = Economy::Instance.get(engine);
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
        QuietHud(engine);
      }
      progress.Update(1, Economy::Instance.get(engine) ? Economy::Instance(engine).levelNo : 0);
    }
    progress.Finish();
    std::signal(SIGINT, old_int);
    std::signal(SIGTERM, old_term);
    std::signal(SIGHUP, old_hup);
    std::signal(SIGPIPE, old_pipe);
    engine.prefs().Flush();
    if (g_simulate_stop)
      std::fprintf(stderr, "digsite simulate: stopped at %s of game time; writing what there is\n",
                   GameClock(engine.time().timeExact()).c_str());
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
    return Code(ExitCode::kCannotWrite);
  }
  if (!write(so.plot_file, WriteBalanceSvg, run)) {
    std::fprintf(stderr, "digsite simulate: cannot write '%s'\n", so.plot_file.c_str());
    return Code(ExitCode::kCannotWrite);
  }
  const BalanceSummary s = Summarize(run);
  std::printf("%s\n", SummaryLine(s).c_str());
  std::printf("wrote %zu rows to %s and the chart to %s\n", run.samples.size(), so.csv_file.c_str(),
              so.plot_file.c_str());
  return Code(ExitCode::kDone);
}

}  // namespace app
