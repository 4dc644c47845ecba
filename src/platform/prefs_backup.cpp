// Backups of the save and whole-file writes (see prefs_backup.h).
#include "platform/prefs_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <system_error>

#include "platform/save_format.h"

namespace engine {
namespace {

// A connection that closes itself.
struct Db {
  sqlite3* db = nullptr;
  ~Db() { sqlite3_close(db); }
  // A failed open can still leave a handle holding the reason; db stays null only when SQLite
  // could not allocate one.
  std::string Error() const { return db != nullptr ? sqlite3_errmsg(db) : "out of memory"; }
  bool Exec(const char* sql, std::string* why) const {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    *why = Error();
    return false;
  }
};

// Declared after the Db in the functions below, so it is destroyed first: sqlite3_close refuses to
// close a connection that still has unfinalized statements.
struct Statement {
  sqlite3_stmt* s = nullptr;
  ~Statement() { sqlite3_finalize(s); }
};

// Syncs the directory entry, which syncing a file does not cover, so that a rename survives a
// power cut. An empty path, as the parent of a bare file name, means the current folder.
bool SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// Slot "hour" gives prefs-hour.sqlite3 in the backup folder.
std::filesystem::path BackupFile(const std::filesystem::path& profile, const char* slot) {
  return profile / kBackupFolder / (std::string("prefs-") + slot + ".sqlite3");
}

bool WriteSaveFile(const std::filesystem::path& file, const SaveImage& image, std::string* why) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  const std::filesystem::path part = file.string() + ".part";
  std::filesystem::remove(part, ec);  // what a killed write left
  // SQLite would take a leftover journal for that of the new file and try to roll it back into it.
  std::filesystem::remove(part.string() + "-journal", ec);
  {
    // This block closes the connection before the rename below; an early return inside it closes
    // with the transaction still open, which rolls it back and leaves the file at the final name
    // untouched.
    Db d;
    if (sqlite3_open_v2(part.c_str(), &d.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW |
                            SQLITE_OPEN_EXCLUSIVE,
                        nullptr) != SQLITE_OK) {
      *why = "cannot write " + part.string() + ": " + d.Error();
      return false;
    }
    if (!d.Exec("PRAGMA synchronous=FULL; BEGIN;"
                "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
                "('int','float')), value NOT NULL);"
                "CREATE TABLE backup(made_at INTEGER NOT NULL, game_version TEXT NOT NULL)",
                why)) {
      return false;
    }
    Statement ins, meta;
    if (sqlite3_prepare_v2(d.db, "INSERT INTO prefs(key, type, value) VALUES (?1, ?2, ?3)", -1,
                           &ins.s, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(d.db, "INSERT INTO backup(made_at, game_version) VALUES (?1, ?2)", -1,
                           &meta.s, nullptr) != SQLITE_OK) {
      *why = d.Error();
      return false;
    }
    for (const PrefStore::Entry& e : image.values) {
      // SQLITE_STATIC makes no copy: the bytes belong to the image, which outlives every step. A
      // key listed twice breaks the primary key and fails the whole write.
      sqlite3_bind_text(ins.s, 1, e.key.data(), static_cast<int>(e.key.size()), SQLITE_STATIC);
      sqlite3_bind_text(ins.s, 2, e.is_int ? "int" : "float", -1, SQLITE_STATIC);
      if (e.is_int)
        sqlite3_bind_int64(ins.s, 3, static_cast<sqlite3_int64>(e.number));
      else
        sqlite3_bind_double(ins.s, 3, e.number);
      if (sqlite3_step(ins.s) != SQLITE_DONE) {
        *why = d.Error();
        return false;
      }
      // A stepped statement has to be reset before it takes new bindings.
      sqlite3_reset(ins.s);
    }
    sqlite3_bind_int64(meta.s, 1, image.made_at);
    sqlite3_bind_text(meta.s, 2, image.game_version.data(),
                      static_cast<int>(image.game_version.size()), SQLITE_STATIC);
    // The order matters: the backup row and the format stamp go in before COMMIT, so they land
    // together with the values.
    if (sqlite3_step(meta.s) != SQLITE_DONE || !StampSaveFormat(d.db, why) ||
        !d.Exec("COMMIT", why)) {
      if (why->empty()) *why = d.Error();
      return false;
    }
  }
  // The file is whole and synced (FULL); only now does it take the old one's name.
  std::filesystem::rename(part, file, ec);
  if (ec) {
    *why = "cannot rename " + part.string() + ": " + ec.message();
    return false;
  }
  SyncFolder(file.parent_path());
  return true;
}

// Clears the image first. After a failure it may hold part of the rows, so use it only when this
// returns true.
bool ReadSaveFile(const std::filesystem::path& file, SaveImage* image, std::string* why) {
  *image = {};
  Db d;
  if (sqlite3_open_v2(file.c_str(), &d.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) !=
      SQLITE_OK) {
    *why = d.Error();
    return false;
  }
  const int format = ReadSaveFormat(d.db, why);
  if (format < 0) return false;
  if (format > kSaveFormat) {
    *why = "it is of a newer save format (" + std::to_string(format) + ") than this game reads";
    return false;
  }
  // Older formats pass the check above too, and the image is labelled with the current one.
  image->format = kSaveFormat;
  {
    // The backup table is optional: without it the prepare fails, which is no error here, and the
    // image keeps its default time and version.
    Statement meta;
    if (sqlite3_prepare_v2(d.db, "SELECT made_at, game_version FROM backup", -1, &meta.s,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(meta.s) == SQLITE_ROW) {
      image->made_at = sqlite3_column_int64(meta.s, 0);
      const unsigned char* v = sqlite3_column_text(meta.s, 1);
      image->game_version = v != nullptr ? reinterpret_cast<const char*>(v) : "";
    }
  }
  Statement rows;
  if (sqlite3_prepare_v2(d.db, "SELECT key, type, value FROM prefs ORDER BY key", -1, &rows.s,
                         nullptr) != SQLITE_OK) {
    *why = d.Error();
    return false;
  }
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(rows.s)) == SQLITE_ROW) {
    PrefStore::Entry e;
    const unsigned char* key = sqlite3_column_text(rows.s, 0);
    const unsigned char* type = sqlite3_column_text(rows.s, 1);
    // The storage class is asked for before any conversion of the cell, since it is undefined
    // after one. One bad row refuses the whole file.
    const int cell = sqlite3_column_type(rows.s, 2);
    if (key == nullptr || type == nullptr || (cell != SQLITE_INTEGER && cell != SQLITE_FLOAT)) {
      *why = "it holds a row that is no value";
      return false;
    }
    e.key = reinterpret_cast<const char*>(key);
    e.is_int = std::string_view(reinterpret_cast<const char*>(type)) == "int";
    // Narrowing to float and back gives the exact 32-bit value the store uses: a cell of 0.1 typed
    // in by hand becomes 0.10000000149011612.
    e.number = e.is_int ? static_cast<double>(sqlite3_column_int64(rows.s, 2))
                        : static_cast<double>(static_cast<float>(sqlite3_column_double(rows.s, 2)));
    image->values.push_back(std::move(e));
  }
  // The loop also ends on a read error; without this check a file cut short would pass for a
  // smaller save.
  if (rc != SQLITE_DONE) {
    *why = d.Error();
    return false;
  }
  if (std::string problem = StoreShapeProblem(image->values); !problem.empty()) {
    *why = problem;
    return false;
  }
  return true;
}

std::vector<BackupEntry> ListBackups(const std::filesystem::path& profile) {
  std::vector<BackupEntry> out;
  for (const BackupSlot& slot : kBackupSlots) {
    BackupEntry b;
    b.slot = slot.name;
    b.file = BackupFile(profile, slot.name);
    std::error_code ec;
    // symlink_status does not follow links, so a link in a slot's place is skipped. A file that
    // fails to read is still listed, with its reason.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(b.file, ec))) continue;
    b.readable = ReadSaveFile(b.file, &b.image, &b.why);
    out.push_back(std::move(b));
  }
  return out;
}

int RotateBackups(const std::filesystem::path& profile, const SaveImage& image, std::int64_t now,
                  std::string* why) {
  int written = 0;
  // One stamped copy gives every slot written in this call the same time.
  SaveImage stamped = image;
  stamped.made_at = now;
  for (const BackupSlot& slot : kBackupSlots) {
    if (slot.refresh_seconds == 0) continue;
    const std::filesystem::path file = BackupFile(profile, slot.name);
    SaveImage old;
    std::string ignored;
    std::error_code ec;
    // An hour backup made at 10000 stays at 13599 (3599 seconds old) and is replaced at 13600. One
    // that cannot be read is replaced as well, and a slot that fails to write does not stop the
    // next.
    const bool there = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
    // A backup from the future (a clock set back) is replaced too, or it would never age.
    if (there && ReadSaveFile(file, &old, &ignored) && old.made_at <= now &&
        now - old.made_at < slot.refresh_seconds) {
      continue;
    }
    if (WriteSaveFile(file, stamped, why)) ++written;
  }
  return written;
}

ReplaceOutcome ReplaceSave(PrefStore& store, const std::filesystem::path& profile,
                           const SaveImage& here, const std::vector<PrefStore::Entry>& values,
                           std::string* why) {
  // The backup comes before the store is touched, so a failure here returns with nothing replaced.
  // An empty save is not backed up, which leaves an earlier "previous" in place.
  if (!here.values.empty() && !WriteSaveFile(BackupFile(profile, "previous"), here, why))
    return ReplaceOutcome::kBackupFailed;
  store.ReplaceAll(values);
  if (!store.Flush()) {
    *why = store.saveProblem();
    return ReplaceOutcome::kWriteFailed;
  }
  return ReplaceOutcome::kDone;
}

}  // namespace engine
