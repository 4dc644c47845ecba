// A level-55 save with one economy cell retyped by hand in the sqlite3 tool: stored as text, an
// int stored as a real, the int/float tag swapped, or text that is no number. The play scene must
// read every other key as it was, play the retyped one as its number (or its default, when it is
// none), never run the first-start initialisation over the save, and leave the retyped row in the
// file as it found it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "content/scenes.h"
#include "platform/engine.h"
#include "progress/economy.h"
#include "progress/keys.h"

namespace {

namespace fs = std::filesystem;

// Each row as the file holds it: type tag, storage class and value, as one text.
std::map<std::string, std::string> Rows(const fs::path& file) {
  std::map<std::string, std::string> rows;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db,
                               "SELECT key, type || ' ' || typeof(value) || ' ' || quote(value) "
                               "FROM prefs",
                               -1, &s, nullptr),
            SQLITE_OK);
  while (s != nullptr && sqlite3_step(s) == SQLITE_ROW)
    rows[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
        reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

void Exec(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << error;
  sqlite3_free(error);
  sqlite3_close(db);
}

struct EconomyKey {
  std::string_view key;
  bool is_int;
  float saved;     // the level-55 save's value
  float fallback;  // what the economy reads when the cell holds no number
};

const EconomyKey kEconomy[] = {
    {keys::kOncePrefs, true, 1, keys::kOncePrefsDefault},
    {keys::kLevelNo, true, 55, keys::kLevelNoDefault},
    {keys::kCoinsTotal, false, 6254.5f, keys::kCoinsTotalDefault},
    {keys::kDiamondsTotal, true, 3, keys::kDiamondsTotalDefault},
    {keys::kSpeedCoins, false, 120.5f, keys::kSpeedCoinsDefault},
    {keys::kDiggerWorkerCoins, false, 130.25f, keys::kDiggerWorkerCoinsDefault},
    {keys::kEarningCoins, false, 140.75f, keys::kEarningCoinsDefault},
    {keys::kRateOfCurrentWorkDoing, false, 0.05f, keys::kRateOfCurrentWorkDoingDefault},
    {keys::kSpeedLvl, true, 12, keys::kSpeedLvlDefault},
    {keys::kDiggerLvl, true, 13, keys::kDiggerLvlDefault},
    {keys::kEarningLvl, true, 14, keys::kEarningLvlDefault},
    {keys::kTimeToCompleteLevel, false, 48, keys::kTimeToCompleteLevelDefault},
};

struct Retyping {
  const char* name;
  const char* set;  // the SQL assignment that retypes the cell
  bool for_int_keys, for_float_keys;
  bool still_a_number;
};

const Retyping kRetypings[] = {
    {"stored as text", "value = CAST(value AS TEXT)", true, true, true},
    {"an int stored as a real", "value = CAST(value AS REAL)", true, false, true},
    {"an int tagged float", "type = 'float'", true, false, true},
    {"a float tagged int", "type = 'int'", false, true, true},
    {"text that is no number", "value = 'lots'", true, true, false},
};

class MistypedStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("digsite-mistyped-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The level-55 save, written by the store itself.
  void Seed(const fs::path& file) {
    engine::Log log;
    engine::PrefStore prefs(log);
    ASSERT_TRUE(prefs.Open(file));
    for (const EconomyKey& k : kEconomy) {
      if (k.is_int)
        prefs.SetInt(k.key, static_cast<int>(k.saved));
      else
        prefs.SetFloat(k.key, k.saved);
    }
    prefs.SetInt(keys::kPrivacy, 1);
    ASSERT_TRUE(prefs.Flush());
  }

  // Starts the play scene on the file, plays two frames, checks the economy against `expected`
  // and saves. Returns whether the first-start initialisation ran.
  bool Play(const fs::path& file, const std::map<std::string_view, float>& expected) {
    auto log = std::make_shared<engine::MemoryLogSink>();
    {
      engine::Engine e;
      e.log().AddSink(log);
      EXPECT_TRUE(e.prefs().Open(file));
      e.set_fixed_step(1.0 / 60.0);
      content::RegisterScenes(e);
      e.LoadScene("GamePlay");
      e.Step();
      e.Step();
      Economy* econ = Economy::Instance.get(e);
      EXPECT_NE(econ, nullptr);
      if (econ != nullptr) {
        const std::map<std::string_view, float> played = {
            {keys::kLevelNo, static_cast<float>(econ->levelNo)},
            {keys::kCoinsTotal, econ->coinsTotal},
            {keys::kDiamondsTotal, static_cast<float>(econ->diamondsTotal)},
            {keys::kSpeedCoins, econ->speedCoins},
            {keys::kDiggerWorkerCoins, econ->diggerWorkerCoins},
            {keys::kEarningCoins, econ->earningCoins},
            {keys::kRateOfCurrentWorkDoing, econ->rateOfCurrentWorkDoing},
            {keys::kSpeedLvl, static_cast<float>(econ->speedLvl)},
            {keys::kDiggerLvl, static_cast<float>(econ->diggerLvl)},
            {keys::kEarningLvl, static_cast<float>(econ->earningLvl)},
            {keys::kTimeToCompleteLevel, econ->timeToCompleteLevel},
        };
        for (const auto& [key, value] : played) EXPECT_EQ(value, expected.at(key)) << key;
      }
      EXPECT_TRUE(e.prefs().Flush());
    }
    for (const engine::LogLine& line : log->lines())
      if (line.text.find("once setting prefs") != std::string::npos) return true;
    return false;
  }

  fs::path dir_;
};

TEST_F(MistypedStore, OneRetypedEconomyCellNeverResetsTheSave) {
  std::map<std::string_view, float> saved;
  for (const EconomyKey& k : kEconomy) saved[k.key] = k.saved;

  // The same save untouched: what two frames of play leave in the file.
  const fs::path untouched = dir_ / "untouched.sqlite3";
  Seed(untouched);
  EXPECT_FALSE(Play(untouched, saved));
  const std::map<std::string, std::string> after_play = Rows(untouched);

  for (const Retyping& r : kRetypings) {
    for (const EconomyKey& k : kEconomy) {
      if (!(k.is_int ? r.for_int_keys : r.for_float_keys)) continue;
      SCOPED_TRACE(std::string(k.key) + ": " + r.name);
      const fs::path file = dir_ / "prefs.sqlite3";
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
      Seed(file);
      Exec(file,
           std::string("UPDATE prefs SET ") + r.set + " WHERE key = '" + std::string(k.key) + "'");
      const std::string retyped = Rows(file).at(std::string(k.key));

      std::map<std::string_view, float> expected = saved;
      if (!r.still_a_number) expected[k.key] = k.fallback;
      EXPECT_FALSE(Play(file, expected)) << "the save was started over";

      std::map<std::string, std::string> rows = Rows(file);
      EXPECT_EQ(rows[std::string(k.key)], retyped) << "the retyped row was written over";
      rows[std::string(k.key)] = after_play.at(std::string(k.key));
      EXPECT_EQ(rows, after_play);
    }
  }
}

}  // namespace
