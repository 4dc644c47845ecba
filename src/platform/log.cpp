/*
 * Passes each log line to the attached sinks in the order they were added, before the call
 * returns. The memory sink keeps copies for its queries, the file sink writes and flushes one
 * line, and the stderr sink first drops levels below its minimum. Both text sinks take their level
 * word from LogLevelName.
 */
#include "platform/log.h"

#include <algorithm>

namespace engine {

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kInfo:
      return "info";
    case LogLevel::kWarning:
      return "warning";
    case LogLevel::kError:
      return "error";
  }
  return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
  for (auto& sink : sinks_) sink->Write(level, text);
}

void MemoryLogSink::Write(LogLevel level, std::string_view text) {
  // The view only borrows the caller's characters, so the stored line takes its own copy.
  lines_.push_back({level, std::string(text)});
}

int MemoryLogSink::Count(std::string_view text) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                        [&](const LogLine& l) { return l.text == text; }));
}

int MemoryLogSink::Count(LogLevel level, std::string_view text) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
    return l.level == level && l.text == text;
  }));
}

bool MemoryLogSink::Contains(LogLevel level, std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
    return l.level == level && l.text.find(fragment) != std::string::npos;
  });
}

FileLogSink::~FileLogSink() {
  if (file_) std::fclose(file_);
}

// The "w" mode empties a file that already exists at this path.
std::shared_ptr<FileLogSink> FileLogSink::Open(const std::string& path) {
  // Close-on-exec ("e"): a program the game starts (the page opener) must not inherit the log.
  std::FILE* f = std::fopen(path.c_str(), "we");
  if (!f) return nullptr;
  return std::make_shared<FileLogSink>(f);
}

void FileLogSink::Write(LogLevel level, std::string_view text) {
  const std::string_view name = LogLevelName(level);
  // A string_view need not end in a null, so the bytes are written by length.
  std::fwrite(name.data(), 1, name.size(), file_);
  std::fputc('\t', file_);
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void StderrLogSink::Write(LogLevel level, std::string_view text) {
  // Relies on the enumerators' order: with a minimum of kWarning, kInfo compares lower and is
  // dropped.
  if (level < min_level_) return;
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(LogLevelName(level).size()),
               LogLevelName(level).data(), static_cast<int>(text.size()), text.data());
}

}  // namespace engine
