// `digsite save export|import|list|restore` (see save_command.h).
#include "app/save_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/exit_code.h"
#include "app/options.h"
#include "platform/log.h"
#include "platform/number_format.h"
#include "platform/prefs.h"
#include "platform/prefs_backup.h"
#include "platform/profile_lock.h"
#include "platform/save_format.h"
#include "platform/save_transfer.h"
#include "progress/save_summary.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Exit codes beyond the play run's: a code or backup refused, and a replacement not agreed to.
constexpr int kExitWriteFailed = Code(ExitCode::kCannotWrite);
constexpr int kExitBadCommandLine = Code(ExitCode::kBadCommandLine);
constexpr int kExitInUse = Code(ExitCode::kProfileInUse);
constexpr int kExitUnreadable = Code(ExitCode::kSaveUnreadable);
constexpr int kExitRefused = Code(ExitCode::kRefused);
constexpr int kExitNotConfirmed = Code(ExitCode::kNotConfirmed);

// One set of fields serves all four subcommands: slot is read by Restore alone, yes by Import and
// Restore, and a file of "-" means the standard input or output.
struct Args {
  std::string profile;
  std::string file = "-";
  std::string slot;
  bool yes = false;
};

// The profile held and its store open, or the exit code that says why not.
struct OpenProfile {
  // Declaration order matters: members are destroyed in reverse, so the store goes first, then the
  // lock is released, and the log that the store was built with goes last.
  engine::Log log;
  engine::ProfileLock lock;
  std::unique_ptr<engine::PrefStore> store;
  int exit_code = 0;

  // The lock is taken before the store is opened, so a profile in use is left alone. On that path
  // store stays null, so callers must look at exit_code before they dereference it.
  explicit OpenProfile(const std::string& dir) {
    log.AddSink(std::make_shared<engine::StderrLogSink>(engine::LogLevel::kWarning));
    if (lock.Acquire(dir) == engine::ProfileLock::Outcome::kInUse) {
      std::fprintf(
          stderr, "digsite: this profile is in use by another Dig Site%s\n",
          lock.holder() > 0 ? (" (pid " + std::to_string(lock.holder()) + ")").c_str() : "");
      exit_code = kExitInUse;
      return;
    }
    store = std::make_unique<engine::PrefStore>(log);
    store->Open(fs::path(dir) / "prefs.sqlite3");
    if (store->state() == engine::PrefStore::OpenState::kUnreadable) {
      std::fprintf(stderr, "digsite: the saved progress cannot be read (%s); nothing was changed\n",
                   store->openProblem().c_str());
      exit_code = kExitUnreadable;
    } else if (store->state() != engine::PrefStore::OpenState::kWritable) {
      std::fprintf(stderr,
                   "digsite: the saved progress cannot be written now (the lines above say why); "
                   "nothing was changed\n");
      // The code tells this case apart from the unreadable one: List carries on after it, while
      // the other commands stop at any code but 0.
      exit_code = kExitWriteFailed;
    }
  }
};

engine::SaveImage ImageOf(const engine::PrefStore& store) {
  engine::SaveImage image;
  image.format = engine::kSaveFormat;
  image.game_version = std::string(engine::kGameVersion);
  image.made_at = static_cast<std::int64_t>(std::time(nullptr));
  image.values = store.Values();
  return image;
}

// Both towns side by side, as the player decides between them.
void PrintComparison(const engine::SaveImage& here, const engine::SaveImage& there,
                     const std::string& there_name) {
  auto row = [](const std::string& what, const std::string& x, const std::string& y) {
    // The widths are minimums: a label over 14 characters or a value over 24 is printed whole and
    // pushes its row out of line.
    std::printf("  %-14s %-24s %s\n", what.c_str(), x.c_str(), y.c_str());
  };
  row("", "this device", "the " + there_name);
  for (const progress::ComparisonRow& r : progress::Compare(here, there))
    row(r.what, r.here, r.there);
  // The question that follows is written straight to the terminal, past stdio's buffer; without
  // this flush it could appear before the table.
  std::fflush(stdout);
}

