// The saved progress survives the phone killing the game: the real binary plays headless with
// the greedy bot and is killed at random moments, restarting on the same profile each time;
// after every kill the store must open, pass SQLite's integrity check, hold a whole economy
// group and have lost no more than the last second of play. A second test stops the game with
// SIGTERM and SIGINT, after which the store must hold exactly the game's state in the frame it
// says it stopped in.
//
// How loss is measured. The kill comes as SIGSTOP then SIGKILL: while the game stands still the
// test reads its game clock from the report the game rewrites after every frame
// (--clock-report), so the moment of death is known to the frame. The game is deterministic
// under its fixed step, so playing the same profile again with --seconds up to one second (and
// a few frames) before that moment gives the state the game had then; the killed store must be
// at least that far along on every counter that only grows (upgrades bought, level, buildings,
// parts, dig targets, digger men). Each kill also checks against the game's own log, which is
// flushed line by line and so survives the kill. The store may miss only what the last second
// (and a frame) logged: the bot buys at most once a second, so at most two purchases, and the
// last finished building; it may never hold one the log does not show.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/number_format.h"
#include "progress/keys.h"
#include "support/mounts.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Cell {
  std::string type;
  bool is_int = false;
  long long i = 0;
  double f = 0;
};

// The store file as another program sees it: read-only, through SQLite itself.
struct Store {
  bool exists = false;
  std::string integrity;
  std::map<std::string, Cell> rows;

  bool Has(std::string_view key) const { return rows.count(std::string(key)) != 0; }
  long long Int(std::string_view key, long long fallback) const {
    auto it = rows.find(std::string(key));
    return it == rows.end() ? fallback : it->second.i;
  }
  double Float(std::string_view key, double fallback) const {
    auto it = rows.find(std::string(key));
    return it == rows.end() ? fallback : it->second.f;
  }
};

Store ReadStore(const fs::path& file) {
  Store s;
  if (!fs::exists(file)) return s;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    s.exists = true;
    s.integrity = std::string("cannot open: ") + sqlite3_errmsg(db);
    sqlite3_close(db);
    return s;
  }
  s.exists = true;
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      if (!s.integrity.empty()) s.integrity += "; ";
      s.integrity += t ? reinterpret_cast<const char*>(t) : "";
    }
  } else {
    s.integrity = std::string("integrity_check failed: ") + sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  // A store killed before it made its table has no rows yet.
  if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      Cell c;
      const unsigned char* type = sqlite3_column_text(st, 1);
      c.type = type ? reinterpret_cast<const char*>(type) : "";
      c.is_int = sqlite3_column_type(st, 2) == SQLITE_INTEGER;
      c.i = sqlite3_column_int64(st, 2);
      c.f = sqlite3_column_double(st, 2);
      const unsigned char* key = sqlite3_column_text(st, 0);
      s.rows[key ? reinterpret_cast<const char*>(key) : ""] = c;
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return s;
}

// The economy's eleven values, always written together, with the type each is stored as.
constexpr std::array<std::pair<std::string_view, bool>, 11> kEconomyGroup = {{
    {keys::kLevelNo, true},
    {keys::kCoinsTotal, false},
    {keys::kDiamondsTotal, true},
    {keys::kSpeedCoins, false},
    {keys::kDiggerWorkerCoins, false},
    {keys::kEarningCoins, false},
    {keys::kRateOfCurrentWorkDoing, false},
    {keys::kSpeedLvl, true},
    {keys::kDiggerLvl, true},
    {keys::kEarningLvl, true},
    {keys::kTimeToCompleteLevel, false},
}};

// Progress the store holds, in the units the log counts.
struct Progress {
  long long purchases = 0;  // upgrade steps bought
  long long buildings = 0;  // buildings finished
  long long level = 1;
};

Progress ProgressOf(const Store& s) {
  Progress p;
  p.purchases = s.Int(keys::kSpeedLvl, 1) - 1 + s.Int(keys::kDiggerLvl, 1) - 1 +
                s.Int(keys::kEarningLvl, 1) - 1;
  p.buildings = s.Int(keys::kCurrentBuilding, 0);
  p.level = s.Int(keys::kLevelNo, 1);
  return p;
}

