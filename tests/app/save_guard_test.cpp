// The real binary must never spoil a save from its command line: an output aimed at the save is
// refused before anything is written, a balance run on a profile in use waits its turn, taps and
// the UI dump still come after a tap has paused the game, a full disk under the log is an
// error, and a headless run never starts a browser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/process.h"
#include "platform/profile_lock.h"
#include "support/binary_test.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

class SaveGuard : public test_support::BinaryTest {
 protected:
  SaveGuard() : BinaryTest("save-guard") {}
  void SetUp() override {
    BinaryTest::SetUp();
    if (IsSkipped()) return;
    profile_ = (root_ / "profile").string();
  }

  testproc::Result Digsite(std::vector<std::string> args, int timeout = 120,
                           std::vector<std::string> set = {}) {
    args.insert(args.begin(), bin_);
    return testproc::Run(args, {"DISPLAY", "WAYLAND_DISPLAY"}, set, timeout);
  }
  // A profile with a played save in it.
  std::string PlayedSave() {
    const auto r = Digsite(
        {"--headless", "--start-scene", "GamePlay", "--seconds", "2", "--profile", profile_});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string bytes = ReadFile(fs::path(profile_) / "prefs.sqlite3");
    EXPECT_EQ(bytes.rfind(std::string("SQLite format 3\0", 16), 0), 0u);
    return bytes;
  }

  std::string profile_;
};

TEST_F(SaveGuard, AnOutputAimedAtTheSaveIsRefusedAndTheSaveIsKept) {
  const std::string before = PlayedSave();
  const std::string save = profile_ + "/prefs.sqlite3";
  const std::string play[] = {"--headless", "--start-scene", "GamePlay", "--seconds",
                              "1",          "--profile",     profile_};
  struct Case {
    std::vector<std::string> args;
    const char* usage;
  } cases[] = {
      {{"--log", save}, "usage: digsite"},
      {{"--log", profile_ + "/../profile/prefs.sqlite3"}, "usage: digsite"},
      {{"--ui-dump", save, "--at", "1"}, "usage: digsite"},
      {{"--screenshot", save, "--at", "1"}, "usage: digsite"},
      {{"simulate", "--hours", "0.01", "--profile", profile_, "--csv", save, "--plot",
        (root_ / "a.svg").string()},
       "usage: digsite simulate"},
      {{"simulate", "--hours", "0.01", "--csv", (root_ / "a.csv").string(), "--plot", save},
       "usage: digsite simulate"},
  };
  for (Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    if (c.args.front() != "simulate") c.args.insert(c.args.end(), std::begin(play), std::end(play));
    const auto r = Digsite(c.args);
    EXPECT_EQ(r.exit_code, 2) << r.output;
    EXPECT_NE(r.output.find(c.usage), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("give another file"), std::string::npos) << r.output;
    EXPECT_EQ(ReadFile(save), before) << "the save is untouched";
  }
}

