// The preference store: the player's progress as int and float values under string keys.
//
// Get/Set only touch an in-memory hash map; Flush() writes the keys changed since the last flush
// to one SQLite file in a single transaction. The file is checked when opened: one that SQLite
// cannot read, that fails its quick check or whose prefs table has the wrong columns is moved
// aside (never deleted) and the game carries on with a fresh file.
#include "platform/prefs.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
    "('int','float')), value NOT NULL)";

// Long enough to ride out a sqlite3 shell reading the file, short enough not to stall a frame
// for long when another program holds the write lock.
constexpr int kBusyTimeoutMs = 250;

// WAL needs shared memory for its index, which a browser page does not have: there the store
// keeps a rollback journal (the file is one page's own, nobody reads it alongside).
#ifdef __EMSCRIPTEN__
constexpr const char* kJournalMode = "delete";
#else
constexpr const char* kJournalMode = "wal";
#endif

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept {
    return std::hash<std::string_view>{}(key);
  }
};

enum class ValueType : unsigned char { kInt, kFloat };

struct Value {
  ValueType type = ValueType::kInt;
  bool dirty = false;
  int i = 0;
  float f = 0.0f;
};

using ValueMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

// A key as it appears in a log line: quoted, with control bytes escaped so that a key seeded by
// hand cannot break the line apart.
std::string Quoted(std::string_view key) {
  std::string out = "\"";
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", byte);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

bool EqualsNoCase(const unsigned char* text, std::string_view expected) {
  if (text == nullptr) return false;
  std::size_t n = 0;
  for (; text[n] != 0; ++n) {
    if (n >= expected.size()) return false;
    unsigned char c = text[n];
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(expected[n])) return false;
  }
  return n == expected.size();
}

// What went wrong while opening: a file to move aside, or a problem that a later try may not
// have (locked by another program, folder not writable, out of memory).
enum class Outcome { kOk, kDamaged, kUnavailable };

struct Attempt {
  Outcome outcome;
  std::string why;
};

// SQLite errors that say the file itself is bad (when one exists at the path).
Outcome Classify(int rc, bool file_exists) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_FULL:
      return Outcome::kUnavailable;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Outcome::kDamaged;
    default:
      return file_exists ? Outcome::kDamaged : Outcome::kUnavailable;
  }
}

// Errors after which the connection is closed and opened again at the next flush.
bool HandleIsSpent(int rc) {
  switch (rc & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_MISUSE:
      return true;
    default:
      return false;
  }
}

struct LoadedRow {
  std::string key;
  Value value;
};

}  // namespace

struct PrefStore::Impl {
  explicit Impl(Log& l) : log(l) {}

  Log& log;
  std::filesystem::path path;
  std::string path_text;
  ValueMap values;
  // Entries changed since the last successful flush; node pointers stay valid until erased.
  std::vector<ValueMap::value_type*> dirty_keys;
  bool delete_all_pending = false;

  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase_all = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  // Identity of the open file, to notice when it is removed or replaced under us.
  dev_t file_dev = 0;
  ino_t file_ino = 0;

  bool have_tick_time = false;
  bool flushed_since_tick = false;
  double last_flush_time = 0.0;

  bool dirty() const { return delete_all_pending || !dirty_keys.empty(); }