// Every check a store must pass at any moment: readable, intact, a whole economy group whose
// values agree with the dig site's keys written in the same frames.
void ExpectSound(const Store& s, const std::string& when) {
  SCOPED_TRACE(when);
  ASSERT_TRUE(s.exists);
  EXPECT_EQ(s.integrity, "ok");
  int present = 0;
  for (const auto& [key, is_int] : kEconomyGroup) {
    auto it = s.rows.find(std::string(key));
    if (it == s.rows.end()) continue;
    ++present;
    EXPECT_EQ(it->second.type, is_int ? "int" : "float") << key;
    EXPECT_EQ(it->second.is_int, is_int) << key;
  }
  EXPECT_TRUE(present == 0 || present == static_cast<int>(kEconomyGroup.size()))
      << present << " of the economy's " << kEconomyGroup.size() << " keys are stored";
  // The one-time initialisation is saved with the first group.
  EXPECT_EQ(s.Has(keys::kOncePrefs), present != 0);
  if (present == 0) return;
  EXPECT_EQ(s.Int(keys::kOncePrefs, 0), 1);
  for (auto key : {keys::kSpeedLvl, keys::kDiggerLvl, keys::kEarningLvl, keys::kLevelNo})
    EXPECT_GE(s.Int(key, 0), 1) << key;
  // A speed upgrade also speeds the digger men up by 0.025, a digger upgrade brings one more
  // man: the dig site's keys land in the same flush as the economy's.
  float speed = keys::kDiggerManSpeedDefault;
  for (long long i = 1; i < s.Int(keys::kSpeedLvl, 1); ++i) speed += 0.025f;
  EXPECT_EQ(static_cast<float>(s.Float(keys::kDiggerManSpeed, keys::kDiggerManSpeedDefault)),
            speed);
  EXPECT_EQ(s.Int(keys::kDiggerManCount, keys::kDiggerManCountDefault),
            s.Int(keys::kDiggerLvl, 1) - 1);
}

// What one run of the game logged, up to its last whole line.
struct LogSummary {
  long long purchases = 0;
  long long buildings = 0;
  std::string last_rate;  // the income after the last purchase, as logged
};

LogSummary ReadLog(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  text.erase(text.find_last_of('\n') + 1);  // a line cut off by the kill does not count
  LogSummary s;
  std::istringstream lines(text);
  const std::string rate_line = "info\tRate of Work Done : ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(rate_line, 0) == 0) {
      ++s.purchases;
      s.last_rate = line.substr(rate_line.size());
    } else if (line == "info\tBuilding Complete") {
      ++s.buildings;
    }
  }
  return s;
}

// The game as a child process, started with an argument vector; its output goes to a file, or
// with no file into a pipe whose reader has already gone.
class Game {
 public:
  // `as_user`, when not 0, is the user id the game runs as (a root test playing a player).
  Game(std::vector<std::string> args, const fs::path& out, uid_t as_user = 0)
      : args_(std::move(args)) {
    const char* bin = std::getenv("DIGSITE_BIN");
    if (!bin || !*bin) return;
    args_.insert(args_.begin(), bin);
    std::vector<char*> argv;
    for (std::string& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out_path = out.string();
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = -1;
      if (out_path.empty()) {
        int ends[2];
        if (::pipe(ends) == 0) {
          ::close(ends[0]);
          fd = ends[1];
        }
      } else {
        fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      }
      if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
      }
      if (as_user != 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(as_user) != 0 || ::setuid(as_user) != 0))
        ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~Game() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool Running() {
    if (reaped_) return false;
    const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) reaped_ = true;
    return r == 0;
  }
  // Freezes the game where it stands; true once it is stopped.
  bool Stop() {
    if (::kill(pid_, SIGSTOP) != 0) return false;
    int st = 0;
    while (::waitpid(pid_, &st, WUNTRACED) < 0)
      if (errno != EINTR) return false;
    if (WIFSTOPPED(st)) return true;
    status_ = st;
    reaped_ = true;
    return false;
  }
  int Wait() {
    if (!reaped_) {
      while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
    }
    return status_;
  }
  // Waits at most `limit` for the game to end; false if it is still running.
  bool WaitFor(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Running()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

 private:
  std::vector<std::string> args_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool reaped_ = false;
};

std::vector<std::string> GameArgs(const fs::path& profile, const std::string& seconds,
                                  const fs::path& log, const fs::path& clock_report = {}) {
  std::vector<std::string> a = {"--headless", "--start-scene", "GamePlay",
                                "--seconds",  seconds,         "--bot",
                                "greedy",     "--profile",     profile.string()};
  if (!log.empty()) {
    a.push_back("--log");
    a.push_back(log.string());
  }
  if (!clock_report.empty()) {
    a.push_back("--clock-report");
    a.push_back(clock_report.string());
  }
  return a;
}

