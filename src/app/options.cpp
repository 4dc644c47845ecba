// The command line. CLI11 does the reading (options, values, the subcommand, --help pages);
// every option is read as text and checked here, so a refusal says in one line what the option
// wants, and numbers are plain decimals (no hex, no "inf").
#include "app/options.h"

#include <pwd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace app {

// Takes the first source that gives a folder: XDG_DATA_HOME, HOME, the password database, and last
// a folder relative to the working directory. Nothing is created or checked here, so the result
// may not exist yet.
std::string DefaultProfileDir() {
  // A relative XDG_DATA_HOME is invalid by the XDG rules and ignored.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/')
    return std::string(x) + "/digsite";
  // An empty HOME counts as unset; otherwise the path would begin at the root of the file system.
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/digsite";
  // No HOME (a service, a cron job): the home folder the password database gives.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return std::string(pw->pw_dir) + "/.local/share/digsite";
  return ".digsite";
}

// Writes out only when the whole text is one finite number, so a caller's value survives a
// refusal. "1.5" and "2e3" pass; an empty text, "5s" and "1e999" do not, the last because a double
// cannot hold it.
bool ParseFiniteNumber(const std::string& s, double& out) {
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // A plus sign is allowed before a digit or a point; from_chars itself takes none.
  if (first != last && *first == '+' && first + 1 != last && first[1] != '-' && first[1] != '+')
    ++first;
  // "+5" arrives here as "5". A lone "+" and "+-5" keep their plus and are refused by from_chars
  // below.
  if (first == last) return false;
  // Only digits, a point, an exponent and signs: this keeps out hex ("0x10"), "inf" and "nan".
  for (const char* p = first; p != last; ++p) {
    const char c = *p;
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
      return false;
  }
  double v = 0;
  // from_chars ignores the locale, so the decimal mark is a point on every system. It stops at the
  // first character it cannot use, hence the test of end against last: without it "1.2.3" would
  // pass as 1.2.
  const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (ec != std::errc() || end != last || !std::isfinite(v)) return false;
  out = v;
  return true;
}

namespace {

namespace fs = std::filesystem;

// ParseDuration and the texts of --hours spell out the same figure, so they have to change
// together with this one.
constexpr double kMaxSimulateHours = 10000;
// Ten years of 365.25 days: a clock set well ahead, inside anything the save keeps.
constexpr double kMaxAwaySeconds = 10 * 365.25 * 86400;
// The video network's placements (ads/unity_adv.cpp), which --ad-ready may name.
constexpr const char* kPlacements[] = {"Rewarded_Android",     "Rewarded_Android1",
                                       "Rewarded_Android2",    "Rewarded_Android3",
                                       "Interstitial_Android", "Interstitial_Android1"};
// Both limits apply to each side of --size and are written out in its texts; kMaxSide also bounds
// the coordinates of --tap.
constexpr int kMinSide = 64;
constexpr int kMaxSide = 16384;

// Adds the rule that a time is not negative. Zero passes, and out is left alone on failure.
bool ParseSeconds(const std::string& s, double& out) {
  double v = 0;
  if (!ParseFiniteNumber(s, v) || v < 0) return false;
  out = v;
  return true;
}

// Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" fails because its second
// part still holds an x. The two outputs change only when both sides are good, so a refusal never
// leaves half a size behind.
bool ParseSize(const std::string& s, int& w, int& h) {
  const auto x = s.find('x');
  if (x == std::string::npos) return false;
  auto num = [](const std::string& t, int& out) {
    // Five digits are enough for 16384 and keep v at 99999 or less, so the sum below cannot
    // overflow an int. A sign, a space or a point fails the digit test.
    if (t.empty() || t.size() > 5) return false;
    int v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    out = v;
    return out >= kMinSide && out <= kMaxSide;
  };
  int pw = 0;
  int ph = 0;
  if (!num(s.substr(0, x), pw) || !num(s.substr(x + 1), ph)) return false;
  w = pw;
  h = ph;
  return true;
}

// "X,Y@S": window pixels from the top-left corner, then seconds of unscaled time.
bool ParseTap(const std::string& s, Tap& tap) {
  const auto comma = s.find(',');
  const auto at = s.find('@');
  if (comma == std::string::npos || at == std::string::npos || at < comma) return false;
  double x = 0, y = 0, t = 0;
  if (!ParseFiniteNumber(s.substr(0, comma), x) ||
      !ParseFiniteNumber(s.substr(comma + 1, at - comma - 1), y) ||
      !ParseSeconds(s.substr(at + 1), t) || x < 0 || y < 0 || x > kMaxSide || y > kMaxSide)
    return false;
  tap = {static_cast<float>(x), static_cast<float>(y), t};
  return true;
}

// Keeps empty pieces: "a,,b" gives three entries and an empty text gives one. The --ad-ready check
// relies on this to notice a missing name.
std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const auto c = s.find(',', start);
    out.push_back(s.substr(start, c == std::string::npos ? std::string::npos : c - start));
    if (c == std::string::npos) break;
    start = c + 1;
  }
  return out;
}

