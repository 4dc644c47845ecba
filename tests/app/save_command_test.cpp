// `digsite save` with the real binary: a code exported from one profile and imported into
// another gives the same stored values; without --yes and without a terminal, or with a code
// that is damaged, cut short, of a newer format or holding a value play cannot make, nothing
// changes; an import keeps the replaced town as the backup "previous"; a SIGKILL at any moment
// of an import or a restore leaves the old save or the new one whole; the rotating backups come
// from a save that loaded, never from one that did not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/prefs.h"
#include "platform/profile_lock.h"
#include "platform/save_format.h"
#include "platform/save_transfer.h"
#include "support/binary_test.h"
#include "support/files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;
using Entry = engine::PrefStore::Entry;

// The rows of a save file as another program reads them (opened for writing, so that a journal
// a kill left is rolled back or a log replayed, as the game's next start does), with SQLite's
// integrity verdict.
struct Rows {
  std::string integrity;
  std::vector<Entry> values;
};
Rows ReadRows(const fs::path& file) {
  Rows r;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    r.integrity = "cannot open";
    sqlite3_close(db);
    return r;
  }
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
  if (sqlite3_step(s) == SQLITE_ROW)
    r.integrity = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs ORDER BY key", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) {
    Entry e;
    e.key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    e.is_int = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))) == "int";
    e.number = sqlite3_column_double(s, 2);
    r.values.push_back(e);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return r;
}

// A run of the binary in a session of its own, so it has no terminal to ask on; stdin from a
// file (or /dev/null), stdout and stderr captured.
struct Child {
  pid_t pid = 0;
  fs::path out;
};
Child Start(const std::vector<std::string>& argv, const fs::path& out, const fs::path& in = {}) {
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  Child c;
  c.out = out;
  if (posix_spawn(&c.pid, args[0], &actions, &attr, args.data(), environ) != 0) c.pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return c;
}

struct Result {
  int exit_code = -1;
  std::string output;
};
Result Wait(const Child& c) {
  Result r;
  int status = 0;
  if (c.pid > 0 && waitpid(c.pid, &status, 0) == c.pid)
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.output = ReadFile(c.out);
  return r;
}

class SaveCommand : public test_support::BinaryTest {
 protected:
  SaveCommand() : BinaryTest("save-command") {}

  Result Digsite(std::vector<std::string> args, const fs::path& in = {}) {
    args.insert(args.begin(), bin_);
    return Wait(Start(args, root_ / "out.txt", in));
  }
  // A profile played headless for `seconds` with the greedy bot.
  fs::path Played(const std::string& name, int seconds) {
    const fs::path p = root_ / name;
    const auto r = Digsite({"--headless", "--start-scene", "GamePlay", "--seconds",
                            std::to_string(seconds), "--bot", "greedy", "--profile", p.string()});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return p;
  }
  fs::path Export(const fs::path& profile) {
    const fs::path code = root_ / (profile.filename().string() + ".code");
    const auto r = Digsite({"save", "export", "--profile", profile.string(), code.string()});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return code;
  }
};

TEST_F(SaveCommand, ACodeCarriesEveryStoredValueAndTheReplacedTownIsKept) {
  const fs::path from = Played("from", 240);
  const fs::path to = Played("to", 30);
  const Rows before = ReadRows(to / "prefs.sqlite3");
  const fs::path code = Export(from);
  const auto r = Digsite({"save", "import", "--profile", to.string(), "--yes", code.string()});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* row :
       {"buildings", "balance", "time played", "last played", "made", "this device", "the code"})
    EXPECT_NE(r.output.find(row), std::string::npos) << row << "\n" << r.output;
  EXPECT_EQ(ReadRows(to / "prefs.sqlite3").values, ReadRows(from / "prefs.sqlite3").values);
  EXPECT_EQ(ReadRows(to / "backups" / "prefs-previous.sqlite3").values, before.values);
  // Four minutes of play, as the statistics count it.
  EXPECT_NE(r.output.find("4 min"), std::string::npos) << r.output;

  // And back through standard input and output: the same values again.
  const auto again = Digsite({"save", "export", "--profile", to.string(), "-"});
  ASSERT_EQ(again.exit_code, 0) << again.output;
  WriteFile(root_ / "again.code", again.output);
  const fs::path third = root_ / "third";
  ASSERT_EQ(
      Digsite({"save", "import", "--profile", third.string(), "--yes", "-"}, root_ / "again.code")
          .exit_code,
      0);
  EXPECT_EQ(ReadRows(third / "prefs.sqlite3").values, ReadRows(from / "prefs.sqlite3").values);

  // The backup puts the old town back, and the imported one becomes "previous" in its turn.
  const auto back = Digsite({"save", "restore", "--profile", to.string(), "--yes", "previous"});
  ASSERT_EQ(back.exit_code, 0) << back.output;
  EXPECT_EQ(ReadRows(to / "prefs.sqlite3").values, before.values);
  EXPECT_EQ(ReadRows(to / "backups" / "prefs-previous.sqlite3").values,
            ReadRows(from / "prefs.sqlite3").values);
}

