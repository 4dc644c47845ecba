// Tests for the preference store: values in memory and in the SQLite file, what reaches the file
// and when, damaged and unwritable files, rows seeded by other programs, and hard kills in the
// middle of a save.
#include "platform/prefs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "support/files.h"
#include "support/mounts.h"
#include "support/permissions.h"
#include "support/store_test.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

// The seed fixes the whole sequence, and the standard defines the output of mt19937 exactly, so a
// test gets the same garbage on each run and platform.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
  return bytes;
}

// Root writes into read-only folders anyway; tests that rely on permissions skip for it.
bool PermissionsAreEnforced(const fs::path& folder) {
  // Finds out by trying: it makes a folder without the write bit and attempts to create a file in
  // it. If that succeeds, the process is exempt from permission checks and the result is false.
  const fs::path probe = folder / "permission-probe";
  fs::create_directory(probe);
  // Read and execute stay set so the path can still be walked; creating a file is then refused for
  // lack of the write bit and nothing else.
  fs::permissions(probe, fs::perms::owner_read | fs::perms::owner_exec);
  const int fd = ::open((probe / "file").c_str(), O_CREAT | O_WRONLY, 0600);
  if (fd >= 0) ::close(fd);
  // The write bit comes back before the removal, because deleting an entry needs write permission
  // on the folder that holds it.
  fs::permissions(probe, fs::perms::owner_all);
  fs::remove_all(probe);
  return fd < 0;
}

// Wraps the bytes in a type of its own, so that the variant below can tell a blob from a text
// value; both are carried in a std::string.
struct Blob {
  std::string bytes;
};
using RawValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

// A plain SQLite connection for seeding and inspecting the file from outside the store.
class RawDb {
 public:
  // Without create, a missing file makes the open fail and the test with it, instead of leaving
  // behind a new empty database that later checks would take for the store's own.
  explicit RawDb(const fs::path& file, bool create = false) {
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, flags, nullptr), SQLITE_OK) << file;
  }
  // Closing works because each method finalizes its statement before it returns; sqlite3_close
  // refuses a connection with open statements. A null handle is a harmless no-op.
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Runs a whole string of statements separated by semicolons, which the damaged-file cases use to
  // create and fill a table in one call.
  void Exec(const char* sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << error;
    sqlite3_free(error);
  }

  // First column of the first row as text, or "<none>". `key` is bound to ?1 when given.
  std::string Text(const char* sql, const char* key = nullptr) {
    sqlite3_stmt* s = Prepare(sql, key);
    std::string out = "<none>";
    if (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(s, 0);
      // The text belongs to the statement and dies with sqlite3_finalize, so it is copied into the
      // string first.
      out = text != nullptr ? reinterpret_cast<const char*>(text) : "<null>";
    }
    sqlite3_finalize(s);
    return out;
  }

  double Real(const char* sql, const char* key) {
    sqlite3_stmt* s = Prepare(sql, key);
    // Stands for "no row". It differs from every value the float test writes, so a missing key
    // cannot pass as a match.
    double out = -12345.0;
    if (s != nullptr && sqlite3_step(s) == SQLITE_ROW) out = sqlite3_column_double(s, 0);
    sqlite3_finalize(s);
    return out;
  }

  // Binds the value under its own SQLite storage class, one branch for each variant alternative.
  // There is no branch for nullptr: a parameter left unbound is NULL, which is just what that
  // alternative means.
  void Insert(const char* key, const char* type, const RawValue& value) {
    sqlite3_stmt* s = Prepare("INSERT INTO prefs(key, type, value) VALUES (?1, ?2, ?3)", key);
    // A fatal assertion returns from this function alone, so it protects the binds below from a
    // null statement while the calling test carries on.
    ASSERT_NE(s, nullptr);
    sqlite3_bind_text(s, 2, type, -1, SQLITE_TRANSIENT);
    if (const auto* i = std::get_if<std::int64_t>(&value)) sqlite3_bind_int64(s, 3, *i);
    if (const auto* d = std::get_if<double>(&value)) sqlite3_bind_double(s, 3, *d);
    if (const auto* t = std::get_if<std::string>(&value)) {
      sqlite3_bind_text(s, 3, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    }
    if (const auto* b = std::get_if<Blob>(&value)) {
      sqlite3_bind_blob(s, 3, b->bytes.data(), static_cast<int>(b->bytes.size()), SQLITE_TRANSIENT);
    }
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << key << ": " << sqlite3_errmsg(db_);
    sqlite3_finalize(s);
  }

 private:
  // Compiles one statement and hands it to the caller, who must finalize it; the result is null
  // when compiling failed. SQLITE_TRANSIENT makes SQLite copy the key, so the caller's string need
  // not outlive the call.
  sqlite3_stmt* Prepare(const char* sql, const char* key) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    if (s != nullptr && key != nullptr) sqlite3_bind_text(s, 1, key, -1, SQLITE_TRANSIENT);
    return s;
  }

  sqlite3* db_ = nullptr;
};

class PrefsTest : public test_support::StoreTest {
 protected:
  PrefsTest() : StoreTest("prefs-test", "profile/prefs.sqlite3") {}

  int Lines(LogLevel level) const {
    int n = 0;
    for (const LogLine& line : sink_->lines()) n += line.level == level ? 1 : 0;
    return n;
  }
  // Counts matching lines, not occurrences within a line. An empty fragment matches each line of
  // the level, which the read-only folder case relies on.
  int LinesContaining(LogLevel level, const std::string& fragment) const {
    int n = 0;
    for (const LogLine& line : sink_->lines()) {
      n += line.level == level && line.text.find(fragment) != std::string::npos ? 1 : 0;
    }
    return n;
  }
};

