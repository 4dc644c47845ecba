// The balance-run subcommand: its command line, a short run's table and chart, its use of a
// temporary profile (never the player's) or the one it is given, and its hook into digsite.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/simulate.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

// Exercises the balance run from the inside out: the argument parser and the summary are called
// directly, whole runs go through app::Simulate in this process, and the last tests start the
// built digsite binary as a child. The runs leave their results in a CSV and an SVG, which are
// read back from disk and checked with Split and WellFormed. SimulateRun points TMPDIR and
// XDG_DATA_HOME into a scratch directory and puts the old values back afterwards. The child tests
// find the binary through DIGSITE_BIN and are skipped without it.
struct ArgCase {
  std::vector<std::string> args;
  bool ok;
  // Left empty for accepted cases, where it is not compared.
  std::string error;  // a fragment of the message
};

TEST(SimulateArgs, AcceptsWhatTheUsageSaysAndRefusesTheRest) {
  const std::vector<std::string> out = {"--csv", "a.csv", "--plot", "a.svg"};
  // Appends the two output options after the case's own arguments. A case that ends in a bare
  // option is therefore followed by "--csv", so {"--hours"} checks that the parser does not
  // swallow the next option as the missing value.
  auto with = [&](std::vector<std::string> a) {
    a.insert(a.end(), out.begin(), out.end());
    return a;
  };
  // Several of the refused numbers are ones strtod would take: "nan", "inf" and "0x10" parse
  // whole, and "1h" parses as 1 with a tail. The parser has to be stricter than a plain
  // conversion. Rows without with() leave out one of the output options on purpose.
  const ArgCase cases[] = {
      {with({"--hours", "10"}), true, ""},
      {with({"--hours", "0.05", "--bot", "claim", "--profile", "/tmp/p"}), true, ""},
      {with({}), false, "--hours is required"},
      {with({"--hours"}), false, "--hours needs"},
      {with({"--hours", "0"}), false, "--hours needs"},
      {with({"--hours", "-1"}), false, "--hours needs"},
      {with({"--hours", "nan"}), false, "--hours needs"},
      {with({"--hours", "inf"}), false, "--hours needs"},
      {with({"--hours", "10001"}), false, "--hours needs"},
      {with({"--hours", "1h"}), false, "--hours needs"},
      {with({"--hours", "0x10"}), false, "--hours needs"},
      {with({"--hours", "1", "--bot", "double"}), false, "--bot must be greedy, claim or founder"},
      {with({"--hours", "1", "--bot"}), false, "--bot needs"},
      {with({"--hours", "1", "--profile"}), false, "--profile needs"},
      {with({"--hours", "1", "--seconds", "5"}), false, "unknown argument '--seconds'"},
      {{"--hours", "1", "--plot", "a.svg"}, false, "--csv is required"},
      {{"--hours", "1", "--csv", "a.csv"}, false, "--plot is required"},
      {{"--hours", "1", "--csv", "--plot", "a.svg"}, false, "--csv needs"},
      {with({"--hours", "24", "--sessions", "20m,3h"}), true, ""},
      {with({"--hours", "24", "--sessions", "90s,0s"}), true, ""},
      {with({"--hours", "24", "--sessions", "20m"}), false, "--sessions needs PLAY,AWAY"},
      {with({"--hours", "24", "--sessions", "0m,3h"}), false, "--sessions needs"},
      {with({"--hours", "24", "--sessions", "20,3h"}), false, "--sessions needs"},
      {with({"--hours", "24", "--sessions", "20m,-3h"}), false, "--sessions needs"},
      {with({"--hours", "24", "--sessions", "20m,3d"}), false, "--sessions needs"},
      {with({"--hours", "24", "--sessions", "20m,nanh"}), false, "--sessions needs"},
      {with({"--hours", "24", "--sessions"}), false, "--sessions needs"},
  };
  for (const ArgCase& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const app::SimulateParse r = app::ParseSimulateArgs(c.args);
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (!c.ok) {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
  }
  // Options left out keep their defaults: the greedy bot, an empty profile directory, and a
  // session length of 0, which stands for play without sessions.
  const app::SimulateParse r = app::ParseSimulateArgs(with({"--hours", "2.5"}));
  EXPECT_EQ(r.options.hours, 2.5);
  EXPECT_EQ(r.options.bot, app::BotMode::kGreedy);
  EXPECT_TRUE(r.options.profile_dir.empty());
  EXPECT_EQ(r.options.session_play_seconds, 0);
  // Fractions and mixed units are turned into seconds: 1.5h is 1.5 * 3600 = 5400, and 90s stays
  // 90.
  const app::SimulateParse day =
      app::ParseSimulateArgs(with({"--hours", "24", "--sessions", "1.5h,90s"}));
  EXPECT_EQ(day.options.session_play_seconds, 5400);
  EXPECT_EQ(day.options.session_away_seconds, 90);
}

TEST(SimulateSummary, TakesTheFirstOfEachAndWhatTheProfileAlreadyHad) {
  using K = app::BalanceEvent::Kind;
  app::BalanceRun run;
  app::BalanceSample start;
  start.level = 1;
  run.samples.push_back(start);
  // Events are in time order, so the first match is the earliest. Speed is bought at 20 and again
  // at 35, and 20 must win. Level 9 at 60 is too low for level_10, level 10 at 120 sets it, and
  // level 11 at 180 must not replace it. The upgrade given in the level and building rows has no
  // bearing on what is expected.
  run.events = {
      {K::kPurchase, 20, app::Upgrade::kSpeed, 2, 1},
      {K::kPurchase, 30, app::Upgrade::kDigger, 2, 1},
      {K::kPurchase, 35, app::Upgrade::kSpeed, 3, 96},
      {K::kLevel, 60, app::Upgrade::kSpeed, 9, 0},
      {K::kBuilding, 90, app::Upgrade::kSpeed, 1, 0},
      {K::kLevel, 120, app::Upgrade::kSpeed, 10, 0},
      {K::kLevel, 180, app::Upgrade::kSpeed, 11, 0},
  };
  app::BalanceSummary s = app::Summarize(run);
  EXPECT_EQ(s.first_speed, 20);
  EXPECT_EQ(s.first_digger, 30);
  // No earning upgrade was bought, and -1 marks that it never happened, since 0 already means
  // "from the start".
  EXPECT_EQ(s.first_earning, -1);
  EXPECT_EQ(s.level_10, 120);
  EXPECT_EQ(s.first_building, 90);

  // A profile past level 10 and with a finished building had them from the start.
  run.samples[0].level = 12;
  // The events are unchanged, so the starting sample has to take precedence over the level reached
  // at 120 and the building finished at 90.
  run.samples[0].buildings_finished = 3;
  s = app::Summarize(run);
  EXPECT_EQ(s.level_10, 0);
  EXPECT_EQ(s.first_building, 0);
}

// Checks that `text` is well-formed XML: balanced, properly nested tags, quoted attributes,
// no stray '<' or '&'. Returns the element names in document order, or an error.
bool WellFormed(const std::string& text, std::vector<std::string>* elements, std::string* why) {
  // Stack of elements opened and not yet closed; its back is the one tag name a closing tag may
  // carry.
  std::vector<std::string> open;
  size_t i = 0;
  // Accepts the five named XML entities and anything that begins with "&#". The ';' must come
  // within 8 characters of the '&', so a stray '&' is not matched with a semicolon far along in
  // the text.
  auto entity_ok = [&](size_t at) {
    const size_t semi = text.find(';', at);
    if (semi == std::string::npos || semi - at > 8) return false;
    const std::string e = text.substr(at, semi - at + 1);
    return e == "&lt;" || e == "&gt;" || e == "&amp;" || e == "&quot;" || e == "&apos;" ||
           e.rfind("&#", 0) == 0;
  };
  int roots = 0;
  while (i < text.size()) {
    // The comma expression stores the message in *why and then yields false, so each failure is
    // reported and returned in one statement.
    if (text[i] == '&' && !entity_ok(i)) return *why = "stray & at " + std::to_string(i), false;
    if (text[i] != '<') {
      // Only whitespace may stand outside the root. The cast is needed because isspace is
      // undefined for negative char values, which the bytes of UTF-8 text can be.
      if (open.empty() && !std::isspace(static_cast<unsigned char>(text[i])))
        return *why = "text outside the root at " + std::to_string(i), false;
      ++i;
      continue;
    }
    // The declaration is skipped before tag parsing, which would otherwise put "?xml" on the stack
    // as an element that nothing closes.
    if (text.compare(i, 5, "<?xml") == 0) {
      i = text.find("?>", i);
      if (i == std::string::npos) return *why = "unclosed declaration", false;
      i += 2;
      continue;
    }
    const size_t end = text.find('>', i);
    if (end == std::string::npos) return *why = "unclosed tag", false;
    std::string tag = text.substr(i + 1, end - i - 1);
    // Moved past the tag before its contents are examined, so each continue below resumes at the
    // following text.
    i = end + 1;
    if (!tag.empty() && tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1))
        return *why = "</" + tag.substr(1) + "> closes nothing open", false;
      open.pop_back();
      continue;
    }
    // The slash is removed before the name is cut out, so "<rect/>" gives "rect" and not "rect/".
    // Such an element is recorded but not pushed, as no closing tag will follow.
    const bool empty = !tag.empty() && tag.back() == '/';
    if (empty) tag.pop_back();
    const size_t name_end = tag.find_first_of(" \t\n");
    const std::string name = tag.substr(0, name_end);
    if (name.empty()) return *why = "a tag with no name", false;
    // Attributes: name="value" pairs, values without '<' and with escaped '&'.
    std::string rest = name_end == std::string::npos ? "" : tag.substr(name_end);
    size_t p = 0;
    while (true) {
      // Each round starts at the next non-blank character after the last closing quote; running
      // out of them ends the attributes.
      p = rest.find_first_not_of(" \t\n", p);
      if (p == std::string::npos) break;
      const size_t eq = rest.find('=', p);
      // The bounds test comes before rest[eq + 1] is compared, so a tag that ends in '=' is
      // refused. A name with no '=' after it is refused here too.
      if (eq == std::string::npos || eq + 1 >= rest.size() || rest[eq + 1] != '"')
        return *why = "unquoted attribute in <" + name + ">", false;
      const size_t close = rest.find('"', eq + 2);
      if (close == std::string::npos) return *why = "unclosed attribute in <" + name + ">", false;
      const std::string value = rest.substr(eq + 2, close - eq - 2);
      if (value.find('<') != std::string::npos) return *why = "'<' in an attribute", false;
      p = close + 1;
    }
    // The count goes up only when nothing is open, that is, for a top-level element, so nested
    // elements never touch it and the second root fails.
    if (open.empty() && ++roots > 1) return *why = "more than one root element", false;
    elements->push_back(name);
    if (!empty) open.push_back(name);
  }
  // Text with no elements at all gets through to here and passes, so a caller that expects content
  // must also check that the list is not empty.
  if (!open.empty()) return *why = "<" + open.back() + "> is never closed", false;
  return true;
}