TEST_F(SaveCommand, AnImportNotAgreedToOrOfABadCodeChangesNothing) {
  const fs::path from = Played("from", 60);
  const fs::path to = Played("to", 20);
  const std::string good = ReadFile(Export(from));
  const std::string save = ReadFile(to / "prefs.sqlite3");
  auto hostile = [](const char* key, bool is_int, double number) {
    engine::SaveImage image;
    image.format = engine::kSaveFormat;
    image.game_version = "1.4.0";
    image.values = {{key, is_int, number}};
    return engine::EncodeTransferCode(image) + "\n";
  };
  std::string damaged = good;
  damaged[good.size() / 2] = damaged[good.size() / 2] == 'A' ? 'B' : 'A';
  const struct {
    const char* name;
    std::string code;
    std::vector<std::string> extra;
    int exit_code;
    const char* says;
  } kCases[] = {
      {"no --yes and no terminal", good, {}, 7, "no terminal to ask on"},
      {"damaged", damaged, {"--yes"}, 6, "damaged or incomplete"},
      {"truncated", good.substr(0, good.size() * 2 / 3), {"--yes"}, 6, "damaged or incomplete"},
      {"a newer format",
       "DS" + std::to_string(engine::kSaveFormat + 1) + good.substr(3),
       {"--yes"},
       6,
       "newer Dig Site"},
      {"a negative balance", hostile("_coinsTotal", false, -5), {"--yes"}, 6, "_coinsTotal"},
      {"level 0", hostile("_levelNo", true, 0), {"--yes"}, 6, "_levelNo"},
      {"a dig area below the first",
       hostile("currentDigArea", true, -1),
       {"--yes"},
       6,
       "currentDigArea"},
      {"not a code", "hello\n", {"--yes"}, 6, "not a Dig Site transfer code"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile(root_ / "case.code", c.code);
    std::vector<std::string> args = {"save", "import", "--profile", to.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back((root_ / "case.code").string());
    const auto r = Digsite(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("nothing"), std::string::npos) << r.output;
    EXPECT_EQ(ReadFile(to / "prefs.sqlite3"), save);
    EXPECT_FALSE(fs::exists(to / "backups" / "prefs-previous.sqlite3"));
  }

  // A profile a running game holds is left to it, however good the code.
  engine::ProfileLock lock;
  ASSERT_EQ(lock.Acquire(to), engine::ProfileLock::Outcome::kHeld);
  WriteFile(root_ / "case.code", good);
  const auto r = Digsite(
      {"save", "import", "--profile", to.string(), "--yes", (root_ / "case.code").string()});
  EXPECT_EQ(r.exit_code, 4) << r.output;
  EXPECT_NE(r.output.find("in use by another Dig Site"), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile(to / "prefs.sqlite3"), save);
}

// Killed at a random moment of an import or a restore, the save holds the old town or the new
// one, whole, and so does the backup of the old one if it is there at all.
TEST_F(SaveCommand, AKillAtAnyMomentOfAnImportOrARestoreLeavesOneTownWhole) {
  const fs::path profile = Played("profile", 20);
  // A code with many values, so that its transaction takes a while to write.
  engine::SaveImage big;
  big.format = engine::kSaveFormat;
  big.game_version = "1.4.0";
  big.values.push_back({"_levelNo", true, 7});
  for (int n = 0; n < 3000; ++n) {
    char key[48];
    std::snprintf(key, sizeof key, "totalPartsHaveBuildHouse%05d", n);
    big.values.push_back({key, true, static_cast<double>(n % 50)});
  }
  WriteFile(root_ / "big.code", engine::EncodeTransferCode(big));
  const std::vector<Entry> played = ReadRows(profile / "prefs.sqlite3").values;

  // How long one uninterrupted run takes on this machine, to spread the kills over it.
  const auto timed = [&](const std::vector<std::string>& args) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto r = Digsite(args);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 t0);
  };
  const std::vector<std::string> import = {bin_,
                                           "save",
                                           "import",
                                           "--profile",
                                           profile.string(),
                                           "--yes",
                                           (root_ / "big.code").string()};
  const std::vector<std::string> restore = {
      bin_, "save", "restore", "--profile", profile.string(), "--yes", "previous"};
  const auto span = timed({import.begin() + 1, import.end()});
  timed({restore.begin() + 1, restore.end()});
  // Every round starts from the played town with the big one as "previous": an import or a
  // restore both go from the one to the other.
  const fs::path pristine = root_ / "pristine";
  fs::copy(profile, pristine, fs::copy_options::recursive);
  ASSERT_EQ(ReadRows(pristine / "prefs.sqlite3").values, played);
  ASSERT_EQ(ReadRows(pristine / "backups" / "prefs-previous.sqlite3").values, big.values);
  std::mt19937 rng(2027);
  int saw_old = 0, saw_new = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(profile);
    fs::copy(pristine, profile, fs::copy_options::recursive);
    const Child c = Start(round % 2 == 0 ? import : restore, root_ / "kill.txt");
    ASSERT_GT(c.pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<long>(0, span.count() * 5 / 4)(rng)));
    kill(c.pid, SIGKILL);
    Wait(c);
    const Rows after = ReadRows(profile / "prefs.sqlite3");
    EXPECT_EQ(after.integrity, "ok");
    const bool is_old = after.values == played, is_new = after.values == big.values;
    EXPECT_TRUE(is_old || is_new) << after.values.size() << " values";
    saw_old += is_old;
    saw_new += is_new;
    // The backup of the replaced town is the one it had or, once it is being replaced, whole.
    const Rows kept = ReadRows(profile / "backups" / "prefs-previous.sqlite3");
    EXPECT_EQ(kept.integrity, "ok");
    EXPECT_TRUE(kept.values == big.values || kept.values == played) << kept.values.size();
    if (is_new) {
      EXPECT_EQ(kept.values, played);
    }
  }
  RecordProperty("kills_leaving_the_old_town", saw_old);
  RecordProperty("kills_leaving_the_new_town", saw_new);
  EXPECT_GT(saw_old + saw_new, 0);
}