// The same file: by device and inode when both are there, else the same path once links and
// ".." are resolved (a save not yet made, a lock not yet taken).
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // Asking the file system also catches a hard link under another name, which a comparison of
  // paths would miss.
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec) && !ec;
  // weakly_canonical resolves the part of the path that exists and tidies up the rest, so two
  // spellings of a file that is not there yet can still compare equal.
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
  // A path that cannot be resolved counts as a different file.
  if (ec) return false;
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return !ec && ca == cb;
}

bool IsSqliteFile(const fs::path& p) {
  std::error_code ec;
  // Only a plain file is read: a pipe or a device may block or be changed by reading.
  if (!fs::is_regular_file(p, ec)) return false;
  std::ifstream in(p, std::ios::binary);
  char head[16] = {};
  // A file shorter than 16 bytes makes read fail, so a new or empty file is not taken for a
  // database. The header's closing zero byte belongs to the comparison; the length 16 is given
  // because std::string would otherwise stop before it.
  return in.read(head, sizeof head) &&
         std::string(head, sizeof head) == std::string("SQLite format 3\0", 16);
}

// Why an output file would spoil a save, or empty. An output is opened with truncation before
// the store is read, so the save, its journals, the profile lock and any SQLite database are
// refused up front. `profile` is empty for a balance run on a temporary profile.
std::string OutputClash(const std::string& option, const std::string& file,
                        const std::string& profile) {
  if (!profile.empty()) {
    const fs::path dir(profile);
    // SQLite's side files matter as much as the database: the -wal file can hold committed changes
    // that have not reached the main file yet, so truncating it loses progress too.
    for (const char* name : {"prefs.sqlite3", "prefs.sqlite3-wal", "prefs.sqlite3-shm",
                             "prefs.sqlite3-journal", "digsite.lock"}) {
      if (SameFile(file, dir / name))
        return option + " '" + file + "' is the profile's " + name +
               "; writing it would spoil the save, give another file";
    }
  }
  // Runs whatever the profile is, so a database elsewhere, such as the save of another profile, is
  // refused as well.
  if (IsSqliteFile(file))
    return option + " '" + file +
           "' is an SQLite database; writing it would destroy it, give another file";
  return {};
}

// Line width in characters for the usage and the help page. Descriptions get what is left of it,
// 96 - 30 = 66.
constexpr size_t kUsageWidth = 96;
constexpr size_t kHelpColumn = 30;  // where the descriptions of --help start

// Breaks a description into lines that end before kUsageWidth; CLI11 indents the lines after
// the first.
std::string Wrap(std::string text) {
  // "[default: X" stays on one line.
  constexpr char kKeep = '\x01';
  // Puts a mark in place of the space after "[default:", so the split into words below does not
  // break there. That text is nine characters long, which makes offset 9 the space itself. The
  // marks turn back into spaces at the end.
  for (size_t at = text.find("[default: "); at != std::string::npos;
       at = text.find("[default: ", at + 1))
    text[at + 9] = kKeep;
  const size_t width = kUsageWidth - kHelpColumn;
  std::string out;
  size_t line_len = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t space = text.find(' ', i);
    const std::string word =
        text.substr(i, space == std::string::npos ? std::string::npos : space - i);
    // The 1 is the space before the word. On a line of 60 characters a word of 5 fills the width
    // of 66 exactly, and one of 6 starts a new line. A word longer than the width is not broken;
    // it gets a line to itself, because an empty line takes any word.
    if (line_len > 0 && line_len + 1 + word.size() > width) {
      out += '\n';
      line_len = 0;
    } else if (line_len > 0) {
      out += ' ';
      ++line_len;
    }
    out += word;
    line_len += word.size();
    if (space == std::string::npos) break;
    i = space + 1;
  }
  std::replace(out.begin(), out.end(), kKeep, ' ');
  return out;
}

