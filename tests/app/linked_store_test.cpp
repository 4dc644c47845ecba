// A save that is not a plain file in the profile: prefs.sqlite3 (or its write-ahead log) as a
// symbolic link to a file elsewhere, or a FIFO. The real binary must refuse it as a save it cannot
// read (exit code 5, saying why), without hanging and without writing to, or beside, whatever
// the link points at.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using namespace std::chrono_literals;

// Runs the game binary named by DIGSITE_BIN on one unusual store after another and checks how it
// ends, what it prints and which files it leaves. The single test walks a table: each pass empties
// the profile and the folder outside it, lets the case build its store, notes the bytes that must
// survive, then has PlayOn fork the game and wait under a deadline. The bytes are read between
// building and running, since a later reading would miss what the game had changed.
void MakeDatabase(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

struct GameRun {
  bool ended = false;  // false: still running after the bound, and killed
  int exit_code = -1;
  std::string output;
};

// The game headless on `profile`, its output to a file, killed if it has not ended within a
// bound far beyond what a refusal takes.
GameRun PlayOn(const fs::path& profile, const fs::path& out) {
  GameRun run;
  const char* bin = std::getenv("DIGSITE_BIN");
  std::vector<std::string> args = {bin,         "--headless", "--start-scene", "GamePlay",
                                   "--seconds", "1",          "--profile",     profile.string()};
  // These pointers lead into the strings of `args`, so that vector must not change or go away
  // before execv. Both are built before the fork, which leaves the child nothing to allocate.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + 60s;
  // WNOHANG makes waitpid answer 0 while the child still runs, so the loop can look at the
  // deadline between polls; a plain waitpid would hang along with the game.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    // The blocking waitpid after the kill reaps the child, so it is gone and has stopped writing
    // before its output is read. `ended` stays false on this path.
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.output = ReadFile(out);
      return run;
    }
    std::this_thread::sleep_for(5ms);
  }
  run.ended = true;
  // A death by signal becomes 128 plus its number, as shells report it: an abort (6) reads as 134
  // and cannot pass for the expected 5.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = ReadFile(out);
  return run;
}

class LinkedStore : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* bin = std::getenv("DIGSITE_BIN"); bin == nullptr || *bin == 0)
      GTEST_SKIP() << "DIGSITE_BIN is not set";
    fs::remove_all(dir_);
    fs::create_directories(profile_);
    fs::create_directories(elsewhere_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Members are initialised in the order they are declared, so dir_ has to stay above the two
  // paths built from it.
  fs::path dir_ = fs::temp_directory_path() / ("digsite-linked-" + std::to_string(::getpid()));
  fs::path profile_ = dir_ / "profile";
  fs::path elsewhere_ = dir_ / "elsewhere";  // another user's folder, say
};

TEST_F(LinkedStore, SaveThatIsNoPlainFileIsRefusedAndNothingElsewhereIsWritten) {
  const fs::path store = profile_ / "prefs.sqlite3";
  const struct Case {
    const char* name;
    std::function<void()> make;
    fs::path target;  // what the link points at, which must stay as it is; empty for none
    const char* said;
  } kCases[] = {
      {"a link to an empty file",
       [&] {
         std::ofstream(elsewhere_ / "empty");
         fs::create_symlink(elsewhere_ / "empty", store);
       },
       elsewhere_ / "empty", "symbolic link"},
      {"a link to another program's database",
       [&] {
         MakeDatabase(elsewhere_ / "notes.db",
                      "CREATE TABLE notes(text); INSERT INTO notes VALUES('mine')");
         fs::create_symlink(elsewhere_ / "notes.db", store);
       },
       elsewhere_ / "notes.db", "symbolic link"},
      {"a link to a save of this game elsewhere",
       [&] {
         // The contents match the plain save of the log case below, so what is refused here is the
         // link and not the data.
         MakeDatabase(elsewhere_ / "prefs.sqlite3",
                      "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT "
                      "NULL); INSERT INTO prefs VALUES('_levelNo', 'int', 7)");
         fs::create_symlink(elsewhere_ / "prefs.sqlite3", store);
       },
       elsewhere_ / "prefs.sqlite3", "symbolic link"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0); }, {}, "FIFO"},
      {"the save's log a link to a file elsewhere",
       [&] {
         MakeDatabase(store,
                      "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT "
                      "NULL); INSERT INTO prefs VALUES('_levelNo', 'int', 7)");
         std::ofstream(elsewhere_ / "log");
         fs::create_symlink(elsewhere_ / "log", store.string() + "-wal");
       },
       elsewhere_ / "log", "symbolic link"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const fs::path& folder : {profile_, elsewhere_}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    c.make();
    const std::string target_before = c.target.empty() ? "" : ReadFile(c.target);
    // is_regular_file follows links, so this is the target's text when the store is a link. It is
    // false for a FIFO, which must not be opened here: reading one with no writer blocks.
    const std::string store_before = fs::is_regular_file(store) ? ReadFile(store) : "";

    const GameRun run = PlayOn(profile_, dir_ / "out.txt");
    ASSERT_TRUE(run.ended) << "the game hung on " << c.name << "; it said: " << run.output;
    EXPECT_EQ(run.exit_code, 5) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nothing was changed"), std::string::npos) << run.output;

    if (!c.target.empty()) {
      EXPECT_EQ(ReadFile(c.target), target_before);
      for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(c.target.string() + suffix)) << suffix;
    }
    // symlink_status does not follow links, so the store is compared only where it is a plain file
    // itself, as in the log case.
    if (fs::is_regular_file(fs::symlink_status(store))) {
      EXPECT_EQ(ReadFile(store), store_before);
    }
    for (const auto& entry : fs::directory_iterator(elsewhere_))
      EXPECT_TRUE(entry.path() == c.target || entry.path().filename() == "empty" ||
                  entry.path().filename() == "notes.db" ||
                  entry.path().filename() == "prefs.sqlite3")
          << "the game made " << entry.path();
  }
}

}  // namespace
