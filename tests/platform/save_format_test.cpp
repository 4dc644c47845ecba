// The save's format version: a file of the unversioned format is brought up to the current one
// with its values as they were, a new file is made in the current one, and a file of a newer
// format is read and never written.
#include "platform/save_format.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/prefs.h"
#include "support/files.h"
#include "support/store_test.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

// Runs statements on the file from outside the store; returns the first column of the last row.
std::string Sql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  std::string out;
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(
                db, sql,
                [](void* to, int, char** cells, char**) {
                  *static_cast<std::string*>(to) = cells[0] != nullptr ? cells[0] : "<null>";
                  return 0;
                },
                &out, &error),
            SQLITE_OK)
      << error;
  sqlite3_free(error);
  sqlite3_close(db);
  return out;
}

class SaveFormat : public test_support::StoreTest {
 protected:
  SaveFormat() : StoreTest("save-format-test", "prefs.sqlite3") {}
  bool Logged(LogLevel level, const std::string& fragment) const {
    return sink_->Contains(level, fragment);
  }
};

// The table exactly as the store made it before the version was kept: no prefs_format table.
constexpr const char* kFormat0 =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
    "('int','float')), value NOT NULL);"
    "INSERT INTO prefs VALUES ('_levelNo', 'int', 12), ('_coinsTotal', 'float', 6254.5);"
    "SELECT 1";

TEST_F(SaveFormat, AnUnversionedSaveIsUpgradedWithItsValuesAndANewOneStartsCurrent) {
  Sql(file_, kFormat0);
  ASSERT_EQ(Sql(file_, "SELECT count(*) FROM sqlite_master WHERE name = 'prefs_format'"), "0");
  {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(file_));
    EXPECT_EQ(store.GetInt("_levelNo"), 12);
    EXPECT_EQ(store.GetFloat("_coinsTotal"), 6254.5f);
  }
  EXPECT_EQ(Sql(file_, "SELECT version FROM prefs_format"), std::to_string(kSaveFormat));
  EXPECT_EQ(Sql(file_, "SELECT group_concat(key || '=' || value, ',') FROM prefs ORDER BY key"),
            "_levelNo=12,_coinsTotal=6254.5");

  const fs::path fresh = dir_.path() / "fresh" / "prefs.sqlite3";
  {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(fresh));
  }
  EXPECT_EQ(Sql(fresh, "SELECT version FROM prefs_format"), std::to_string(kSaveFormat));
  EXPECT_FALSE(Logged(LogLevel::kError, "format"));
}

// The step itself, on a bare connection: from every older format it lands on the current one,
// and a format it has no step from is refused with the file as it was.
TEST_F(SaveFormat, TheUpgradeStepGoesFromEachOlderFormatAndRefusesOthers) {
  Sql(file_, kFormat0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  std::string why;
  for (const int bad : {-1, kSaveFormat, kSaveFormat + 1}) {
    EXPECT_FALSE(UpgradeSaveFormat(db, bad, &why)) << bad;
    EXPECT_NE(why.find("no step"), std::string::npos) << why;
    EXPECT_EQ(ReadSaveFormat(db, &why), 0);
  }
  for (int from = 0; from < kSaveFormat; ++from) {
    ASSERT_TRUE(UpgradeSaveFormat(db, from, &why)) << why;
    EXPECT_EQ(ReadSaveFormat(db, &why), kSaveFormat);
  }
  sqlite3_close(db);
}

TEST_F(SaveFormat, ASaveOfANewerFormatIsPlayedFromItsValuesAndNeverWritten) {
  Sql(file_, kFormat0);
  Sql(file_, ("CREATE TABLE prefs_format(version INTEGER NOT NULL); INSERT INTO prefs_format "
              "VALUES (" +
              std::to_string(kSaveFormat + 1) + "); SELECT 1")
                 .c_str());
  const std::string before = ReadFile(file_);
  {
    PrefStore store(log_);
    EXPECT_FALSE(store.Open(file_));
    EXPECT_EQ(store.state(), PrefStore::OpenState::kReadOnly);
    EXPECT_EQ(store.GetInt("_levelNo"), 12);
    store.SetInt("_levelNo", 13);
    EXPECT_FALSE(store.Flush());
    EXPECT_NE(store.saveProblem().find("newer format"), std::string::npos) << store.saveProblem();
  }
  EXPECT_TRUE(Logged(LogLevel::kError, "newer format"));
  EXPECT_EQ(ReadFile(file_), before);
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos);
}

}  // namespace
}  // namespace engine