  ValueMap::value_type& Slot(std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) it = values.emplace(std::string(key), Value{}).first;
    return *it;
  }

  void MarkDirty(ValueMap::value_type& entry) {
    if (entry.second.dirty) return;
    entry.second.dirty = true;
    dirty_keys.push_back(&entry);
  }

  void MarkAllDirty() {
    for (auto& entry : values) MarkDirty(entry);
  }

  void Close() {
    for (sqlite3_stmt** s : {&upsert, &erase_all, &begin, &commit, &rollback}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    if (db != nullptr) sqlite3_close(db);
    db = nullptr;
  }

  // SQLite's message, with the system's reason when the error came from the file system.
  std::string ErrorText(int rc) const {
    if (db == nullptr) return sqlite3_errstr(rc);
    std::string text = sqlite3_errmsg(db);
    switch (sqlite3_extended_errcode(db) & 0xff) {
      case SQLITE_CANTOPEN:
      case SQLITE_IOERR:
      case SQLITE_PERM:
      case SQLITE_READONLY:
      case SQLITE_FULL:
        if (const int err = sqlite3_system_errno(db); err != 0) {
          text += std::string(" (") + std::strerror(err) + ")";
        }
        break;
      default:
        break;
    }
    return text;
  }

  // Runs a fixed statement to the end; the first result column of the first row goes to *first.
  int Run(const char* sql, std::string* first = nullptr) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      bool got_row = false;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (first != nullptr && !got_row) {
          const unsigned char* text = sqlite3_column_text(s, 0);
          *first = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        }
        got_row = true;
      }
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    return rc;
  }

  bool StillSameFile() const {
    struct stat st {};
    if (::stat(path_text.c_str(), &st) != 0) return false;
    return st.st_dev == file_dev && st.st_ino == file_ino;
  }

  // Checks that the prefs table, if there is one, has the columns this store reads and writes.
  // Returns an empty string when it is fine; *exists tells whether it has to be created.
  std::string CheckTableShape(bool* exists, int* rc) {
    *exists = false;
    sqlite3_stmt* s = nullptr;
    std::string problem;
    *rc = sqlite3_prepare_v2(
        db, "SELECT type FROM sqlite_master WHERE name = 'prefs' COLLATE NOCASE", -1, &s, nullptr);
    if (*rc == SQLITE_OK && (*rc = sqlite3_step(s)) == SQLITE_ROW) {
      *exists = true;
      if (!EqualsNoCase(sqlite3_column_text(s, 0), "table")) {
        problem = "\"prefs\" is not a table";
      }
      *rc = SQLITE_OK;
    } else if (*rc == SQLITE_DONE) {
      *rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    if (*rc != SQLITE_OK || !*exists || !problem.empty()) return problem;

    static constexpr std::string_view kColumns[] = {"key", "type", "value"};
    *rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &s, nullptr);
    int column = 0;
    bool shape_ok = *rc == SQLITE_OK;
    while (shape_ok && (*rc = sqlite3_step(s)) == SQLITE_ROW) {
      const bool primary = sqlite3_column_int(s, 5) != 0;
      shape_ok = column < 3 && EqualsNoCase(sqlite3_column_text(s, 1), kColumns[column]) &&
                 primary == (column == 0);
      ++column;
    }
    if (*rc == SQLITE_ROW || *rc == SQLITE_DONE) *rc = SQLITE_OK;
    sqlite3_finalize(s);
    if (*rc == SQLITE_OK && (!shape_ok || column != 3)) {
      problem = "the prefs table does not have the columns (key PRIMARY KEY, type, value)";
    }
    return problem;
  }

  // Reads one row; a value this store cannot hold is reported and left out.
  bool ReadRow(sqlite3_stmt* s, LoadedRow* row) {
    if (sqlite3_column_type(s, 0) == SQLITE_NULL) {
      log.Warning("prefs: skipped a row with no key in " + path_text);
      return false;
    }
    const char* key_text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    row->key.assign(key_text != nullptr ? key_text : "",
                    static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    auto skip = [&](const std::string& what) {
      log.Warning("prefs: skipped key " + Quoted(row->key) + " in " + path_text + ": " + what);
      return false;
    };
    const unsigned char* type = sqlite3_column_text(s, 1);
    const int value_type = sqlite3_column_type(s, 2);
    static constexpr const char* kTypeNames[] = {"", "integer", "real", "text", "blob", "null"};
    const std::string stored = std::string("the value is ") + kTypeNames[value_type];
    if (EqualsNoCase(type, "int")) {
      if (value_type != SQLITE_INTEGER) return skip(stored + ", not an integer");
      const sqlite3_int64 v = sqlite3_column_int64(s, 2);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        return skip("the integer " + std::to_string(v) + " does not fit in 32 bits");
      }
      row->value.type = ValueType::kInt;
      row->value.i = static_cast<int>(v);
      return true;
    }
    if (EqualsNoCase(type, "float")) {
      if (value_type != SQLITE_FLOAT && value_type != SQLITE_INTEGER) {
        return skip(stored + ", not a number");
      }
      const double v = sqlite3_column_double(s, 2);
      if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
        return skip("the number " + std::to_string(v) + " does not fit in a 32-bit float");
      }
      row->value.type = ValueType::kFloat;
      row->value.f = static_cast<float>(v);
      return true;
    }
    return skip("the type is not 'int' or 'float'");
  }

  // Opens the file at `path`, checks it and merges its values into memory (keys already held in
  // memory win). On failure the connection is closed.
  Attempt Connect() {
    std::error_code ec;
    const bool file_exists = std::filesystem::is_regular_file(path, ec);
    auto fail = [&](int rc, std::string why) {
      Close();
      return Attempt{Classify(rc, file_exists), std::move(why)};
    };

    int rc = sqlite3_open_v2(path_text.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK) return fail(rc, ErrorText(rc));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Until the checks pass, closing must not checkpoint a journal into a file we may move aside.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::string check;
    if ((rc = Run("PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc, ErrorText(rc));
    if (check != "ok") return fail(SQLITE_CORRUPT, "quick_check failed: " + check);
    bool table_exists = false;
    std::string shape = CheckTableShape(&table_exists, &rc);
    if (rc != SQLITE_OK) return fail(rc, ErrorText(rc));
    if (!shape.empty()) return fail(SQLITE_CORRUPT, shape);
    if (sqlite3_db_readonly(db, "main") == 1) {
      return fail(SQLITE_READONLY, "the file cannot be written (permission denied)");
    }

    if (table_exists && !delete_all_pending) {
      std::vector<LoadedRow> rows;
      sqlite3_stmt* s = nullptr;
      rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &s, nullptr);
      while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        LoadedRow row;
        if (ReadRow(s, &row)) rows.push_back(std::move(row));
        rc = SQLITE_OK;
      }
      sqlite3_finalize(s);
      if (rc != SQLITE_DONE) return fail(rc, ErrorText(rc));
      for (LoadedRow& row : rows) values.try_emplace(std::move(row.key), row.value);
    }

    // From here on the file is good; failures are about using it, not about its contents.
    auto unavailable = [&](int code, std::string why) {
      Close();
      const bool damaged = (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
      return Attempt{damaged ? Outcome::kDamaged : Outcome::kUnavailable, std::move(why)};
    };
    std::string mode;
    if ((rc = Run((std::string("PRAGMA journal_mode=") + kJournalMode).c_str(), &mode)) !=
        SQLITE_OK) {
      return unavailable(rc, ErrorText(rc));
    }
    if (mode != kJournalMode)
      return unavailable(
          SQLITE_ERROR, "cannot use " + std::string(kJournalMode) + " journal mode (" + mode + ")");
    if ((rc = Run("PRAGMA synchronous=NORMAL")) != SQLITE_OK) return unavailable(rc, ErrorText(rc));
    if ((rc = Run(kCreateTable)) != SQLITE_OK) return unavailable(rc, ErrorText(rc));
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&upsert, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?1, ?2, ?3)"},
        {&erase_all, "DELETE FROM prefs"},
        {&begin, "BEGIN IMMEDIATE"},
        {&commit, "COMMIT"},
        {&rollback, "ROLLBACK"},
    };
    for (const auto& [stmt, sql] : statements) {
      if ((rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr)) !=
          SQLITE_OK) {
        return unavailable(rc, ErrorText(rc));
      }
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    struct stat st {};
    if (::stat(path_text.c_str(), &st) != 0) return unavailable(SQLITE_CANTOPEN, "file vanished");
    file_dev = st.st_dev;
    file_ino = st.st_ino;
    return Attempt{Outcome::kOk, {}};
  }

  // Renames the damaged file (and its journal companions) to a free name in the same folder.
  bool MoveAside(std::string* kept, std::string* error) {
    const std::filesystem::path folder = path.parent_path();
    const std::string base =
        path.filename().string() + ".damaged-" + std::to_string(std::time(nullptr));
    std::error_code ec;
    std::filesystem::path target;
    for (int n = 0;; ++n) {
      if (n == 1000) {
        *error = "no free name found";
        return false;
      }
      target = folder / (n == 0 ? base : base + "-" + std::to_string(n));
      const auto taken = [&](const char* suffix) {
        return std::filesystem::exists(
            std::filesystem::symlink_status(target.string() + suffix, ec));
      };
      if (!taken("") && !taken("-wal") && !taken("-shm") && !taken("-journal")) break;
    }
    std::filesystem::rename(path, target, ec);
    if (ec) {
      *error = ec.message();
      return false;
    }
    *kept = target.string();
    // A journal left at the old name would be replayed into the fresh file, so it has to go too.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      const std::filesystem::path companion = path_text + suffix;
      if (!std::filesystem::exists(std::filesystem::symlink_status(companion, ec))) continue;
      std::filesystem::rename(companion, target.string() + suffix, ec);
      if (ec) {
        *error = "moved the file but not " + companion.string() + ": " + ec.message();
        return false;
      }
    }
    return true;
  }

  // Opens the file, moving a damaged one aside first. At Open() the problems are logged as
  // errors; at a flush the caller reports them. After a reconnect every key is written again,
  // since the file may be a new one.
  bool Reconnect(bool at_open, std::string* why) {
    Close();
    if (path_text.empty()) {
      *why = "no file was opened";
      return false;
    }
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    Attempt attempt{Outcome::kUnavailable, {}};
    if (ec) {
      attempt.why = "cannot create the folder " + path.parent_path().string() + ": " + ec.message();
    } else {
      attempt = Connect();
    }
    if (attempt.outcome == Outcome::kDamaged) {
      std::string kept, move_error;
      if (!MoveAside(&kept, &move_error)) {
        log.Error("prefs: " + path_text + " cannot be used: " + attempt.why +
                  "; it could not be moved aside either (" + move_error +
                  "), so preferences are kept in memory only");
        *why = attempt.why;
        return false;
      }
      log.Error("prefs: " + path_text + " cannot be used: " + attempt.why + "; kept it as " + kept +
                " and started a new file");
      attempt = Connect();
    }
    if (attempt.outcome == Outcome::kOk) {
      if (!at_open) MarkAllDirty();
      return true;
    }
    *why = attempt.why;
    if (at_open) {
      log.Error("prefs: cannot open " + path_text + ": " + attempt.why +
                "; preferences are kept in memory only and every save retries");
    }
    return false;
  }

  // One transaction with every dirty key. Returns the SQLite code of the first failure.
  int WriteDirty() {
    auto step = [](sqlite3_stmt* s) {
      const int rc = sqlite3_step(s);
      sqlite3_reset(s);
      return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    };
    int rc = step(begin);
    if (rc == SQLITE_OK && delete_all_pending) rc = step(erase_all);
    for (std::size_t n = 0; rc == SQLITE_OK && n < dirty_keys.size(); ++n) {
      const auto& [key, value] = *dirty_keys[n];
      if (value.type == ValueType::kFloat && std::isnan(value.f)) {
        // SQLite turns NaN into NULL; the file keeps what it had for this key.
        log.Warning("prefs: key " + Quoted(key) + " holds NaN, which the file cannot store; " +
                    "its saved value is left as it was");
        continue;
      }
      sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (value.type == ValueType::kInt) {
        sqlite3_bind_text(upsert, 2, "int", 3, SQLITE_STATIC);
        sqlite3_bind_int(upsert, 3, value.i);
      } else {
        sqlite3_bind_text(upsert, 2, "float", 5, SQLITE_STATIC);
        sqlite3_bind_double(upsert, 3, static_cast<double>(value.f));
      }
      rc = step(upsert);
    }
    sqlite3_clear_bindings(upsert);
    if (rc == SQLITE_OK) rc = step(commit);
    return rc;
  }

  bool Flush() {
    if (!dirty()) return true;
    flushed_since_tick = true;
    std::string why;
    if (db != nullptr && !StillSameFile()) Close();  // removed or replaced: start a new one
    if (db == nullptr && !Reconnect(false, &why)) {
      WarnUnsaved(why);
      return false;
    }
    const int rc = WriteDirty();
    if (rc != SQLITE_OK) {
      why = ErrorText(rc);
      if (sqlite3_get_autocommit(db) == 0) {
        sqlite3_step(rollback);
        sqlite3_reset(rollback);
      }
      if (HandleIsSpent(rc)) Close();
      WarnUnsaved(why);
      return false;
    }
    for (auto* entry : dirty_keys) entry->second.dirty = false;
    dirty_keys.clear();
    delete_all_pending = false;
    return true;
  }

  void WarnUnsaved(const std::string& why) {
    log.Warning("prefs: could not save to " + path_text + ": " + why +
                "; the changes are kept in memory and the next save retries");
  }
};

