// Backups of the whole save, and whole-file writes of a save's values.
//
// A profile keeps a few backups in its folder "backups/": one refreshed when it is more than an
// hour old, one a day, one a week (so they hold the state of up to an hour, a day and a week
// ago), and "previous", the state an import or a restore replaced. Each is a save file of its own
// (the prefs table, the format in its header) with a "backup" table saying when it was made and
// by which version, so a player can also copy one over prefs.sqlite3 by hand. Every backup is
// written from values the store loaded without a problem, to a new file beside it that replaces
// the old one by a rename once it is whole: a kill leaves the old backup or the new one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs.h"
#include "platform/save_transfer.h"

namespace engine {

struct BackupSlot {
  const char* name;
  std::int64_t refresh_seconds;  // refreshed once older than this; 0: only by an import
};
inline constexpr BackupSlot kBackupSlots[] = {
    {"hour", 3600}, {"day", 86400}, {"week", 7 * 86400}, {"previous", 0}};
inline constexpr const char* kBackupFolder = "backups";

std::filesystem::path BackupFile(const std::filesystem::path& profile, const char* slot);

// Writes the values as a whole save file at `file` (through a new file and a rename).
bool WriteSaveFile(const std::filesystem::path& file, const SaveImage& image, std::string* why);
// Reads a save file written by WriteSaveFile (or a store file: its made_at is then 0). Refuses a
// file of a newer format or with rows that are no values.
bool ReadSaveFile(const std::filesystem::path& file, SaveImage* image, std::string* why);

struct BackupEntry {
  std::string slot;
  std::filesystem::path file;
  bool readable = false;
  std::string why;  // when not readable
  SaveImage image;
};
// The slots that hold a file, in the order of kBackupSlots.
std::vector<BackupEntry> ListBackups(const std::filesystem::path& profile);

// Refreshes every timed slot that is missing or older than its period (by its own made_at) with
// `image`, made at `now`. Returns how many were written; problems go to *why (the last one).
int RotateBackups(const std::filesystem::path& profile, const SaveImage& image, std::int64_t now,
                  std::string* why);

// Puts `values` in place of the store's, as an import or a restore does on every host: `here`
// (the store's values as they stand) first kept as the backup "previous" of `profile`, then the
// new values in one transaction. kBackupFailed changes nothing; kWriteFailed leaves the new
// values in the store's memory, written at its next flush that works.
enum class ReplaceOutcome { kDone, kBackupFailed, kWriteFailed };
ReplaceOutcome ReplaceSave(PrefStore& store, const std::filesystem::path& profile,
                           const SaveImage& here, const std::vector<PrefStore::Entry>& values,
                           std::string* why);

}  // namespace engine