// The game clock of a game frozen by Stop(), from its clock report: the last frame it finished.
// Empty before the first frame, or when the line does not hold a frame and a clock that agree
// (frames of 1/60 s; the bot never changes the time scale).
std::optional<double> FrozenGameClock(const fs::path& report) {
  std::ifstream in(report);
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  long frame = 0;
  double clock = 0;
  if (std::sscanf(line.c_str(), "frame %ld clock %lf", &frame, &clock) != 2) return std::nullopt;
  if (frame < 1 || std::fabs(clock - static_cast<double>(frame) / 60.0) > 1e-3) return std::nullopt;
  return clock;
}

void CopyStore(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path f = from / (std::string("prefs.sqlite3") + suffix);
    if (fs::exists(f)) fs::copy_file(f, to / f.filename());
  }
}

// Counters of the saved progress that only ever grow while the game plays.
std::vector<std::pair<std::string, long long>> GrowingCounters(const Store& s) {
  long long parts = 0;
  for (const auto& [key, cell] : s.rows)
    if (key.rfind(keys::kTotalPartsHaveBuildPrefix, 0) == 0) parts += cell.i;
  return {
      {"upgrades bought", ProgressOf(s).purchases},
      {"level", s.Int(keys::kLevelNo, 1)},
      {"buildings", s.Int(keys::kCurrentBuilding, 0)},
      {"parts built", parts},
      {"dig targets", s.Int(keys::kCurrentDigArea, 0) * 61 + s.Int(keys::kCurrentDigTargets, 0)},
      {"digger men", s.Int(keys::kDiggerManCount, 0)},
  };
}

// The first counter on which `store` is behind `reference`, or empty.
std::string Behind(const Store& store, const Store& reference) {
  const auto a = GrowingCounters(store), b = GrowingCounters(reference);
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].second < b[i].second)
      return a[i].first + " " + std::to_string(a[i].second) + " < " + std::to_string(b[i].second);
  return "";
}

// How fast this build of the game starts and plays, in real seconds.
struct Pace {
  double startup = 0;
  double per_game_second = 0;
};