TEST_F(PrefsTest, MissingKeysReadAsTheDefaultAndFileValuesAsTheirNumberWhateverTheType) {
  auto check_missing = [](const PrefStore& store) {
    EXPECT_EQ(store.GetInt("missing", 7), 7);
    EXPECT_EQ(store.GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_FALSE(store.HasKey("missing"));
  };
  {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(file_));  // also creates the missing "profile" folder
    EXPECT_TRUE(fs::is_regular_file(file_));
    EXPECT_FALSE(store.dirty());
    store.SetInt("count", 3);
    store.SetFloat("speed", 1.5f);
    store.SetFloat("whole", 55.0f);
    check_missing(store);
    // What the game set reads only as its own type.
    EXPECT_EQ(store.GetFloat("count", 9.0f), 9.0f);
    EXPECT_EQ(store.GetInt("speed", 4), 4);
    EXPECT_EQ(store.GetInt("whole", 4), 4);
    ASSERT_TRUE(store.Flush());
  }
  EXPECT_TRUE(sink_->lines().empty());
  PrefStore reopened(log_);
  ASSERT_TRUE(reopened.Open(file_));
  check_missing(reopened);
  EXPECT_EQ(reopened.GetInt("count", -1), 3);
  EXPECT_EQ(reopened.GetFloat("speed", -1.0f), 1.5f);
  EXPECT_TRUE(sink_->lines().empty());
  // From the file, a value of the other type reads as its number, with one warning a key; a
  // fraction asked for as an int is no int, and reads as the default.
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_EQ(reopened.GetFloat("count", 9.0f), 3.0f);
    EXPECT_EQ(reopened.GetInt("whole", 4), 55);
    EXPECT_EQ(reopened.GetInt("speed", 4), 4);
  }
  EXPECT_EQ(Lines(LogLevel::kWarning), 3);
  for (const char* key : {"\"count\"", "\"whole\"", "\"speed\""})
    EXPECT_EQ(LinesContaining(LogLevel::kWarning, key), 1) << key;
}

TEST_F(PrefsTest, FloatsRoundTripThroughTheFileBitForBit) {
  using L = std::numeric_limits<float>;
  // These sit at the edges of the format: both zeros, the smallest denormal, the smallest and
  // largest normal values, the neighbour of 1, and 16777215, which is 2^24 - 1 and fills the whole
  // 24-bit significand.
  const float kFloats[] = {0.1f,
                           1.025f,
                           0.0f,
                           -0.0f,
                           L::denorm_min(),
                           -1e-40f,  // denormal
                           L::min(),
                           L::max(),
                           -L::max(),
                           std::nextafter(1.0f, 2.0f),
                           16777215.0f,
                           -123456.789f,
                           L::infinity(),
                           -L::infinity()};
  auto key = [](std::size_t n) { return "f" + std::to_string(n); };
  {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(file_));
    for (std::size_t n = 0; n < std::size(kFloats); ++n) store.SetFloat(key(n), kFloats[n]);
    ASSERT_TRUE(store.Flush());
  }
  RawDb raw(file_);
  PrefStore reopened(log_);
  ASSERT_TRUE(reopened.Open(file_));
  for (std::size_t n = 0; n < std::size(kFloats); ++n) {
    SCOPED_TRACE(kFloats[n]);
    // Bits are compared because == would let 0.0f pass for -0.0f. The default of 42 is not among
    // the values, so a lost key shows up as a mismatch.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(reopened.GetFloat(key(n), 42.0f)),
              std::bit_cast<std::uint32_t>(kFloats[n]));
    // The file holds the float widened to double, readable as such by other programs.
    EXPECT_EQ(
        raw.Text("SELECT type || ' ' || typeof(value) FROM prefs WHERE key = ?1", key(n).c_str()),
        "float real");
    // Widening a float to double is exact, so the stored double has one correct bit pattern and
    // needs no tolerance.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(
                  raw.Real("SELECT value FROM prefs WHERE key = ?1", key(n).c_str())),
              std::bit_cast<std::uint64_t>(static_cast<double>(kFloats[n])));
  }
}

TEST_F(PrefsTest, IntsAndAwkwardKeysRoundTripThroughTheFile) {
  // The keys with quotes and SQL text come back unchanged only if the store binds keys as
  // parameters; pasted into a statement, they would end the string early. The empty key counts as
  // a key like the others.
  const struct {
    const char* key;
    int value;
  } kCases[] = {
      {"_levelNo", 12},
      {"min", std::numeric_limits<int>::min()},
      {"max", std::numeric_limits<int>::max()},
      {"minus one", -1},
      {"", 5},
      {"it's \"quoted\"", 6},
      {"x'); DROP TABLE prefs; --", 7},
      {"tab\tand\nnewline", 8},
      {"ключ", 9},
  };
  {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(file_));
    for (const auto& c : kCases) store.SetInt(c.key, c.value);
    ASSERT_TRUE(store.Flush());
  }
  RawDb raw(file_);
  PrefStore reopened(log_);
  ASSERT_TRUE(reopened.Open(file_));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(reopened.GetInt(c.key, 42), c.value);
    // The value column declares no type, so SQLite converts nothing on the way in, and typeof
    // shows the storage class the store really bound.
    EXPECT_EQ(raw.Text("SELECT type || ' ' || typeof(value) || ' ' || value FROM prefs "
                       "WHERE key = ?1",
                       c.key),
              "int integer " + std::to_string(c.value));
  }
}

TEST_F(PrefsTest, NothingReachesTheFileBeforeAFlushAndEverythingAfterIt) {
  PrefStore store(log_);
  ASSERT_TRUE(store.Open(file_));
  store.SetInt("_levelNo", 3);
  store.SetFloat("_coinsTotal", 10.5f);
  // Overwrites the 3 set above before anything is saved, so the file must end up with 4.
  store.SetInt("_levelNo", 4);
  EXPECT_TRUE(store.dirty());

  // A second connection sees committed data alone, so it shows what another program would find
  // while the store is still open.
  RawDb raw(file_);
  // SQLite keeps the statement text as it was written, so this pins the schema down to its
  // spacing. A change to the store's CREATE TABLE has to be made here too.
  EXPECT_EQ(raw.Text("SELECT sql FROM sqlite_master WHERE name = 'prefs'"),
            "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
            "('int','float')), value NOT NULL)");
  EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs"), "0");

  ASSERT_TRUE(store.Flush());
  EXPECT_FALSE(store.dirty());
  // The inner query fixes the order in which rows reach group_concat, so the expected text does
  // not depend on how SQLite walks the table.
  EXPECT_EQ(raw.Text("SELECT group_concat(key || '=' || value, ' ') FROM "
                     "(SELECT * FROM prefs ORDER BY key)"),
            "_coinsTotal=10.5 _levelNo=4");
  EXPECT_TRUE(store.Flush());  // nothing left to write
}

