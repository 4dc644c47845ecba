// The UI dump from the real binary: what it writes, headless, at the asked moment; and a clear
// message when it cannot write.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "../frontend/process.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

std::string Binary() {
  const char* bin = std::getenv("DIGSITE_BIN");
  return bin ? bin : "";
}

// A profile whose current level is 1, as after choosing the first level; `consented` also has
// the privacy policy accepted.
void SeedLevelOne(const std::filesystem::path& profile, bool consented = false) {
  std::filesystem::create_directories(profile);
  const auto store = (profile / "prefs.sqlite3").string();
  const auto r = testproc::Run(
      {"sqlite3", store,
       std::string(
           "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
           "('int','float')), value NOT NULL); INSERT INTO prefs VALUES('_Level','int',1);") +
           (consented ? "INSERT INTO prefs VALUES('_privacy','int',1);" : "")});
  ASSERT_EQ(r.exit_code, 0) << r.output;
}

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
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::ifstream in(file);
  const json dump = json::parse(in);
  EXPECT_EQ(dump["scene"], "GamePlay");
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
  const json& rect = (*claim)["rect"];
  EXPECT_GT(rect["w"].get<double>(), 0);
  EXPECT_GE(rect["x"].get<double>(), 0);
  EXPECT_LE(rect["x"].get<double>() + rect["w"].get<double>(), 360);
  // Texts come with their words, images with no text.
  const json* balance = FindElement(dump, "CoinsText");
  ASSERT_NE(balance, nullptr);
  EXPECT_EQ((*balance)["kind"], "text");
  EXPECT_EQ((*balance)["text"].get<std::string>().rfind("$", 0), 0u) << (*balance)["text"];
}

TEST(UiDump, RefusesWithoutAMomentAndSaysWhenItCannotWrite) {
  if (Binary().empty()) GTEST_SKIP() << "DIGSITE_BIN is not set";
  test_support::TempFolder dir("ui-dump-test");
  const auto no_at = testproc::Run({Binary(), "--headless", "--ui-dump", "x.json"});
  EXPECT_EQ(no_at.exit_code, 2) << no_at.output;
  EXPECT_NE(no_at.output.find("--ui-dump needs --at"), std::string::npos) << no_at.output;

  const auto blocked = (dir.path() / "no-such-folder" / "ui.json").string();
  const auto r = testproc::Run({Binary(), "--headless", "--profile", dir.path().string(),
                                "--start-scene", "MainMenu", "--ui-dump", blocked, "--at", "1"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("cannot write the UI dump"), std::string::npos) << r.output;
}

// The "Welcome back" panel an hour after the last play, at every window size: shown over the
// HUD with its texts, and its two buttons the only ones a tap reaches, apart from each other and
// inside the window.
TEST(UiDump, WelcomeBackPanelAtEverySize) {
  if (Binary().empty()) GTEST_SKIP() << "DIGSITE_BIN is not set";
  if (!testproc::OnPath("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  test_support::TempFolder dir("ui-dump-test");
  const auto played = dir.path() / "played";
  SeedLevelOne(played, /*consented=*/true);
  // The claim bot takes each level reward: one left on screen would be offered again first.
  const auto warm =
      testproc::Run({Binary(), "--headless", "--profile", played.string(), "--start-scene",
                     "GamePlay", "--seconds", "120", "--bot", "claim"});
  ASSERT_EQ(warm.exit_code, 0) << warm.output;
  for (const auto& [w, h] :
       {std::pair{540, 960}, {360, 640}, {1080, 1920}, {960, 540}, {800, 960}, {540, 400}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    // Each run starts from the same profile: a dump run stores the offer it did not collect.
    // At 2 s the video network has loaded the video COLLECT X2 asks for.
    const auto profile = dir.path() / size;
    std::filesystem::copy(played, profile, std::filesystem::copy_options::recursive);
    const auto file = (dir.path() / (size + ".json")).string();
    const auto r = testproc::Run({Binary(), "--headless", "--profile", profile.string(),
                                  "--start-scene", "GamePlay", "--away", "3600", "--size", size,
                                  "--ui-dump", file, "--at", "2"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::ifstream in(file);
    const json dump = json::parse(in);
    const json* away = FindElement(dump, "TimeAway");
    ASSERT_NE(away, nullptr) << "no panel";
    EXPECT_EQ((*away)["text"], "You were away for 1 h 00 min");
    bool welcome = false;
    for (const json& e : dump["elements"]) welcome = welcome || e["text"] == "Welcome back";
    EXPECT_TRUE(welcome);
    std::vector<const json*> pressable;
    for (const json& e : dump["elements"])
      if (e.value("pressable", false)) pressable.push_back(&e);
    ASSERT_EQ(pressable.size(), 2u) << dump.dump(1);
    EXPECT_EQ((*pressable[0])["name"], "BtnCollect");
    EXPECT_EQ((*pressable[1])["name"], "BtnCollectX2");
    auto edges = [](const json& e) {
      const json& rect = e["rect"];
      const double x = rect["x"], y = rect["y"];
      return std::array<double, 4>{x, y, x + rect["w"].get<double>(), y + rect["h"].get<double>()};
    };
    const auto a = edges(*pressable[0]), b = edges(*pressable[1]);
    EXPECT_TRUE(a[2] <= b[0] || b[2] <= a[0] || a[3] <= b[1] || b[3] <= a[1]) << "they overlap";
    for (const auto& e : {a, b}) {
      EXPECT_GE(e[0], 0);
      EXPECT_GE(e[1], 0);
      EXPECT_LE(e[2], w);
      EXPECT_LE(e[3], h);
    }
  }
}

}  // namespace
