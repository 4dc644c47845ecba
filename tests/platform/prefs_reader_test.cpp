// Another program holding a read transaction open on the save (the sqlite3 tool after BEGIN and
// a SELECT) keeps the log from going into the file: the game's saves must not grow it without
// bound meanwhile, say so once, and put everything into the file once the program lets go.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/prefs.h"
#include "support/store_test.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(PrefsReader, AReaderHoldingTheSaveOpenDoesNotGrowTheLogWithoutBound) {
  test_support::TempFolder dir("prefs-reader-test");
  const fs::path file = dir.path() / "prefs.sqlite3";
  Log log;
  auto sink = std::make_shared<MemoryLogSink>();
  log.AddSink(sink);
  PrefStore store(log);
  ASSERT_TRUE(store.Open(file));
  store.SetInt("level", 1);
  ASSERT_TRUE(store.Flush());

  test_support::OtherProgram reader(file, "BEGIN; SELECT count(*) FROM prefs", "COMMIT");
  ASSERT_TRUE(reader.ran());

  // Six hours of play, a save offered every second: the game's dozen keys each time.
  const fs::path wal = file.string() + "-wal";
  std::uintmax_t largest = 0;
  double now = 0;
  auto play = [&](int seconds) {
    for (int n = 0; n < seconds; ++n, now += 1.0) {
      for (int k = 0; k < 12; ++k) store.SetInt("key " + std::to_string(k), n * 12 + k);
      store.Tick(now);
      std::error_code ec;
      largest = std::max(largest, fs::file_size(wal, ec));
    }
  };
  play(6 * 3600);
  EXPECT_LE(largest, (4u << 20) + (64u << 10)) << "the log grew to " << largest << " bytes";
  EXPECT_EQ(sink->lines().size(), 1u);
  EXPECT_TRUE(sink->Contains(LogLevel::kWarning, "another program is holding"));

  ASSERT_TRUE(reader.Release());
  play(120);
  EXPECT_TRUE(sink->Contains(LogLevel::kInfo, "go into"));
  ASSERT_TRUE(store.Flush());
  std::error_code ec;
  EXPECT_LE(fs::file_size(wal, ec), 512u << 10);
  PrefStore reopened(log);
  ASSERT_TRUE(reopened.Open(file));
  EXPECT_EQ(reopened.GetInt("key 11"), 119 * 12 + 11);
}

}  // namespace
}  // namespace engine