TEST_F(PrefsTest, DestructorSavesWhatIsDirty) {
  {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(file_));
    // No Flush follows: the value can reach the file only through the destructor at the end of
    // this block.
    store.SetInt("_levelNo", 9);
  }
  PrefStore reopened(log_);
  ASSERT_TRUE(reopened.Open(file_));
  EXPECT_EQ(reopened.GetInt("_levelNo"), 9);
}

TEST_F(PrefsTest, DeleteAllEmptiesTheFileAtTheNextFlush) {
  {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(file_));
    store.SetInt("a", 1);
    store.SetFloat("b", 2.0f);
    ASSERT_TRUE(store.Flush());
    // Memory is emptied at once, as the next two checks show, while the rows in the file stay
    // until the flush below.
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetFloat("b", -1.0f), -1.0f);
    EXPECT_TRUE(store.dirty());
    ASSERT_TRUE(store.Flush());
  }
  // The temporary connection lives until the end of this statement, so it is closed again before
  // the next store opens the file.
  EXPECT_EQ(RawDb(file_).Text("SELECT count(*) FROM prefs"), "0");
  {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(file_));
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("b"));
    // Keys written after DeleteAll, in the same flush, survive it.
    store.SetInt("a", 1);
    ASSERT_TRUE(store.Flush());
    // The deletion and the new key are saved together. If the flush wrote "c" first and cleared
    // the table afterwards, "c" would be lost too.
    store.DeleteAll();
    store.SetInt("c", 3);
    ASSERT_TRUE(store.Flush());
  }
  PrefStore reopened(log_);
  ASSERT_TRUE(reopened.Open(file_));
  EXPECT_FALSE(reopened.HasKey("a"));
  EXPECT_EQ(reopened.GetInt("c"), 3);
}

TEST_F(PrefsTest, TickFlushesWhenDirtyAtMostOnceASecond) {
  // Times are multiples of a quarter second, which doubles hold exactly, so a gap of one second is
  // exactly 1.0. The row at 111.5 proves the restart: it is 1.25 s after the save at 110.25 but
  // 0.75 s after the explicit flush at 110.75, so the store must still be dirty, and 111.75 saves
  // it.
  const struct {
    double time;
    bool set_before;
    bool flush_before;
    bool dirty_after;
  } kSteps[] = {
      {100.0, true, false, true},    // the first tick only notes the time
      {100.5, false, false, true},   //
      {100.75, false, false, true},  //
      {101.0, false, false, false},  // a second after the first tick
      {101.25, true, false, true},   //
      {101.75, false, false, true},  //
      {102.0, false, false, false},  // a second after the last flush
      {110.0, false, false, false},  // nothing to write
      {110.25, true, false, false},  // long after the last flush: at once
      {110.5, true, false, true},    //
      {110.75, true, true, false},   // a flush outside Tick restarts the second
      {111.5, true, false, true},    //
      {111.75, false, false, false},
  };
  PrefStore store(log_);
  ASSERT_TRUE(store.Open(file_));
  int counter = 0;
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.time);
    // Within a step the order is set, flush, tick, so dirty_after describes the state once Tick
    // has had its chance to save.
    if (step.set_before) store.SetInt("counter", ++counter);
    if (step.flush_before) {
      ASSERT_TRUE(store.Flush());
    }
    store.Tick(step.time);
    EXPECT_EQ(store.dirty(), step.dirty_after);
  }
  // Six steps set the counter, and the last tick saved it, so the file holds 6 while the store is
  // still open.
  EXPECT_EQ(RawDb(file_).Text("SELECT value FROM prefs WHERE key = 'counter'"),
            std::to_string(counter));
}

TEST_F(PrefsTest, NaNStaysInMemoryWithoutBlockingTheOtherKeys) {
  {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(file_));
    // SQLite turns a NaN into NULL when it is bound, and the value column is NOT NULL, so writing
    // this key like the others would make the insert fail and could take the whole save down with
    // it.
    store.SetFloat("_speedCoins", std::numeric_limits<float>::quiet_NaN());
    store.SetInt("_levelNo", 2);
    EXPECT_TRUE(store.Flush());
    EXPECT_TRUE(std::isnan(store.GetFloat("_speedCoins")));
  }
  // Counted after the store has closed, so the explicit flush and the destructor together may warn
  // once, not once each.
  EXPECT_EQ(LinesContaining(LogLevel::kWarning, "\"_speedCoins\""), 1);
  PrefStore reopened(log_);
  ASSERT_TRUE(reopened.Open(file_));
  EXPECT_EQ(reopened.GetInt("_levelNo"), 2);
  EXPECT_FALSE(reopened.HasKey("_speedCoins"));
}