// Starts with one empty field and adds another at each comma, so empty fields are kept: "a,,b"
// gives three and "a," gives two. Quotes have no special meaning, which suits a table of plain
// numbers.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == ',')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// Gives each test a scratch directory and an environment in which a profile made in a default
// place lands inside it, where the test can see it.
class SimulateRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. The directory is cleared
    // first in case an earlier process with the same id left one behind.
    dir_ = fs::temp_directory_path() / ("digsite-simulate-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "data");
    // Where a temporary profile and the player's profile would go, both watched.
    Set("TMPDIR", (dir_ / "tmp").string());
    Set("XDG_DATA_HOME", (dir_ / "data").string());
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Saves the old value before overriding it, copied into a string because setenv may invalidate
  // the pointer from getenv. TearDown restores in the order saved, so set a name only once per
  // test: a second save would hold the override and be restored last.
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  fs::path dir_;
  // nullopt means the variable was not set and must be unset again, which is different from being
  // set to an empty string.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The tests address columns by position: 5 is level, 13 blocks_dug, 14 parts_built and 15
// buildings_finished. A column added or moved here means changing those indexes too. A run with
// sessions appends its two columns after these, at 16 and 17.
constexpr const char* kHeader =
    "minute,seconds,balance,income_per_minute,rate_per_stroke,level,speed_level,speed_price,"
    "digger_level,digger_price,earning_level,earning_price,digger_men,blocks_dug,parts_built,"
    "buildings_finished";

TEST_F(SimulateRun, ShortRunWritesARowPerMinuteAndAChartWithItsPanels) {
  const fs::path csv = dir_ / "run.csv", svg = dir_ / "run.svg";
  // 0.05 hours is 180 seconds, which gives a row at the start and one after each of three minutes,
  // four in all.
  ASSERT_EQ(app::Simulate({"--hours", "0.05", "--csv", csv.string(), "--plot", svg.string()}), 0);

  // The table: the header, then minutes 0 to 3 of game time, every field a number.
  std::istringstream lines(ReadFile(csv));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, kHeader);
  const size_t columns = Split(kHeader).size();
  std::vector<std::vector<double>> rows;
  while (std::getline(lines, line)) {
    const auto fields = Split(line);
    // Stops the test here if a row is short, because the checks below index the columns without
    // looking.
    ASSERT_EQ(fields.size(), columns) << line;
    std::vector<double> row;
    for (const auto& f : fields) {
      char* end = nullptr;
      row.push_back(std::strtod(f.c_str(), &end));
      // strtod must consume the whole field. The empty case is tested separately, since there the
      // end pointer also rests on '\0'.
      EXPECT_TRUE(!f.empty() && *end == '\0') << "'" << f << "' in " << line;
    }
    rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 4u);
  for (size_t m = 0; m < rows.size(); ++m) {
    EXPECT_EQ(rows[m][0], static_cast<double>(m));
    if (m > 0) {
      EXPECT_DOUBLE_EQ(rows[m][1], 60.0 * m);
      // Levels and things built can only grow. The balance is left out because a purchase lowers
      // it.
      for (size_t level_column : {5, 6, 8, 10, 14, 15})
        EXPECT_GE(rows[m][level_column], rows[m - 1][level_column]) << kHeader << " " << m;
    }
  }
  // A fresh profile: level 1, every upgrade at its first level, nothing built.
  EXPECT_EQ(rows[0][5], 1);
  // Speed, digger and earning levels each start at 1, so their sum is 3.
  EXPECT_EQ(rows[0][6] + rows[0][8] + rows[0][10], 3);
  EXPECT_EQ(rows[0][15], 0);
  EXPECT_GT(rows.back()[13], 0) << "no block was dug in three minutes";

  // The chart: well-formed, one panel each for coins, levels, crew and work.
  const std::string text = ReadFile(svg);
  std::vector<std::string> elements;
  std::string why;
  ASSERT_TRUE(WellFormed(text, &elements, &why)) << why;
  ASSERT_FALSE(elements.empty());
  EXPECT_EQ(elements.front(), "svg");
  for (const char* panel : {"coins", "levels", "crew", "work"})
    EXPECT_NE(text.find("<g class=\"panel\" id=\"" + std::string(panel) + "\">"), std::string::npos)
        << panel;
  EXPECT_GE(std::count(elements.begin(), elements.end(), "polyline"), 13);
  EXPECT_NE(text.find("log scale"), std::string::npos);

  // The temporary profile is gone and the player's profile was never made.
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
  EXPECT_TRUE(fs::is_empty(dir_ / "data"));
}

