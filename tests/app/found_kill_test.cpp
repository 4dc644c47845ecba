// Founding a new town in the real game, killed: the binary plays a late town headless, presses
// FOUND A NEW TOWN, FOUND IT and YES on screen by taps, and is killed (SIGKILL) at moments spread
// over the whole run, before, during and after the founding. After every kill the store must
// hold the old town or the new one, whole, with the diamonds paid at most once; played on from
// there, it founds (or has founded) exactly one town.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/prefs.h"
#include "progress/keys.h"
#include "progress/town.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kFinished = 20;

// The game on a profile; returns its pid (the caller waits or kills).
pid_t Start(const std::vector<std::string>& args) {
  const char* bin = std::getenv("DIGSITE_BIN");
  if (!bin || !*bin) return -1;
  std::vector<std::string> all{bin};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

int RunGame(const std::vector<std::string>& args) {
  const pid_t pid = Start(args);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SeedLateTown(const fs::path& dir) {
  engine::Log log;
  engine::PrefStore p(log);
  p.Open(dir / "prefs.sqlite3");
  p.SetInt(keys::kOncePrefs, 1);
  p.SetInt(keys::kLevelNo, 40);
  p.SetFloat(keys::kCoinsTotal, 5000);
  p.SetInt(keys::kSpeedLvl, 5);  // no milestone: the buildings alone pay
  p.SetInt(keys::kDiggerLvl, 5);
  p.SetInt(keys::kEarningLvl, 4);
  p.SetInt(keys::kCurrentBuilding, kFinished);
  p.SetInt(keys::kDiggerManCount, 6);
  p.Flush();
}

struct Town {
  int towns, diamonds, building, level, speed, digger;
};
Town Read(const fs::path& dir) {
  engine::Log log;
  engine::PrefStore p(log);
  p.Open(dir / "prefs.sqlite3");
  return {p.GetInt(keys::kTownCount, 0),       p.GetInt(keys::kDiamondsTotal, 0),
          p.GetInt(keys::kCurrentBuilding, 0), p.GetInt(keys::kLevelNo, 1),
          p.GetInt(keys::kSpeedLvl, 1),        p.GetInt(keys::kDiggerManCount, 0)};
}

// The centre of a laid-out element at a moment of a run with the given taps.
std::optional<std::string> CentreOf(const fs::path& profile, const std::string& path,
                                    const std::vector<std::string>& taps, double at,
                                    const fs::path& scratch) {
  test_support::TempFolder copy("found-kill-dump");
  fs::copy(profile, copy.path(), fs::copy_options::recursive);
  const fs::path dump = scratch / "dump.json";
  std::vector<std::string> args{"--headless",    "--profile", copy.path().string(),
                                "--start-scene", "GamePlay",  "--ui-dump",
                                dump.string(),   "--at",      std::to_string(at)};
  for (const std::string& t : taps) args.insert(args.end(), {"--tap", t});
  if (RunGame(args) != 0) return std::nullopt;
  std::ifstream in(dump);
  const auto j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  for (const auto& e : j["elements"])
    if (e["path"] == path) {
      const auto& r = e["rect"];
      const int x = static_cast<int>(std::lround(r["x"].get<double>() + r["w"].get<double>() / 2));
      const int y = static_cast<int>(std::lround(r["y"].get<double>() + r["h"].get<double>() / 2));
      return std::to_string(x) + "," + std::to_string(y);
    }
  return std::nullopt;
}

TEST(FoundKill, AKillAtAnyMomentOfTheFoundingLeavesOneTownWhole) {
  if (!std::getenv("DIGSITE_BIN")) GTEST_SKIP() << "DIGSITE_BIN is not set";
  test_support::TempFolder scratch("found-kill");
  const fs::path late = scratch.path() / "late";
  fs::create_directories(late);
  SeedLateTown(late);
  const int paid = town::DiamondsFor(kFinished);

  // Where the three buttons are, found as a player finds them: on screen.
  const auto found = CentreOf(late, "HUD/BtnFoundNewTown", {}, 1, scratch.path());
  ASSERT_TRUE(found);
  const std::string tap1 = *found + "@1";
  const auto yes =
      CentreOf(late, "Town/pnNewTownPreview/Window/BtnPreviewYes", {tap1}, 2.5, scratch.path());
  ASSERT_TRUE(yes);
  const std::string tap2 = *yes + "@2.5";
  const auto confirm =
      CentreOf(late, "Town/pnNewTownConfirm/Window/BtnConfirmYes", {tap1, tap2}, 4, scratch.path());
  ASSERT_TRUE(confirm);
  const std::string tap3 = *confirm + "@4";
  const auto args = [&](const fs::path& profile) {
    return std::vector<std::string>{"--headless",
                                    "--profile",
                                    profile.string(),
                                    "--start-scene",
                                    "GamePlay",
                                    "--tap",
                                    tap1,
                                    "--tap",
                                    tap2,
                                    "--tap",
                                    tap3,
                                    "--seconds",
                                    "6"};
  };

  // A whole run, timed, so that the kills can be spread over one.
  const fs::path whole = scratch.path() / "whole";
  fs::copy(late, whole, fs::copy_options::recursive);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(RunGame(args(whole)), 0);
  const auto span = std::chrono::steady_clock::now() - t0;
  const Town founded = Read(whole);
  ASSERT_EQ(founded.towns, 1);
  ASSERT_EQ(founded.diamonds, paid);

  constexpr int kKills = 24;
  int old_towns = 0, new_towns = 0;
  for (int k = 0; k < kKills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    const fs::path profile = scratch.path() / ("kill" + std::to_string(k));
    fs::copy(late, profile, fs::copy_options::recursive);
    const pid_t pid = Start(args(profile));
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(span * (k + 1) / (kKills + 2));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const Town t = Read(profile);
    (t.towns == 0 ? old_towns : new_towns) += 1;
    if (t.towns == 0) {
      // The old town, whole: nothing of the new one, no diamonds.
      EXPECT_EQ(t.diamonds, 0);
      EXPECT_EQ(t.building, kFinished);
      EXPECT_GE(t.level, 40);
      EXPECT_GE(t.digger, 6);
    } else {
      // The new town, whole: the diamonds paid once, everything else from the start.
      EXPECT_EQ(t.towns, 1);
      EXPECT_EQ(t.diamonds, paid);
      EXPECT_LT(t.building, 2);
      EXPECT_LT(t.level, 3);
      EXPECT_LT(t.digger, 3);
    }
    // Played on from there, the game has one town founded, the diamonds paid once.
    ASSERT_EQ(RunGame(args(profile)), 0);
    const Town after = Read(profile);
    EXPECT_EQ(after.towns, 1);
    EXPECT_EQ(after.diamonds, paid);
    fs::remove_all(profile);
  }
  // Where the kills fell depends on the machine's pace; said, not asserted.
  std::printf("kills that left the old town: %d, the new one: %d\n", old_towns, new_towns);
}

}  // namespace
