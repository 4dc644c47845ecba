// The command line: what it accepts, and a clear one-line reason for what it refuses.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/options.h"
#include "support/temp_folder.h"

namespace {

// Exercises the command line at two levels: the parsers are called directly with words cut by
// Split, and the binary named by DIGSITE_BIN is run through the shell for its exit code and
// output. The direct tests lean on tables that pair arguments with an expected value or a piece of
// the reason. OutputPaths adds a real folder tree, since refusing an output path depends on the
// files and links on disk. Tests that change XDG_DATA_HOME or HOME put them back at the end,
// because the tests of one process share its environment.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  // There is no quoting, so a path passed through here must hold no space. A trailing space adds
  // nothing, as `i` then equals the size, while two spaces in a row give an empty word.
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
      "--profile /tmp/p --start-scene GamePlay --seconds 90.5 --bot greedy --log x.log "
      "--screenshot s.png --ui-dump d.json --at 10 --tap 1,2@4 --tap 12.5,40@3 --size 720x1280 "
      "--dev-build --adaptive-resolution --ad-ready "
      "Rewarded_Android,Interstitial_Android "
      "--ad-result skipped --away 3600"));
  ASSERT_TRUE(r.ok) << r.error;
  const app::Options& o = r.options;
  EXPECT_EQ(o.profile_dir, "/tmp/p");
  EXPECT_EQ(o.start_scene, "GamePlay");
  EXPECT_FALSE(o.headless);  // a screenshot needs the window
  // A dump, unlike a screenshot, is allowed without a window; its --at is still required.
  EXPECT_TRUE(app::ParseArgs(Split("--headless --ui-dump d.json --at 10")).options.headless);
  EXPECT_DOUBLE_EQ(*o.seconds, 90.5);
  EXPECT_EQ(o.bot, app::BotMode::kGreedy);
  EXPECT_EQ(o.log_file, "x.log");
  EXPECT_EQ(o.screenshot_file, "s.png");
  EXPECT_EQ(o.ui_dump_file, "d.json");
  // The command line gives the tap @4 before the one @3, so finding 12.5,40 at index 0 shows that
  // the parser sorts by moment and does not keep the order typed.
  ASSERT_EQ(o.taps.size(), 2u);  // in the order of their moments
  EXPECT_FLOAT_EQ(o.taps[0].x, 12.5f);
  EXPECT_FLOAT_EQ(o.taps[0].y, 40);
  EXPECT_DOUBLE_EQ(o.taps[0].at, 3);
  EXPECT_DOUBLE_EQ(o.taps[1].at, 4);
  EXPECT_DOUBLE_EQ(*o.screenshot_at, 10);
  EXPECT_EQ(o.width, 720);
  EXPECT_EQ(o.height, 1280);
  EXPECT_TRUE(o.dev_build);
  EXPECT_TRUE(o.adaptive_resolution);
  EXPECT_EQ(o.ad_ready, (std::vector<std::string>{"Rewarded_Android", "Interstitial_Android"}));
  EXPECT_EQ(o.ad_result, app::AdResult::kSkipped);
  EXPECT_DOUBLE_EQ(*o.away_seconds, 3600);
}

TEST(Options, DefaultsArePortraitAndNoBot) {
  const auto r = app::ParseArgs({});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.options.width, 540);
  EXPECT_EQ(r.options.height, 960);
  EXPECT_EQ(r.options.bot, app::BotMode::kNone);
  EXPECT_FALSE(r.options.seconds.has_value());
  EXPECT_FALSE(r.options.adaptive_resolution) << "the window keeps every pixel unless asked";
}