// Twelve minutes of the day in sessions of two minutes' play and three away: three sessions,
// two absences, each return collecting earnings while away. The table gains the time of day and
// what was collected; the chart shades the absences and marks the collects.
TEST_F(SimulateRun, SessionsWithAbsencesCollectEarningsWhileAway) {
  const fs::path csv = dir_ / "run.csv", svg = dir_ / "run.svg";
  // With sessions, --hours measures the day and not the play: 0.2 hours is 720 seconds, played at
  // 0-120, 300-420 and 600-720 and away in between.
  ASSERT_EQ(app::Simulate({"--hours", "0.2", "--sessions", "2m,3m", "--csv", csv.string(), "--plot",
                           svg.string()}),
            0);
  std::istringstream lines(ReadFile(csv));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, std::string(kHeader) + ",day_seconds,away_collected");
  struct Row {
    double seconds, day, balance, away, blocks;
  };
  std::vector<Row> rows;
  while (std::getline(lines, line)) {
    const auto f = Split(line);
    ASSERT_EQ(f.size(), 18u) << line;
    // The values follow the order of Row's fields, not of the table, so the two must be changed
    // together.
    rows.push_back(
        {std::stod(f[1]), std::stod(f[16]), std::stod(f[2]), std::stod(f[17]), std::stod(f[13])});
  }
  ASSERT_FALSE(rows.empty());
  // Six minutes of play over twelve of the day.
  EXPECT_DOUBLE_EQ(rows.back().seconds, 360);
  // The third session starts at 600 and lasts its full 120 seconds, ending with the day at 720.
  EXPECT_DOUBLE_EQ(rows.back().day, 600 + 120);
  std::vector<double> collected_at;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    // Counted on over every session, though each starts the play scene anew.
    if (i > 0) {
      EXPECT_GE(r.blocks, rows[i - 1].blocks) << r.day;
    }
    // Play happens only outside the absences (2-5 and 7-10 minutes of the day).
    EXPECT_FALSE((r.day > 120 && r.day < 300) || (r.day > 420 && r.day < 600)) << r.day;
    // Exactly two such rows are expected, so the column must hold what was collected since the row
    // before. A running total would stay above zero in the later rows and be counted again.
    if (r.away > 0) collected_at.push_back(r.day);
  }
  // Collected within the first minute after each return.
  ASSERT_EQ(collected_at.size(), 2u);
  // The first return is at 300 seconds of the day and the second at 600. The lower bounds are
  // strict because a collect can only follow the return.
  EXPECT_GT(collected_at[0], 300);
  EXPECT_LE(collected_at[0], 360);
  EXPECT_GT(collected_at[1], 600);
  EXPECT_LE(collected_at[1], 660);

  const std::string text = ReadFile(svg);
  std::vector<std::string> elements;
  std::string why;
  ASSERT_TRUE(WellFormed(text, &elements, &why)) << why;
  size_t bands = 0;
  // Stepping one past each match keeps the search from finding the same band again.
  for (size_t at = 0; (at = text.find("<rect class=\"away\"", at)) != std::string::npos; ++at)
    ++bands;
  EXPECT_EQ(bands, 2u * 4u) << "two absences in each of the four panels";
  EXPECT_NE(text.find("away earnings: 2 collected"), std::string::npos);
  EXPECT_NE(text.find("sessions of 2 min play and 3 min away"), std::string::npos);
  EXPECT_NE(text.find(">time of day<"), std::string::npos);

  // Sessions with no time between them are restarts only: the whole day is played.
  ASSERT_EQ(app::Simulate({"--hours", "0.1", "--sessions", "2m,0s", "--csv", csv.string(), "--plot",
                           svg.string()}),
            0);
  std::istringstream again(ReadFile(csv));
  std::string last;
  while (std::getline(again, line)) last = line;
  const auto f = Split(last);
  // The two session columns are present even when the time away is zero; play time and time of day
  // then both reach 360.
  ASSERT_EQ(f.size(), 18u) << last;
  EXPECT_DOUBLE_EQ(std::stod(f[1]), 360);
  EXPECT_DOUBLE_EQ(std::stod(f[16]), 360);
  EXPECT_EQ(ReadFile(svg).find("<rect class=\"away\""), std::string::npos);
}