// "usage: digsite [--a X] [--b]", wrapped under the command name, from the options CLI11 holds.
std::string Synopsis(const CLI::App& app, const std::string& command) {
  const std::string head = "usage: " + command;
  const std::string indent(head.size(), ' ');
  std::string out = head;
  size_t line_len = out.size();
  // Options come in the order Parser added them. Brackets mark what may be left out, so a required
  // option reads --hours H and a flag reads [--headless].
  for (const CLI::Option* opt : app.get_options()) {
    if (opt == app.get_help_ptr() || opt->get_positional()) continue;
    std::string word = opt->get_name();
    if (!opt->get_type_name().empty()) word += " " + opt->get_type_name();
    if (!opt->get_required()) word = "[" + word + "]";
    // A line may reach 96 characters but not pass them. The next one is indented by the length of
    // the head, so wrapped options stand under the first one.
    if (line_len + 1 + word.size() > kUsageWidth) {
      out += "\n" + indent;
      line_len = indent.size();
    }
    out += " " + word;
    line_len += 1 + word.size();
  }
  return out + "\n";
}

std::string FullUsage(const CLI::App& app) {
  std::string out = Synopsis(app, app.get_name());
  // The filter that accepts everything is needed because get_subcommands without one returns just
  // the subcommands that were parsed. substr(7) cuts off the "usage: " that Synopsis puts in
  // front.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    out += "   or " + Synopsis(*sub, app.get_name() + " " + sub->get_name()).substr(7);
  return out;
}

// "20m", "3h", "90s", "1.5h": a duration in seconds, 0 or more, at most 10000 hours.
bool ParseDuration(const std::string& s, double& seconds) {
  // The last character is the unit and the rest is the number, so "1.5h" becomes 1.5 * 3600 = 5400
  // seconds. A single character cannot hold both.
  if (s.size() < 2) return false;
  const char unit = s.back();
  // A scale of 0 stands for an unknown unit and is refused first. A number so large that the
  // product becomes infinite is over the limit too, and seconds is written only after all checks.
  const double scale = unit == 'h' ? 3600 : unit == 'm' ? 60 : unit == 's' ? 1 : 0;
  double v = 0;
  if (scale == 0 || !ParseFiniteNumber(s.substr(0, s.size() - 1), v) || v < 0 ||
      v * scale > 10000 * 3600.0)
    return false;
  seconds = v * scale;
  return true;
}

// The help page: our synopsis in place of CLI11's "[OPTIONS]" line, the rest as CLI11 lays it.
class Formatter : public CLI::Formatter {
 public:
  // CLI11 calls this while it builds a help page. The root page shows the simulate form as well; a
  // subcommand's page shows its own synopsis, under the name CLI11 passes in.
  std::string make_usage(const CLI::App* app, std::string name) const override {
    if (app->get_parent() == nullptr) return FullUsage(*app);
    return Synopsis(*app, name);
  }
};

