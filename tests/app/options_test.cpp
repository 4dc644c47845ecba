// The command line: what it accepts, and a clear one-line reason for what it refuses.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/options.h"

namespace {

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    const size_t j = s.find(' ', i);
    out.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return out;
}

TEST(Options, AcceptsEveryDocumentedArgument) {
  const auto r = app::ParseArgs(Split(
      "--profile /tmp/p --start-scene GamePlay --headless --seconds 90.5 --bot greedy --log x.log "
      "--screenshot s.png --ui-dump d.json --at 10 --tap 12.5,40@3 --tap 1,2@4 --size 720x1280 "
      "--dev-build --ad-ready rewardedVideo,video "
      "--ad-result skipped"));
  ASSERT_TRUE(r.ok) << r.error;
  const app::Options& o = r.options;
  EXPECT_EQ(o.profile_dir, "/tmp/p");
  EXPECT_EQ(o.start_scene, "GamePlay");
  EXPECT_TRUE(o.headless);
  EXPECT_DOUBLE_EQ(*o.seconds, 90.5);
  EXPECT_EQ(o.bot, app::BotMode::kGreedy);
  EXPECT_EQ(o.log_file, "x.log");
  EXPECT_EQ(o.screenshot_file, "s.png");
  EXPECT_EQ(o.ui_dump_file, "d.json");
  ASSERT_EQ(o.taps.size(), 2u);
  EXPECT_FLOAT_EQ(o.taps[0].x, 12.5f);
  EXPECT_FLOAT_EQ(o.taps[0].y, 40);
  EXPECT_DOUBLE_EQ(o.taps[0].at, 3);
  EXPECT_DOUBLE_EQ(o.taps[1].at, 4);
  EXPECT_DOUBLE_EQ(*o.screenshot_at, 10);
  EXPECT_EQ(o.width, 720);
  EXPECT_EQ(o.height, 1280);
  EXPECT_TRUE(o.dev_build);
  EXPECT_EQ(o.ad_ready, (std::vector<std::string>{"rewardedVideo", "video"}));
  EXPECT_EQ(o.ad_result, app::AdResult::kSkipped);
}

TEST(Options, DefaultsArePortraitAndNoBot) {
  const auto r = app::ParseArgs({});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.options.width, 540);
  EXPECT_EQ(r.options.height, 960);
  EXPECT_EQ(r.options.bot, app::BotMode::kNone);
  EXPECT_FALSE(r.options.seconds.has_value());
}

TEST(Options, RefusesBadArgumentsWithAReason) {
  struct Case {
    const char* args;
    const char* reason_part;
  } cases[] = {
      {"--bogus", "unknown argument '--bogus'"},
      {"--seconds", "--seconds needs"},
      {"--seconds -3", "--seconds needs"},
      {"--seconds 1e999", "--seconds needs"},
      {"--seconds nan", "--seconds needs"},
      {"--seconds 10s", "--seconds needs"},
      {"--bot lazy", "not 'lazy'"},
      {"--size 540", "--size needs"},
      {"--size 0x960", "--size needs"},
      {"--size 99999999x2", "--size needs"},
      {"--screenshot a.png", "needs --at"},
      {"--at 3", "goes with --screenshot or --ui-dump"},
      {"--ui-dump d.json", "--ui-dump needs --at"},
      {"--tap 10,20", "--tap needs X,Y@S"},
      {"--tap 10@3", "--tap needs X,Y@S"},
      {"--tap -1,5@3", "--tap needs X,Y@S"},
      {"--tap 1,2@-3", "--tap needs X,Y@S"},
      {"--ui-dump --at 3", "--ui-dump needs a file name"},
      {"--ad-result maybe", "not 'maybe'"},
      {"--ad-ready a,,b", "empty placement"},
      {"--profile --headless", "--profile needs"},
  };
  for (const Case& c : cases) {
    const auto r = app::ParseArgs(Split(c.args));
    EXPECT_FALSE(r.ok) << c.args;
    EXPECT_NE(r.error.find(c.reason_part), std::string::npos) << c.args << " -> " << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
  }
}

// The real binary run with `args` (through the shell), its exit code and everything it printed.
struct BinaryRun {
  int exit_code = -1;  // -1: it did not exit normally
  std::string output;
};
BinaryRun RunBinary(const char* bin, const std::string& args) {
  BinaryRun r;
  FILE* p = popen((std::string(bin) + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 256> buf{};
  while (fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  const int status = pclose(p);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  return r;
}

// The real binary: usage and a reason on stderr, exit code 2.
TEST(Options, BinaryExitsWithTwoOnBadArguments) {
  const char* bin = std::getenv("DIGSITE_BIN");
  if (!bin) GTEST_SKIP() << "DIGSITE_BIN is not set";
  const BinaryRun r = RunBinary(bin, "--bot lazy");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.output.find("usage: digsite"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--bot must be none, claim, double or greedy"), std::string::npos)
      << r.output;
}

// A profile that cannot hold a store (its folder is a file): the game plays on with its
// progress in memory, says the store is unusable, and does not report the run a success.
TEST(Options, BinaryExitsWithOneWhenProgressCouldNotBeSaved) {
  const char* bin = std::getenv("DIGSITE_BIN");
  if (!bin) GTEST_SKIP() << "DIGSITE_BIN is not set";
  const std::string blocker = ::testing::TempDir() + "digsite_profile_is_a_file";
  { std::ofstream(blocker) << "not a folder"; }
  const BinaryRun r = RunBinary(
      bin, "--headless --start-scene GamePlay --seconds 2 --profile '" + blocker + "/profile'");
  std::remove(blocker.c_str());
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("prefs.sqlite3"), std::string::npos)
      << "the message names the store: " << r.output;
  EXPECT_NE(r.output.find("progress could not be saved"), std::string::npos) << r.output;
}

}  // namespace