TEST_F(PrefsTest, HandSeededRowsAreReadByTheirNumberAndTheRestSkippedWithAWarningEach) {
  const struct {
    const char* key;
    const char* type;
    RawValue value;
    bool good;
    bool odd = false;  // read, with a warning that its cell is not what its tag says
  } kRows[] = {
      {"level", "int", std::int64_t{7}, true},
      {"lowest", "int", std::int64_t{std::numeric_limits<int>::min()}, true},
      {"coins", "float", 2.5, true},
      {"whole", "float", std::int64_t{3}, true},
      {"tenth", "float", 0.1, true},  // a double, read as the nearest float
      {"sky", "float", std::numeric_limits<double>::infinity(), true},
      {"too_big", "int", std::int64_t{1} << 31, false},
      {"too_small", "int", -(std::int64_t{1} << 31) - 1, false},
      {"half", "int", 1.5, true, true},                // a fraction tagged int: still that number
      {"word", "int", std::string("12"), true, true},  // a number typed as text
      {"real_int", "int", 12.0, true, true},           // a whole number stored as a real
      {"text_float", "float", std::string("-2.5e1"), true, true},
      {"padded", "int", std::string(" 12"), false},
      {"hex", "int", std::string("0x10"), false},
      {"text_nan", "float", std::string("nan"), false},
      {"empty", "float", std::string(""), false},
      {"bytes", "float", Blob{"\x01\x02"}, false},
      {"nothing", "float", nullptr, false},
      {"far", "float", 1e300, false},
      {"flag", "bool", std::int64_t{1}, false},
  };
  fs::create_directories(file_.parent_path());
  {
    // Written the way another program might: no constraints on type or value.
    RawDb seed(file_, /*create=*/true);
    seed.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT, value)");
    for (const auto& row : kRows) seed.Insert(row.key, row.type, row.value);
  }
  PrefStore store(log_);
  ASSERT_TRUE(store.Open(file_));
  int bad = 0;
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(store.HasKey(row.key), row.good);
    EXPECT_EQ(LinesContaining(LogLevel::kWarning, "\"" + std::string(row.key) + "\""),
              row.good && !row.odd ? 0 : 1);
    bad += row.good && !row.odd ? 0 : 1;
  }
  EXPECT_EQ(Lines(LogLevel::kWarning), bad);
  EXPECT_EQ(Lines(LogLevel::kError), 0);
  EXPECT_EQ(store.GetInt("level"), 7);
  EXPECT_EQ(store.GetInt("lowest"), std::numeric_limits<int>::min());
  EXPECT_EQ(store.GetFloat("coins"), 2.5f);
  EXPECT_EQ(store.GetFloat("whole"), 3.0f);
  EXPECT_EQ(store.GetFloat("tenth"), 0.1f);
  EXPECT_EQ(store.GetFloat("sky"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(store.GetFloat("half"), 1.5f);
  EXPECT_EQ(store.GetInt("word"), 12);
  EXPECT_EQ(store.GetInt("real_int"), 12);
  EXPECT_EQ(store.GetFloat("text_float"), -25.0f);
  EXPECT_EQ(Lines(LogLevel::kWarning), bad);  // read without a second warning

  // Saving leaves the rows it did not set as they were, read or not.
  store.SetInt("level", 8);
  ASSERT_TRUE(store.Flush());
  RawDb after(file_);
  EXPECT_EQ(after.Text("SELECT count(*) FROM prefs"), std::to_string(std::size(kRows)));
  EXPECT_EQ(after.Text("SELECT count(*) FROM prefs WHERE key IN ('word', 'text_float', 'padded', "
                       "'hex', 'text_nan', 'empty') AND typeof(value) = 'text'"),
            "6");
  EXPECT_EQ(after.Text("SELECT type || ':' || typeof(value) FROM prefs WHERE key = 'half'"),
            "int:real");
}

// A file flooded with rows that are no number, or numbers of the wrong type, names the first
// few and tells the rest in one line; the good rows among them are read all the same.
TEST_F(PrefsTest, FloodOfBadRowsIsToldInOneLine) {
  fs::create_directories(file_.parent_path());
  {
    RawDb seed(file_, /*create=*/true);
    seed.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT, value)");
    seed.Exec("BEGIN");
    for (int n = 0; n < 1000; ++n) {
      const std::string key = "junk " + std::to_string(n);
      if (n % 2 == 0)
        seed.Insert(key.c_str(), "int", std::string("lots"));
      else
        seed.Insert(key.c_str(), "int", std::to_string(n));
    }
    seed.Insert("level", "int", std::int64_t{55});
    seed.Exec("COMMIT");
  }
  PrefStore store(log_);
  ASSERT_TRUE(store.Open(file_));
  EXPECT_EQ(store.GetInt("level"), 55);
  EXPECT_EQ(store.GetInt("junk 999"), 999);
  EXPECT_EQ(Lines(LogLevel::kWarning), 21);
  EXPECT_EQ(LinesContaining(LogLevel::kWarning, "980 more rows"), 1);
}

// A table of a newer version: its columns are read by name in any order; one with columns this
// version does not know is read and never written, and nothing is moved aside.
TEST_F(PrefsTest, SaveOfANewerVersionIsReadByColumnNameAndWrittenOnlyWhenItHasNoMoreColumns) {
  const struct {
    const char* name;
    const char* table;
    bool writable;
  } kCases[] = {
      {"columns reordered", "CREATE TABLE prefs(value NOT NULL, type TEXT, key TEXT PRIMARY KEY)",
       true},
      {"an extra column",
       "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT, value NOT NULL, changed INTEGER NOT "
       "NULL DEFAULT 0)",
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file_.parent_path());
    fs::create_directories(file_.parent_path());
    {
      RawDb seed(file_, /*create=*/true);
      seed.Exec(c.table);
      seed.Insert("level", "int", std::int64_t{55});
      seed.Insert("coins", "float", 6254.5);
    }
    const std::string before = ReadFile(file_);
    sink_->Clear();
    {
      PrefStore store(log_);
      EXPECT_EQ(store.Open(file_), c.writable);
      EXPECT_EQ(store.state(),
                c.writable ? PrefStore::OpenState::kWritable : PrefStore::OpenState::kReadOnly);
      EXPECT_EQ(store.keptAside(), "");
      EXPECT_EQ(store.GetInt("level"), 55);
      EXPECT_EQ(store.GetFloat("coins"), 6254.5f);
      store.SetInt("level", 56);
      EXPECT_EQ(store.Flush(), c.writable);
      if (!c.writable) {
        EXPECT_EQ(LinesContaining(LogLevel::kError, "newer version"), 1);
        EXPECT_EQ(LinesContaining(LogLevel::kError, "\"changed\""), 1);
      }
    }
    RawDb after(file_);
    EXPECT_EQ(after.Text("SELECT value FROM prefs WHERE key = 'level'"), c.writable ? "56" : "55");
    if (!c.writable) {
      EXPECT_EQ(ReadFile(file_), before);
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(file_.parent_path()))
      files += entry.path().filename().string().find("damaged") != std::string::npos;
    EXPECT_EQ(files, 0);
  }
}

