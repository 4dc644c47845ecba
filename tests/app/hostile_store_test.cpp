// Save files with hostile contents, as the store fuzz targets write them: the play scene must
// load and play on each (reading what it can, logging what it could not) without a crash or
// undefined behaviour (the sanitizer build aborts on either). The cases are the fuzz corpus's
// sharpest ones, including a stored building number that once overflowed when the play screen
// looked one building ahead, and stored levels at the largest int that overflowed on the next
// purchase or level.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/bot.h"
#include "content/scenes.h"
#include "digging/dig_manager.h"
#include "platform/engine.h"
#include "progress/economy.h"

namespace {

namespace fs = std::filesystem;

// One row of the prefs table a case starts from. The test wraps key and type in single quotes as
// it builds the INSERT, but splices value in bare, so a text value has to bring its own quotes, as
// 'abc' does. A bare value also lets SQLite read 9e999 as infinity, which has no literal of its
// own.
struct Row {
  const char* key;
  const char* type;
  const char* value;  // an SQL literal
};

// What the game played after refusing a value: checked on the running managers.
using Played = std::function<void(const Economy&, const DigManager&)>;

// Filled by position, so the order of the members matters to every entry in kCases. A case that
// stops after its warning gets an empty played, and the test then makes only the checks common to
// all cases.
struct HostileCase {
  const char* name;
  std::vector<Row> rows;
  // A null pointer means the log is not checked at all, not that it has to stay empty.
  const char* warning;  // a fragment of the one warning the game must log about it, if any
  Played played = {};
};

// Has to be defined above kCases: both are built at start-up in the order they appear here, and
// the cases copy this function.
const Played kStartingSpeed = [](const Economy&, const DigManager& d) {
  EXPECT_EQ(d.diggerManSpeed, 1.0f);
};

// Two kinds of refusal appear in the warnings. "Skipped key" is for a value that does not fit its
// stored type: 4294967296 is 2 to the 32nd, so cutting it to 32 bits would give 0, and 1e300 is
// past the largest float. "Cannot be used" or "cannot be played" is for one that fits but makes no
// sense in play. Where a case stores several bad values, its fragment picks out just one of them.
// Levels a few below the largest int leave room to climb: 2147483640 reaches it after seven more.
const HostileCase kCases[] = {
    {"building number at the largest int", {{"_currentBuilding", "int", "2147483647"}}, nullptr},
    {"indices past the scene",
     {{"currentDigArea", "int", "2147483647"},
      {"currentDigTargets", "int", "-2147483648"},
      {"_currentBuilding", "int", "99"},
      {"totalPartsHaveBuildBuilding0Hut", "int", "100000"},
      {"diggerManCount", "int", "2147483647"}},
     nullptr},
    {"negative counts",
     {{"diggerManCount", "int", "-5"},
      {"_currentBuilding", "int", "-3"},
      {"totalPartsHaveBuildBuilding0Hut", "int", "-7"},
      {"currentDigArea", "int", "-1"},
      {"currentDigTargets", "int", "-61"}},
     "the stored digger count -5 cannot be used (\"diggerManCount\")",
     [](const Economy&, const DigManager& d) { EXPECT_EQ(d.diggerManCount, 0); }},
    {"economy at infinity",
     {{"_oncePrefs", "int", "1"},
      {"_coinsTotal", "float", "9e999"},
      {"_speedCoins", "float", "-9e999"},
      {"_timeToCompleteLevel", "float", "9e999"},
      {"_rateOfCurrentWorkDoing", "float", "9e999"}},
     "the stored value -Infinity of \"_speedCoins\" cannot be played; playing on with 1",
     [](const Economy& e, const DigManager&) {
       EXPECT_EQ(e.timeToCompleteLevel, 40.0f);
       // Asks only for a finite rate, without naming the value play should have ended on.
       EXPECT_TRUE(std::isfinite(e.rateOfCurrentWorkDoing));
     }},
    {"level numbers at the limits",
     {{"_oncePrefs", "int", "1"},
      {"_levelNo", "int", "2147483647"},
      {"_speedLvl", "int", "2147483647"},
      {"_diggerLvl", "int", "-2147483648"},
      {"_coinsTotal", "float", "3.4028234e38"}},
     "the stored value -2147483648 of \"_diggerLvl\" cannot be played; playing on with 1",
     [](const Economy& e, const DigManager&) { EXPECT_GE(e.diggerLvl, 1); }},
    {"every level at the largest int, levels over in a second",
     {{"_oncePrefs", "int", "1"},
      {"_coinsTotal", "float", "3.4028234e38"},
      {"_levelNo", "int", "2147483647"},
      {"_speedLvl", "int", "2147483647"},
      {"_diggerLvl", "int", "2147483647"},
      {"_earningLvl", "int", "2147483647"},
      {"_timeToCompleteLevel", "float", "1"}},
     nullptr},
    {"levels just below the largest int, whose next prices reach past it",
     {{"_oncePrefs", "int", "1"},
      {"_coinsTotal", "float", "3.4028234e38"},
      {"_speedLvl", "int", "2147483646"},
      {"_diggerLvl", "int", "2147483640"},
      {"_earningLvl", "int", "2147483637"}},
     nullptr},
    {"no time for a level",
     {{"_oncePrefs", "int", "1"}, {"_timeToCompleteLevel", "float", "0"}},
     "the stored value 0 of \"_timeToCompleteLevel\" cannot be played; playing on with 40",
     [](const Economy& e, const DigManager&) { EXPECT_EQ(e.timeToCompleteLevel, 40.0f); }},
    {"digger men at infinite speed",
     {{"diggerManSpeed", "float", "9e999"}},
     "the stored digger speed Infinity cannot be used"},
    {"digger men at an absurd speed",
     {{"diggerManSpeed", "float", "1e30"}},
     "cannot be used (\"diggerManSpeed\")",
     kStartingSpeed},
    {"digger men walking backwards",
     {{"diggerManSpeed", "float", "-1"}},
     "the stored digger speed -1 cannot be used (\"diggerManSpeed\")",
     kStartingSpeed},
    {"digger men standing still",
     {{"diggerManSpeed", "float", "0"}},
     "the stored digger speed 0 cannot be used (\"diggerManSpeed\")",
     kStartingSpeed},
    {"digger men at a sub-normal speed",
     {{"diggerManSpeed", "float", "1e-40"}},
     "cannot be used (\"diggerManSpeed\")",
     kStartingSpeed},
    {"digger men just inside the fastest speed",
     {{"diggerManSpeed", "float", "999"}},
     nullptr,
     [](const Economy&, const DigManager& d) { EXPECT_GE(d.diggerManSpeed, 999.0f); }},
    {"digger count wrapped by a purchase at the largest int",
     {{"diggerManCount", "int", "-2147483648"}},
     "the stored digger count -2147483648 cannot be used (\"diggerManCount\")",
     [](const Economy&, const DigManager& d) { EXPECT_EQ(d.diggerManCount, 0); }},
    {"no income",
     {{"_oncePrefs", "int", "1"}, {"_rateOfCurrentWorkDoing", "float", "0"}},
     "the stored value 0 of \"_rateOfCurrentWorkDoing\" cannot be played; playing on with 0.01",
     [](const Economy& e, const DigManager&) { EXPECT_EQ(e.rateOfCurrentWorkDoing, 0.01f); }},
    {"a stroke carry that is not a number",
     {{"_oncePrefs", "int", "1"}, {"_coinsCarry", "float", "9e999"}},
     "the stored value Infinity of \"_coinsCarry\" cannot be played; playing on with 0",
     [](const Economy& e, const DigManager&) { EXPECT_EQ(e.coinsCarry, 0.0f); }},
    {"a stroke carry of a million coins on a small balance",
     {{"_oncePrefs", "int", "1"}, {"_coinsTotal", "float", "500"}, {"_coinsCarry", "float", "1e6"}},
     "the stored value 1000000 of \"_coinsCarry\" cannot be played; playing on with 0",
     [](const Economy& e, const DigManager&) { EXPECT_LT(e.coinsTotal, 1e5f); }},
    {"level number zero",
     {{"_oncePrefs", "int", "1"}, {"_levelNo", "int", "0"}},
     "the stored value 0 of \"_levelNo\" cannot be played; playing on with 1",
     [](const Economy& e, const DigManager&) { EXPECT_GE(e.levelNo, 1); }},
    // The next price of each upgrade wraps its level product below zero: no number at all.
    {"levels whose next price is not a number",
     {{"_oncePrefs", "int", "1"},
      {"_coinsTotal", "float", "3.4028234e38"},
      {"_speedLvl", "int", "46340"},
      {"_diggerLvl", "int", "46340"},
      {"_earningLvl", "int", "46340"},
      {"_speedCoins", "float", "1"},
      {"_diggerWorkerCoins", "float", "1"},
      {"_earningCoins", "float", "1"}},
     nullptr,
     [](const Economy& e, const DigManager&) {
       // 46341 is the first int whose square passes the largest int: 46341 * 46341 is 2147488281,
       // against 2147483647. Starting from 46340, one purchase gets there, and the exact match
       // also shows that the later button press did not buy at a price of NaN.
       EXPECT_EQ(e.speedLvl, 46341);
       // NaN compares unequal even to itself, so an equality check could not test for it.
       EXPECT_TRUE(std::isnan(e.speedCoins));
     }},
    {"a float too large for 32 bits",
     {{"_coinsTotal", "float", "1e300"}},
     "skipped key \"_coinsTotal\""},
    {"an int too large for 32 bits",
     {{"_levelNo", "int", "4294967296"}},
     "skipped key \"_levelNo\""},
    {"text where a number belongs",
     {{"currentDigArea", "int", "'abc'"}},
     "skipped key \"currentDigArea\""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// HostileCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileStore : public ::testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's files. Cases
    // within one process share the path, which is why it is emptied before each.
    dir_ = fs::temp_directory_path() / ("digsite-hostile-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code, a failed removal is ignored instead of throwing out of the clean-up.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_P(HostileStore, PlayScenePlaysOnWhateverTheFileHolds) {
  const HostileCase& c = GetParam();
  const fs::path file = dir_ / "prefs.sqlite3";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The value column has no declared type, so SQLite stores each literal as it is written and
  // 'abc' stays text beside an "int" type. The primary key means a case cannot list the same key
  // twice, as the second INSERT would fail.
  std::string sql = "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT NULL);";
  // For example, the row for level number zero becomes INSERT INTO prefs
  // VALUES('_levelNo','int',0);
  for (const Row& r : c.rows)
    sql +=
        std::string("INSERT INTO prefs VALUES('") + r.key + "','" + r.type + "'," + r.value + ");";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // Closed before the engine opens the same file, so no second connection is left on it during
  // play.
  sqlite3_close(db);

  // Held here as well as by the engine, so the lines can still be read once the engine is gone. It
  // is added before the prefs are opened, so warnings from reading the file are caught too.
  auto log = std::make_shared<engine::MemoryLogSink>();
  {
    engine::Engine e;
    e.log().AddSink(log);
    ASSERT_TRUE(e.prefs().Open(file));
    // A fixed step makes the amount of game time independent of how fast the machine or a
    // sanitizer build runs.
    e.set_fixed_step(1.0 / 60.0);
    content::RegisterScenes(e);
    e.LoadScene("GamePlay");
    app::Bot bot(app::BotMode::kGreedy);
    // 480 steps of a sixtieth of a second are eight seconds of game time, enough for a stored
    // level time of one second to run out.
    for (int i = 0; i < 60 * 8; ++i) {
      e.Step();
      bot.Tick(e);
      e.prefs().Tick(e.time().unscaledTime());
    }
    Economy* econ = Economy::Instance.get(e);
    ASSERT_NE(econ, nullptr);
    // Checked here because the manager is dereferenced for the case's own check below.
    ASSERT_NE(DigManager::instance.get(e), nullptr);
    // A player presses every upgrade once more, whatever its price shows.
    for (auto& o : e.objects())
      if (auto* b = o->GetComponent<engine::Button>())
        for (const auto& binding : b->bindings())
          if (binding.operation.rfind("Add", 0) == 0) b->Press();
    // A balance at the largest float may overflow with a reward; it must never become NaN.
    EXPECT_FALSE(std::isnan(econ->coinsTotal)) << "the balance is " << econ->coinsTotal;
    // Runs after the extra button presses, so a case sees the state they left. Levels that a
    // purchase may have raised are therefore compared with a lower bound, such as at least 1.
    if (c.played) c.played(*econ, DigManager::instance(e));
    // Whatever state play ended in, writing the prefs back has to report success.
    EXPECT_TRUE(e.prefs().Flush());
  }
  if (c.warning) {
    // Counts matching lines, each adding 0 or 1. Zero would mean the value was refused silently or
    // not at all, and two or more that the warning repeats. The engine has already been destroyed,
    // so anything logged during its shutdown counts as well.
    int said = 0;
    for (const engine::LogLine& line : log->lines())
      said += line.level == engine::LogLevel::kWarning &&
              line.text.find(c.warning) != std::string::npos;
    EXPECT_EQ(said, 1) << "the warning \"" << c.warning << "\" should come once";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileStore, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& param) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "no income" becomes no_income. The results must also be
                           // unique: two case names that differ only in punctuation would clash.
                           std::string name;
                           // The cast matters because isalnum is undefined for a negative char
                           // other than EOF.
                           for (const char* p = param.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
