#include "app/run.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "app/bot.h"
#include "app/notice.h"
#include "app/windowed.h"
#include "platform/engine.h"
#include "platform/number_format.h"
#include "platform/prefs.h"
#include "platform/profile_lock.h"
#include "session/game_session.h"
#include "session/ui_dump.h"

namespace app {

namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

void OnStopSignal(int sig) {
  g_stop_signal = sig;
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "SIGTERM";
  }
}

// Ctrl-C, a polite kill and a closed terminal all end the frame in play and save. Output into a
// pipe whose reader has gone (`digsite ... | head -1`) fails quietly instead of killing the game.
void HandleStopSignals() {
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &stop, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

// The last word of a run: the final flush, and when a stop signal ended it, where play stood
// (the frame, so that a fixed-step run can be played again to the same moment) and whether the
// progress reached the disk. A store that could not be written makes the exit code 1.
int Finish(engine::Engine& engine, int code) {
  const bool saved = engine.prefs().Flush();
  if (g_stop_signal) {
    std::fprintf(stderr, "digsite: stopped by %s at frame %ld (%.3f s of play); %s\n",
                 SignalName(g_stop_signal), engine.time().frameCount(),
                 engine.time().unscaledTime(),
                 saved ? "progress saved" : "progress could not be saved");
  } else if (!saved) {
    std::fprintf(stderr, "digsite: progress could not be saved (see the messages above)\n");
  }
  return saved ? code : (code ? code : 1);
}

// The --log file: every line as level, a tab and the text, flushed at once so that a run that
// is killed leaves its lines behind; a line that could not be written (a full disk) is
// remembered so that the run ends saying so.
class LogFile : public engine::LogSink {
 public:
  static std::shared_ptr<LogFile> Open(const std::string& path) {
    // Close-on-exec ("e"): a program the game starts must not inherit the log.
    std::FILE* f = std::fopen(path.c_str(), "we");
    return f ? std::make_shared<LogFile>(f) : nullptr;
  }
  explicit LogFile(std::FILE* f) : file_(f) {}
  ~LogFile() override { std::fclose(file_); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  void Write(engine::LogLevel level, std::string_view text) override {
    const std::string_view name = engine::LogLevelName(level);
    std::fwrite(name.data(), 1, name.size(), file_);
    std::fputc('\t', file_);
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fputc('\n', file_);
    if (std::fflush(file_) != 0 || std::ferror(file_)) failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  std::FILE* file_;
  bool failed_ = false;
};

// A refusal to start: said on stderr, and in the window too unless the run is headless.
int Refuse(const Options& options, const std::string& text, int code) {
  std::fprintf(stderr, "digsite: %s\n", text.c_str());
  if (!options.headless) ShowRefusalWindow(options, text, g_stop_signal);
  return code;
}

// --clock-report: one line, rewritten in place after every frame, with the frame count and the
// game clock. A fixed width, so a shorter line never leaves the end of a longer one behind; a
// game stopped from outside shows its last whole frame there.
class ClockReport {
 public:
  ClockReport() = default;
  ClockReport(const ClockReport&) = delete;
  ClockReport& operator=(const ClockReport&) = delete;
  ~ClockReport() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd_ >= 0;
  }
  // True when there is no report to write or the line was written whole.
  bool Write(const engine::Time& time) const {
    if (fd_ < 0) return true;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "frame %20ld clock %24.9f\n", time.frameCount(),
                                time.timeExact());
    return n > 0 && ::pwrite(fd_, line, static_cast<size_t>(n), 0) == n;
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::string ProfileDir(const Options& options) {
  return options.profile_dir.empty() ? DefaultProfileDir() : options.profile_dir;
}

session::Settings SessionSettings(const Options& options) {
  session::Settings s;
  s.store_file = std::filesystem::path(ProfileDir(options)) / "prefs.sqlite3";
  s.development_build = options.dev_build;
  s.width = options.width;
  s.height = options.height;
  if (options.ad_ready_set) s.ad_ready = options.ad_ready;
  if (options.ad_result == AdResult::kFinished) s.ad_result = engine::ShowResult::kFinished;
  if (options.ad_result == AdResult::kSkipped) s.ad_result = engine::ShowResult::kSkipped;
  if (options.ad_result == AdResult::kFailed) s.ad_result = engine::ShowResult::kFailed;
  // With nobody at the screen to press close, an advert closes itself at the end of its
  // countdown.
  s.ads_end_by_themselves = options.headless || options.bot != BotMode::kNone;
  // A player's window runs on the system's clock; headless runs and screenshots on a frame
  // clock, so that they repeat exactly.
  s.clock = !options.headless && options.screenshot_file.empty() ? session::ClockSource::kSystem
                                                                 : session::ClockSource::kFrames;
  s.away_seconds =
      options.away_seconds ? static_cast<int64_t>(std::floor(*options.away_seconds)) : 0;
  s.start_scene = options.start_scene;
  return s;
}

bool Prepare(engine::Engine& engine, const Options& options, std::string* error) {
  return session::Prepare(engine, SessionSettings(options), error);
}

// The HUD shows the balance with the device's decimal separator; the rest of the program keeps
// the "C" number format so that files and logs read the same everywhere.
void UseDeviceNumberFormat() {
  if (std::setlocale(LC_NUMERIC, "")) {
    if (const std::lconv* lc = std::localeconv(); lc && lc->decimal_point && *lc->decimal_point)
      engine::SetDecimalSeparator(lc->decimal_point);
  }
  std::setlocale(LC_NUMERIC, "C");
}

int Run(const Options& options) {
  HandleStopSignals();
  UseDeviceNumberFormat();
  // One copy of the game per profile, held until the process ends.
  engine::ProfileLock lock;
  if (lock.Acquire(ProfileDir(options)) == engine::ProfileLock::Outcome::kInUse) {
    const std::string pid = lock.holder() > 0 ? std::to_string(lock.holder()) : "unknown";
    return Refuse(options, "this profile is in use by another Dig Site (pid " + pid + ")",
                  Code(ExitCode::kProfileInUse));
  }
  engine::Engine engine;
  engine.log().AddSink(std::make_shared<engine::StderrLogSink>(engine::LogLevel::kWarning));
  std::shared_ptr<LogFile> log_file;
  if (!options.log_file.empty()) {
    log_file = LogFile::Open(options.log_file);
    if (!log_file) {
      std::fprintf(stderr, "digsite: cannot write the log file '%s'\n", options.log_file.c_str());
      return Code(ExitCode::kBadCommandLine);
    }
    engine.log().AddSink(log_file);
  }
  // A log file that lost lines makes a played run's exit code 1.
  auto finish = [&](int code) {
    code = Finish(engine, code);
    if (log_file && log_file->failed()) {
      std::fprintf(stderr, "digsite: the log file '%s' could not be written in full\n",
                   options.log_file.c_str());
      if (code == Code(ExitCode::kDone)) code = Code(ExitCode::kCannotWrite);
    }
    return code;
  };
  if (!lock.problem().empty()) engine.log().Warning("digsite: " + lock.problem());
  session::GameSession game(engine);
  std::string error;
  if (!game.Open(SessionSettings(options), &error)) {
    std::fprintf(stderr, "%sdigsite: %s\n", Usage().c_str(), error.c_str());
    return Code(ExitCode::kBadCommandLine);
  }
  // A save that is there but cannot be read is never played over with a fresh game.
  if (engine.prefs().state() == engine::PrefStore::OpenState::kUnreadable) {
    return Refuse(options,
                  "the saved progress in " + engine.prefs().path().string() + " cannot be read (" +
                      engine.prefs().openProblem() +
                      "); nothing was changed. Let the game read it, or choose another "
                      "profile with --profile.",
                  Code(ExitCode::kSaveUnreadable));
  }

  // Nobody sits at a headless run: a page the game would open (RATE, MORE, the privacy policy)
  // is logged instead of starting a browser.
  if (options.headless)
    engine.app().set_opener([&engine](const std::string& url) {
      engine.log().Info("headless run: not opening " + url);
      return true;
    });
  game.Start();
  Bot bot(options.bot);
  game.set_driver([&bot](engine::Engine& e) { bot.Tick(e); });
  if (!options.headless) {
    return finish(RunWindowed(game, options, g_stop_signal));
  }

  // Headless: frames of 1/60 s as fast as the machine allows. Taps and the dump go by the run's
  // unscaled time, as --seconds does: a tap that pauses the game stops the game clock, not them.
  const double step = 1.0 / 60.0;
  const bool dump = !options.ui_dump_file.empty() && options.screenshot_at;
  size_t next_tap = 0;
  ClockReport clock_report;
  if (!options.clock_report_file.empty() && !clock_report.Open(options.clock_report_file)) {
    std::fprintf(stderr, "digsite: cannot write the clock report '%s'\n",
                 options.clock_report_file.c_str());
    return finish(Code(ExitCode::kCannotWrite));
  }
  while (!g_stop_signal && !engine.app().quitRequested()) {
    const double now = engine.time().unscaledTime();
    // Scripted taps meet the UI as it is laid out at the asked size, as in the window.
    while (next_tap < options.taps.size() && now + 1e-9 >= options.taps[next_tap].at) {
      const Tap& tap = options.taps[next_tap++];
      game.Press(tap.x, tap.y);
    }
    if (dump && now + 1e-9 >= *options.screenshot_at) {
      if (!session::WriteUiDump(engine, options.ui_dump_file, &error)) {
        std::fprintf(stderr, "digsite: %s\n", error.c_str());
        return finish(Code(ExitCode::kCannotWrite));
      }
      return finish(Code(ExitCode::kDone));
    }
    if (options.seconds && now + 1e-9 >= *options.seconds) break;
    game.Step(step);
    if (!clock_report.Write(engine.time())) {
      std::fprintf(stderr, "digsite: cannot write the clock report '%s'\n",
                   options.clock_report_file.c_str());
      return finish(Code(ExitCode::kCannotWrite));
    }
  }
  return finish(Code(ExitCode::kDone));
}

}  // namespace app