TEST_F(PrefsTest, DamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
  const fs::path folder = file_.parent_path();
  fs::create_directories(folder);
  auto real_database = [&](const fs::path& target) {
    PrefStore store(log_);
    EXPECT_TRUE(store.Open(target));
    for (int n = 0; n < 400; ++n) {
      store.SetInt("a fairly long key to fill many pages " + std::to_string(n), n);
    }
  };
  struct Damage {
    const char* name;
    std::function<void()> make;
    const char* says;  // part of the error line that tells what was wrong
  };
  std::vector<Damage> cases = {
      {"random bytes with a journal",
       [&] {
         WriteFile(file_, RandomBytes(8192, 1));
         WriteFile(file_.string() + "-wal", RandomBytes(3000, 2));
       },
       "not a database"},
      {"text file", [&] { WriteFile(file_, "volume=0.8\nmusic=on\nThis was never a database.\n"); },
       "not a database"},
      {"truncated database",
       [&] {
         const fs::path whole = folder / "whole.sqlite3";
         real_database(whole);
         ASSERT_FALSE(fs::exists(whole.string() + "-wal"));
         const std::string bytes = ReadFile(whole);
         ASSERT_GT(bytes.size(), 16384u);
         WriteFile(file_, bytes.substr(0, bytes.size() / 2));
         fs::remove(whole);
       },
       "malformed"},
      {"prefs table of another shape",
       [&] {
         RawDb raw(file_, /*create=*/true);
         raw.Exec(
             "CREATE TABLE prefs(name TEXT, amount INTEGER); INSERT INTO prefs VALUES('a', 1)");
       },
       "columns"},
  };
  // A page of the table overwritten: the quick check finds many faults, reported on one line.
  cases.push_back({"overwritten page",
                   [&] {
                     {
                       RawDb raw(file_, /*create=*/true);
                       raw.Exec(
                           "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value "
                           "NOT NULL); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                           "FROM n WHERE i < 400) INSERT INTO prefs SELECT 'a fairly long key to "
                           "fill many pages ' || i, 'int', i FROM n");
                     }
                     std::string bytes = ReadFile(file_);
                     // The cell pointers of the last leaf page of the table (type 13) point
                     // past its end; the root and the schema stay readable.
                     std::size_t leaf = bytes.size() / 4096 - 1;
                     while (leaf > 1 && bytes[leaf * 4096] != 13) --leaf;
                     ASSERT_GT(leaf, 1u);
                     bytes.replace(leaf * 4096 + 8, 40, std::string(40, '\xff'));
                     WriteFile(file_, bytes);
                   },
                   "quick_check failed: *** in database main *** On tree page"});

  auto damaged_files = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("prefs.sqlite3.damaged-")) names.insert(name);
    }
    return names;
  };

  // All cases use the same folder, quickly one after the other: each needs a name of its own.
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file_.string() + suffix);
    damage.make();
    std::vector<std::pair<std::string, std::string>> originals;  // suffix, bytes
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const fs::path part = file_.string() + suffix;
      if (fs::exists(part)) originals.emplace_back(suffix, ReadFile(part));
    }
    const std::set<std::string> before = damaged_files();
    sink_->Clear();
    {
      PrefStore store(log_);
      EXPECT_TRUE(store.Open(file_));
      EXPECT_EQ(Lines(LogLevel::kError), 1);
      EXPECT_TRUE(sink_->Contains(LogLevel::kError, file_.string()));
      EXPECT_TRUE(sink_->Contains(LogLevel::kError, damage.says))
          << (sink_->lines().empty() ? "" : sink_->lines().front().text);
      for (const LogLine& line : sink_->lines()) {
        EXPECT_EQ(line.text.find('\n'), std::string::npos) << "a log line in two: " << line.text;
      }
      EXPECT_FALSE(store.HasKey("a fairly long key to fill many pages 0"));
      EXPECT_FALSE(store.HasKey("a"));
      store.SetInt("written after", 1);
      EXPECT_TRUE(store.Flush());
    }
    std::set<std::string> added;
    for (const std::string& name : damaged_files()) {
      if (!before.contains(name)) added.insert(name);
    }
    // The file and its companions (opening it may have added an -shm) share one new name.
    ASSERT_FALSE(added.empty());
    const fs::path kept = folder / *added.begin();  // the shortest name: the file itself
    for (const std::string& name : added) EXPECT_TRUE(name.starts_with(kept.filename().string()));
    EXPECT_LE(originals.size(), added.size());
    EXPECT_TRUE(sink_->Contains(LogLevel::kError, kept.string()));
    for (const auto& [suffix, bytes] : originals) {
      const fs::path part = kept.string() + suffix;
      fs::permissions(part, fs::perms::owner_read, fs::perm_options::add);
      EXPECT_TRUE(ReadFile(part) == bytes) << part << " does not hold the original bytes";
    }
    PrefStore reopened(log_);
    ASSERT_TRUE(reopened.Open(file_));
    EXPECT_EQ(reopened.GetInt("written after"), 1);
    EXPECT_EQ(Lines(LogLevel::kError), 1);
  }
}

// Writes that fail and then work again: the values wait in memory and the next flush saves all.
TEST_F(PrefsTest, FileReplacedByAFolderKeepsValuesAndALaterFlushSavesEverything) {
  PrefStore store(log_);
  ASSERT_TRUE(store.Open(file_));
  store.SetInt("saved before", 1);
  ASSERT_TRUE(store.Flush());
  // On POSIX an open file lives on after its name is removed, so a connection could keep writing
  // to a file nobody can reach. The flush below must notice that the path no longer leads there
  // and fail.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file_.string() + suffix);
  fs::create_directory(file_);

  store.SetFloat("changed after", 2.5f);
  EXPECT_FALSE(store.Flush());
  EXPECT_TRUE(store.dirty());
  EXPECT_EQ(Lines(LogLevel::kWarning), 1);
  EXPECT_TRUE(sink_->Contains(LogLevel::kWarning, file_.string()));
  EXPECT_TRUE(sink_->Contains(LogLevel::kWarning, "unable to open database file"));
  EXPECT_EQ(store.GetInt("saved before"), 1);
  EXPECT_EQ(store.GetFloat("changed after"), 2.5f);
  EXPECT_TRUE(fs::is_directory(file_));  // a folder is not a damaged file to move away

  fs::remove(file_);
  ASSERT_TRUE(store.Flush());
  EXPECT_FALSE(store.dirty());
  // The new file holds every value, also the one saved to the file that went away.
  PrefStore reopened(log_);
  ASSERT_TRUE(reopened.Open(file_));
  EXPECT_EQ(reopened.GetInt("saved before"), 1);
  EXPECT_EQ(reopened.GetFloat("changed after"), 2.5f);
}