// Asks on the terminal whether to keep the other town. No terminal: no.
enum class Answer { kKeepOther, kKeepThis, kNoTerminal };
Answer Ask(const std::string& there_name) {
  // The terminal is opened by name because the standard input may be carrying the transfer code
  // itself (`import -`) and would be used up by now.
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Answer::kNoTerminal;
  if (!::isatty(fd)) {
    ::close(fd);
    return Answer::kNoTerminal;
  }
  const std::string question = "Keep which town? Type \"" + there_name + "\" for the " +
                               there_name + "'s, anything else keeps this device's: ";
  (void)!::write(fd, question.data(), question.size());
  // Read byte by byte up to the newline. End of input or a read error ends the line too, and an
  // empty line keeps this device's town.
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  ::close(fd);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  // The match is exact apart from trailing spaces and carriage returns: "code  " agrees to the
  // code's town, while "Code", " code" and "yes" keep this device's.
  return line == there_name ? Answer::kKeepOther : Answer::kKeepThis;
}

// Puts `there` in place of the profile's values: the values it had first as the backup
// "previous", then the new ones in one transaction.
int Replace(OpenProfile& p, const std::string& profile, const engine::SaveImage& there,
            const std::string& there_name, bool yes) {
  // Taken once, so the town shown in the table is the same image that is handed to ReplaceSave as
  // the backup.
  const engine::SaveImage here = ImageOf(*p.store);
  PrintComparison(here, there, there_name);
  if (!yes) {
    const Answer answer = Ask(there_name);
    if (answer == Answer::kNoTerminal) {
      std::fprintf(stderr,
                   "digsite: nothing changed: there is no terminal to ask on; run again with --yes "
                   "to keep the %s's town\n",
                   there_name.c_str());
      // A missing terminal and a "no" share this exit code, so a script learns that nothing was
      // replaced, and stderr says which of the two it was.
      return kExitNotConfirmed;
    }
    if (answer == Answer::kKeepThis) {
      std::fprintf(stderr, "digsite: kept this device's town; nothing changed\n");
      return kExitNotConfirmed;
    }
  }
  std::string why;
  switch (engine::ReplaceSave(*p.store, profile, here, there.values, &why)) {
    case engine::ReplaceOutcome::kBackupFailed:
      std::fprintf(stderr,
                   "digsite: could not keep this device's town as a backup first (%s); nothing "
                   "changed\n",
                   why.c_str());
      return kExitWriteFailed;
    case engine::ReplaceOutcome::kWriteFailed:
      std::fprintf(stderr, "digsite: could not write the save (%s); it holds the town it had\n",
                   why.c_str());
      return kExitWriteFailed;
    case engine::ReplaceOutcome::kDone:
      break;
  }
  std::fprintf(stderr,
               "digsite: this device now plays the %s's town; the one it had is kept as the backup "
               "\"previous\" (digsite save restore previous)\n",
               there_name.c_str());
  return 0;
}

// The code from a file or the standard input, read no further than a code can be long (the
// decoder refuses what is longer), so that a wrong file costs no memory.
bool ReadInput(const std::string& file, std::string* text, std::string* why) {
  std::ifstream in;
  std::istream* from = &std::cin;
  if (file != "-") {
    std::error_code ec;
    // With the error code passed in, a missing path gives false instead of an exception; folders
    // and pipes are refused here as well.
    if (!fs::is_regular_file(file, ec)) {
      *why = "'" + file + "' is not a file";
      return false;
    }
    in.open(file, std::ios::binary);
    if (!in) {
      *why = "cannot read '" + file + "'";
      return false;
    }
    from = &in;
  }
  // One character more than the longest code: input that is too long then arrives too long and is
  // refused, where a cut at the exact limit could pass for a whole code.
  text->assign(engine::kMaxTransferCodeChars + 1, '\0');
  from->read(text->data(), static_cast<std::streamsize>(text->size()));
  // A read shorter than the buffer is the normal case and sets the stream's fail bit, so the count
  // is what matters, not the stream's state. Empty input gives an empty text and is left to the
  // decoder.
  text->resize(static_cast<std::size_t>(from->gcount()));
  return true;
}

