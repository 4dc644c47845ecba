// A save with a flood of rows the game does not know (a million and more, seeded by another
// program) starts under a tight memory limit: the game reads only its own keys, plays on from
// them and leaves every other row in the file as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kJunkRows = 1'200'000;

std::string Query(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  std::string out = "<none>";
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  return out;
}

TEST(JunkRows, AFloodOfUnknownRowsCostsNothingUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  const char* bin = std::getenv("DIGSITE_BIN");
  ASSERT_NE(bin, nullptr) << "DIGSITE_BIN is not set (CTest sets it)";
  test_support::TempFolder dir("junk-rows");
  const fs::path profile = dir.path() / "profile";
  fs::create_directories(profile);
  const fs::path file = profile / "prefs.sqlite3";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type "
                         "IN ('int','float')), value NOT NULL);"
                         "BEGIN;"
                         "INSERT INTO prefs VALUES ('_oncePrefs', 'int', 1), ('_levelNo', 'int', "
                         "7), ('_speedLvl', 'int', 11), ('_coinsTotal', 'float', 5.0);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "INSERT INTO prefs VALUES (?1, 'int', ?2)", -1, &insert, nullptr),
      SQLITE_OK);
  for (int n = 0; n < kJunkRows; ++n) {
    const std::string key = "left by another program, row " + std::to_string(n);
    sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 2, n);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Some 200 MB of address space: the game plays in a fraction of it; holding every row of
    // this file in memory takes more.
    const rlimit limit{200ul << 20, 200ul << 20};
    ::setrlimit(RLIMIT_AS, &limit);
    const std::string dir_arg = profile.string();
    ::execl(bin, bin, "--headless", "--profile", dir_arg.c_str(), "--seconds", "2",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(Query(db, "SELECT value FROM prefs WHERE key = '_speedLvl'"), "11");
  EXPECT_GE(std::atoi(Query(db, "SELECT value FROM prefs WHERE key = '_levelNo'").c_str()), 7);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM prefs WHERE key LIKE 'left by another program%'"),
            std::to_string(kJunkRows));
  EXPECT_EQ(Query(db, "SELECT value FROM prefs WHERE key = 'left by another program, row 999'"),
            "999");
  sqlite3_close(db);
}

}  // namespace