TEST_F(PrefsTest, ReadOnlyFolderKeepsValuesInMemoryUntilItBecomesWritable) {
  test_support::NoPermissionOverride as_a_player;
  // If the folder accepted writes in spite of its mode, Open would succeed and the rest of the
  // test would prove nothing.
  ASSERT_TRUE(PermissionsAreEnforced(dir_.path()));
  const fs::path folder = file_.parent_path();
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  PrefStore store(log_);
  EXPECT_FALSE(store.Open(file_));
  EXPECT_TRUE(sink_->Contains(LogLevel::kError, file_.string()));
  store.SetInt("_levelNo", 5);
  // A failed Open leaves a usable store: values are set and read from memory, and each flush may
  // try the file again.
  EXPECT_FALSE(store.Flush());
  EXPECT_TRUE(sink_->Contains(LogLevel::kWarning, file_.string()));
  EXPECT_TRUE(store.dirty());
  EXPECT_EQ(store.GetInt("_levelNo"), 5);

  fs::permissions(folder, fs::perms::owner_all);
  // Open is not called again; the flush has to create the database itself once the folder allows
  // it.
  ASSERT_TRUE(store.Flush());
  PrefStore reopened(log_);
  ASSERT_TRUE(reopened.Open(file_));
  EXPECT_EQ(reopened.GetInt("_levelNo"), 5);
}

// The game writes these together when a piece of work is paid; a save holds all or none.
constexpr const char* kGroupInts[] = {"_levelNo", "_speedLvl", "_diggerLvl"};
// Eight floats, with the three ints above, make the 11 keys that the kill test expects to find
// together.
constexpr const char* kGroupFloats[] = {
    "_coinsTotal",   "_diamondsTotal",          "_speedCoins", "_diggerWorkerCoins",
    "_earningCoins", "_rateOfCurrentWorkDoing", "_earningLvl", "_timeToCompleteLevel"};

TEST_F(PrefsTest, KeysWrittenInOneFrameSurviveAHardKillWholeOrNotAtAll) {
  // The fixed seed repeats the same pauses on each run, but where in a save the kill lands still
  // depends on scheduling, hence the 20 rounds.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> pause_us(1000, 30000);
  int rounds_with_values = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Log quiet;
      PrefStore store(quiet);
      store.Open(file_);
      // Far more rounds than fit into 30 ms, so the child is normally still saving when it is
      // killed. Each pass gives all keys the same number before a single flush, so a mixture of
      // two saves would show as unequal values. Should the loop end, _exit leaves without running
      // the test's destructors in the child.
      for (int i = 1; i < 100'000'000; ++i) {
        for (const char* key : kGroupInts) store.SetInt(key, i);
        for (const char* key : kGroupFloats) store.SetFloat(key, static_cast<float>(i));
        store.Flush();
      }
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(rng)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // Waits until the child is really gone, and its file locks with it, before the file is opened
    // here.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));

    // The child may die before it has created the file, which is a valid outcome.
    if (fs::exists(file_)) {
      RawDb raw(file_);
      EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
    }
    sink_->Clear();
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(file_));
    EXPECT_TRUE(sink_->lines().empty());
    int present = 0;
    for (const char* key : kGroupInts) present += store.HasKey(key) ? 1 : 0;
    for (const char* key : kGroupFloats) present += store.HasKey(key) ? 1 : 0;
    // Killed before its first save was complete: none of the keys is the "not at all" half of the
    // rule.
    if (present == 0) continue;
    ASSERT_EQ(present, 11);
    const int value = store.GetInt(kGroupInts[0], -1);
    // The child counts from 1, so a smaller number cannot come from a save; -1 would mean that the
    // key is not an int.
    EXPECT_GT(value, 0);
    for (const char* key : kGroupInts) EXPECT_EQ(store.GetInt(key, -1), value) << key;
    for (const char* key : kGroupFloats) {
      EXPECT_EQ(store.GetFloat(key, -1.0f), static_cast<float>(value)) << key;
    }
    ++rounds_with_values;
    // Start the next round empty, so that values there come from the next child alone.
    store.DeleteAll();
    ASSERT_TRUE(store.Flush());
  }
  // Without this the test would also pass if each child died too early to save, having checked
  // nothing.
  EXPECT_GT(rounds_with_values, 0) << "no child got a save through before it was killed";
}

// The names of the files beside the store that a damaged store was moved to.
std::set<std::string> KeptAside(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".damaged-") != std::string::npos)
      names.insert(entry.path().filename().string());
  return names;
}

