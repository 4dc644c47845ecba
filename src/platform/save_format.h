// The save's own format version, kept in the file's table prefs_format(version) (the header's
// user_version counts the saves), and the steps that bring an older file up to it. A file
// without that table (written before the version was kept) is format 0. Each step changes the file
// from one format to the next inside the store's open transaction; a file of a newer format than
// kSaveFormat is read and never written, as a table with columns of a newer version is.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace engine {

// Format 1: the prefs(key, type, value) table of format 0, with its version in prefs_format.
inline constexpr int kSaveFormat = 1;
// The game's version as saves and transfer codes name it.
inline constexpr std::string_view kGameVersion = "1.4.0";

// The file's format version, or -1 with *why set when it cannot be read.
int ReadSaveFormat(sqlite3* db, std::string* why);

// Brings a file of format `from` (0 <= from < kSaveFormat) up to kSaveFormat, one step after
// the other, inside one transaction: a kill leaves the old format or the new one. Returns false
// with *why set, the file unchanged, when a step fails.
bool UpgradeSaveFormat(sqlite3* db, int from, std::string* why);

// Stamps a new file with kSaveFormat (inside the caller's transaction or on its own).
bool StampSaveFormat(sqlite3* db, std::string* why);

}  // namespace engine
