// The save's format version and its upgrade steps (see save_format.h).
#include "platform/save_format.h"

#include <string>

namespace engine {
namespace {

bool Exec(sqlite3* db, const char* sql, std::string* why) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return true;
  *why = message != nullptr ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return false;
}

// Format 0 to 1: the prefs table stays as it was; the file gains the table that names its format,
// so that a later format can tell this one from a file that predates versions.
bool StepFrom0(sqlite3* db, std::string* why) {
  return Exec(db,
              "CREATE TABLE IF NOT EXISTS prefs_format(version INTEGER NOT NULL);"
              "DELETE FROM prefs_format; INSERT INTO prefs_format VALUES (1)",
              why);
}

// One step per older format, indexed by the format it starts from.
using Step = bool (*)(sqlite3*, std::string*);
constexpr Step kSteps[kSaveFormat] = {StepFrom0};

}  // namespace

int ReadSaveFormat(sqlite3* db, std::string* why) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(
      db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs_format'", -1,
      &s, nullptr);
  int version = -1;
  bool there = false;
  if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    there = sqlite3_column_int(s, 0) > 0;
    version = 0;
  }
  sqlite3_finalize(s);
  if (there) {
    version = -1;
    rc = sqlite3_prepare_v2(db, "SELECT max(version) FROM prefs_format", -1, &s, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW)
      version = sqlite3_column_type(s, 0) == SQLITE_INTEGER ? sqlite3_column_int(s, 0) : 0;
    sqlite3_finalize(s);
  }
  if (version < 0) *why = std::string("cannot read the save's format: ") + sqlite3_errmsg(db);
  return version;
}

bool UpgradeSaveFormat(sqlite3* db, int from, std::string* why) {
  if (from < 0 || from >= kSaveFormat) {
    *why = "no step from format " + std::to_string(from);
    return false;
  }
  if (!Exec(db, "SAVEPOINT upgrade", why)) return false;
  for (int format = from; format < kSaveFormat; ++format) {
    if (!kSteps[format](db, why)) {
      *why = "upgrading the save from format " + std::to_string(format) + ": " + *why;
      std::string ignored;
      Exec(db, "ROLLBACK TO upgrade; RELEASE upgrade", &ignored);
      return false;
    }
  }
  return Exec(db, "RELEASE upgrade", why);
}

bool StampSaveFormat(sqlite3* db, std::string* why) {
  const std::string sql =
      "CREATE TABLE IF NOT EXISTS prefs_format(version INTEGER NOT NULL);"
      "DELETE FROM prefs_format; INSERT INTO prefs_format VALUES (" +
      std::to_string(kSaveFormat) + ")";
  return Exec(db, sql.c_str(), why);
}

}  // namespace engine