TEST_F(SimulateRun, NamedProfileIsPlayedOnAndKept) {
  const fs::path profile = dir_ / "profile", csv = dir_ / "run.csv", svg = dir_ / "run.svg";
  const std::vector<std::string> args = {"--hours",   "0.02",           "--bot", "claim",
                                         "--profile", profile.string(), "--csv", csv.string(),
                                         "--plot",    svg.string()};
  ASSERT_EQ(app::Simulate(args), 0);
  ASSERT_TRUE(fs::exists(profile / "prefs.sqlite3"));
  // Both runs write the same CSV, so the first run's last row has to be read before the second run
  // replaces it.
  auto last_row = [&] {
    std::istringstream lines(ReadFile(csv));
    std::string line, last;
    while (std::getline(lines, line)) last = line;
    return Split(last);
  };
  const auto first_run = last_row();
  ASSERT_EQ(app::Simulate(args), 0);
  std::istringstream lines(ReadFile(csv));
  std::string header, start;
  std::getline(lines, header);
  std::getline(lines, start);
  // The second run begins where the first one left the profile.
  EXPECT_EQ(std::stod(Split(start)[5]), std::stod(first_run[5]));    // level number
  EXPECT_GE(std::stod(Split(start)[14]), std::stod(first_run[14]));  // parts built
}