// A healthy save that cannot be written at start (a read-only file, folder or file system) is
// read, not called damaged: play goes on from its values, one warning tells of the failing
// saves however many there are, and once writing works the file gets the saved values with the
// changes of play on top.
TEST_F(PrefsTest, UnwritableSaveIsPlayedOnAndWrittenOnceItCanBe) {
  struct Lock {
    const char* name;
    const char* says;  // part of the error at open
    std::function<bool(const fs::path& folder)> lock;
    std::function<bool(const fs::path& folder)> unlock;
  };
  std::optional<test_support::Mount> view;
  const Lock kLocks[] = {
      {"read-only file", "Permission denied",
       [&](const fs::path&) {
         fs::permissions(file_, fs::perms::owner_read);
         return true;
       },
       [&](const fs::path&) {
         fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
         return true;
       }},
      {"read-only folder", "",
       [&](const fs::path& folder) {
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
         return true;
       },
       [&](const fs::path& folder) {
         fs::permissions(folder, fs::perms::owner_all);
         return true;
       }},
      {"read-only file system", "Read-only file system",
       [&](const fs::path& folder) {
         view.emplace(test_support::Mount::ReadOnlyView(folder, folder));
         return view->ok();
       },
       [&](const fs::path&) { return view->Remount(false); }},
  };
  test_support::NoPermissionOverride as_a_player;
  const fs::path folder = file_.parent_path();
  for (const Lock& lock : kLocks) {
    SCOPED_TRACE(lock.name);
    fs::remove_all(folder);
    {
      PrefStore seed(log_);
      ASSERT_TRUE(seed.Open(file_));
      seed.SetInt("_levelNo", 5);
      seed.SetFloat("_coinsTotal", 2.5f);
    }
    const std::string bytes = ReadFile(file_);
    ASSERT_TRUE(lock.lock(folder)) << (view ? view->error() : "");
    sink_->Clear();
    {
      PrefStore store(log_);
      EXPECT_FALSE(store.Open(file_));
      EXPECT_EQ(store.state(), PrefStore::OpenState::kReadOnly);
      EXPECT_EQ(store.GetInt("_levelNo"), 5);
      EXPECT_EQ(store.GetFloat("_coinsTotal"), 2.5f);
      EXPECT_EQ(Lines(LogLevel::kError), 1);
      EXPECT_EQ(LinesContaining(LogLevel::kError, lock.says), 1);
      EXPECT_EQ(LinesContaining(LogLevel::kError, "No such file or directory"), 0);
      store.SetInt("_levelNo", 6);
      for (int n = 0; n < 5; ++n) EXPECT_FALSE(store.Flush());
      EXPECT_EQ(Lines(LogLevel::kWarning), 1);
      EXPECT_FALSE(store.saveProblem().empty());
      EXPECT_EQ(ReadFile(file_), bytes);
      EXPECT_TRUE(KeptAside(folder).empty());

      ASSERT_TRUE(lock.unlock(folder));
      EXPECT_TRUE(store.Flush()) << store.saveProblem();
      EXPECT_TRUE(store.saveProblem().empty());
      EXPECT_EQ(LinesContaining(LogLevel::kInfo, "works again"), 1);
    }
    view.reset();
    PrefStore reopened(log_);
    ASSERT_TRUE(reopened.Open(file_));
    EXPECT_EQ(reopened.GetInt("_levelNo"), 6);
    EXPECT_EQ(reopened.GetFloat("_coinsTotal"), 2.5f);
  }
}

// Whatever the start could not read, the file's values win over what a fresh start put in
// memory once the file can be used: a save that could not be read, and a save that appears in a
// folder that could not be written at start.
TEST_F(PrefsTest, SaveThatCouldNotBeReadWinsOverAFreshStart) {
  test_support::NoPermissionOverride as_a_player;
  const fs::path folder = file_.parent_path();
  auto seed = [&] {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(file_));
    store.SetInt("_levelNo", 7);
    store.SetInt("_speedLvl", 11);
  };
  struct Start {
    const char* name;
    PrefStore::OpenState state;
    std::function<void()> before_open, after_open;
  };
  const Start kStarts[] = {
      {"unreadable save", PrefStore::OpenState::kUnreadable,
       [&] {
         seed();
         fs::permissions(file_, fs::perms::none);
       },
       [&] { fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write); }},
      {"save out of reach until later", PrefStore::OpenState::kMemoryOnly,
       [&] {
         fs::create_directories(folder);
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
       },
       [&] {
         fs::permissions(folder, fs::perms::owner_all);
         seed();
       }},
  };
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.name);
    fs::remove_all(folder);
    start.before_open();
    const std::string bytes = fs::exists(file_) ? ReadFile(file_) : "";
    sink_->Clear();
    PrefStore store(log_);
    EXPECT_FALSE(store.Open(file_));
    EXPECT_EQ(store.state(), start.state);
    EXPECT_EQ(Lines(LogLevel::kError), 1);
    if (start.state == PrefStore::OpenState::kUnreadable) {
      EXPECT_TRUE(sink_->Contains(LogLevel::kError, "cannot read " + file_.string()));
      EXPECT_TRUE(sink_->Contains(LogLevel::kError, "Permission denied"));
    }
    // A fresh start, as the economy's first run writes it.
    store.SetInt("_levelNo", 1);
    store.SetInt("_speedLvl", 1);
    store.SetInt("_oncePrefs", 1);
    EXPECT_FALSE(store.Flush());
    if (!bytes.empty()) {
      fs::permissions(file_, fs::perms::owner_read, fs::perm_options::add);
      EXPECT_EQ(ReadFile(file_), bytes);
    }
    EXPECT_TRUE(KeptAside(folder).empty());

    start.after_open();
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(store.GetInt("_levelNo"), 7);
    EXPECT_EQ(store.GetInt("_speedLvl"), 11);
    PrefStore reopened(log_);
    ASSERT_TRUE(reopened.Open(file_));
    EXPECT_EQ(reopened.GetInt("_levelNo"), 7);
    EXPECT_EQ(reopened.GetInt("_speedLvl"), 11);
    EXPECT_EQ(reopened.GetInt("_oncePrefs"), 1);
  }
}