// The digsite command line: both commands' options, each read as text, with what it says when
// its value is missing.
class Parser {
 public:
  Parser()
      : app_("Dig Site: an idle construction game. Dig, haul, build; buy upgrades.", "digsite") {
    auto formatter = std::make_shared<Formatter>();
    // Wrap breaks descriptions for this same column, so the formatter has to use the same constant
    // or the lines come out too long.
    formatter->column_width(kHelpColumn);
    app_.formatter(formatter);
    // Must be set before the options are added, because each takes over the defaults at that
    // moment. With TakeLast a repeated option uses its last value: "--seconds 5 --seconds 9" means
    // 9.
    app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Lets unknown words through to remaining(), so that Parse can refuse them in its own words.
    app_.allow_extras();
    app_.set_help_flag("-h,--help", "Show this help and exit");

    Value(app_, "--profile", "DIR", "Folder that holds the player's progress (prefs.sqlite3)",
          "$XDG_DATA_HOME/digsite, else ~/.local/share/digsite", "--profile needs a folder");
    Value(app_, "--start-scene", "NAME", "Scene to open first, by name (for example GamePlay)",
          "the first scene of the list", "--start-scene needs a scene name");
    Flag(app_, "--headless", headless_,
         "No window or sound: frames of 1/60 s, as fast as the machine allows");
    Value(app_, "--seconds", "S", "Stop after S seconds of unscaled time and save",
          "run until quit", kSecondsNeeds);
    Value(app_, "--bot", "none|claim|double|greedy|founder",
          "Press the HUD's buttons: claim or double every level reward and the earnings while "
          "away (greedy collects them plainly); greedy also buys the cheapest affordable upgrade "
          "each second; founder plays as greedy and founds a new town whenever it pays a "
          "quarter more diamonds than the last",
          "none", "--bot needs one of none, claim, double, greedy, founder");
    Value(app_, "--log", "FILE", "Write every log line to FILE as level, a tab and the text",
          "no log file", "--log needs a file name");
    Value(app_, "--screenshot", "FILE", "Save a PNG of the window at the moment --at gives", "none",
          "--screenshot needs a file name");
    Value(app_, "--ui-dump", "FILE",
          "Write the laid-out UI as JSON at the moment --at gives, then exit", "none",
          "--ui-dump needs a file name");
    Value(app_, "--clock-report", "FILE",
          "Headless: after every frame, rewrite FILE's one line with the frame count and the "
          "game clock, for a test that stops the game from outside and must know where it stood",
          "none", "--clock-report needs a file name");
    Value(app_, "--at", "S",
          "Moment of the screenshot and the UI dump in seconds of unscaled time, as --seconds "
          "counts it, so a paused game still gets there (with --screenshot or --ui-dump)",
          "none", "--at needs a number of seconds");
    // Keeps every value it is given: TakeAll replaces the TakeLast default, so two --tap options
    // make two clicks.
    Value(app_, "--tap", "X,Y@S",
          "Click window pixel (X, Y), origin top-left as in the UI dump, when the run's "
          "unscaled time (as --seconds counts it) reaches S seconds; may be given more than once",
          "none", kTapNeeds)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    Value(app_, "--size", "WxH",
          "Window size in pixels, each side 64 to 16384 (a window is at least 360x640)", "540x960",
          kSizeNeeds);
    Flag(app_, "--dev-build", dev_build_, "Run as a development build");
    Flag(app_, "--adaptive-resolution", adaptive_resolution_,
         "Draw the town at fewer pixels while frames run below 30 a second, back up above 40, "
         "at most halved each way; the UI stays sharp (the GRAPHICS screen's switch, for this "
         "run)");
    Value(app_, "--ad-ready", "all|none|PLACEMENT,...",
          "Which video placements of the advert sandbox load (the video network's names)", "all",
          "--ad-ready needs all, none or placement names");
    Value(app_, "--ad-result", "finished|skipped|failed",
          "How every video of the advert sandbox ends", "as the viewer plays it",
          "--ad-result needs finished, skipped or failed");
    Value(app_, "--away", "SECONDS",
          "Start as if SECONDS had passed since the dig site was last seen (earnings while "
          "away), at most ten years",
          "the clock as it is", kAwayNeeds);

    // Added after the formatter, the option defaults and the help flag are set, since CLI11 copies
    // them into a subcommand when it is created.
    sim_ = app_.add_subcommand(
        "simulate", Wrap("Balance run: play the play scene headless with a bot and write what "
                         "the economy did as a CSV table (a row per game minute) and an SVG "
                         "chart"));
    app_.footer(
        "digsite simulate --help lists the balance run's options; digsite save --help the "
        "transfer codes' and backups' commands.");
    sim_->allow_extras();
    // CLI11 itself refuses a balance run without a required option. The empty default text makes
    // Value leave out the "[default: ...]" note.
    Value(*sim_, "--hours", "H",
          "Game hours to play, above 0 and at most 10000 (with --sessions, hours of the day)", "",
          kHoursNeeds)
        ->required();
    Value(*sim_, "--bot", "greedy|claim|founder",
          "greedy claims every level reward and buys the cheapest affordable upgrade each "
          "second; claim only claims; founder plays as greedy and founds a new town whenever "
          "it pays a quarter more diamonds than the last",
          "greedy", "--bot needs greedy, claim or founder");
    Value(*sim_, "--profile", "DIR", "Profile to play and leave changed",
          "a fresh temporary profile, removed afterwards", "--profile needs a folder");
    Value(*sim_, "--sessions", "PLAY,AWAY",
          "Play in sessions with absences between them, each a duration such as 20m, 3h or "
          "90s; --hours then counts the hours of the day, play and absences together",
          "one session, no absence", kSessionsNeeds);
    Value(*sim_, "--csv", "FILE", "Where to write the table", "", "--csv needs a file name")
        ->required();
    Value(*sim_, "--plot", "FILE.svg", "Where to write the chart", "", "--plot needs a file name")
        ->required();
  }

