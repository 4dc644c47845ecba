// The store told which keys the game reads loads only those rows, by exact name or prefix, also
// from a key column that compares without case or trailing spaces; every other row stays in the
// file untouched.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/prefs.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Joins the rows as "key=value;" in byte order, whatever collation the key column has, so two
// dumps can be compared as plain strings. The table declares value NOT NULL, which keeps the
// concatenation, and so the column text, from being null.
std::string Rows(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db,
                         "SELECT key || '=' || value FROM prefs WHERE key <> '_coinsTotal' "
                         "ORDER BY key COLLATE BINARY",
                         -1, &s, nullptr) == SQLITE_OK) {
    while (sqlite3_step(s) == SQLITE_ROW)
      out += reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) + std::string(";");
  }
  sqlite3_finalize(s);
  return out;
}

TEST(PrefsKeys, OnlyTheNamedKeysAreReadAndTheRestStaysInTheFile) {
  const struct {
    const char* collation;
    const char* rows;  // SQL values
    // Keys the store must report, with their values; each other probed key must be absent. Under
    // NOCASE, SQL finds '_LEVELNO' equal to "_levelNo", yet the store must offer neither spelling.
    std::map<std::string, int> read;
  } kCases[] = {
      {"BINARY",
       "('_levelNo', 'int', 7), ('_LEVELNO', 'int', 8), ('partsHut', 'int', 3), "
       "('PARTSHut', 'int', 5), ('part', 'int', 6), ('junk', 'int', 10), ('junk2', 'int', 'x')",
       {{"_levelNo", 7}, {"partsHut", 3}}},
      {"NOCASE",
       "('_LEVELNO', 'int', 8), ('PARTSHut', 'int', 5), ('partsBarn', 'int', 4)",
       {{"partsBarn", 4}}},
      {"RTRIM",
       "('_levelNo  ', 'int', 9), ('partsHut', 'int', 3), ('junk', 'int', 1)",
       {{"partsHut", 3}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.collation);
    test_support::TempFolder dir("prefs-keys-test");
    const fs::path file = dir.path() / "prefs.sqlite3";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The collation also rules the primary key: NOCASE would refuse '_levelNo' beside '_LEVELNO'
    // as duplicates, so each case brings its own rows.
    const std::string seed = std::string("CREATE TABLE prefs(key TEXT PRIMARY KEY COLLATE ") +
                             c.collation + ", type TEXT NOT NULL, value NOT NULL);" +
                             "INSERT INTO prefs VALUES " + c.rows;
    ASSERT_EQ(sqlite3_exec(db, seed.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string before = Rows(db);
    Log log;
    auto sink = std::make_shared<MemoryLogSink>();
    log.AddSink(sink);
    {
      PrefStore store(log);
      // Exact names come first, prefixes second. "missing" is asked for but has no row, and "part"
      // is shorter than the prefix "parts", so both stay absent.
      store.ReadOnlyKeys({"_levelNo", "_coinsTotal", "missing"}, {"parts"});
      ASSERT_TRUE(store.Open(file));
      for (const char* key : {"_levelNo", "_LEVELNO", "_levelNo  ", "partsHut", "PARTSHut",
                              "partsBarn", "part", "junk", "junk2", "_coinsTotal", "missing"}) {
        const auto it = c.read.find(key);
        EXPECT_EQ(store.HasKey(key), it != c.read.end()) << key;
        if (it != c.read.end()) {
          EXPECT_EQ(store.GetInt(key), it->second) << key;
        }
      }
      EXPECT_TRUE(sink->lines().empty()) << sink->lines()[0].text;  // junk2 is never looked at
      // Adds a row that was not seeded; Rows leaves this key out, so the comparison below covers
      // just the seeded rows.
      store.SetFloat("_coinsTotal", 2.5f);
      ASSERT_TRUE(store.Flush());
    }
    // Read through the first connection once the store has been destroyed, so a write made while
    // it closes would show too.
    EXPECT_EQ(Rows(db), before);
    sqlite3_close(db);
  }
}

}  // namespace
}  // namespace engine