// A save every second for an hour of play leaves a write-ahead log of some dozens of pages, not
// one that grows to megabytes beside a save of a few kilobytes.
// A write-ahead log of another database put beside the save (or a stray one of no database) is
// kept aside under a new name and never replayed into it: the save reads and stays as it was.
TEST_F(PrefsTest, LogOfAnotherDatabaseIsKeptAsideUnapplied) {
  const struct {
    const char* name;
    int page_size;  // of the database the log comes from; 0: bytes that are no log at all
  } kCases[] = {{"pages of 1024 bytes", 1024}, {"pages of 65536 bytes", 65536}, {"no log", 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path() / "profile");
    fs::create_directories(file_.parent_path());
    {
      PrefStore store(log_);
      ASSERT_TRUE(store.Open(file_));
      store.SetInt("level", 55);
      store.SetFloat("coins", 6254.5f);
      ASSERT_TRUE(store.Flush());
    }
    ASSERT_FALSE(fs::exists(file_.string() + "-wal"));
    const fs::path other = dir_.path() / "other.db";
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(other.string() + suffix);
    std::string foreign = RandomBytes(4096, 7);
    if (c.page_size != 0) {
      // The other database stays open, so its log is not checkpointed away.
      RawDb db(other, /*create=*/true);
      db.Exec(("PRAGMA page_size=" + std::to_string(c.page_size)).c_str());
      db.Exec("PRAGMA journal_mode=wal");
      db.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT, value)");
      db.Exec("INSERT INTO prefs VALUES('level', 'int', 1), ('coins', 'float', 24.5)");
      foreign = ReadFile(other.string() + "-wal");
      ASSERT_GE(foreign.size(), 32u);
    }
    WriteFile(file_.string() + "-wal", foreign);
    const int errors_before = Lines(LogLevel::kError);
    {
      PrefStore store(log_);
      ASSERT_TRUE(store.Open(file_));
      EXPECT_EQ(store.keptAside(), "");
      EXPECT_EQ(store.GetInt("level"), 55);
      EXPECT_EQ(store.GetFloat("coins"), 6254.5f);
      EXPECT_EQ(Lines(LogLevel::kError), errors_before + 1);
      EXPECT_EQ(LinesContaining(LogLevel::kError, "is not the log of"), errors_before + 1);
    }
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(file_.parent_path())) {
      if (entry.path().filename().string().rfind("prefs.sqlite3-wal.foreign-", 0) != 0) continue;
      ++kept;
      EXPECT_EQ(ReadFile(entry.path()), foreign);
    }
    EXPECT_EQ(kept, 1);
    RawDb after(file_);
    EXPECT_EQ(after.Text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(after.Text("SELECT value FROM prefs WHERE key = 'level'"), "55");
  }
}

// A save every second for an hour of play leaves a write-ahead log of some dozens of pages, not
// one that grows to megabytes beside a save of a few kilobytes.
TEST_F(PrefsTest, WriteAheadLogStaysSmall) {
  PrefStore store(log_);
  ASSERT_TRUE(store.Open(file_));
  const fs::path wal = file_.string() + "-wal";
  std::uintmax_t largest = 0;
  for (int second = 0; second < 3600; ++second) {
    for (const char* key : kGroupInts) store.SetInt(key, second);
    for (const char* key : kGroupFloats) store.SetFloat(key, static_cast<float>(second) / 7);
    // Adds a new key each 300 seconds, 12 in the hour, so the table grows a little while the other
    // keys are rewritten.
    store.SetInt("totalPartsHaveBuildBuilding" + std::to_string(second / 300), second % 300);
    ASSERT_TRUE(store.Flush());
    std::error_code ec;
    // On an error file_size returns the largest possible number, so a missing log would also fail
    // the limit below instead of passing as size zero.
    largest = std::max(largest, fs::file_size(wal, ec));
  }
  // At SQLite's default page size a log frame takes 4096 bytes plus a 24-byte header, so 512 KiB
  // has room for 127 of them.
  EXPECT_LE(largest, 512u * 1024) << "the log grew to " << largest << " bytes";
}

// A full disk: the save fails, says so once however often it is tried, keeps every value, and
// writes them all as soon as there is room again; the log does not hold on to the space.
// A new profile on a disk with 128 KB free (the game keeps progress down to about 64 KB; before
// its table went into the file at once it needed some 240 KB) saves from its first flush on.
TEST_F(PrefsTest, NewFileOnANearlyFullDiskSavesFromTheFirstFlush) {
  test_support::Mount disk = test_support::Mount::SmallDisk(file_.parent_path(), 128 * 1024);
  if (!disk.ok()) GTEST_SKIP() << disk.error();
  PrefStore store(log_);
  ASSERT_TRUE(store.Open(file_));
  for (int round = 0; round < 20; ++round) {
    for (int n = 0; n < 40; ++n) store.SetInt("key " + std::to_string(n), round);
    ASSERT_TRUE(store.Flush()) << "round " << round << ": " << store.saveProblem();
  }
  EXPECT_EQ(Lines(LogLevel::kWarning), 0);
}

// A full disk: the save fails, says so once however often it is tried, keeps every value, and
// writes them all as soon as there is room again; the log does not hold on to the space.
TEST_F(PrefsTest, FullDiskIsReportedOnceAndSavedWhenThereIsRoom) {
  const fs::path folder = file_.parent_path();
  test_support::Mount disk = test_support::Mount::SmallDisk(folder, 1024 * 1024);
  if (!disk.ok()) GTEST_SKIP() << disk.error();
  // Declared after the disk and therefore destroyed before it, so the store closes its files while
  // the disk is still there.
  PrefStore store(log_);
  ASSERT_TRUE(store.Open(file_));
  store.SetInt("_levelNo", 3);
  ASSERT_TRUE(store.Flush());
  // Fill what is left.
  {
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Writes blocks until the stream fails, which is how the disk tells that it is full.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  sink_->Clear();
  // Each round adds 100 new keys, 3000 in the end, so the unsaved data keeps growing while each
  // attempt fails.
  for (int round = 0; round < 30; ++round) {
    for (int n = 0; n < 100; ++n)
      store.SetInt("a key that needs room of its own " + std::to_string(round * 100 + n), n);
    store.SetInt("_levelNo", 4 + round);
    EXPECT_FALSE(store.Flush());
  }
  EXPECT_EQ(Lines(LogLevel::kWarning), 1);
  EXPECT_EQ(LinesContaining(LogLevel::kWarning, "full"), 1);
  // Thirty failed flushes with no success in between count as one problem.
  EXPECT_EQ(store.saveProblemCount(), 1);

  fs::remove(folder / "filler");
  ASSERT_TRUE(store.Flush()) << store.saveProblem();
  EXPECT_EQ(LinesContaining(LogLevel::kInfo, "works again"), 1);
  PrefStore reopened(log_);
  ASSERT_TRUE(reopened.Open(file_));
  // The last round set 4 + 29 = 33, and key 2999 came from round 29 with n = 99, so both show that
  // the newest values were saved, not those of the first failed flush.
  EXPECT_EQ(reopened.GetInt("_levelNo"), 33);
  EXPECT_EQ(reopened.GetInt("a key that needs room of its own 2999"), 99);
}

}  // namespace
}  // namespace engine