int Export(const Args& a) {
  if (a.file != "-") {
    // Checked before the profile is opened and before the output file is truncated, since an
    // export onto the save itself would destroy it.
    if (const std::string clash = SaveOutputClash("FILE", a.file, a.profile); !clash.empty()) {
      std::fprintf(stderr, "digsite save export: %s\n", clash.c_str());
      return kExitBadCommandLine;
    }
  }
  OpenProfile p(a.profile);
  if (p.exit_code != 0) return p.exit_code;
  const std::string code = engine::EncodeTransferCode(ImageOf(*p.store));
  if (a.file == "-") {
    std::printf("%s\n", code.c_str());
    // Output to a file or pipe is buffered, so a write that fails, on a full disk for instance,
    // may show only at the flush.
    return std::fflush(stdout) == 0 ? 0 : kExitWriteFailed;
  }
  // This empties an existing file, so it comes after the store was opened and the code made: a
  // refused profile leaves an earlier export as it was.
  std::ofstream out(a.file, std::ios::binary | std::ios::trunc);
  out << code << '\n';
  // Closing pushes out the last buffered bytes and sets the fail bit if that goes wrong, so the
  // stream is tested only afterwards.
  out.close();
  if (!out) {
    std::fprintf(stderr, "digsite save export: cannot write '%s'\n", a.file.c_str());
    return kExitWriteFailed;
  }
  std::fprintf(stderr, "digsite: wrote the transfer code (%zu characters) to %s\n", code.size(),
               a.file.c_str());
  return 0;
}

// The code is read, decoded and checked for playability before the profile is locked or opened, so
// a bad code is refused without touching the profile.
int Import(const Args& a) {
  std::string text, why;
  if (!ReadInput(a.file, &text, &why)) {
    std::fprintf(stderr, "digsite save import: %s\n", why.c_str());
    return kExitBadCommandLine;
  }
  const engine::DecodedCode decoded = engine::DecodeTransferCode(text);
  // An empty problem means the code is accepted. The values are examined only when decoding
  // succeeded; otherwise the decoder's own reason is passed on.
  std::string problem = decoded.ok ? progress::PlayableProblem(decoded.image.values) : decoded.why;
  if (!problem.empty()) {
    std::fprintf(stderr, "digsite: the code is refused: %s; nothing was changed\n",
                 problem.c_str());
    return kExitRefused;
  }
  OpenProfile p(a.profile);
  if (p.exit_code != 0) return p.exit_code;
  return Replace(p, a.profile, decoded.image, "code", a.yes);
}

int List(const Args& a) {
  OpenProfile p(a.profile);
  // Listing needs no writable store, so that one failure is let through; a profile in use or an
  // unreadable save still ends the command.
  if (p.exit_code != 0 && p.exit_code != kExitWriteFailed) return p.exit_code;
  const auto backups = engine::ListBackups(a.profile);
  if (backups.empty()) std::printf("no backups yet\n");
  for (const auto& b : backups) {
    // A damaged backup gets a row with its reason and the rest are still listed; the exit code
    // stays 0.
    if (!b.readable) {
      std::printf("%-9s cannot be read: %s\n", b.slot.c_str(), b.why.c_str());
      continue;
    }
    const progress::SaveSummary s = progress::Summarise(b.image.values);
    std::printf("%-9s made %s: %d buildings, %s, level %d, played %s\n", b.slot.c_str(),
                progress::FormatMoment(b.image.made_at).c_str(), s.buildings,
                progress::FormatBalance(s.balance).c_str(), s.level,
                progress::FormatPlayed(s.played_seconds).c_str());
  }
  return 0;
}