TEST(Options, RefusesBadArgumentsWithAReason) {
  // `reason_part` is only a piece of the message, so the wording around it may change. Some rows
  // sit just past a bound: 315576001 is one more than the --away value AcceptsValuesAtTheirLimits
  // takes, and --seconds 9.9 falls just short of --at 10.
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
      {"--clock-report c.txt", "--clock-report goes with --headless"},
      {"--tap 10,20", "--tap needs X,Y@S"},
      {"--tap 10@3", "--tap needs X,Y@S"},
      {"--tap -1,5@3", "--tap needs X,Y@S"},
      {"--tap 1,2@-3", "--tap needs X,Y@S"},
      {"--ui-dump --at 3", "--ui-dump needs a file name"},
      {"--ad-result maybe", "not 'maybe'"},
      {"--ad-ready a,,b", "empty placement"},
      {"--profile --headless", "--profile needs"},
      {"--away", "--away needs"},
      {"--away -60", "--away needs"},
      {"--away 2h", "--away needs"},
      {"--away 1e12", "--away needs"},
      {"--away 1e11", "--away needs"},
      {"--away 315576001", "--away needs"},
      {"--ad-ready rewardedVideo", "does not know the placement 'rewardedVideo'"},
      {"--ad-ready Rewarded_Android,all", "does not know the placement 'all'"},
      {"--ui-dump d.json --at 10 --seconds 5", "--seconds ends the run before --at"},
      {"--screenshot s.png --at 10 --seconds 9.9", "--seconds ends the run before --at"},
      {"--seconds 0x10", "--seconds needs"},
      {"--seconds 0X1p4", "--seconds needs"},
      {"--seconds inf", "--seconds needs"},
      {"--seconds=", "--seconds needs"},
      {"--size 0x40x64", "--size needs"},
      {"--start-scene", "--start-scene needs"},
      {"GamePlay", "unknown argument 'GamePlay'"},
      {"--headless simulate --hours 1 --csv a --plot b", "--headless goes with a play run"},
      {"--headless --screenshot s.png --at 3", "--screenshot needs the window"},
  };
  for (const Case& c : cases) {
    const auto r = app::ParseArgs(Split(c.args));
    EXPECT_FALSE(r.ok) << c.args;
    EXPECT_NE(r.error.find(c.reason_part), std::string::npos) << c.args << " -> " << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
  }
}

