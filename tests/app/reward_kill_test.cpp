// A TIME BONUS on screen survives the game being killed, and is paid exactly once: the real
// binary plays headless until its store holds a waiting level reward and is killed; the next
// start offers it again; a claim bot takes it and is killed as soon as the store shows the claim,
// and every look at the store on the way holds the reward either waiting or paid, never both
// nor neither; the start after that offers nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "progress/economy.h"
#include "progress/keys.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The store's rows as another program reads them, or empty before it has its table.
std::map<std::string, double> ReadStore(const fs::path& file) {
  std::map<std::string, double> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return rows;
  }
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW)
      rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
          sqlite3_column_double(st, 1);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

double Value(const std::map<std::string, double>& rows, std::string_view key, double fallback) {
  auto it = rows.find(std::string(key));
  return it == rows.end() ? fallback : it->second;
}

// The game binary started with an argument vector, its output into a file.
pid_t Spawn(std::vector<std::string> args, const fs::path& out) {
  args.insert(args.begin(), std::getenv("DIGSITE_BIN"));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Plays on `profile` until `done` holds for the store (checking `each` on every look), then
// kills the game. False when the game ended or the store never got there.
bool PlayUntilThenKill(const fs::path& profile, std::vector<std::string> extra,
                       const std::function<bool(const std::map<std::string, double>&)>& done,
                       const std::function<void(const std::map<std::string, double>&)>& each) {
  std::vector<std::string> args = {"--headless", "--start-scene", "GamePlay",      "--seconds",
                                   "100000000",  "--profile",     profile.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const pid_t pid = Spawn(args, profile.string() + ".out");
  if (pid <= 0) return false;
  const auto give_up = std::chrono::steady_clock::now() + 120s;
  bool reached = false;
  while (!reached && std::chrono::steady_clock::now() < give_up) {
    const auto rows = ReadStore(profile / "prefs.sqlite3");
    if (!rows.empty()) each(rows);
    reached = !rows.empty() && done(rows);
    if (!reached) std::this_thread::sleep_for(1ms);
  }
  kill(pid, SIGKILL);
  const int status = Wait(pid);
  return reached && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A short run that writes the UI dump at its end; the text of the reward panel when it shows.
std::optional<std::string> RewardOnScreen(const fs::path& profile) {
  const fs::path dump = profile.string() + ".json";
  const pid_t pid = Spawn({"--headless", "--start-scene", "GamePlay", "--profile", profile.string(),
                           "--seconds", "2", "--ui-dump", dump.string(), "--at", "1.5"},
                          profile.string() + ".out");
  EXPECT_GT(pid, 0);
  const int status = Wait(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(dump);
  const nlohmann::json ui = nlohmann::json::parse(in, nullptr, false);
  EXPECT_FALSE(ui.is_discarded()) << "no UI dump";
  bool up = false;
  for (const auto& d : ui.value("dialogs", nlohmann::json::array()))
    up = up || (d["name"] == "pnLevelComplete" && d["shown"].get<bool>());
  if (!up) return std::nullopt;
  for (const auto& e : ui["elements"])
    if (e["name"] == "RewardText") return e["text"].get<std::string>();
  return "";
}

TEST(RewardKill, AWaitingRewardSurvivesAKillAndAClaimIsPaidOnce) {
  if (!std::getenv("DIGSITE_BIN")) GTEST_FAIL() << "DIGSITE_BIN is not set (CTest sets it)";
  test_support::TempFolder dir("reward-kill");
  const fs::path profile = dir.path() / "profile";
  const auto waiting = [](const std::map<std::string, double>& s) {
    return Value(s, keys::kLevelReward, -1) >= 0;
  };
  // No bot: the panel stays up once the level bar has run out.
  ASSERT_TRUE(PlayUntilThenKill(profile, {}, waiting, [](const auto&) {}));
  auto store = ReadStore(profile / "prefs.sqlite3");
  const double reward = Value(store, keys::kLevelReward, -1);
  const double level = Value(store, keys::kLevelNo, 0);
  const double coins = Value(store, keys::kCoinsTotal, -1);
  ASSERT_GT(reward, 0);

  // Offered again at the next start, unpaid.
  const std::string amount =
      "Level Completion Reward $" + Economy::ToKMB(static_cast<float>(reward));
  const std::optional<std::string> shown = RewardOnScreen(profile);
  ASSERT_TRUE(shown.has_value()) << "no TIME BONUS after the kill";
  EXPECT_EQ(shown->substr(0, amount.size()), amount);
  store = ReadStore(profile / "prefs.sqlite3");
  EXPECT_EQ(Value(store, keys::kLevelReward, -1), reward);
  EXPECT_EQ(Value(store, keys::kLevelNo, 0), level);

  // Claimed, and killed the moment the store shows it; every look holds it waiting or paid.
  const double before = Value(store, keys::kCoinsTotal, -1);
  int looks = 0;
  const auto claimed = [&](const std::map<std::string, double>& s) {
    return Value(s, keys::kLevelNo, 0) == level + 1;
  };
  ASSERT_TRUE(PlayUntilThenKill(profile, {"--bot", "claim"}, claimed, [&](const auto& s) {
    ++looks;
    const bool waits = Value(s, keys::kLevelReward, -1) >= 0;
    if (waits) {
      EXPECT_EQ(Value(s, keys::kLevelNo, 0), level);
      EXPECT_EQ(Value(s, keys::kCoinsTotal, -1), before);
    } else {
      EXPECT_EQ(Value(s, keys::kLevelNo, 0), level + 1);
      EXPECT_GE(Value(s, keys::kCoinsTotal, -1), before + reward);
    }
  }));
  EXPECT_GT(looks, 0);
  EXPECT_GE(before, coins);
  store = ReadStore(profile / "prefs.sqlite3");
  const double paid = Value(store, keys::kCoinsTotal, -1);
  EXPECT_GE(paid, before + reward);

  // Nothing offered, nothing paid again.
  EXPECT_FALSE(RewardOnScreen(profile).has_value()) << "the claimed reward is offered again";
  store = ReadStore(profile / "prefs.sqlite3");
  EXPECT_EQ(Value(store, keys::kLevelNo, 0), level + 1);
  EXPECT_EQ(Value(store, keys::kCoinsTotal, -1), paid);
}

}  // namespace