  // Works in stages: CLI11 assigns the words to options, values that look like options are
  // refused, then unknown words, and last ReadPlay or ReadSimulate checks the values. The first
  // failure ends the parse and its sentence is the one reported.
  CommandLine Parse(const std::vector<std::string>& args) {
    CommandLine r;
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // CallForHelp and ArgumentMismatch both derive from ParseError, so their handlers have to
    // stand before the one for ParseError.
    try {
      app_.parse(reversed);
    } catch (const CLI::CallForHelp&) {
      r.help = true;
      r.command = Which();
      // Called on the root, help() passes on to a subcommand that was parsed, so "simulate --help"
      // gives that command's page.
      r.help_text = app_.help();
      return r;
    } catch (const CLI::ArgumentMismatch& e) {
      r.command = Which();
      if (!ValuesAreNotOptions(r)) return r;
      return Fail(r, NeedsFor(e.what()));
    } catch (const CLI::ParseError& e) {
      r.command = Which();
      // A swallowed option may be the real cause of CLI11's complaint. In "simulate --hours --csv
      // a.csv --plot p.svg" the hours take "--csv" as their value and the table's file then seems
      // to be missing; checking here first names --hours, where the mistake is.
      if (!ValuesAreNotOptions(r)) return r;
      return Fail(r, e.what());
    }
    r.command = Which();
    if (!ValuesAreNotOptions(r)) return r;
    if (r.command == Command::kSimulate) {
      // Both commands have --profile and --bot. Given before the word simulate they land among the
      // play options, where ReadSimulate does not look, so without this loop the balance run would
      // ignore them silently.
      for (const CLI::Option* opt : app_.get_options())
        if (opt->count() > 0)
          return Fail(r, opt->get_name() +
                             " goes with a play run, not simulate (give simulate's "
                             "options after the word simulate)");
      if (const auto extra = sim_->remaining(); !extra.empty())
        return Fail(r, "unknown argument '" + extra.front() + "'");
      if (!ReadSimulate(r)) return r;
    } else {
      // Only the first unknown word is named, which keeps the refusal to one line.
      if (const auto extra = app_.remaining(); !extra.empty())
        return Fail(r, "unknown argument '" + extra.front() + "'");
      if (!ReadPlay(r)) return r;
    }
    return r;
  }

  Command Which() const { return sim_->parsed() ? Command::kSimulate : Command::kPlay; }
  std::string PlayUsage() const { return FullUsage(app_); }
  std::string SimUsage() const { return Synopsis(*sim_, "digsite simulate"); }

 private:
  static constexpr const char* kSecondsNeeds = "--seconds needs a number of seconds, 0 or more";
  static constexpr const char* kSizeNeeds =
      "--size needs WIDTHxHEIGHT, each 64 to 16384, for example 540x960";
  static constexpr const char* kAwayNeeds =
      "--away needs a number of seconds, 0 to 315576000 (ten years)";
  static constexpr const char* kTapNeeds =
      "--tap needs X,Y@S: window pixels from the top-left, then seconds of unscaled time";
  static constexpr const char* kSessionsNeeds =
      "--sessions needs PLAY,AWAY, two durations such as 20m,3h (units h, m or s; play above 0)";
  static constexpr const char* kHoursNeeds =
      "--hours needs a number of game hours above 0, at most 10000";

  // Adds an option bound to no variable: its text stays with CLI11 until a reader asks for it by
  // name. The label becomes the type name, and that is also how ValuesAreNotOptions tells an
  // option with a value from a flag.
  CLI::Option* Value(CLI::App& app, const std::string& name, const std::string& label,
                     std::string description, const std::string& default_text, std::string needs) {
    if (!default_text.empty()) description += " [default: " + default_text + "]";
    CLI::Option* opt = app.add_option(name)->description(Wrap(description))->type_name(label);
    // Simulate's sentences get a prefix because option names repeat: "--bot" and "simulate --bot"
    // are separate entries. Lookups in needs_ have to build their key the same way.
    needs_[&app == &app_ ? name : "simulate " + name] = std::move(needs);
    return opt;
  }

  // CLI11 writes straight into target while it parses, so target has to live as long as the app. A
  // flag gets no entry in needs_, since it takes no value.
  static void Flag(CLI::App& app, const std::string& name, bool& target,
                   const std::string& description) {
    app.add_flag(name, target, Wrap(description + " [default: off]"));
  }

  // "--seconds: 1 required S missing": the option's own sentence for a missing value.
  std::string NeedsFor(const std::string& what) const {
    // Relies on CLI11 starting its message with the option's name and a colon. Without a colon
    // substr keeps the whole text, the lookup finds nothing and the message is returned unchanged.
    const std::string name = what.substr(0, what.find(':'));
    const std::string key = sim_->parsed() ? "simulate " + name : name;
    if (const auto it = needs_.find(key); it != needs_.end()) return it->second;
    return what;
  }