Pace MeasurePace(const fs::path& profile) {
  auto timed = [&](const char* seconds) {
    const auto start = std::chrono::steady_clock::now();
    Game g(GameArgs(profile, seconds, {}), profile.string() + ".out");
    if (!g.started()) return -1.0;
    g.Wait();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  Pace p;
  p.startup = timed("0");
  p.per_game_second = std::max(0.0, timed("60") - p.startup) / 60;
  fs::remove_all(profile);
  return p;
}

class HardKill : public ::testing::Test {
 protected:
  void SetUp() override {
    // Run outside CTest without the game to test, these must not pass by doing nothing.
    if (!std::getenv("DIGSITE_BIN")) GTEST_FAIL() << "DIGSITE_BIN is not set (CTest sets it)";
    dir_ = fs::temp_directory_path() /
           ("digsite-kill-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    profile_ = dir_ / "profile";
    store_ = profile_ / "prefs.sqlite3";
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(dir_, ec);
  }

  fs::path dir_, profile_, store_;
};

TEST_F(HardKill, KilledAtRandomMomentsKeepsAWholeStoreAndLosesAtMostTheLastSecond) {
  constexpr int kKills = 100;
  // The kill moments follow the build's pace (a sanitizer build plays several times slower):
  // one kill in ten during start-up, the rest spread over up to three minutes of game time,
  // fewer where the pace would take the test past about forty seconds, but never a window
  // shorter than one start-up: on a loaded machine start-up's own jitter would otherwise put
  // most kills before play and leave too few to check against a replay.
  const Pace pace = MeasurePace(dir_ / "pace");
  ASSERT_GT(pace.startup, 0);
  const double per_second = std::max(pace.per_game_second, 1e-6);
  const double span =
      std::clamp(std::max(2 * (0.17 - pace.startup), pace.startup) / per_second, 20.0, 180.0);
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> unit(0, 1);
  auto next_delay = [&] {
    const double u = unit(rng);
    if (u < 0.1) return pace.startup * u * 10;  // during start-up
    return pace.startup + unit(rng) * span * pace.per_game_second;
  };

  Store before = ReadStore(store_);
  int lost_purchases = 0, lost_buildings = 0, empty_stores = 0, replayed = 0;
  double game_seconds = 0;
  for (int k = 0; k < kKills; ++k) {
    const std::string when = "kill " + std::to_string(k);
    SCOPED_TRACE(when);
    const fs::path log = dir_ / "game.log", snapshot = dir_ / "snapshot";
    CopyStore(profile_, snapshot);  // what this run starts from
    const fs::path clock_report = dir_ / "clock";
    fs::remove(clock_report);
    Game game(GameArgs(profile_, "100000000", log, clock_report), dir_ / "game.out");
    ASSERT_TRUE(game.started());
    const int wait = static_cast<int>(next_delay() * 1e6);
    // Read the store as another program would, shortly before the kill: the kill must not take
    // back anything already committed.
    std::this_thread::sleep_for(std::chrono::microseconds(wait * 3 / 4));
    const Store seen = ReadStore(store_);
    std::this_thread::sleep_for(std::chrono::microseconds(wait - wait * 3 / 4));
    ASSERT_TRUE(game.Stop()) << "the game ended by itself; see " << dir_;
    const std::optional<double> died_at = FrozenGameClock(clock_report);
    ASSERT_EQ(::kill(game.pid(), SIGKILL), 0);
    const int status = game.Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const Store after = ReadStore(store_);
    if (!after.exists && !before.exists) {
      ++empty_stores;  // killed before the store was opened: nothing to lose yet
      continue;
    }
    ExpectSound(after, when);
    if (HasFailure()) return;

    const Progress was = ProgressOf(before), now = ProgressOf(after);
    const LogSummary logged = ReadLog(log);
    // Never backwards: not behind the previous run, nor behind what a reader saw committed.
    EXPECT_EQ(Behind(after, before), "");
    if (seen.exists && !seen.rows.empty()) {
      EXPECT_EQ(Behind(after, seen), "");
    }
    // Against the log: nothing stored that did not happen, at most the last second missing.
    const long long stored_purchases = now.purchases - was.purchases;
    const long long stored_buildings = now.buildings - was.buildings;
    EXPECT_LE(stored_purchases, logged.purchases);
    EXPECT_LE(logged.purchases - stored_purchases, 2);
    EXPECT_LE(stored_buildings, logged.buildings);
    EXPECT_LE(logged.buildings - stored_buildings, 1);
    if (logged.purchases > 0 && stored_purchases == logged.purchases) {
      EXPECT_EQ(
          engine::FormatGeneral(static_cast<float>(after.Float(keys::kRateOfCurrentWorkDoing, 0))),
          logged.last_rate);
    }
    lost_purchases += static_cast<int>(logged.purchases - stored_purchases);
    lost_buildings += static_cast<int>(logged.buildings - stored_buildings);

    // Against the same game played again up to a second and three frames before the kill.
    if (died_at && *died_at > 1.2) {
      game_seconds += *died_at;
      const fs::path again = dir_ / "again";
      CopyStore(snapshot, again);
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.6f", *died_at - 1.05);
      Game replay(GameArgs(again, seconds, {}), dir_ / "again.out");
      ASSERT_TRUE(replay.started());
      const int replay_status = replay.Wait();
      ASSERT_TRUE(WIFEXITED(replay_status) && WEXITSTATUS(replay_status) == 0);
      EXPECT_EQ(Behind(after, ReadStore(again / "prefs.sqlite3")), "")
          << "the store holds less than the game had a second before it was killed at " << *died_at
          << " s";
      ++replayed;
    }
    if (HasFailure()) return;
    before = after;
  }
  // The runs added up to real progress, and most kills were checked against a replay.
  const Progress total = ProgressOf(before);
  EXPECT_GE(total.purchases, 3);
  EXPECT_GE(GrowingCounters(before)[4].second, 20) << "the men hardly dug";
  EXPECT_GE(replayed, kKills / 2) << "the stopped game's clock report rarely held a frame";
  std::printf(
      "start-up %.0f ms, %.2f ms a game second; %d kills, %d checked against a replay (%.0f s "
      "of game time in all), %d before the store existed; reached level %lld, %lld purchases, "
      "%lld buildings; the kills lost %d logged purchases and %d logged buildings\n",
      pace.startup * 1e3, pace.per_game_second * 1e3, kKills, replayed, game_seconds, empty_stores,
      total.level, total.purchases, total.buildings, lost_purchases, lost_buildings);
}

// The first difference between two stores' rows, or empty when they hold the same.
std::string Difference(const Store& a, const Store& b) {
  for (const auto& [key, cell] : a.rows) {
    auto it = b.rows.find(key);
    if (it == b.rows.end()) return key + " is only in the first";
    if (it->second.type != cell.type || it->second.is_int != cell.is_int ||
        it->second.i != cell.i || it->second.f != cell.f)
      return key + " differs";
  }
  for (const auto& [key, cell] : b.rows)
    if (!a.rows.count(key)) return key + " is only in the second";
  return "";
}

// The frame a stop signal ended the game in, from the line the game prints as it stops; empty
// when the line is missing or names another signal or an unsaved store.
std::optional<long> StoppedFrame(const fs::path& out, const std::string& signal_name) {
  std::ifstream in(out);
  const std::string head = "digsite: stopped by " + signal_name + " at frame ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(head, 0) != 0) continue;
    if (line.find("; progress saved") == std::string::npos) return std::nullopt;
    return std::strtol(line.c_str() + head.size(), nullptr, 10);
  }
  return std::nullopt;
}

const char* SignalName(int sig) {
  return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP";
}

// A stop asked for with SIGTERM, SIGINT or SIGHUP (the terminal closed) writes everything. The
// signal comes a moment after the log shows a building finished; the game ends the frame it is in,
// saves, and says which frame that was. The store must then hold exactly what the same game played
// again to that frame holds, and count every purchase and building the log shows.
TEST_F(HardKill, StopSignalsLoseNothing) {
  Store before = ReadStore(store_);
  int trial = 0;
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGTERM, SIGINT, SIGHUP}) {
    const std::string name = SignalName(sig);
    const std::string when = name + " trial " + std::to_string(trial++);
    SCOPED_TRACE(when);
    const fs::path log = dir_ / "game.log", snapshot = dir_ / "snapshot", out = dir_ / "game.out";
    fs::remove(log);
    CopyStore(profile_, snapshot);
    Game game(GameArgs(profile_, "100000000", log), out);
    ASSERT_TRUE(game.started());
    // Watch the log closely for the next finished building.
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < give_up && game.Running()) {
      std::ifstream in(log);
      for (std::string line; std::getline(in, line);)
        if (line == "info\tBuilding Complete") seen = true;
      if (!seen) std::this_thread::sleep_for(50us);
    }
    ASSERT_TRUE(seen) << "no building was finished; see " << dir_;
    ASSERT_EQ(::kill(game.pid(), sig), 0);
    ASSERT_TRUE(game.WaitFor(10s)) << "the game did not stop";
    const int status = game.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "the game died of the signal instead of stopping";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::optional<long> frame = StoppedFrame(out, name);
    ASSERT_TRUE(frame.has_value()) << "the game did not say where it stopped; see " << out;
    ASSERT_GE(*frame, 1);

    const Store after = ReadStore(store_);
    ExpectSound(after, when);
    const LogSummary logged = ReadLog(log);
    const Progress was = ProgressOf(before), now = ProgressOf(after);
    EXPECT_EQ(now.buildings - was.buildings, logged.buildings);
    EXPECT_EQ(now.purchases - was.purchases, logged.purchases);
    if (logged.purchases > 0) {
      EXPECT_EQ(
          engine::FormatGeneral(static_cast<float>(after.Float(keys::kRateOfCurrentWorkDoing, 0))),
          logged.last_rate);
    }
    // Played again to the frame it stopped in: half a frame short of it stops right after it.
    const fs::path again = dir_ / "again";
    CopyStore(snapshot, again);
    char seconds[40];
    std::snprintf(seconds, sizeof seconds, "%.17g", (static_cast<double>(*frame) - 0.5) / 60.0);
    Game replay(GameArgs(again, seconds, {}), dir_ / "again.out");
    ASSERT_TRUE(replay.started());
    const int replay_status = replay.Wait();
    ASSERT_TRUE(WIFEXITED(replay_status) && WEXITSTATUS(replay_status) == 0);
    EXPECT_EQ(Difference(after, ReadStore(again / "prefs.sqlite3")), "")
        << "the store is not the game's state when it stopped in frame " << *frame;
    if (HasFailure()) return;
    before = after;
  }
}

