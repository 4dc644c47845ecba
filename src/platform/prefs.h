// The preference store: the game's saved progress, int and float values under string keys.
//
// Reads and writes hit an in-memory copy. Dirty keys are written to one SQLite file in a single
// transaction by Flush(), so every key written between two flushes lands whole or not at all.
// The game session calls Tick() every frame (flushes at most once a second of real time) and
// Flush() at every scene change, on pause, on quit and on SIGINT/SIGTERM/SIGHUP.
//
// File format: table prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN
// ('int','float')), value NOT NULL); ints as INTEGER, floats as the exact 32-bit value widened
// to REAL, in WAL journal mode with the log checkpointed every 64 pages and cut back to 32 KB
// (and once right after a new file's table is made, so a nearly full disk still takes saves).
// Other programs may read and seed the file with the sqlite3 tool, also while the game runs.
//
// A file is damaged (moved aside) only when SQLite says so; a file that cannot be written is
// read and played on; a file that cannot be read is left alone (state() says which), and so is
// one that is not a plain file (a link, a FIFO, or a journal beside it as one). Columns are read
// by name; a table with more columns (a newer version's) is read and never written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace engine {

class PrefStore {
 public:
  explicit PrefStore(Log& log);
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // How Open() left the store.
  enum class OpenState {
    kWritable,    // the file is loaded and saves reach it
    kReadOnly,    // the file is loaded but cannot be written now; every flush retries
    kMemoryOnly,  // there is no usable file to load; values live in memory, every flush retries
    kUnreadable,  // a file is there but cannot be read: the caller should not play on it
  };

  // Opens (or creates) the store file and loads it into memory. A file SQLite calls damaged is
  // kept beside it under a new name, an error naming it is logged, and the store starts empty.
  // A file that is only unwritable is loaded all the same; one that cannot be read is left
  // alone. Every problem is logged as an error. Returns true when saves reach the file.
  bool Open(const std::filesystem::path& file);
  // The keys the game reads: whole names and name prefixes. Given before Open(), only rows of
  // these keys are read from the file (looked up by the table's key), so that rows of any other
  // name, however many, cost no memory; they stay in the file as they are. Without it every row
  // is read.
  void ReadOnlyKeys(std::vector<std::string> names, std::vector<std::string> prefixes);
  OpenState state() const;
  // Why the file could not be read, when state() is kUnreadable.
  const std::string& openProblem() const;
  const std::filesystem::path& path() const;

  // A value read from the file reads as its number whatever its type tag or SQLite storage
  // class (a whole float as an int, an int as a float, a decimal typed as text), with one warning
  // naming the key; one the game set reads only as the type it was set as. Rows that hold no
  // number are left out, and stay in the file as they are unless the game sets their key.
  int GetInt(std::string_view key, int default_value = 0) const;
  float GetFloat(std::string_view key, float default_value = 0.0f) const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  bool HasKey(std::string_view key) const;  // holds a value that could be read
  void DeleteAll();

  // One stored value as its type: what a transfer code or a backup carries.
  struct Entry {
    std::string key;
    bool is_int = false;
    double number = 0.0;  // an int or the exact 32-bit float
    bool operator==(const Entry&) const = default;
  };
  // Every value that can be read, sorted by key.
  std::vector<Entry> Values() const;
  // Puts `entries` in place of every value: the next flush removes the rest and writes these
  // in one transaction, so the file holds the old set or the new one, never a mix.
  void ReplaceAll(const std::vector<Entry>& entries);

  // Writes every dirty key in one transaction. On failure (disk full, read-only folder) the
  // values stay in memory and dirty, and the next flush tries again; a warning is logged at the
  // first failure of a spell and an info line when saving works again. Returns true when
  // nothing is left unwritten.
  bool Flush();
  // Why saves are failing now, empty while they work; and how many spells of failure began.
  const std::string& saveProblem() const;
  int saveProblemCount() const;
  // Where the file lives may fail on its own after a flush has written it (the browser page
  // keeps it in the browser's storage): `why` says so, counted and told like a failed save
  // until it is called with an empty reason once keeping works again.
  void SetKeepingProblem(const std::string& why);
  // The name a damaged file was kept under when Open() moved it aside; empty when it did not.
  const std::string& keptAside() const;
  // Called every frame with the real (unscaled) clock: flushes when dirty and at least one
  // second has passed since the last flush.
  void Tick(double real_seconds);
  bool dirty() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace engine