TEST_F(SaveCommand, BackupsComeFromASaveThatLoadedAndNeverFromOneThatDidNot) {
  // The first save a run writes whole is backed up at once.
  const fs::path profile = Played("profile", 20);
  const auto list = Digsite({"save", "list", "--profile", profile.string()});
  EXPECT_EQ(list.exit_code, 0) << list.output;
  for (const char* slot : {"hour", "day", "week"}) {
    EXPECT_NE(list.output.find(slot), std::string::npos) << list.output;
    EXPECT_EQ(ReadRows(profile / "backups" / (std::string("prefs-") + slot + ".sqlite3")).integrity,
              "ok");
  }
  EXPECT_EQ(list.output.find("previous"), std::string::npos) << list.output;

  // A session of over an hour refreshes the hour's backup as it goes, from a save that landed;
  // the day's and the week's stay as they were.
  auto made = [&](const char* slot) {
    sqlite3* db = nullptr;
    sqlite3_open((profile / "backups" / (std::string("prefs-") + slot + ".sqlite3")).c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT made_at FROM backup", -1, &s, nullptr);
    const long long at = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return at;
  };
  const long long hour_at = made("hour"), day_at = made("day");
  EXPECT_GT(hour_at, 0);
  Played("profile", 3700);
  EXPECT_GE(made("hour"), hour_at + 3600);
  EXPECT_EQ(made("day"), day_at);

  // A save SQLite calls damaged is moved aside and a fresh one started: no backup is made from
  // either, and the ones there are stay as they were.
  const fs::path damaged = root_ / "damaged";
  fs::create_directories(damaged / "backups");
  fs::copy_file(profile / "backups" / "prefs-day.sqlite3",
                damaged / "backups" / "prefs-day.sqlite3");
  const std::string day = ReadFile(damaged / "backups" / "prefs-day.sqlite3");
  WriteFile(damaged / "prefs.sqlite3", std::string(4096, 'x'));
  const auto r = Digsite(
      {"--headless", "--start-scene", "GamePlay", "--seconds", "2", "--profile", damaged.string()});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(fs::exists(damaged / "backups" / "prefs-hour.sqlite3"));
  EXPECT_EQ(ReadFile(damaged / "backups" / "prefs-day.sqlite3"), day);
}

}  // namespace
