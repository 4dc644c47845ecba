// Tests for the write-ahead log beside the save: a log left by a kill is applied to the file it
// was written on, and only to that file. A log of another database with the save's page size,
// another profile's log, or the log of a later state beside a restored backup is kept aside under
// a new name, never replayed, and the save reads as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// The first column of the first row, read from outside the store; "<none>" without a row.
std::string Query(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  std::string out = "<none>";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

class PrefsLogTest : public test_support::StoreTest {
 protected:
  PrefsLogTest() : StoreTest("prefs-log-test", "profile/prefs.sqlite3") {}

  // Plays `rounds` saves of `level` on the store at `file` in a child process that then dies
  // without closing anything, as a killed game does: its log stays beside the file.
  static void SavesThenKilled(const fs::path& file, int rounds, int level) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Log quiet;
      auto* store = new PrefStore(quiet);  // never closed: the kill leaves the log
      if (!store->Open(file)) ::_exit(3);
      for (int n = 0; n < rounds; ++n) {
        store->SetInt("coins", n);
        store->SetInt("level", n + 1 == rounds ? level : n % 50);
        if (!store->Flush()) ::_exit(4);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_GT(fs::file_size(file.string() + "-wal"), 32u);
  }

  void SaveLevel(int level) {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(file_));
    store.SetInt("level", level);
    ASSERT_TRUE(store.Flush());
  }

  std::vector<fs::path> KeptLogs() const {
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(file_.parent_path())) {
      if (entry.path().filename().string().rfind("prefs.sqlite3-wal.foreign-", 0) == 0)
        kept.push_back(entry.path());
    }
    return kept;
  }
};

// A log whose header could be the save's own (SQLite's, pages of the save's size) that was
// written on top of another file: the save keeps its own state and the log is kept aside whole.
TEST_F(PrefsLogTest, LogWrittenOnAnotherFileIsKeptAsideUnapplied) {
  const struct {
    const char* name;
    // Puts a log beside the save `file` (level 5, closed cleanly); returns the log.
    std::function<std::string(const fs::path& folder, const fs::path& file)> put;
  } kCases[] = {
      {"another database's log, pages of 4096 bytes",
       [](const fs::path& folder, const fs::path& file) {
         const fs::path other = folder / "other.db";
         sqlite3* db = nullptr;
         EXPECT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
         // Left open, so that its log is not checkpointed away.
         for (const char* sql :
              {"PRAGMA page_size=4096", "PRAGMA journal_mode=wal",
               "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT, value)",
               "INSERT INTO prefs VALUES('level', 'int', 1), ('coins', 'int', 24)"}) {
           EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
         }
         const std::string log = ReadFile(other.string() + "-wal");
         EXPECT_EQ(log.substr(8, 4), std::string("\0\0\x10\0", 4));  // the save's page size
         fs::copy_file(other.string() + "-wal", file.string() + "-wal");
         sqlite3_close(db);
         return log;
       }},
      {"another profile's log, left by a kill",
       [](const fs::path& folder, const fs::path& file) {
         const fs::path other = folder / "other" / "prefs.sqlite3";
         SavesThenKilled(other, 3, 1);
         fs::copy_file(other.string() + "-wal", file.string() + "-wal");
         return ReadFile(other.string() + "-wal");
       }},
      {"a backup restored beside the log of a later state",
       [](const fs::path& folder, const fs::path& file) {
         const fs::path backup = folder / "backup.sqlite3";
         fs::copy_file(file, backup);
         // Long enough a play for the log to be moved into the file and begun again.
         SavesThenKilled(file, 400, 9);
         EXPECT_EQ(Query(file, "SELECT value FROM prefs WHERE key = 'level'"), "9");
         fs::copy_file(backup, file, fs::copy_options::overwrite_existing);
         return ReadFile(file.string() + "-wal");
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path());
    fs::create_directories(file_.parent_path());
    SaveLevel(5);
    ASSERT_FALSE(fs::exists(file_.string() + "-wal"));
    const std::string log = c.put(dir_.path(), file_);
    sink_->Clear();
    {
      PrefStore store(log_);
      ASSERT_TRUE(store.Open(file_));
      EXPECT_EQ(store.GetInt("level"), 5);
      EXPECT_FALSE(store.HasKey("coins"));
      EXPECT_EQ(sink_->lines().size(), 1u);
      EXPECT_TRUE(sink_->Contains(LogLevel::kError, "is not the log of " + file_.string()));
    }
    const std::vector<fs::path> kept = KeptLogs();
    EXPECT_EQ(kept.size(), 1u);
    for (const fs::path& one : kept) EXPECT_EQ(ReadFile(one), log);
    EXPECT_EQ(Query(file_, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Query(file_, "SELECT value FROM prefs WHERE key = 'level'"), "5");
  }
}

// The log a kill leaves is the save's own and is applied, however much of it was moved into the
// file before the kill: a few saves, or hours of them (the log begun again many times).
TEST_F(PrefsLogTest, LogLeftByAKillIsApplied) {
  for (const int rounds : {1, 5, 63, 400, 2000}) {
    SCOPED_TRACE(rounds);
    fs::remove_all(dir_.path());
    fs::create_directories(file_.parent_path());
    SaveLevel(5);
    SavesThenKilled(file_, rounds, 9);
    sink_->Clear();
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(file_));
    EXPECT_EQ(store.GetInt("level"), 9);
    EXPECT_EQ(store.GetInt("coins"), rounds - 1);
    EXPECT_TRUE(sink_->lines().empty()) << sink_->lines()[0].text;
    EXPECT_TRUE(KeptLogs().empty());
  }
}

// Another program (the sqlite3 tool) that changed the save and still has it open keeps its log
// where it is, and the game reads the change. One killed with it open leaves a log without the
// header page the game's saves write: nothing ties that to the file, so it is kept aside.
TEST_F(PrefsLogTest, LogOfAnotherProgramIsAppliedOnlyWhileThatProgramHasTheSaveOpen) {
  for (const bool still_open : {true, false}) {
    SCOPED_TRACE(still_open ? "still open" : "killed");
    fs::remove_all(dir_.path());
    fs::create_directories(file_.parent_path());
    SaveLevel(5);
    test_support::OtherProgram other(file_, "UPDATE prefs SET value = 6 WHERE key = 'level'",
                                     nullptr);
    ASSERT_TRUE(other.ran());
    ASSERT_GT(fs::file_size(file_.string() + "-wal"), 32u);
    if (!still_open) {
      ASSERT_TRUE(other.Release());
    }
    {
      PrefStore store(log_);
      sink_->Clear();
      ASSERT_TRUE(store.Open(file_));
      EXPECT_EQ(store.GetInt("level"), still_open ? 6 : 5);
      if (still_open) {
        EXPECT_TRUE(sink_->lines().empty()) << sink_->lines()[0].text;
      } else {
        EXPECT_TRUE(sink_->Contains(LogLevel::kError, "holds no header page"));
      }
    }
    if (still_open) {
      ASSERT_TRUE(other.Release());
    }
    EXPECT_EQ(KeptLogs().size(), still_open ? 0u : 1u);
  }
}

}  // namespace
}  // namespace engine