TEST(Options, NumbersArePlainDecimals) {
  // Among the refused rows are forms that strtod takes: hexadecimal, inf, nan and a leading blank.
  // `10s` and `1,5` begin with a valid number, so the whole text has to be one, not just its
  // start.
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"10", true, 10},   {"+2.5", true, 2.5}, {"1e2", true, 100}, {".5", true, 0.5},
      {"0x10", false, 0}, {"0x1p4", false, 0}, {"inf", false, 0},  {"nan", false, 0},
      {" 5", false, 0},   {"5 ", false, 0},    {"", false, 0},     {"+", false, 0},
      {"+-1", false, 0},  {"1e999", false, 0}, {"1,5", false, 0},  {"10s", false, 0},
  };
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_EQ(app::ParseFiniteNumber(c.text, v), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

// --help names every option with a line of its own, says each one's default, and lists the
// balance run; the subcommand's page does the same for its options.
TEST(Options, HelpListsEveryOptionWithItsDefaultAndTheSubcommand) {
  // The names are typed in by hand, so a new option is checked only after it is added to its page
  // here.
  struct Page {
    std::vector<std::string> args;
    std::vector<std::string> options;
    const char* usage;
  } pages[] = {
      {{"--help"},
       {"--profile", "--start-scene", "--headless", "--seconds", "--bot", "--log", "--screenshot",
        "--ui-dump", "--clock-report", "--at", "--size", "--dev-build", "--adaptive-resolution",
        "--ad-ready", "--ad-result"},
       "usage: digsite ["},
      {{"simulate", "--help"},
       {"--hours", "--bot", "--profile", "--csv", "--plot"},
       "usage: digsite simulate --hours H"},
  };
  for (const Page& p : pages) {
    const app::CommandLine c = app::ParseCommandLine(p.args);
    ASSERT_TRUE(c.help) << p.args.front();
    const std::string& text = c.help_text;
    EXPECT_NE(text.find(p.usage), std::string::npos) << text;
    // Searching from the line break and indent keeps a name that another option's description
    // mentions from being taken for its own line.
    for (const std::string& name : p.options) {
      // The option's own line in the list, and the text up to the next option's line.
      const size_t at = text.find("\n  " + name + " ");
      ASSERT_NE(at, std::string::npos) << name << " is not listed:\n" << text;
      // Starting one past `at` skips this option's own line break, which would otherwise match at
      // once and leave the entry empty.
      const size_t next = text.find("\n  -", at + 1);
      // After the last option `next` is npos; npos - at is still far longer than the text, and
      // substr then stops at its end.
      const std::string entry = text.substr(at, next - at);
      // For --bot the entry must be longer than 25 characters, of which the line break, indent and
      // name take 8, so a bare name fails.
      EXPECT_GT(entry.size(), name.size() + 20) << "no description: " << entry;
      const bool required = entry.find("REQUIRED") != std::string::npos;
      EXPECT_TRUE(required || entry.find("[default: ") != std::string::npos)
          << "no default: " << entry;
    }
  }
  const app::CommandLine top = app::ParseCommandLine({"-h"});
  EXPECT_NE(top.help_text.find("\n  simulate "), std::string::npos) << top.help_text;
  EXPECT_EQ(top.command, app::Command::kPlay);
  EXPECT_EQ(app::ParseCommandLine({"simulate", "-h"}).command, app::Command::kSimulate);
}

// The word picks the command when it comes first; the table of refusals above has it turned down
// after --headless.
TEST(Options, TheSubcommandIsChosenByItsWord) {
  const app::CommandLine play = app::ParseCommandLine({"--headless", "--seconds", "3"});
  ASSERT_TRUE(play.ok) << play.error;
  EXPECT_EQ(play.command, app::Command::kPlay);
  const app::CommandLine sim =
      app::ParseCommandLine({"simulate", "--hours", "2", "--csv", "a.csv", "--plot", "a.svg"});
  ASSERT_TRUE(sim.ok) << sim.error;
  EXPECT_EQ(sim.command, app::Command::kSimulate);
  EXPECT_DOUBLE_EQ(sim.simulate.hours, 2);
  EXPECT_EQ(sim.simulate.csv_file, "a.csv");
  // The later of two values counts, as the hand-written parser had it.
  const app::CommandLine twice = app::ParseCommandLine({"--bot", "claim", "--bot", "double"});
  ASSERT_TRUE(twice.ok) << twice.error;
  EXPECT_EQ(twice.options.bot, app::BotMode::kDouble);
}

// The real binary run with `args` (through the shell), its exit code and everything it printed.
struct BinaryRun {
  int exit_code = -1;  // -1: it did not exit normally
  std::string output;
};
// `bin` and `args` go to the shell unescaped: callers quote paths themselves, and `bin` may be a
// command prefix such as `timeout 60`. Adding 2>&1 gathers usage text and errors into the one
// output.
BinaryRun RunBinary(const char* bin, const std::string& args) {
  BinaryRun r;
  FILE* p = popen((std::string(bin) + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  // fgets hands over at most 255 characters at a time; a longer line arrives in pieces and is
  // joined again.
  std::array<char, 256> buf{};
  while (fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  // pclose waits for the command and returns a wait status, not an exit code, so it has to be
  // unpacked below.
  const int status = pclose(p);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  return r;
}

// Limits that are met exactly are accepted; unknown placements are refused with the names known.
TEST(Options, AcceptsValuesAtTheirLimits) {
  // --at may fall exactly on the end of the run (5 and 5), and a tap may even lie after it (9
  // against 5), although a later --at is refused.
  struct Case {
    const char* args;
  } cases[] = {
      {"--away 315576000"},
      {"--ad-ready all"},
      {"--ad-ready none"},
      {"--ad-ready Rewarded_Android1,Rewarded_Android2,Rewarded_Android3,Interstitial_Android1"},
      {"--ui-dump d.json --at 5 --seconds 5"},
      {"--tap 1,1@9 --seconds 5"},
  };
  for (const Case& c : cases) {
    const auto r = app::ParseArgs(Split(c.args));
    EXPECT_TRUE(r.ok) << c.args << " -> " << r.error;
  }
  const auto r = app::ParseArgs(Split("--ad-ready video"));
  EXPECT_NE(r.error.find("Rewarded_Android, Rewarded_Android1"), std::string::npos) << r.error;
}

// A profile with a save, its journals and its lock, reached by every kind of path, and another
// game's database elsewhere: no output option may name any of them (it would be emptied before
// the save is read); other files are fine.
class OutputPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::path(::testing::TempDir()) /
            ("digsite-output-paths-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "profile");
    std::filesystem::create_directories(root_ / "other");
    // The length is given because the text holds a zero byte; without it the string would end
    // after 15 characters. 31 is 15 for the words, 1 for the zero, 14 for the rest and 1 for the
    // literal's own terminator.
    const std::string header("SQLite format 3\0rest of a page", 31);
    std::ofstream(root_ / "profile/prefs.sqlite3", std::ios::binary) << header;
    std::ofstream(root_ / "other/old-save.db", std::ios::binary) << header;
    // Has the same first 15 characters but a space where the header has its zero byte, so a check
    // that stopped short of the 16th would refuse this file wrongly.
    std::ofstream(root_ / "other/notes.txt") << "SQLite format 3 in words, no zero byte";
    std::filesystem::create_symlink(root_ / "profile/prefs.sqlite3", root_ / "other/link");
    // A hard link is the same file under another name: resolving its path does not lead back to
    // the profile as it does for `link`. It can only be made once the save exists, so the files
    // are written first.
    std::filesystem::create_hard_link(root_ / "profile/prefs.sqlite3", root_ / "other/hard");
    std::filesystem::create_directory_symlink(root_ / "profile", root_ / "profile-link");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string At(const std::string& rel) const { return (root_ / rel).string(); }

  std::filesystem::path root_;
};

TEST_F(OutputPaths, NoOutputMayNameTheSaveItsJournalsTheLockOrADatabase) {
  const std::string profile = At("profile");
  // SetUp creates the save but no -wal, -shm, -journal or lock file, so those rows must be refused
  // by name, before any such file exists.
  const std::string refused[] = {
      At("profile/prefs.sqlite3"),
      At("profile/../profile/prefs.sqlite3"),
      At("profile-link/prefs.sqlite3"),
      At("other/link"),
      At("other/hard"),
      At("profile/prefs.sqlite3-wal"),
      At("profile/prefs.sqlite3-shm"),
      At("profile-link/prefs.sqlite3-journal"),
      At("profile/digsite.lock"),
      At("other/old-save.db"),
  };
  // Being inside the profile is no reason to refuse: x.log beside the save passes.
  const std::string accepted[] = {At("other/new.log"), At("other/notes.txt"), At("profile/x.log"),
                                  "/dev/full"};
  // `rest` supplies what the option needs to pass its other checks. Without it the accepted files
  // would be refused too, and a refusal would not show that the path was the cause.
  struct Output {
    const char* option;
    const char* rest;
  } outputs[] = {{"--log", ""},
                 {"--screenshot", " --at 1"},
                 {"--ui-dump", " --at 1"},
                 {"--clock-report", " --headless"}};
  for (const Output& o : outputs) {
    for (const std::string& file : refused) {
      const std::string args =
          std::string("--profile ") + profile + " " + o.option + " " + file + o.rest;
      const auto r = app::ParseArgs(Split(args));
      EXPECT_FALSE(r.ok) << args;
      EXPECT_NE(r.error.find(o.option), std::string::npos) << r.error;
      EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
    for (const std::string& file : accepted) {
      const std::string args =
          std::string("--profile ") + profile + " " + o.option + " " + file + o.rest;
      const auto r = app::ParseArgs(Split(args));
      EXPECT_TRUE(r.ok) << args << " -> " << r.error;
    }
  }
  // The default profile is guarded when none is named.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer from getenv; afterwards `xdg` itself
  // only tells whether the variable was set.
  const std::string saved_xdg = xdg ? xdg : "";
  ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  // The default profile is the folder `digsite` under XDG_DATA_HOME, so the rename puts this save
  // where a command line without --profile looks for it.
  std::filesystem::rename(root_ / "profile", root_ / "digsite");
  const auto r = app::ParseArgs(Split("--log " + At("digsite/prefs.sqlite3")));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("prefs.sqlite3"), std::string::npos) << r.error;
  EXPECT_FALSE(app::ParseArgs(Split("--log " + At("digsite/digsite.lock"))).ok);
  if (xdg)
    ::setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(OutputPaths, ABalanceRunWritesNeitherTheSaveNorADatabase) {
  // The rows with other/hard and old-save.db name no profile, so those files must be recognised
  // without one. The second row names the profile through a link and the log by its real path,
  // which match only once both are resolved.
  struct Case {
    std::string args;
    bool ok;
  } cases[] = {
      {"--profile " + At("profile") + " --csv " + At("profile/prefs.sqlite3") + " --plot " +
           At("other/a.svg"),
       false},
      {"--profile " + At("profile-link") + " --csv " + At("other/a.csv") + " --plot " +
           At("profile/prefs.sqlite3-wal"),
       false},
      {"--profile " + At("profile") + " --csv " + At("profile/digsite.lock") + " --plot " +
           At("other/a.svg"),
       false},
      {"--csv " + At("other/hard") + " --plot " + At("other/a.svg"), false},
      {"--csv " + At("other/a.csv") + " --plot " + At("other/old-save.db"), false},
      {"--profile " + At("profile") + " --csv " + At("other/a.csv") + " --plot " +
           At("other/a.svg"),
       true},
  };
  for (const Case& c : cases) {
    const app::SimulateParse r = app::ParseSimulateArgs(Split("--hours 1 " + c.args));
    EXPECT_EQ(r.ok, c.ok) << c.args << " -> " << r.error;
  }
}

// The real binary: usage and a reason on stderr, exit code 2.
TEST(Options, BinaryExitsWithTwoOnBadArguments) {
  const char* bin = std::getenv("DIGSITE_BIN");
  if (!bin) GTEST_SKIP() << "DIGSITE_BIN is not set";
  const BinaryRun r = RunBinary(bin, "--bot lazy");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.output.find("usage: digsite"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--bot must be none, claim, double, greedy or founder"),
            std::string::npos)
      << r.output;
}

// A headless screenshot is refused at once, in one line, rather than running on without ever
// writing the picture. (The shell's timeout ends a run that would go on for ever.)
TEST(Options, BinaryRefusesAHeadlessScreenshot) {
  const char* bin = std::getenv("DIGSITE_BIN");
  if (!bin) GTEST_SKIP() << "DIGSITE_BIN is not set";
  const test_support::TempFolder folder("headless-shot");
  const std::string dir = (folder.path() / "profile").string();
  const std::string shot = dir + "/s.png";
  // `timeout 60` stands where the binary goes, so the shell runs the game under it; a run cut
  // short gives 124, not 2.
  const BinaryRun r =
      RunBinary("timeout 60", std::string(bin) + " --headless --profile '" + dir +
                                  "' --start-scene GamePlay --screenshot '" + shot + "' --at 1");
  EXPECT_EQ(r.exit_code, 2) << r.output;
  EXPECT_NE(r.output.find("digsite: --screenshot needs the window"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(shot));
  EXPECT_FALSE(std::filesystem::exists(dir + "/prefs.sqlite3")) << "nothing is played";
}

// The clock report holds the frame the run ended on and its game clock, one line.
TEST(Options, BinaryClockReportSaysTheLastFrame) {
  const char* bin = std::getenv("DIGSITE_BIN");
  if (!bin) GTEST_SKIP() << "DIGSITE_BIN is not set";
  const test_support::TempFolder folder("clock-report");
  const std::string dir = (folder.path() / "profile").string();
  const std::string report = (folder.path() / "report.clock").string();
  const BinaryRun r = RunBinary(bin, "--headless --start-scene GamePlay --seconds 2 --profile '" +
                                         dir + "' --clock-report '" + report + "'");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::ifstream in(report);
  std::string line, more;
  ASSERT_TRUE(std::getline(in, line));
  // A report that grew by a line a frame would give this second read something to find.
  EXPECT_FALSE(std::getline(in, more)) << "one line, rewritten in place";
  long frame = 0;
  double clock = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "frame %ld clock %lf", &frame, &clock), 2) << line;
  // 120 frames over a clock of 2.0 seconds is a step of 1/60 second; the exact count relies on
  // that fixed step, not on how fast the machine runs.
  EXPECT_EQ(frame, 120);
  EXPECT_NEAR(clock, 2.0, 1e-9);
}

// A profile that cannot hold a store (its folder is a file): the game plays on with its
// progress in memory, says the store is unusable, and does not report the run a success.
TEST(Options, BinaryExitsWithOneWhenProgressCouldNotBeSaved) {
  const char* bin = std::getenv("DIGSITE_BIN");
  if (!bin) GTEST_SKIP() << "DIGSITE_BIN is not set";
  const test_support::TempFolder folder("profile-is-a-file");
  const std::string blocker = (folder.path() / "blocker").string();
  { std::ofstream(blocker) << "not a folder"; }
  // A folder cannot be made under a regular file, whoever runs the test; a write-protected folder
  // would not stop root.
  const BinaryRun r = RunBinary(
      bin, "--headless --start-scene GamePlay --seconds 2 --profile '" + blocker + "/profile'");
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("prefs.sqlite3"), std::string::npos)
      << "the message names the store: " << r.output;
  EXPECT_NE(r.output.find("progress could not be saved"), std::string::npos) << r.output;
}

// Where the profile lives by default, by the XDG rules: an absolute XDG_DATA_HOME, else HOME,
// else the home folder of the password database (HOME unset, as for a service).
TEST(Options, DefaultProfileFolderFollowsTheXdgRules) {
  // getpwuid returns storage that a later call may overwrite, so the path is copied into a string
  // at once.
  const passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  const std::string from_passwd = std::string(pw->pw_dir) + "/.local/share/digsite";
  struct Case {
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    std::string expected;
  };
  // An empty or relative XDG_DATA_HOME counts as unset: with HOME at /home/p the row
  // `relative/data` gives /home/p/.local/share/digsite. The two rows without HOME must fall back
  // to the password database.
  const Case kCases[] = {
      {"/data", "/home/p", "/data/digsite"},
      {"relative/data", "/home/p", "/home/p/.local/share/digsite"},
      {"", "/home/p", "/home/p/.local/share/digsite"},
      {nullptr, "/home/p", "/home/p/.local/share/digsite"},
      {"relative/data", nullptr, from_passwd},
      {nullptr, nullptr, from_passwd},
  };
  // Returns a copy, since setenv below may invalidate what getenv points at, and keeps unset
  // (nullopt) apart from set but empty.
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const std::optional<std::string> xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  auto set = [](const char* name, const char* value) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                 " HOME=" + (c.home ? c.home : "(unset)"));
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    // EXPECT and not ASSERT, which would return from the test before the two restoring calls and
    // leave later tests with this row's XDG_DATA_HOME and HOME.
    EXPECT_EQ(app::DefaultProfileDir(), c.expected);
  }
  set("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
  set("HOME", home ? home->c_str() : nullptr);
}

}  // namespace