  // Gives an empty text both for an option left out and for one with an empty value; Given tells
  // the two apart. The name must be an option of that app, because get_option throws for one it
  // does not know.
  std::string Text(const CLI::App& app, const std::string& name) const {
    const CLI::Option* opt = app.get_option(name);
    return opt->results().empty() ? std::string() : opt->results().back();
  }
  bool Given(const CLI::App& app, const std::string& name) const {
    return app.get_option(name)->count() > 0;
  }

  // Returns r so that Parse can fail in a single return. The bool functions write "Fail(...),
  // false", where the comma drops the reference and yields false.
  static CommandLine& Fail(CommandLine& r, std::string why) {
    r.ok = false;
    r.error = std::move(why);
    return r;
  }

  // CLI11 hands an option its value whatever it looks like; "--profile --headless" is a missing
  // folder, not a folder named "--headless".
  bool ValuesAreNotOptions(CommandLine& r) {
    // Both apps are searched, since play options may stand before the word simulate. Only a
    // leading double dash is refused: "--seconds -5" gets through here and fails later in
    // ParseSeconds.
    for (const CLI::App* app :
         {static_cast<const CLI::App*>(&app_), static_cast<const CLI::App*>(sim_)}) {
      for (const CLI::Option* opt : app->get_options()) {
        // Flags are passed over. They have no sentence in needs_, and at() would throw for a
        // missing key.
        if (opt->get_type_name().empty()) continue;
        for (const std::string& v : opt->results()) {
          if (v.rfind("--", 0) == 0) {
            Fail(r, needs_.at(app == &app_ ? opt->get_name() : "simulate " + opt->get_name()));
            return false;
          }
        }
      }
    }
    return true;
  }

  // A given option with an empty value fails with its own sentence.
  bool NonEmpty(CommandLine& r, const CLI::App& app, const std::string& name, std::string& out) {
    // An option that was left out is no error and leaves out at its default.
    if (!Given(app, name)) return true;
    out = Text(app, name);
    if (out.empty()) {
      Fail(r, needs_.at(&app == &app_ ? name : "simulate " + name));
      return false;
    }
    return true;
  }

