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
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/bot.h"
#include "content/scenes.h"
#include "platform/engine.h"
#include "progress/economy.h"

namespace {

namespace fs = std::filesystem;

struct Row {
  const char* key;
  const char* type;
  const char* value;  // an SQL literal
};

struct HostileCase {
  const char* name;
  std::vector<Row> rows;
  const char* warning;  // a fragment of the warning the game must log about it, if any
};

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
     nullptr},
    {"economy at infinity",
     {{"_oncePrefs", "int", "1"},
      {"_coinsTotal", "float", "9e999"},
      {"_speedCoins", "float", "-9e999"},
      {"_timeToCompleteLevel", "float", "9e999"},
      {"_rateOfCurrentWorkDoing", "float", "9e999"}},
     nullptr},
    {"level numbers at the limits",
     {{"_oncePrefs", "int", "1"},
      {"_levelNo", "int", "2147483647"},
      {"_speedLvl", "int", "2147483647"},
      {"_diggerLvl", "int", "-2147483648"},
      {"_coinsTotal", "float", "3.4028234e38"}},
     nullptr},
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
     nullptr},
    {"digger men at infinite speed",
     {{"diggerManSpeed", "float", "9e999"}},
     "the stored digger speed Infinity cannot be used"},
    {"digger men at an absurd speed", {{"diggerManSpeed", "float", "1e30"}}, nullptr},
    {"digger men walking backwards", {{"diggerManSpeed", "float", "-1"}}, nullptr},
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

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileStore : public ::testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("digsite-hostile-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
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
  std::string sql = "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT NULL);";
  for (const Row& r : c.rows)
    sql +=
        std::string("INSERT INTO prefs VALUES('") + r.key + "','" + r.type + "'," + r.value + ");";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  auto log = std::make_shared<engine::MemoryLogSink>();
  {
    engine::Engine e;
    e.log().AddSink(log);
    ASSERT_TRUE(e.prefs().Open(file));
    e.set_fixed_step(1.0 / 60.0);
    content::RegisterScenes(e);
    e.LoadScene("GamePlay");
    app::Bot bot(app::BotMode::kGreedy);
    for (int i = 0; i < 60 * 8; ++i) {
      e.Step();
      bot.Tick(e);
      e.prefs().Tick(e.time().unscaledTime());
    }
    ASSERT_NE(Economy::Instance.get(), nullptr);
    EXPECT_TRUE(e.prefs().Flush());
  }
  if (c.warning) {
    EXPECT_TRUE(log->Contains(engine::LogLevel::kWarning, c.warning)) << c.warning;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileStore, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