// digsite hands "simulate ..." to the subcommand, which refuses bad arguments with its usage.
TEST(SimulateCommand, DigsiteHandsTheSubcommandItsArguments) {
  const char* bin = std::getenv("DIGSITE_BIN");
  if (!bin || !*bin) GTEST_SKIP() << "DIGSITE_BIN is not set (CTest sets it)";
  const fs::path out =
      fs::temp_directory_path() / ("digsite-simulate-usage-" + std::to_string(::getpid()));
  // Runs the binary with its output and errors in one file, so the usage is found on whichever
  // stream it was printed. Opening with "w" empties the file, so it holds just the latest run.
  // Returns the exit code, or -1 if the child was ended by a signal; 127 means it could not be
  // started.
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), bin);
    // execv needs a null-terminated array of mutable pointers. They point into args, which must
    // stay unchanged from here on.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      FILE* f = std::fopen(out.c_str(), "w");
      if (f) {
        ::dup2(fileno(f), STDOUT_FILENO);
        ::dup2(fileno(f), STDERR_FILENO);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // Refused arguments exit with 2, while asking for help is a success and exits with 0.
  EXPECT_EQ(run({"simulate", "--hours", "-3", "--csv", "a", "--plot", "b"}), 2);
  EXPECT_NE(ReadFile(out).find("usage: digsite simulate --hours H"), std::string::npos);
  EXPECT_EQ(run({"simulate", "--help"}), 0);
  EXPECT_NE(ReadFile(out).find("usage: digsite simulate"), std::string::npos);
  fs::remove(out);
}