int Restore(const Args& a) {
  engine::SaveImage image;
  std::string why;
  const fs::path file = engine::BackupFile(a.profile, a.slot.c_str());
  std::error_code ec;
  // The status is that of the path itself, not of a link's target, so a symbolic link in a
  // backup's place counts as no backup, just as a missing file does.
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) {
    std::fprintf(stderr, "digsite save restore: there is no backup \"%s\" (digsite save list)\n",
                 a.slot.c_str());
    return kExitRefused;
  }
  // The order keeps the right reason in `why`: if reading fails, the second half is skipped and
  // the reader's reason stands; if it succeeds, `why` is overwritten with the playability result,
  // empty when all is well.
  if (!engine::ReadSaveFile(file, &image, &why) ||
      !(why = progress::PlayableProblem(image.values)).empty()) {
    std::fprintf(stderr, "digsite: the backup \"%s\" is refused: %s; nothing was changed\n",
                 a.slot.c_str(), why.c_str());
    return kExitRefused;
  }
  // The backup is already in memory here, which is what lets "previous" be restored: Replace first
  // stores the current town under that same name, then writes the image read above. Restoring
  // "previous" twice therefore swaps the two towns and swaps them back.
  OpenProfile p(a.profile);
  if (p.exit_code != 0) return p.exit_code;
  return Replace(p, a.profile, image, "backup", a.yes);
}

}  // namespace

int SaveCommand(const std::vector<std::string>& args) {
  CLI::App app("The saved progress: transfer codes and backups.", "digsite save");
  // Exactly one subcommand must be given; the chain of parsed() tests at the end relies on it.
  app.require_subcommand(1);
  Args a;
  // Each subcommand binds its own --profile to the same field, which works because only one of
  // them can be parsed in a run.
  auto profile = [&](CLI::App* sub) {
    sub->add_option("--profile", a.profile, "the profile's folder [default: the player's]");
  };
  CLI::App* exp = app.add_subcommand("export", "write the profile's transfer code");
  profile(exp);
  exp->add_option("FILE", a.file, "where to write it; - is the standard output [default: -]");
  CLI::App* imp =
      app.add_subcommand("import", "show this device's town and a code's, keep the one chosen");
  profile(imp);
  imp->add_flag("--yes", a.yes, "keep the code's town without asking");
  imp->add_option("FILE", a.file, "the code; - is the standard input")->required();
  CLI::App* list = app.add_subcommand("list", "show the backups");
  profile(list);
  CLI::App* restore = app.add_subcommand("restore", "put a backup back as an import does");
  profile(restore);
  restore->add_flag("--yes", a.yes, "keep the backup's town without asking");
  std::vector<std::string> slots;
  // The accepted names come from the backup table itself, so a slot added there is accepted here;
  // the help text below is written by hand and has to be kept in step.
  for (const auto& s : engine::kBackupSlots) slots.push_back(s.name);
  restore->add_option("SLOT", a.slot, "hour, day, week or previous")
      ->required()
      ->check(CLI::IsMember(slots));
  // CLI11 takes a vector of arguments last first, as it consumes them from the back: `restore
  // --yes day` is handed over as day, --yes, restore.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // A request for help also arrives as a ParseError, with exit code 0. exit() prints the help or
    // the error, and CLI11's various error codes are folded into the one for a bad command line.
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitBadCommandLine;
  }
  // Filled in after parsing, so that Export's clash check, the lock and the backup paths all work
  // on the same real folder.
  if (a.profile.empty()) a.profile = DefaultProfileDir();
  if (exp->parsed()) return Export(a);
  if (imp->parsed()) return Import(a);
  if (list->parsed()) return List(a);
  return Restore(a);
}

}  // namespace app
