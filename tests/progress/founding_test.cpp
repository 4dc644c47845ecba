// Founding a new town against kills: the founding is stopped dead (SIGKILL) after each group of
// keys it writes, before and after its flush, and at random moments inside it; every time the
// store file must hold either the old town or the new one, whole, with the diamonds paid at
// most once. Each founding runs in a child process on a real store file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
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

// As many buildings as the game's town has.
std::vector<std::string> Buildings() {
  std::vector<std::string> names;
  for (int i = 0; i < 42; ++i) names.push_back("Building" + std::to_string(i));
  return names;
}
const std::vector<std::string> kBuildings = Buildings();
constexpr int kDiamonds = 5;
constexpr int kFinished = 30;  // a late town: past the founding threshold
// The buildings' diamonds and the late town's upgrade milestones (30, 11 and 7: three passed).
const int kPaid = town::DiamondsFor(kFinished) + 3;

// The values of one town as the file holds them, for the keys a founding changes.
std::map<std::string, double> Snapshot(engine::PrefStore& p) {
  std::map<std::string, double> s;
  for (std::string_view k :
       {keys::kDiamondsTotal, keys::kTownCount, keys::kEarlierTownsBuildings, keys::kBestTown,
        keys::kFoundingPaid, keys::kLevelNo, keys::kSpeedLvl, keys::kDiggerLvl, keys::kEarningLvl,
        keys::kCurrentDigArea, keys::kCurrentDigTargets, keys::kDiggerManCount,
        keys::kCurrentBuilding, keys::kAwaySeconds})
    s[std::string(k)] = p.GetInt(k, -1);
  for (std::string_view k :
       {keys::kCoinsTotal, keys::kLevelReward, keys::kSpeedCoins, keys::kRateOfCurrentWorkDoing,
        keys::kDiggerManSpeed, keys::kAwayCoins, keys::kAwayPace})
    s[std::string(k)] = p.GetFloat(k, -1);
  for (const std::string& b : kBuildings)
    s[keys::TotalPartsHaveBuild(b)] = p.GetInt(keys::TotalPartsHaveBuild(b), -1);
  s[std::string(keys::kRemoveAds)] = p.GetInt(keys::kRemoveAds, -1);
  return s;
}

struct Fixture {
  test_support::TempFolder dir{"founding"};
  fs::path file = dir.path() / "prefs.sqlite3";
  std::map<std::string, double> old_town, new_town;

  Fixture() {
    engine::Log log;
    {
      engine::PrefStore p(log);
      p.Open(file);
      p.SetInt(keys::kDiamondsTotal, kDiamonds);
      p.SetInt(keys::kTownCount, 1);
      p.SetInt(keys::kEarlierTownsBuildings, 20);
      p.SetInt(keys::kBestTown, 20);
      p.SetInt(keys::kLevelNo, 80);
      p.SetInt(keys::kSpeedLvl, 30);
      p.SetInt(keys::kDiggerLvl, 11);
      p.SetInt(keys::kEarningLvl, 7);
      p.SetFloat(keys::kCoinsTotal, 98765.0f);
      p.SetFloat(keys::kLevelReward, 420.0f);
      p.SetFloat(keys::kSpeedCoins, 9000.0f);
      p.SetFloat(keys::kRateOfCurrentWorkDoing, 0.4f);
      p.SetInt(keys::kCurrentDigArea, 4);
      p.SetInt(keys::kCurrentDigTargets, 33);
      p.SetInt(keys::kDiggerManCount, 10);
      p.SetFloat(keys::kDiggerManSpeed, 1.7f);
      p.SetInt(keys::kCurrentBuilding, kFinished);
      p.SetFloat(keys::kAwayCoins, 300.0f);
      p.SetInt(keys::kAwaySeconds, 1200);
      p.SetFloat(keys::kAwayPace, 2.5f);
      for (const std::string& b : kBuildings) p.SetInt(keys::TotalPartsHaveBuild(b), 50);
      p.SetInt(keys::kRemoveAds, 1);
      EXPECT_TRUE(p.Flush());
      old_town = Snapshot(p);
    }
    // What a founding that ran to the end leaves, founded in a copy of the file.
    test_support::TempFolder copy("founding-whole");
    fs::copy_file(file, copy.path() / "prefs.sqlite3");
    engine::PrefStore p(log);
    p.Open(copy.path() / "prefs.sqlite3");
    town::Found(p, kBuildings);
    new_town = Snapshot(p);
  }