  // Checks each option by itself first, then the combinations, then the output files against the
  // save. The usage is filled in before anything can fail, so every refusal from here carries it.
  bool ReadPlay(CommandLine& r) {
    r.usage = PlayUsage();
    Options& o = r.options;
    o.headless = headless_;
    o.dev_build = dev_build_;
    o.adaptive_resolution = adaptive_resolution_;
    if (!NonEmpty(r, app_, "--profile", o.profile_dir)) return false;
    if (!NonEmpty(r, app_, "--start-scene", o.start_scene)) return false;
    if (Given(app_, "--seconds")) {
      double s = 0;
      if (!ParseSeconds(Text(app_, "--seconds"), s)) return Fail(r, kSecondsNeeds), false;
      // seconds stays unset without the option, which means running until quit; a given 0 is a
      // real length and not the same thing.
      o.seconds = s;
    }
    if (Given(app_, "--bot")) {
      static const std::map<std::string, BotMode> kBots = {{"none", BotMode::kNone},
                                                           {"claim", BotMode::kClaim},
                                                           {"double", BotMode::kDouble},
                                                           {"greedy", BotMode::kGreedy},
                                                           {"founder", BotMode::kFounder}};
      const std::string v = Text(app_, "--bot");
      const auto it = kBots.find(v);
      if (it == kBots.end())
        return Fail(r, "--bot must be none, claim, double, greedy or founder, not '" + v + "'"),
               false;
      o.bot = it->second;
    }
    if (!NonEmpty(r, app_, "--log", o.log_file)) return false;
    if (!NonEmpty(r, app_, "--screenshot", o.screenshot_file)) return false;
    if (!NonEmpty(r, app_, "--ui-dump", o.ui_dump_file)) return false;
    if (!NonEmpty(r, app_, "--clock-report", o.clock_report_file)) return false;
    if (Given(app_, "--at")) {
      double s = 0;
      if (!ParseSeconds(Text(app_, "--at"), s))
        return Fail(r, "--at needs a number of seconds"), false;
      o.screenshot_at = s;
    }
    for (const std::string& v : app_.get_option("--tap")->results()) {
      Tap tap;
      if (!ParseTap(v, tap)) return Fail(r, kTapNeeds), false;
      o.taps.push_back(tap);
    }
    // Taps may be given in any order but are kept by time. The sort is stable, so two taps at the
    // same second stay in the order of the command line: times 5, 3, 5 become the second, the
    // first and the third tap.
    std::stable_sort(o.taps.begin(), o.taps.end(),
                     [](const Tap& a, const Tap& b) { return a.at < b.at; });
    if (Given(app_, "--size") && !ParseSize(Text(app_, "--size"), o.width, o.height))
      return Fail(r, kSizeNeeds), false;
    std::string ready;
    if (!NonEmpty(r, app_, "--ad-ready", ready)) return false;
    if (Given(app_, "--ad-ready")) {
      o.ad_ready_set = true;
      o.ad_ready = SplitCommas(ready);
      // The words all and none count only when they stand alone. "all,Rewarded_Android" splits
      // into two entries, so word is false and "all" is refused as an unknown placement.
      const bool word = o.ad_ready.size() == 1 && (ready == "all" || ready == "none");
      // Empty names get a pass of their own before the lookup, so "Rewarded_Android," is answered
      // with the empty name and not with an unknown placement ''.
      for (const std::string& p : o.ad_ready)
        if (p.empty()) return Fail(r, "--ad-ready has an empty placement name"), false;
      for (const std::string& p : o.ad_ready) {
        if (!word &&
            std::find(std::begin(kPlacements), std::end(kPlacements), p) == std::end(kPlacements)) {
          std::string known;
          for (const char* k : kPlacements) known += std::string(known.empty() ? "" : ", ") + k;
          return Fail(r, "--ad-ready does not know the placement '" + p +
                             "' (all, none or some of " + known + ")"),
                 false;
        }
      }
    }
    if (Given(app_, "--ad-result")) {
      static const std::map<std::string, AdResult> kResults = {{"finished", AdResult::kFinished},
                                                               {"skipped", AdResult::kSkipped},
                                                               {"failed", AdResult::kFailed}};
      const std::string v = Text(app_, "--ad-result");
      const auto it = kResults.find(v);
      if (it == kResults.end())
        return Fail(r, "--ad-result must be finished, skipped or failed, not '" + v + "'"), false;
      o.ad_result = it->second;
    }
    if (Given(app_, "--away")) {
      double s = 0;
      // The limit works out to 10 * 365.25 * 86400 = 315576000, the figure written in kAwayNeeds;
      // exactly that value is still accepted.
      if (!ParseSeconds(Text(app_, "--away"), s) || s > kMaxAwaySeconds)
        return Fail(r, kAwayNeeds), false;
      o.away_seconds = s;
    }
    // The picture and the dump share the one moment in screenshot_at. Either of them needs --at,
    // and --at needs at least one of them.
    if (!o.screenshot_file.empty() && !o.screenshot_at)
      return Fail(r, "--screenshot needs --at S as well"), false;
    if (!o.ui_dump_file.empty() && !o.screenshot_at)
      return Fail(r, "--ui-dump needs --at S as well"), false;
    if (o.screenshot_at && o.screenshot_file.empty() && o.ui_dump_file.empty())
      return Fail(r, "--at goes with --screenshot or --ui-dump"), false;
    // Equal times pass: "--seconds 5 --at 5" is accepted, "--seconds 4 --at 5" is not.
    if (o.seconds && o.screenshot_at && *o.seconds < *o.screenshot_at)
      return Fail(r,
                  "--seconds ends the run before --at; the screenshot or UI dump would never "
                  "be made"),
             false;
    // Works out the default folder as well, so an output inside it is caught even when --profile
    // was not given. o.profile_dir itself stays empty in that case.
    const std::string profile = o.profile_dir.empty() ? DefaultProfileDir() : o.profile_dir;
    for (const auto& [option, file] :
         {std::pair<const char*, const std::string&>{"--log", o.log_file},
          {"--screenshot", o.screenshot_file},
          {"--ui-dump", o.ui_dump_file},
          {"--clock-report", o.clock_report_file}}) {
      if (file.empty()) continue;
      if (std::string why = OutputClash(option, file, profile); !why.empty())
        return Fail(r, std::move(why)), false;
    }
    if (!o.headless && !o.clock_report_file.empty())
      return Fail(r, "--clock-report goes with --headless (the window's frames are not fixed)"),
             false;
    // A headless run has no window and no GL context: there is no picture to save.
    if (o.headless && !o.screenshot_file.empty())
      return Fail(r,
                  "--screenshot needs the window, a headless run draws nothing (drop "
                  "--headless; without a display, run it under xvfb-run)"),
             false;
    return true;
  }

