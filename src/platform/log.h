// The developer log: three levels and any number of sinks (stderr, a file, memory for tests).
// Lines are written exactly as the game logs them; the file sink adds "level<TAB>" in front.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { kInfo, kWarning, kError };

std::string_view LogLevelName(LogLevel level);  // "info", "warning", "error"

struct LogLine {
  LogLevel level;
  std::string text;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view text) = 0;
};

class Log {
 public:
  void Info(std::string_view text) { Write(LogLevel::kInfo, text); }
  void Warning(std::string_view text) { Write(LogLevel::kWarning, text); }
  void Error(std::string_view text) { Write(LogLevel::kError, text); }
  void Write(LogLevel level, std::string_view text);

  void AddSink(std::shared_ptr<LogSink> sink) { sinks_.push_back(std::move(sink)); }
  void ClearSinks() { sinks_.clear(); }

 private:
  std::vector<std::shared_ptr<LogSink>> sinks_;
};

// Keeps every line in memory so that tests can read them back.
class MemoryLogSink : public LogSink {
 public:
  void Write(LogLevel level, std::string_view text) override;
  const std::vector<LogLine>& lines() const { return lines_; }
  // How many lines have exactly this text (any level when level is omitted).
  int Count(std::string_view text) const;
  int Count(LogLevel level, std::string_view text) const;
  // Whether any line at this level contains the fragment.
  bool Contains(LogLevel level, std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<LogLine> lines_;
};

// "level<TAB>text" per line, as the --log option writes it. Flushed after each line so that a
// killed process leaves a complete log up to its last line.
class FileLogSink : public LogSink {
 public:
  explicit FileLogSink(std::FILE* file) : file_(file) {}
  ~FileLogSink() override;
  static std::shared_ptr<FileLogSink> Open(const std::string& path);  // null when it cannot
  void Write(LogLevel level, std::string_view text) override;

 private:
  std::FILE* file_;
};

// Human-readable lines on stderr; information lines can be left out to keep the terminal quiet.
class StderrLogSink : public LogSink {
 public:
  explicit StderrLogSink(LogLevel min_level = LogLevel::kInfo) : min_level_(min_level) {}
  void Write(LogLevel level, std::string_view text) override;

 private:
  LogLevel min_level_;
};

}  // namespace engine