// Output into a pipe nobody reads any more (`digsite ... | head -1`) ends neither the game nor
// its save: a closed terminal (SIGHUP) then stops it as SIGTERM does, and the line it prints
// about that goes nowhere without harm.
TEST_F(HardKill, OutputIntoAClosedPipeEndsNothing) {
  Game game(GameArgs(profile_, "100000000", {}), {});
  ASSERT_TRUE(game.started());
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (!ReadStore(store_).Has(keys::kOncePrefs) && game.Running() &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(ReadStore(store_).Has(keys::kOncePrefs)) << "the game saved nothing; see " << dir_;
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(::kill(game.pid(), SIGHUP), 0);
  ASSERT_TRUE(game.WaitFor(10s)) << "the game did not stop";
  const int status = game.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "the game died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectSound(ReadStore(store_), "after SIGHUP");
}

// --- the profile: one copy at a time, and a save out of reach never lost ---

using Profile = HardKill;

// A player far along: more upgrades than a fresh game (which the headless game plays thousands
// of times faster than real time) reaches in the seconds a test runs.
constexpr int kSeedSpeedLvl = 300, kSeedDiggerLvl = 200, kSeedEarningLvl = 100;

void SeedProgress(const fs::path& file, float coins = 0.5f) {
  fs::create_directories(file.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  float speed = keys::kDiggerManSpeedDefault;
  for (int i = 1; i < kSeedSpeedLvl; ++i) speed += 0.025f;
  char sql[2048];
  std::snprintf(
      sql, sizeof sql,
      "PRAGMA journal_mode=WAL;"
      "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
      "('int','float')), value NOT NULL);"
      "INSERT INTO prefs VALUES ('_oncePrefs','int',1), ('_levelNo','int',40),"
      "('_coinsTotal','float',%.9e), ('_diamondsTotal','int',0), ('_speedCoins','float',9e5),"
      "('_diggerWorkerCoins','float',1.1e6), ('_earningCoins','float',1.3e6),"
      "('_rateOfCurrentWorkDoing','float',0.75), ('_speedLvl','int',%d), ('_diggerLvl','int',%d),"
      "('_earningLvl','int',%d), ('_timeToCompleteLevel','float',55.0),"
      "('diggerManCount','int',%d), ('diggerManSpeed','float',%.9e),"
      "('currentDigArea','int',3), ('currentDigTargets','int',30), ('_currentBuilding','int',9);",
      static_cast<double>(coins), kSeedSpeedLvl, kSeedDiggerLvl, kSeedEarningLvl,
      kSeedDiggerLvl - 1, static_cast<double>(speed));
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

bool AnyKeptAside(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".damaged-") != std::string::npos) return true;
  return false;
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// Waits until `done` holds, at most `limit`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A second copy on a profile in play says who has it and goes, exit code 4, touching nothing
// (not even its log file); the first plays on. A copy killed outright leaves no lock behind.
TEST_F(Profile, SecondCopyRefusesAndAKilledCopyBlocksNobody) {
  Game first(GameArgs(profile_, "100000000", {}), dir_ / "first.out");
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(WaitUntil([&] { return ReadStore(store_).Has(keys::kOncePrefs); }, 20s));
  Game second(GameArgs(profile_, "5", dir_ / "second.log"), dir_ / "second.out");
  ASSERT_TRUE(second.WaitFor(20s));
  const int status = second.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
  EXPECT_EQ(Slurp(dir_ / "second.out"),
            "digsite: this profile is in use by another Dig Site (pid " +
                std::to_string(first.pid()) + ")\n");
  EXPECT_FALSE(fs::exists(dir_ / "second.log"));
  EXPECT_TRUE(first.Running());

  ASSERT_EQ(::kill(first.pid(), SIGKILL), 0);
  first.Wait();
  Game third(GameArgs(profile_, "2", {}), dir_ / "third.out");
  ASSERT_TRUE(third.WaitFor(20s));
  const int third_status = third.Wait();
  ASSERT_TRUE(WIFEXITED(third_status));
  EXPECT_EQ(WEXITSTATUS(third_status), 0) << Slurp(dir_ / "third.out");
  ExpectSound(ReadStore(store_), "after the third copy");
}

// A save on a profile that is read-only at start (here a read-only mount) is played on from its
// values; when the profile becomes writable during the run, the game writes the player's
// progress on top of them, never a fresh game over them, and nothing is called damaged.
TEST_F(Profile, ReadOnlyProfileIsPlayedOnAndNeverWrittenOverWithAFreshGame) {
  SeedProgress(store_);
  const Store seeded = ReadStore(store_);
  test_support::Mount view = test_support::Mount::ReadOnlyView(profile_, profile_);
  if (!view.ok()) GTEST_SKIP() << view.error();
  const fs::path log = dir_ / "game.log";
  Game game(GameArgs(profile_, "100000000", log), dir_ / "game.out");
  ASSERT_TRUE(game.started());
  // A few seconds of play against the read-only profile, then it becomes writable.
  WaitUntil([&] { return Slurp(log).find("could not save") != std::string::npos; }, 5s);
  ASSERT_TRUE(view.Remount(false));
  const bool saved_again =
      WaitUntil([&] { return Slurp(log).find("works again") != std::string::npos; }, 5s);
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(::kill(game.pid(), SIGTERM), 0);
  ASSERT_TRUE(game.WaitFor(10s));
  const int status = game.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << Slurp(dir_ / "game.out");

  const Store after = ReadStore(store_);
  ExpectSound(after, "after the run");
  EXPECT_EQ(Behind(after, seeded), "");
  EXPECT_FALSE(AnyKeptAside(profile_));
  EXPECT_TRUE(saved_again);
  const std::string text = Slurp(log);
  EXPECT_NE(text.find("Read-only file system"), std::string::npos) << text;
  EXPECT_EQ(text.find("No such file or directory"), std::string::npos) << text;
}

// A save that cannot even be read is left as it is: the game says why and does not start,
// exit code 5, rather than start a fresh game that would later be written over it.
TEST_F(Profile, SaveThatCannotBeReadStopsTheStartAndStaysAsItIs) {
  SeedProgress(store_);
  const uid_t player = ::geteuid() == 0 ? 65534 : 0;  // root reads anything: play a user
  if (player != 0) {
    ASSERT_EQ(::chown(profile_.c_str(), player, player), 0);
    ASSERT_EQ(::chown(store_.c_str(), player, player), 0);
  }
  ASSERT_EQ(::chmod(store_.c_str(), 0), 0);
  const std::string bytes = Slurp(store_);
  Game game(GameArgs(profile_, "5", {}), dir_ / "game.out", player);
  ASSERT_TRUE(game.WaitFor(20s));
  const int status = game.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
  const std::string out = Slurp(dir_ / "game.out");
  EXPECT_NE(out.find("digsite: the saved progress in " + store_.string() + " cannot be read"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Permission denied"), std::string::npos) << out;
  EXPECT_EQ(Slurp(store_), bytes);
  EXPECT_FALSE(AnyKeptAside(profile_));
}

// Earnings while away, killed right after COLLECT: the coins are neither lost nor paid twice.
// A profile plays two minutes (so that a work pace is measured), then each trial starts as if an
// hour had passed, the claim bot collects the offer after the panel's tap guard, and the game is
// killed a moment after its log shows the collect. The kill lands before or after the store's
// next flush; either way the store must hold the collect whole (balance up by at least the
// offer, offer cleared, the clock moved on) or not at all (as before the run). The next start
// measures its absence from that clock: it must pay nothing in the first case and, in the
// second, exactly what the same start gives when nothing kills it. Digger men start work five
// seconds into the scene, so a three-second start moves the balance by the offer alone.
TEST_F(HardKill, KilledRightAfterCollectingAwayEarningsNeitherLosesNorRepeatsThem) {
  auto args = [&](const fs::path& profile, const char* seconds, const fs::path& log,
                  const char* away) {
    std::vector<std::string> a = {"--headless", "--start-scene", "GamePlay",
                                  "--seconds",  seconds,         "--bot",
                                  "claim",      "--profile",     profile.string()};
    if (!log.empty()) a.insert(a.end(), {"--log", log.string()});
    if (away) a.insert(a.end(), {"--away", away});
    return a;
  };
  auto run = [&](std::vector<std::string> a) {
    Game g(std::move(a), dir_ / "run.out");
    const int status = g.Wait();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  auto logged = [](const fs::path& log, const std::string& head) {
    std::ifstream in(log);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(head, 0) == 0;
    return n;
  };
  const std::string kCollected = "info\tWelcome back: collected ";
  const std::string kEarned = "info\tEarnings while away: ";
  ASSERT_TRUE(run(GameArgs(profile_, "120", {})));
  ASSERT_GT(ReadStore(store_).Float(keys::kAwayPace, 0), 0) << "no work pace was measured";

  std::mt19937 rng(20261224);
  std::uniform_int_distribution<int> linger_us(0, 3000);
  int kept = 0, not_kept = 0;
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const Store before = ReadStore(store_);
    // What the start after an hour away gives when nothing interrupts it.
    const fs::path reference = dir_ / "reference";
    CopyStore(profile_, reference);
    ASSERT_TRUE(run(args(reference, "3", {}, "3600")));
    const Store expected = ReadStore(reference / "prefs.sqlite3");
    ASSERT_EQ(expected.Float(keys::kAwayCoins, 0), 0);
    ASSERT_GT(expected.Float(keys::kCoinsTotal, 0), before.Float(keys::kCoinsTotal, 0));

    const fs::path log = dir_ / "away.log";
    fs::remove(log);
    Game game(args(profile_, "100000000", log, "3600"), dir_ / "game.out");
    ASSERT_TRUE(game.started());
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (logged(log, kCollected) == 0 && std::chrono::steady_clock::now() < give_up &&
           game.Running())
      std::this_thread::sleep_for(50us);
    ASSERT_EQ(logged(log, kCollected), 1) << "the offer was not collected; see " << dir_;
    std::this_thread::sleep_for(std::chrono::microseconds(linger_us(rng)));
    ASSERT_EQ(::kill(game.pid(), SIGKILL), 0);
    game.Wait();

    const Store after = ReadStore(store_);
    ExpectSound(after, "after the kill");
    const bool landed = after.Int(keys::kAwayClock, 0) != before.Int(keys::kAwayClock, 0);
    if (landed) {
      ++kept;
      EXPECT_GE(after.Float(keys::kCoinsTotal, 0), expected.Float(keys::kCoinsTotal, 0));
      EXPECT_EQ(after.Float(keys::kAwayCoins, 0), 0);
    } else {
      ++not_kept;
      EXPECT_EQ(Difference(after, before), "") << "part of the run was stored without its clock";
    }
    // The next start, an hour after what the store last saw when the killed run left no trace.
    const fs::path next_log = dir_ / "next.log";
    fs::remove(next_log);
    ASSERT_TRUE(run(args(profile_, "3", next_log, landed ? nullptr : "3600")));
    const Store next = ReadStore(store_);
    if (landed) {
      EXPECT_EQ(logged(next_log, kEarned), 0) << "the collected coins were offered again";
      EXPECT_EQ(next.Float(keys::kCoinsTotal, 0), after.Float(keys::kCoinsTotal, 0));
    } else {
      EXPECT_EQ(logged(next_log, kCollected), 1);
      EXPECT_EQ(next.Float(keys::kCoinsTotal, 0), expected.Float(keys::kCoinsTotal, 0))
          << "the collected coins were lost";
    }
    EXPECT_EQ(next.Float(keys::kAwayCoins, 0), 0);
    if (HasFailure()) return;
  }
  std::printf("away earnings: %d kills after the collect was stored, %d before\n", kept, not_kept);
}

// Killed at random moments around the change from the loading scene to play, with the bot
// pressing the HUD's buttons as soon as they show (in the first frame of play too): whatever
// moment the kill hits, no group of keys the store holds is ever behind what it held before,
// and the economy keeps the level time it was given.
TEST_F(Profile, KilledAroundTheSceneChangeNeverGoesBackwards) {
  constexpr int kKills = 40;
  const Pace pace = MeasurePace(dir_ / "pace");
  ASSERT_GT(pace.startup, 0);
  SeedProgress(store_, 3e6f);  // enough for a few real purchases
  Store before = ReadStore(store_);
  const long long seeded_purchases = ProgressOf(before).purchases;
  // The loading scene hands over after 15 s of game time; the kills spread over start-up and
  // the first 30 s of game time, so that on a slow or loaded machine enough of them still land
  // after play began.
  const double window = 30 * std::max(pace.per_game_second, 1e-5);
  std::mt19937 rng(20241224);
  std::uniform_real_distribution<double> when(pace.startup * 0.5, pace.startup + window);
  int in_play = 0;
  for (int k = 0; k < kKills; ++k) {
    const std::string trace = "kill " + std::to_string(k);
    SCOPED_TRACE(trace);
    const fs::path log = dir_ / "game.log";
    std::vector<std::string> args = GameArgs(profile_, "100000000", log);
    args[2] = "Loading";  // --start-scene Loading
    Game game(args, dir_ / "game.out");
    ASSERT_TRUE(game.started());
    std::this_thread::sleep_for(std::chrono::duration<double>(when(rng)));
    ASSERT_TRUE(game.Stop()) << "the game ended by itself; see " << dir_;
    ASSERT_EQ(::kill(game.pid(), SIGKILL), 0);
    game.Wait();

    const Store after = ReadStore(store_);
    ExpectSound(after, trace);
    EXPECT_EQ(Behind(after, before), "");
    EXPECT_EQ(after.Float(keys::kTimeToCompleteLevel, 0), 55.0);
    for (auto key : {keys::kSpeedLvl, keys::kDiggerLvl, keys::kEarningLvl})
      EXPECT_GE(after.Int(key, 0), before.Int(key, 0)) << key;
    if (HasFailure()) return;
    in_play += Slurp(log).find("Digger Man Speed") != std::string::npos ? 1 : 0;
    before = after;
  }
  EXPECT_GE(in_play, kKills / 4) << "too few kills came after play began";
  std::printf(
      "%d kills around the scene change, %d of them after play began; %lld upgrades "
      "bought over the seed\n",
      kKills, in_play, ProgressOf(before).purchases - seeded_purchases);
}

}  // namespace
