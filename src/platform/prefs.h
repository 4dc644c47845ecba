// The preference store: the game's saved progress, int and float values under string keys.
//
// Reads and writes hit an in-memory copy. Dirty keys are written to one SQLite file in a single
// transaction by Flush(), so every key written between two flushes lands whole or not at all.
// The app calls Tick() every frame (flushes at most once a second of real time) and Flush() at
// every scene change, on pause, on quit and on SIGINT/SIGTERM.
//
// File format: table prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN
// ('int','float')), value NOT NULL); ints as INTEGER, floats as the exact 32-bit value widened
// to REAL. Other programs may read and seed the file with the sqlite3 tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/log.h"

namespace engine {

class PrefStore {
 public:
  explicit PrefStore(Log& log);
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // Opens (or creates) the store file and loads it into memory. A damaged or unreadable file is
  // kept beside it under a new name, an error naming it is logged, and the store starts empty.
  // Returns false only when no file could be used at all (the store then lives in memory and
  // keeps trying to write at each flush).
  bool Open(const std::filesystem::path& file);
  const std::filesystem::path& path() const;

  int GetInt(std::string_view key, int default_value = 0) const;
  float GetFloat(std::string_view key, float default_value = 0.0f) const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  bool HasKey(std::string_view key) const;  // for tests and tools; the game never asks
  void DeleteAll();

  // Writes every dirty key in one transaction. On failure (disk full, read-only folder) the
  // values stay in memory and dirty, a warning is logged, and the next flush tries again.
  // Returns true when nothing is left unwritten.
  bool Flush();
  // Called every frame with the real (unscaled) clock: flushes when dirty and at least one
  // second has passed since the last flush.
  void Tick(double real_seconds);
  bool dirty() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace engine
