// The UI dump from the real binary: what it writes, headless, at the asked moment; and a clear
// message when it cannot write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "../frontend/process.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

// Launches the binary named by DIGSITE_BIN as a child process and judges it by its exit code, its
// captured output and the JSON file it leaves. The first test fills a fresh profile through the
// sqlite3 command before the launch, then parses the dump and looks elements up by name. The
// second provokes a wrong command line and then a path that cannot be written. Without the
// variable both tests skip, which they recognise by the empty path.
std::string Binary() {
  const char* bin = std::getenv("DIGSITE_BIN");
  return bin ? bin : "";
}

// A profile whose current level is 1, as after choosing the first level.
void SeedLevelOne(const std::filesystem::path& profile) {
  const auto store = (profile / "prefs.sqlite3").string();
  // CREATE TABLE has no IF NOT EXISTS, so the profile must not hold this table yet; a second call
  // on one folder would fail.
  const auto r = testproc::Run(
      {"sqlite3", store,
       "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
       "('int','float')), value NOT NULL); INSERT INTO prefs VALUES('_Level','int',1);"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
}

// The first match wins when names repeat. The result points into `dump`, which must outlive it;
// nullptr means no such element.
const json* FindElement(const json& dump, const std::string& name) {
  for (const json& e : dump["elements"])
    if (e["name"] == name) return &e;
  return nullptr;
}

TEST(UiDump, HeadlessRunWritesTheLaidOutUiAtTheAskedMoment) {
  if (Binary().empty()) GTEST_SKIP() << "DIGSITE_BIN is not set";
  if (!testproc::OnPath("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  test_support::TempFolder dir("ui-dump-test");
  SeedLevelOne(dir.path());
  const auto file = (dir.path() / "ui.json").string();
  const auto r =
      testproc::Run({Binary(), "--headless", "--profile", dir.path().string(), "--start-scene",
                     "GamePlay", "--size", "360x640", "--ui-dump", file, "--at", "56"});
  // Checked before the file is opened, because json::parse throws on an empty or absent file and
  // would hide the program's own message.
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::ifstream in(file);
  const json dump = json::parse(in);
  EXPECT_EQ(dump["scene"], "GamePlay");
  // One frame of slack: at 60 frames per second the dump may fall between about 55.983 and 56.017.
  EXPECT_NEAR(dump["time"].get<double>(), 56, 1.0 / 60);
  EXPECT_EQ(dump["width"], 360);
  EXPECT_EQ(dump["height"], 640);
  // The level-complete panel opened at 55 s: its plain claim is there, bound and reachable.
  const json* claim = FindElement(dump, "BtnClaim");
  ASSERT_NE(claim, nullptr) << dump.dump(1);
  EXPECT_EQ((*claim)["kind"], "button");
  EXPECT_EQ((*claim)["text"], "CLAIM");
  EXPECT_EQ((*claim)["operations"], json::array({"ClaimReward"}));
  EXPECT_TRUE((*claim)["interactable"].get<bool>());
  EXPECT_TRUE((*claim)["pressable"].get<bool>());
  // Only the horizontal extent is bounded: with x = 100 and w = 160 the right edge is 260, within
  // the 360 asked for.
  const json& rect = (*claim)["rect"];
  EXPECT_GT(rect["w"].get<double>(), 0);
  EXPECT_GE(rect["x"].get<double>(), 0);
  EXPECT_LE(rect["x"].get<double>() + rect["w"].get<double>(), 360);
  // Texts come with their words, images with no text.
  const json* balance = FindElement(dump, "CoinsText");
  ASSERT_NE(balance, nullptr);
  EXPECT_EQ((*balance)["kind"], "text");
  // rfind with position 0 can match only at the start, so this means "begins with $".
  EXPECT_EQ((*balance)["text"].get<std::string>().rfind("$", 0), 0u) << (*balance)["text"];
}

TEST(UiDump, RefusesWithoutAMomentAndSaysWhenItCannotWrite) {
  if (Binary().empty()) GTEST_SKIP() << "DIGSITE_BIN is not set";
  test_support::TempFolder dir("ui-dump-test");
  const auto no_at = testproc::Run({Binary(), "--headless", "--ui-dump", "x.json"});
  EXPECT_EQ(no_at.exit_code, 2) << no_at.output;
  EXPECT_NE(no_at.output.find("--ui-dump needs --at"), std::string::npos) << no_at.output;

  // The parent folder is never created, so opening the file fails although the arguments are
  // complete; hence exit code 1 here and 2 above.
  const auto blocked = (dir.path() / "no-such-folder" / "ui.json").string();
  const auto r = testproc::Run({Binary(), "--headless", "--profile", dir.path().string(),
                                "--start-scene", "MainMenu", "--ui-dump", blocked, "--at", "1"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("cannot write the UI dump"), std::string::npos) << r.output;
}

}  // namespace