PrefStore::PrefStore(Log& log) : impl_(new Impl(log)) {}

PrefStore::~PrefStore() {
  impl_->Flush();
  impl_->Close();
  delete impl_;
}

bool PrefStore::Open(const std::filesystem::path& file) {
  if (!impl_->path_text.empty()) {
    // Switching files: finish with the old one and start from what the new one holds.
    impl_->Flush();
    impl_->Close();
    impl_->values.clear();
    impl_->dirty_keys.clear();
    impl_->delete_all_pending = false;
  }
  impl_->path = file;
  impl_->path_text = file.string();
  std::string why;
  return impl_->Reconnect(true, &why);
}

const std::filesystem::path& PrefStore::path() const {
  return impl_->path;
}

int PrefStore::GetInt(std::string_view key, int default_value) const {
  const auto it = impl_->values.find(key);
  if (it == impl_->values.end() || it->second.type != ValueType::kInt) return default_value;
  return it->second.i;
}

float PrefStore::GetFloat(std::string_view key, float default_value) const {
  const auto it = impl_->values.find(key);
  if (it == impl_->values.end() || it->second.type != ValueType::kFloat) return default_value;
  return it->second.f;
}

void PrefStore::SetInt(std::string_view key, int value) {
  auto& entry = impl_->Slot(key);
  entry.second.type = ValueType::kInt;
  entry.second.i = value;
  impl_->MarkDirty(entry);
}

void PrefStore::SetFloat(std::string_view key, float value) {
  auto& entry = impl_->Slot(key);
  entry.second.type = ValueType::kFloat;
  entry.second.f = value;
  impl_->MarkDirty(entry);
}

bool PrefStore::HasKey(std::string_view key) const {
  return impl_->values.find(key) != impl_->values.end();
}

void PrefStore::DeleteAll() {
  impl_->dirty_keys.clear();
  impl_->values.clear();
  impl_->delete_all_pending = true;
}

bool PrefStore::Flush() {
  return impl_->Flush();
}

void PrefStore::Tick(double real_seconds) {
  Impl& s = *impl_;
  const bool record_only = !s.have_tick_time || s.flushed_since_tick ||
                           real_seconds < s.last_flush_time;  // clock went back: start over
  if (!record_only && s.dirty() && real_seconds - s.last_flush_time >= 1.0) {
    s.Flush();
  } else if (!record_only) {
    return;
  }
  // A flush (here or by Flush() since the last tick) happened at about this time.
  s.have_tick_time = true;
  s.flushed_since_tick = false;
  s.last_flush_time = real_seconds;
}

bool PrefStore::dirty() const {
  return impl_->dirty();
}

}  // namespace engine