  // Follows the pattern of ReadPlay: the usage first, then the options one by one, and the output
  // files last, once all their names are known.
  bool ReadSimulate(CommandLine& r) {
    r.usage = SimUsage();
    SimulateOptions& o = r.simulate;
    double h = 0;
    // Zero is refused here, unlike for --seconds. An empty value needs no test of its own, because
    // it does not parse as a number.
    if (!ParseFiniteNumber(Text(*sim_, "--hours"), h) || h <= 0 || h > kMaxSimulateHours)
      return Fail(r, kHoursNeeds), false;
    o.hours = h;
    if (Given(*sim_, "--bot")) {
      const std::string v = Text(*sim_, "--bot");
      if (v == "greedy")
        o.bot = BotMode::kGreedy;
      else if (v == "claim")
        o.bot = BotMode::kClaim;
      else if (v == "founder")
        o.bot = BotMode::kFounder;
      else
        return Fail(r, "--bot must be greedy, claim or founder, not '" + v + "'"), false;
    }
    if (!NonEmpty(r, *sim_, "--profile", o.profile_dir)) return false;
    if (Given(*sim_, "--sessions")) {
      const std::string v = Text(*sim_, "--sessions");
      // "20m,3h" gives 1200 seconds of play and 10800 away. The split is at the first comma, so a
      // third duration ends up in the second part and fails there. Away may be 0, but a session
      // must have some play in it.
      const auto comma = v.find(',');
      if (comma == std::string::npos ||
          !ParseDuration(v.substr(0, comma), o.session_play_seconds) ||
          !ParseDuration(v.substr(comma + 1), o.session_away_seconds) ||
          !(o.session_play_seconds > 0))
        return Fail(r, kSessionsNeeds), false;
    }
    if (!NonEmpty(r, *sim_, "--csv", o.csv_file)) return false;
    if (!NonEmpty(r, *sim_, "--plot", o.plot_file)) return false;
    // Passes the profile as given and fills in no default, unlike ReadPlay. With an empty one
    // OutputClash is left with its SQLite test.
    for (const auto& [option, file] :
         {std::pair<const char*, const std::string&>{"--csv", o.csv_file}, {"--plot", o.plot_file}})
      if (std::string why = OutputClash(option, file, o.profile_dir); !why.empty())
        return Fail(r, std::move(why)), false;
    return true;
  }

  CLI::App app_;
  // Owned by app_, which created it, so it is not deleted here.
  CLI::App* sim_ = nullptr;
  // CLI11 holds references to these three flags and sets them during parse; ReadPlay copies them
  // into the options afterwards.
  bool headless_ = false;
  bool dev_build_ = false;
  bool adaptive_resolution_ = false;
  std::map<std::string, std::string> needs_;
};

}  // namespace

// A failure before ReadPlay or ReadSimulate leaves the usage empty, so it is filled in here for
// whichever command was named. The parser is made anew for each call, so nothing carries over from
// one command line to the next.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  Parser parser;
  CommandLine r = parser.Parse(args);
  if (!r.ok && r.usage.empty())
    r.usage = r.command == Command::kSimulate ? parser.SimUsage() : parser.PlayUsage();
  return r;
}

// For callers that want the play options alone. Without the test of the first word, a valid
// balance run would come back as a success with play options nobody had set.
ParseResult ParseArgs(const std::vector<std::string>& args) {
  if (!args.empty() && args.front() == "simulate")
    return {{}, false, false, "simulate is a command of its own, not a play option"};
  const CommandLine c = ParseCommandLine(args);
  return {c.options, c.ok, c.help, c.error};
}

// Takes the arguments that follow the command word and puts the word back in front, so they pass
// through the same checks as a real command line.
SimulateParse ParseSimulateArgs(const std::vector<std::string>& args) {
  std::vector<std::string> all{"simulate"};
  all.insert(all.end(), args.begin(), args.end());
  const CommandLine c = ParseCommandLine(all);
  return {c.simulate, c.ok, c.help, c.error};
}

// Builds a parser just for its list of options and parses nothing, so the text follows from the
// same definitions that read the command line.
std::string Usage() {
  return Parser().PlayUsage();
}

std::string SimulateUsage() {
  return Parser().SimUsage();
}

// Makes OutputClash, which is local to this source, available to other code under the same rules.
std::string SaveOutputClash(const std::string& option, const std::string& file,
                            const std::string& profile) {
  return OutputClash(option, file, profile);
}

}  // namespace app