// A long run stopped by any of the usual stop signals still writes its table and chart.
TEST(SimulateCommand, AStopSignalEndsTheRunAndWritesWhatThereIs) {
  const char* bin = std::getenv("DIGSITE_BIN");
  if (!bin || !*bin) GTEST_SKIP() << "DIGSITE_BIN is not set (CTest sets it)";
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    // Named by process and signal, so output from one round cannot satisfy the checks of the next.
    const fs::path dir =
        fs::temp_directory_path() /
        ("digsite-simulate-stop-" + std::to_string(::getpid()) + "-" + std::to_string(sig));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string csv = (dir / "run.csv").string(), svg = (dir / "run.svg").string(),
                      err = (dir / "stderr.txt").string();
    // A thousand hours of game time keeps the run from finishing by itself before the signal
    // comes.
    std::vector<std::string> args = {bin,     "simulate", "--hours", "1000",
                                     "--csv", csv,        "--plot",  svg};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The parent polls this file for the first progress line, up to 1500 times at 20 ms, or
      // about 30 seconds. A signal sent earlier could arrive before the program is ready to handle
      // it.
      FILE* f = std::fopen(err.c_str(), "w");
      if (f) ::dup2(fileno(f), STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    // Stop it once it plays (its first progress line says so).
    for (int i = 0; i < 1500 && ReadFile(err).find("game time") == std::string::npos; ++i)
      ::usleep(20000);
    ::usleep(200000);
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The signal must be handled and turned into a normal exit. Under its default action the
    // process would die at once, with no chance to write its files.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(ReadFile(err).find("stopped at"), std::string::npos) << ReadFile(err);
    EXPECT_NE(ReadFile(csv).find('\n'), std::string::npos);
    EXPECT_TRUE(fs::exists(svg));
    fs::remove_all(dir);
  }
}

}  // namespace