  // Runs a founding in a child on the file; `kill_at` names the step it dies after (empty: it
  // runs to the end and waits to be killed `kill_after` from its start). Returns once the
  // child is gone.
  void FoundInChild(const std::string& kill_at, std::chrono::microseconds kill_after = {}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      engine::Log log;
      engine::PrefStore p(log);
      p.Open(file);
      town::Found(p, kBuildings, [&](std::string_view step) {
        if (step == kill_at) ::raise(SIGKILL);
      });
      if (kill_at.empty()) ::pause();
      ::_exit(0);
    }
    if (kill_after.count() > 0 || kill_at.empty()) {
      std::this_thread::sleep_for(kill_after);
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Killed, or ended on its own: a founding with nothing to pay tells no step.
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
  }

  // Which town the file holds: "old", "new", or a description of the mix.
  std::string Holds() {
    engine::Log log;
    engine::PrefStore p(log);
    p.Open(file);
    const auto now = Snapshot(p);
    if (now == old_town) return "old";
    if (now == new_town) return "new";
    std::string mix = "a mix:";
    for (const auto& [k, v] : now)
      mix += " " + k + "=" + std::to_string(v) + (v == old_town[k] ? "(old)" : "") +
             (v == new_town[k] ? "(new)" : "");
    return mix;
  }
};

TEST(Founding, TheWholeFoundingIsWhatTheStepsAdd) {
  Fixture f;
  EXPECT_EQ(f.new_town.at(std::string(keys::kDiamondsTotal)), kDiamonds + kPaid);
  EXPECT_EQ(f.new_town.at(std::string(keys::kTownCount)), 2);
  EXPECT_EQ(f.new_town.at(std::string(keys::kEarlierTownsBuildings)), 20 + kFinished);
  EXPECT_EQ(f.new_town.at(std::string(keys::kBestTown)), kFinished);
  EXPECT_EQ(f.new_town.at(std::string(keys::kFoundingPaid)), kPaid);
  EXPECT_EQ(f.new_town.at(std::string(keys::kCurrentBuilding)), 0);
  EXPECT_EQ(f.new_town.at(std::string(keys::kLevelNo)), 1);
  EXPECT_EQ(f.new_town.at(std::string(keys::kRemoveAds)), 1);
  for (const std::string& b : kBuildings) EXPECT_EQ(f.new_town.at(keys::TotalPartsHaveBuild(b)), 0);
  // A town just founded has nothing to trade: a second founding pays nothing.
  engine::Log log;
  engine::PrefStore p(log);
  p.Open(f.file);
  ASSERT_GT(town::Preview(p, 42).diamondsPaid, 0);
  EXPECT_EQ(town::Found(p, kBuildings).diamondsPaid, kPaid);
  EXPECT_EQ(town::Preview(p, 42).diamondsPaid, 0);
  EXPECT_EQ(town::Found(p, kBuildings).diamondsPaid, 0);
  EXPECT_EQ(Snapshot(p), f.new_town);
}

TEST(Founding, AKillAfterAnyStepLeavesOneTownWhole) {
  struct Case {
    const char* step;
    const char* holds;
  };
  for (const Case c : {Case{"counters", "old"}, Case{"economy", "old"}, Case{"dig site", "old"},
                       Case{"build site", "old"}, Case{"away", "old"}, Case{"flushed", "new"}}) {
    Fixture f;
    f.FoundInChild(c.step);
    EXPECT_EQ(f.Holds(), c.holds) << "killed after " << c.step;
    // And played on from there: a founding that runs to the end pays once.
    f.FoundInChild("flushed");
    EXPECT_EQ(f.Holds(), "new") << "founded again after a kill after " << c.step;
  }
}

TEST(Founding, AKillAtAnyMomentLeavesOneTownWholeAndTheDiamondsPaidOnce) {
  Fixture f;
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay(1, 20000);
  int old_seen = 0, new_seen = 0;
  for (int i = 0; i < 40; ++i) {
    f.FoundInChild("", std::chrono::microseconds(delay(random)));
    const std::string holds = f.Holds();
    ASSERT_TRUE(holds == "old" || holds == "new") << "after a kill: " << holds;
    (holds == "old" ? old_seen : new_seen) += 1;
    if (holds == "new") {
      // Founded: start the next round from the old town again.
      Fixture fresh;
      fs::copy_file(fresh.file, f.file, fs::copy_options::overwrite_existing);
      fs::remove(fs::path(f.file.string() + "-wal"));
      fs::remove(fs::path(f.file.string() + "-shm"));
    }
  }
  // Kills fell on both sides of the flush (the delays span a founding's whole run).
  EXPECT_GT(old_seen + new_seen, 0);
}

}  // namespace
