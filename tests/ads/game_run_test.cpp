// The whole game through the real binary: the bot double-claims the first level's reward and
// the sandbox decides how the rewarded video ends. A finished video pays the doubled reward and
// opens level 2; a skipped one pays nothing and logs the warning.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/prefs.h"
#include "progress/keys.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  bool ran = false;
  int level = 0;
  float coins = 0;
  std::vector<std::string> log;  // "level<TAB>text"
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : log) n += l == line;
    return n;
  }
};

// One 70-second run per ad result, shared by the tests below.
const Outcome& RunGame(const std::string& ad_result) {
  static std::map<std::string, Outcome> runs;
  auto [it, fresh] = runs.try_emplace(ad_result);
  Outcome& out = it->second;
  if (!fresh) return out;
  const char* bin = std::getenv("DIGSITE_BIN");
  if (!bin) return out;

  const fs::path dir =
      fs::temp_directory_path() / ("digsite-ads-run-" + std::to_string(::getpid()) + "-" +
                                   ad_result + "-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const std::string profile = dir.string();
  {
    // The player accepted the privacy policy in an earlier run; without that no advert shows.
    engine::Log quiet;
    engine::PrefStore seed(quiet);
    seed.Open(dir / "prefs.sqlite3");
    seed.SetInt(keys::kPrivacy, 1);
    seed.Flush();
  }
  const std::string log_file = (dir / "log.txt").string();
  std::vector<std::string> args = {bin,         "--headless", "--start-scene", "GamePlay",
                                   "--bot",     "double",     "--ad-result",   ad_result,
                                   "--seconds", "70",         "--profile",     profile,
                                   "--log",     log_file};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawn(&pid, bin, nullptr, nullptr, argv.data(), environ) == 0 &&
      waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    out.ran = true;
    engine::Log quiet;
    engine::PrefStore store(quiet);
    store.Open(dir / "prefs.sqlite3");
    out.level = store.GetInt(keys::kLevelNo, keys::kLevelNoDefault);
    out.coins = store.GetFloat(keys::kCoinsTotal, keys::kCoinsTotalDefault);
    std::ifstream in(log_file);
    for (std::string line; std::getline(in, line);) out.log.push_back(line);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return out;
}

TEST(GameRun, FinishedVideoPaysTheDoubledRewardAndOpensLevelTwo) {
  if (!std::getenv("DIGSITE_BIN")) GTEST_SKIP() << "DIGSITE_BIN is not set";
  const Outcome& finished = RunGame("finished");
  const Outcome& skipped = RunGame("skipped");
  ASSERT_TRUE(finished.ran);
  ASSERT_TRUE(skipped.ran);
  EXPECT_EQ(finished.level, 2);
  EXPECT_EQ(finished.Count("info\tUnity Rewarded"), 1);
  EXPECT_EQ(finished.Count("info\tReward the player"), 1);
  // The first level's reward is 1.5 coins, paid twice over. The game stands still under each
  // advert, so the runs dig for slightly different times: the finished one's single 5 s video
  // costs it no more digging than the skipped one's repeated short ones.
  EXPECT_GE(finished.coins - skipped.coins, 3.0f - 1e-3f);
}

TEST(GameRun, SkippedVideoPaysNothing) {
  if (!std::getenv("DIGSITE_BIN")) GTEST_SKIP() << "DIGSITE_BIN is not set";
  const Outcome& skipped = RunGame("skipped");
  ASSERT_TRUE(skipped.ran);
  EXPECT_EQ(skipped.level, 1);
  EXPECT_GE(skipped.Count("warning\tVideo was skipped - Do NOT reward the player"), 1);
  EXPECT_EQ(skipped.Count("info\tReward the player"), 0);
}

}  // namespace