TEST_F(SaveGuard, ABalanceRunOnAProfileInUseRefusesAndChangesNothing) {
  const std::string before = PlayedSave();
  engine::ProfileLock lock;
  ASSERT_EQ(lock.Acquire(profile_), engine::ProfileLock::Outcome::kHeld);
  const std::string csv = (root_ / "a.csv").string();
  const auto r = Digsite({"simulate", "--hours", "0.01", "--profile", profile_, "--csv", csv,
                          "--plot", (root_ / "a.svg").string()});
  EXPECT_EQ(r.exit_code, 4) << r.output;
  EXPECT_NE(r.output.find("this profile is in use by another Dig Site (pid " +
                          std::to_string(::getpid()) + ")"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(ReadFile(profile_ + "/prefs.sqlite3"), before);
  EXPECT_FALSE(fs::exists(csv));
  lock.Release();
  const auto free = Digsite({"simulate", "--hours", "0.01", "--profile", profile_, "--csv", csv,
                             "--plot", (root_ / "a.svg").string()});
  EXPECT_EQ(free.exit_code, 0) << free.output;
}

// The pause button stops the game clock; the taps after it and the dump still come, by the
// run's unscaled time (4 s: frame 240), while the game clock stands at the pause.
TEST_F(SaveGuard, TapsAndTheDumpComeAfterATapHasPausedTheGame) {
  const std::string dump = (root_ / "ui.json").string();
  const auto r = Digsite(
      {"--headless", "--start-scene", "GamePlay", "--profile", profile_, "--tap", "47,180@2",
       "--tap", "270,370@3", "--tap", "47,180@3.5", "--ui-dump", dump, "--at", "5"},
      60);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto ui = nlohmann::json::parse(ReadFile(dump), nullptr, false);
  ASSERT_TRUE(ui.is_object()) << ReadFile(dump).substr(0, 300);
  EXPECT_EQ(ui.value("frame", 0), 300);
  // Resumed at 3 s and paused again at 3.5 s: 2.5 s of game time.
  EXPECT_NEAR(ui.value("time", 0.0), 2.5, 1e-6);
  EXPECT_NE(ui.dump().find("dailPause"), std::string::npos);

  const auto early = Digsite({"--headless", "--start-scene", "GamePlay", "--profile", profile_,
                              "--ui-dump", dump, "--at", "5", "--seconds", "4"});
  EXPECT_EQ(early.exit_code, 2) << early.output;
  EXPECT_NE(early.output.find("--seconds ends the run before --at"), std::string::npos)
      << early.output;
}

TEST_F(SaveGuard, ALogThatCannotBeWrittenFailsTheRun) {
  const auto r = Digsite({"--headless", "--start-scene", "GamePlay", "--seconds", "1", "--profile",
                          profile_, "--log", "/dev/full"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("the log file '/dev/full' could not be written"), std::string::npos)
      << r.output;
}

// The window's screenshot on a full disk: the PNG is written with every step checked.
TEST_F(SaveGuard, AScreenshotThatCannotBeWrittenFailsTheRun) {
  if (!testproc::OnPath("xvfb-run")) GTEST_FAIL() << "xvfb-run is not installed (Debian: xvfb)";
  const auto r =
      testproc::Run({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", bin_, "--start-scene",
                     "GamePlay", "--profile", profile_, "--screenshot", "/dev/full", "--at", "1"},
                    {}, {"LIBGL_ALWAYS_SOFTWARE=1"}, 120);
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("cannot write the screenshot '/dev/full'"), std::string::npos)
      << r.output;
}

// RATE and MORE on the main menu (the privacy policy is the game's own panel): a headless run logs
// the pages instead of starting the browser opener (here a stand-in on PATH that notes what it was
// asked).
TEST_F(SaveGuard, AHeadlessRunNeverStartsABrowser) {
  const fs::path bin_dir = root_ / "bin";
  fs::create_directories(bin_dir);
  const fs::path opened = root_ / "opened";
  {
    std::ofstream script(bin_dir / "xdg-open");
    script << "#!/bin/sh\necho \"$@\" >> '" << opened.string() << "'\n";
  }
  fs::permissions(bin_dir / "xdg-open", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string log = (root_ / "run.log").string();
  const auto r = Digsite(
      {"--headless", "--start-scene", "MainMenu", "--profile", profile_, "--tap", "190,510@1",
       "--tap", "350,510@2", "--tap", "270,835@3", "--seconds", "5", "--log", log},
      120, {"PATH=" + bin_dir.string() + ":" + (path ? path : "/usr/bin")});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  ::usleep(300000);  // an opener started in the background has had its time
  EXPECT_FALSE(fs::exists(opened)) << ReadFile(opened);
  const std::string lines = ReadFile(log);
  for (const char* page : {"https://play.google.com/store/apps/details",
                           "https://play.google.com/store/apps/developer"})
    EXPECT_NE(lines.find(std::string("headless run: not opening ") + page), std::string::npos)
        << lines;
}

}  // namespace
