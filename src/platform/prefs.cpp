// The preference store: the player's progress as int and float values under string keys.
//
// Get/Set only touch an in-memory hash map; Flush() writes the keys changed since the last flush
// to one SQLite file in a single transaction. The file is checked when opened: one that SQLite
// calls damaged (not a database, corrupt, a failed quick check, a prefs table of the wrong
// shape) is moved aside (never deleted) and the game carries on with a fresh file. One that is
// only out of reach for writing (read-only, a full disk, no permission, an I/O error) is read
// as it is and written once it can be; one that cannot even be read is left alone and Open()
// says so. The write-ahead log is checkpointed every 64 pages, so it stays a quarter megabyte.
#include "platform/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/save_format.h"

namespace engine {
namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
    "('int','float')), value NOT NULL)";

// Long enough to ride out a sqlite3 shell reading the file, short enough not to stall a frame
// for long when another program holds the write lock.
constexpr int kBusyTimeoutMs = 250;

// WAL needs shared memory for its index, which a browser page does not have: there the store
// keeps a rollback journal (the file is the page's own, nobody reads it alongside).
#ifdef __EMSCRIPTEN__
constexpr const char* kJournalMode = "delete";
#else
constexpr const char* kJournalMode = "wal";
#endif

// The write-ahead log: moved into the file once it holds 64 pages (a quarter megabyte, some
// twenty saves, so the checkpoint's disk sync is not paid at every save), and cut back to 32 KB
// after that, so that a nearly full disk is not filled by it.
constexpr const char* kWalSettings =
    "PRAGMA journal_size_limit=32768; PRAGMA wal_autocheckpoint=64";

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept {
    return std::hash<std::string_view>{}(key);
  }
};

enum class ValueType : unsigned char { kInt, kFloat };

// The value as a number (an int or a float, each exact in a double) and the type it is written
// as. A value the game set reads only as its own type; one read from the file reads through
// either getter as its number, whatever its tag said.
struct Value {
  ValueType type = ValueType::kInt;
  bool dirty = false;
  bool from_file = false;
  bool warned = false;  // a warning has named this key's value already
  double number = 0.0;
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

// A number for a log line: as short as it reads back exactly.
std::string FormatNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// A clean decimal number, as typed into the sqlite3 tool: an optional sign, digits with an
// optional fraction, an optional exponent, nothing before or after. *whole says it had neither
// fraction nor exponent and fits in 64 bits; *integer then holds it exactly.
bool ParseDecimal(std::string_view text, double* number, bool* whole, sqlite3_int64* integer) {
  std::size_t n = 0;
  auto digits = [&] {
    const std::size_t from = n;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    return n - from;
  };
  if (n < text.size() && (text[n] == '+' || text[n] == '-')) ++n;
  std::size_t count = digits();
  bool plain = true;
  if (n < text.size() && text[n] == '.') {
    ++n;
    count += digits();
    plain = false;
  }
  if (count == 0) return false;
  bool tiny = false;  // a negative exponent: out of range means too close to zero
  if (n < text.size() && (text[n] == 'e' || text[n] == 'E')) {
    ++n;
    tiny = n < text.size() && text[n] == '-';
    if (n < text.size() && (text[n] == '+' || text[n] == '-')) ++n;
    if (digits() == 0) return false;
    plain = false;
  }
  if (n != text.size()) return false;
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const char* last = text.data() + text.size();
  // strtod, not from_chars: the browser build's library has no floating-point from_chars. The
  // text is a plain decimal by now, and the program keeps the "C" number format.
  const std::string copy(first, last);
  errno = 0;
  *number = std::strtod(copy.c_str(), nullptr);
  if (errno == ERANGE) {
    const double sign = text[0] == '-' ? -1.0 : 1.0;
    *number = sign * (tiny ? 0.0 : std::numeric_limits<double>::infinity());
  }
  *whole = plain && std::from_chars(first, last, *integer).ec == std::errc{};
  return true;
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
// have (locked by another program, folder or file not writable, disk full, out of memory).
enum class Outcome { kOk, kDamaged, kUnavailable };

struct Attempt {
  Outcome outcome;
  std::string why;
  bool loaded = false;  // the file's values were read before the problem showed
};

// Only SQLite's own verdict makes a file damaged; anything else may pass.
Outcome Classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Outcome::kDamaged;
    default:
      return Outcome::kUnavailable;
  }
}

// A path as an SQLite file URI, every byte outside the plain set escaped, so that a '?' or '#'
// in a folder name stays part of the name instead of becoming an option.
std::string FileUri(const std::string& path, const char* options) {
  std::string uri = "file:";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      uri += c;
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", byte);
      uri += buf;
    }
  }
  return uri + "?" + options;
}

// Why what is at `file` cannot be a save or a save's journal, or empty when it is a plain file or
// nothing. Looked at without following links: a link would make the game write outside the
// profile, and opening a FIFO or a device waits or does harm. A folder SQLite refuses itself.
std::string NotAPlainFile(const std::string& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return {};
  const char* what = S_ISLNK(st.st_mode)    ? "a symbolic link"
                     : S_ISFIFO(st.st_mode) ? "a FIFO"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "a device";
  return std::string(what) + ", not a plain file";
}

// Up to n bytes from the start of a plain file, without following a link; empty if it is none.
std::string FileStart(const std::string& file, std::size_t n) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string bytes(n, '\0');
  struct stat st {};
  ssize_t got = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::pread(fd, bytes.data(), n, 0);
  ::close(fd);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

std::uint32_t BigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t n = 0; n < width; ++n) v = v << 8 | static_cast<unsigned char>(bytes[at + n]);
  return v;
}

std::uint32_t Word(const unsigned char* at, bool big_endian) {
  return big_endian ? std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 |
                          std::uint32_t{at[2]} << 8 | at[3]
                    : std::uint32_t{at[3]} << 24 | std::uint32_t{at[2]} << 16 |
                          std::uint32_t{at[1]} << 8 | at[0];
}

// The write-ahead log's running checksum over `n` bytes (a multiple of 8), in the byte order the
// log's magic names.
void LogChecksum(const unsigned char* bytes, std::size_t n, bool big_endian, std::uint32_t sum[2]) {
  for (std::size_t at = 0; at + 8 <= n; at += 8) {
    sum[0] += Word(bytes + at, big_endian) + sum[1];
    sum[1] += Word(bytes + at + 4, big_endian) + sum[0];
  }
}

// Where the database header keeps the two numbers the store ties its log to: which file this is
// (drawn at random when the store first writes it) and how many saves it holds.
constexpr std::size_t kSaveNumberAt = 60;  // SQLite's "user version"
constexpr std::size_t kFileIdAt = 68;      // SQLite's "application id"

// Whether a program other than this one has the database open: each SQLite connection in WAL
// mode holds a read lock on one byte of the shared-memory file while it is open. Its log is then
// in use, and SQLite will not replay it from the start.
bool OpenElsewhere(const std::string& shm_file) {
  const int fd = ::open(shm_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 128;  // the byte every open connection holds
  lock.l_len = 1;
  const bool held = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// What the part of a log SQLite would replay says of the file it was written on: the header page
// (page 1) of every committed transaction holds the file's id and its save number then.
struct LogHeaders {
  bool has_commits = false;
  int header_pages = 0;  // committed transactions that wrote page 1
  std::uint32_t first_number = 0, last_number = 0, last_id = 0;
};

// Reads the frames of the log as SQLite's recovery does: those whose salts are the header's and
// whose checksums follow on from it, up to the last commit among them.
LogHeaders ReadLogHeaders(const std::string& log_file, std::uint32_t page_size) {
  LogHeaders facts;
  const int fd = ::open(log_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return facts;
  unsigned char header[32];
  std::vector<unsigned char> frame(24 + std::size_t{page_size});
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header)) {
    const bool big_endian = (header[3] & 1) != 0;
    std::uint32_t sum[2] = {0, 0};
    LogChecksum(header, 24, big_endian, sum);
    bool ok = sum[0] == Word(header + 24, true) && sum[1] == Word(header + 28, true);
    bool pending = false;  // the transaction being read wrote page 1
    std::uint32_t pending_number = 0, pending_id = 0;
    for (off_t at = 32; ok; at += static_cast<off_t>(frame.size())) {
      if (::pread(fd, frame.data(), frame.size(), at) != static_cast<ssize_t>(frame.size())) break;
      LogChecksum(frame.data(), 8, big_endian, sum);
      LogChecksum(frame.data() + 24, page_size, big_endian, sum);
      const std::uint32_t page = Word(frame.data(), true);
      ok = page != 0 && std::memcmp(frame.data() + 8, header + 16, 8) == 0 &&
           sum[0] == Word(frame.data() + 16, true) && sum[1] == Word(frame.data() + 20, true);
      if (!ok) break;
      if (page == 1) {
        pending = true;
        pending_number = Word(frame.data() + 24 + kSaveNumberAt, true);
        pending_id = Word(frame.data() + 24 + kFileIdAt, true);
      }
      if (Word(frame.data() + 4, true) == 0) continue;  // not a commit
      facts.has_commits = true;
      if (pending) {
        if (facts.header_pages++ == 0) facts.first_number = pending_number;
        facts.last_number = pending_number;
        facts.last_id = pending_id;
      }
      pending = false;
    }
  }
  ::close(fd);
  return facts;
}

// Why the write-ahead log beside a database cannot be its own, or empty when it may be. SQLite
// would replay any well-formed log into the file beside it, so a log of another database (or a
// stray one next to a restored file) is told first by its header (SQLite's magic and version,
// the database's page size), then by what it was written on: every save the store makes writes
// the file's id and the save's number into the header page, so the log's last header page must
// carry the file's id, and its saves must go on from the file's save number (or, when part of
// the log was moved into the file already, include it). A log without a header page cannot show
// whose it is. A file the store never wrote (no id yet) is taken with any well-formed log, as
// before the id was kept; so is a log another program has open now, which is in use as it is.
std::string ForeignLogProblem(const std::string& db_file, const std::string& log_file) {
  const std::string log = FileStart(log_file, 32);
  if (log.size() < 32) return {};  // SQLite reads a log this short as empty
  // A file that is no database yet has no page size to hold the log against; a damaged one is
  // moved aside with its log.
  const std::string db = FileStart(db_file, 100);
  if (db.size() < 100 || db.compare(0, 16, std::string_view("SQLite format 3\0", 16)) != 0) {
    return {};
  }
  if (OpenElsewhere(db_file + "-shm")) return {};
  const std::uint32_t magic = BigEndian(log, 0, 4);
  if ((magic & 0xfffffffe) != 0x377f0682 || BigEndian(log, 4, 4) != 3007000) {
    return "it is not an SQLite write-ahead log";
  }
  const std::uint32_t log_page = BigEndian(log, 8, 4);
  std::uint32_t db_page = BigEndian(db, 16, 2);
  if (db_page == 1) db_page = 65536;
  if (log_page != db_page) {
    return "its pages are " + std::to_string(log_page) + " bytes, the database's " +
           std::to_string(db_page);
  }
  const std::uint32_t file_id = BigEndian(db, kFileIdAt, 4);
  if (file_id == 0) return {};
  const LogHeaders facts = ReadLogHeaders(log_file, log_page);
  if (!facts.has_commits) return {};  // nothing in it that SQLite would apply
  if (facts.header_pages == 0) return "it holds no header page to tie it to the database";
  if (facts.last_id != file_id) return "it was written on another database";
  // Save numbers count on (wrapping at 32 bits): the file holds the save just before the log's
  // first one, or one the log holds.
  const std::uint32_t number = BigEndian(db, kSaveNumberAt, 4);
  const bool follows = static_cast<std::int32_t>(number - (facts.first_number - 1)) >= 0 &&
                       static_cast<std::int32_t>(facts.last_number - number) >= 0;
  if (!follows) {
    return "its saves follow save " + std::to_string(facts.first_number - 1) +
           ", the file holds save " + std::to_string(number) +
           ": an older or newer copy of the file";
  }
  return {};
}

// Whether the folder's file system is mounted read-only.
bool ReadOnlyFileSystem(const std::filesystem::path& folder) {
  struct statvfs fs {};
  return ::statvfs(folder.empty() ? "." : folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY);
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
  // The keys read from the file, when the game named them.
  bool known_keys = false;
  std::vector<std::string> known_names, known_prefixes;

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

  PrefStore::OpenState open_state = PrefStore::OpenState::kWritable;
  // The file's values are in memory (or there was no file): at the next connection memory wins.
  // Until then the file's values win over whatever a fresh start put in memory.
  bool file_known = false;
  // Why saving does not work now, empty while it does; reported once per spell of failures.
  std::string save_problem;
  int save_problem_count = 0;
  std::string open_problem;  // why a file that is there could not be read at open
  std::string kept_aside;    // where a damaged file was moved at open
  // Why the file, once written, cannot be kept where it lives (the page's browser storage).
  std::string keeping_problem;

  bool dirty() const { return delete_all_pending || !dirty_keys.empty(); }

  // The entries asked for lately, by where the caller's key text lives: the game asks for the
  // same few keys many times a frame, each from one constant, so this skips the hash of the
  // text. An entry is used only when its key reads the same; emptied with the map.
  static constexpr size_t kRecentSlots = 64;
  struct Recent {
    const char* text = nullptr;
    ValueMap::value_type* entry = nullptr;
  };
  mutable Recent recent[kRecentSlots]{};

  static size_t RecentSlot(std::string_view key) {
    // Keys made on the fly (a numbered key in one buffer) share a place: their last letter
    // keeps them apart.
    const auto at = reinterpret_cast<std::uintptr_t>(key.data());
    const size_t last = key.empty() ? 0 : static_cast<unsigned char>(key.back());
    return ((at >> 3) ^ (at >> 9) ^ key.size() ^ (last * 13)) % kRecentSlots;
  }

  // The entry of a key, or null when the store has none.
  ValueMap::value_type* Find(std::string_view key) const {
    Recent& r = recent[RecentSlot(key)];
    if (r.text == key.data() && r.entry && r.entry->first == key) return r.entry;
    const auto it = const_cast<ValueMap&>(values).find(key);
    if (it == values.end()) return nullptr;
    r = {key.data(), &*it};
    return r.entry;
  }

  void ClearValues() {
    values.clear();
    for (Recent& r : recent) r = {};
  }

  ValueMap::value_type& Slot(std::string_view key) {
    if (ValueMap::value_type* found = Find(key)) return *found;
    auto& entry = *values.emplace(std::string(key), Value{}).first;
    recent[RecentSlot(key)] = {key.data(), &entry};
    return entry;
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

  // SQLite's message, with the system's reason when the error came from the file system. A
  // read-only mount is named as such: the last system error is often only SQLite looking for a
  // journal that is not there.
  std::string ErrorText(int rc) const {
    std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    switch (code & 0xff) {
      case SQLITE_CANTOPEN:
      case SQLITE_IOERR:
      case SQLITE_PERM:
      case SQLITE_READONLY:
      case SQLITE_FULL:
        if (ReadOnlyFileSystem(path.parent_path())) {
          text += " (" + std::string(std::strerror(EROFS)) + ")";
        } else if (const int err = db != nullptr ? sqlite3_system_errno(db) : 0; err != 0) {
          text += std::string(" (") + std::strerror(err) + ")";
        }
        break;
      default:
        break;
    }
    return text;
  }

  // SQLite's quick check. Its findings (rows other than a lone "ok") come back on one line in
  // *findings, even when the check stopped on an error after them; otherwise the error code.
  int QuickCheck(std::string* findings) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(20)", -1, &s, nullptr);
    std::string rows;
    while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(s, 0);
      if (!rows.empty()) rows += "; ";
      rows += text != nullptr ? reinterpret_cast<const char*>(text) : "";
      rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    if (rows == "ok" && rc == SQLITE_OK) return SQLITE_OK;
    for (char& c : rows)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    *findings = std::move(rows);
    return rc;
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
    if (::lstat(path_text.c_str(), &st) != 0) return false;
    return st.st_dev == file_dev && st.st_ino == file_ino;
  }

  // Checks that the prefs table, if there is one, has the columns this store reads and writes.
  // Returns an empty string when it is fine; *exists tells whether it has to be created.
  std::string CheckTableShape(bool* exists, int* rc, std::string* newer) {
    *exists = false;
    newer->clear();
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

    // The columns are found by name, in any order; columns of a newer version go to *newer.
    static constexpr std::string_view kColumns[] = {"key", "type", "value"};
    *rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &s, nullptr);
    bool found[3] = {false, false, false};
    bool shape_ok = *rc == SQLITE_OK;
    while (shape_ok && (*rc = sqlite3_step(s)) == SQLITE_ROW) {
      const unsigned char* name = sqlite3_column_text(s, 1);
      const bool primary = sqlite3_column_int(s, 5) != 0;
      int column = 0;
      while (column < 3 && !EqualsNoCase(name, kColumns[column])) ++column;
      if (column == 3) {
        if (!newer->empty()) *newer += ", ";
        *newer += Quoted(name != nullptr ? reinterpret_cast<const char*>(name) : "");
        shape_ok = !primary;  // a key of several columns is another table, not a newer one
        continue;
      }
      shape_ok = !found[column] && primary == (column == 0);
      found[column] = true;
    }
    if (*rc == SQLITE_ROW || *rc == SQLITE_DONE) *rc = SQLITE_OK;
    sqlite3_finalize(s);
    if (*rc == SQLITE_OK && (!shape_ok || !found[0] || !found[1] || !found[2])) {
      problem = "the prefs table does not have the columns (key PRIMARY KEY, type, value)";
    }
    return problem;
  }

  // A problem with one row, named while there are few; past kNamedRowProblems they are only
  // counted, and told in one line once the table is read.
  static constexpr int kNamedRowProblems = 20;
  int row_problems = 0;
  void RowWarning(const std::string& text) {
    if (++row_problems <= kNamedRowProblems) log.Warning(text);
  }

  // Reads one row by its value: a number reads as that number whatever its type tag or the
  // cell's storage class say (a text cell holding a clean decimal number, an integer stored as a
  // real, a fraction tagged 'int'), with one warning naming the key when they disagree. What is
  // no number at all is reported and left out, and its row stays in the file as it is.
  bool ReadRow(sqlite3_stmt* s, LoadedRow* row) {
    if (sqlite3_column_type(s, 0) == SQLITE_NULL) {
      RowWarning("prefs: skipped a row with no key in " + path_text);
      return false;
    }
    const char* key_text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    row->key.assign(key_text != nullptr ? key_text : "",
                    static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    auto skip = [&](const std::string& what) {
      RowWarning("prefs: skipped key " + Quoted(row->key) + " in " + path_text + ": " + what);
      return false;
    };
    const unsigned char* type = sqlite3_column_text(s, 1);
    const bool int_tag = EqualsNoCase(type, "int");
    if (!int_tag && !EqualsNoCase(type, "float")) return skip("the type is not 'int' or 'float'");
    const int value_type = sqlite3_column_type(s, 2);
    double number = 0.0;
    bool whole = false;  // an integer as stored, exact at any size
    sqlite3_int64 integer = 0;
    std::string odd;  // how the cell differs from what its tag says, for the warning
    if (value_type == SQLITE_INTEGER) {
      integer = sqlite3_column_int64(s, 2);
      number = static_cast<double>(integer);
      whole = true;
    } else if (value_type == SQLITE_FLOAT) {
      number = sqlite3_column_double(s, 2);
      if (int_tag) odd = "the value is stored as a real number";
    } else if (value_type == SQLITE_TEXT) {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
      const std::string_view cell(text != nullptr ? text : "",
                                  static_cast<std::size_t>(sqlite3_column_bytes(s, 2)));
      if (!ParseDecimal(cell, &number, &whole, &integer)) {
        return skip("the value is text, not a number");
      }
      odd = "the value is stored as text";
    } else {
      static constexpr const char* kTypeNames[] = {"", "integer", "real", "text", "blob", "null"};
      return skip(std::string("the value is ") + kTypeNames[value_type] + ", not a number");
    }
    if (!whole && std::isfinite(number) && number == std::trunc(number) &&
        std::fabs(number) < 9.0e15) {
      whole = true;
      integer = static_cast<sqlite3_int64>(number);
    }
    const bool fits_int = whole && integer >= std::numeric_limits<int>::min() &&
                          integer <= std::numeric_limits<int>::max();
    const bool fits_float =
        !std::isfinite(number) || std::fabs(number) <= std::numeric_limits<float>::max();
    if (int_tag && whole && !fits_int) {
      return skip("the integer " + std::to_string(integer) + " does not fit in 32 bits");
    }
    if (!fits_float) {
      return skip("the number " + std::to_string(number) + " does not fit in a 32-bit float");
    }
    if (int_tag && fits_int) {
      row->value.type = ValueType::kInt;
      row->value.from_file = true;
      row->value.number = static_cast<double>(integer);
    } else {
      // A fraction tagged 'int' is still the number the player had: kept as a float.
      if (int_tag) odd = "the value " + FormatNumber(number) + " is tagged 'int'";
      row->value.type = ValueType::kFloat;
      row->value.from_file = true;
      row->value.number = static_cast<double>(static_cast<float>(number));
    }
    if (!odd.empty()) {
      RowWarning("prefs: key " + Quoted(row->key) + " in " + path_text + ": " + odd +
                 "; read as the number " + FormatNumber(row->value.number));
      row->value.warned = true;
    }
    return true;
  }

  // The rows to load: every row, or with a list of known keys only theirs, each looked up by the
  // key (the table's primary key). A lookup may also find rows a case-blind or space-blind key
  // column calls equal; only exact matches are kept. Returns SQLITE_DONE when all were read.
  int ReadRows(std::vector<LoadedRow>* rows) {
    auto read = [&](const char* sql, const std::string* first, const std::string* last,
                    const std::function<bool(std::string_view)>& keep) {
      sqlite3_stmt* s = nullptr;
      int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
      if (rc == SQLITE_OK && first != nullptr) {
        sqlite3_bind_text(s, 1, first->data(), static_cast<int>(first->size()), SQLITE_STATIC);
      }
      if (rc == SQLITE_OK && last != nullptr) {
        sqlite3_bind_text(s, 2, last->data(), static_cast<int>(last->size()), SQLITE_STATIC);
      }
      while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        if (keep) {
          const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
          if (key == nullptr ||
              !keep(std::string_view(key, static_cast<std::size_t>(sqlite3_column_bytes(s, 0)))))
            continue;
        }
        LoadedRow row;
        if (ReadRow(s, &row)) rows->push_back(std::move(row));
      }
      sqlite3_finalize(s);
      return rc;
    };
    if (!known_keys) return read("SELECT key, type, value FROM prefs", nullptr, nullptr, {});
    int rc = SQLITE_DONE;
    for (const std::string& name : known_names) {
      rc = read("SELECT key, type, value FROM prefs WHERE key = ?1", &name, nullptr,
                [&](std::string_view key) { return key == name; });
      if (rc != SQLITE_DONE) return rc;
    }
    for (const std::string& prefix : known_prefixes) {
      // Every name that starts with the prefix sorts from it up to the prefix with its last
      // byte one higher.
      std::string end = prefix;
      while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xff) end.pop_back();
      if (!end.empty()) end.back() = static_cast<char>(end.back() + 1);
      rc = read(end.empty() ? "SELECT key, type, value FROM prefs WHERE key >= ?1"
                            : "SELECT key, type, value FROM prefs WHERE key >= ?1 AND key < ?2",
                &prefix, end.empty() ? nullptr : &end,
                [&](std::string_view key) { return key.starts_with(prefix); });
      if (rc != SQLITE_DONE) return rc;
    }
    return rc;
  }

  // Takes the file's rows into memory. Once the file's values are known, memory holds them and
  // what play changed since, so memory wins; before that (a start that could not read the file)
  // memory holds only a fresh start, and the file wins.
  void Merge(std::vector<LoadedRow>& rows) {
    for (LoadedRow& row : rows) {
      if (file_known) {
        values.try_emplace(std::move(row.key), row.value);
      } else {
        auto& entry = Slot(row.key);
        entry.second.type = row.value.type;
        entry.second.number = row.value.number;
        entry.second.from_file = true;
        entry.second.warned = row.value.warned;
      }
    }
    file_known = true;
  }

  // Opens the file at `path` (for writing, or only to read it), checks it and merges its values
  // into memory. On failure the connection is closed.
  Attempt Connect(bool for_writing, const char* read_options = nullptr) {
    bool loaded = false;
    auto fail = [&](int rc, std::string why) {
      Close();
      return Attempt{Classify(rc), std::move(why), loaded};
    };

    // Neither the file nor a journal beside it is opened unless it is a plain file.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      const std::string file = path_text + suffix;
      if (const std::string why = NotAPlainFile(file); !why.empty()) {
        return fail(SQLITE_CANTOPEN, (*suffix != 0 ? file + " is " : "it is ") + why +
                                         "; the save is opened only as a plain file");
      }
    }
    if (for_writing && SomethingAtPath() &&
        ::faccessat(AT_FDCWD, path_text.c_str(), W_OK, AT_EACCESS) != 0) {
      // Not even tried: SQLite would open it read-only and leave a read-only shared-memory file
      // behind, which would stop the writes once the file is writable again.
      return fail(SQLITE_READONLY,
                  "the file cannot be written (" + std::string(std::strerror(errno)) + ")");
    }
    if (for_writing) MakeSharedMemoryWritable();
    const int rc_open =
        for_writing
            ? sqlite3_open_v2(path_text.c_str(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                              nullptr)
            : sqlite3_open_v2(FileUri(path_text, read_options).c_str(), &db,
                              SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW,
                              nullptr);
    int rc = rc_open;
    if (rc != SQLITE_OK) return fail(rc, ErrorText(rc));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Until the checks pass, closing must not checkpoint a journal into a file we may move aside.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::string findings;
    rc = QuickCheck(&findings);
    if (!findings.empty()) return fail(SQLITE_CORRUPT, "quick_check failed: " + findings);
    if (rc != SQLITE_OK) return fail(rc, ErrorText(rc));
    bool table_exists = false;
    std::string newer_columns;
    std::string shape = CheckTableShape(&table_exists, &rc, &newer_columns);
    if (rc != SQLITE_OK) return fail(rc, ErrorText(rc));
    if (!shape.empty()) return fail(SQLITE_CORRUPT, shape);

    if (table_exists && !delete_all_pending) {
      std::vector<LoadedRow> rows;
      row_problems = 0;
      rc = ReadRows(&rows);
      if (row_problems > kNamedRowProblems) {
        log.Warning("prefs: " + std::to_string(row_problems - kNamedRowProblems) +
                    " more rows of " + path_text +
                    " were skipped or read as their number, not named one by one");
      }
      if (rc != SQLITE_DONE) return fail(rc, ErrorText(rc));
      Merge(rows);
    } else {
      file_known = true;
    }
    loaded = true;
    if (!for_writing) {
      Close();
      return Attempt{Outcome::kOk, {}, true};
    }
    if (!newer_columns.empty()) {
      // Writing would lose what the newer version keeps in them.
      return fail(SQLITE_READONLY,
                  "the save is of a newer version of the game (its table has "
                  "the columns " +
                      newer_columns + " too), so this one only reads it");
    }
    const int format = ReadSaveFormat(db, &shape);
    if (format < 0) return fail(SQLITE_ERROR, shape);
    if (format > kSaveFormat) {
      // Same rule as newer columns: what a newer format means is not this version's to rewrite.
      return fail(SQLITE_READONLY, "the save is of a newer format (" + std::to_string(format) +
                                       "; this game reads up to " + std::to_string(kSaveFormat) +
                                       "), so this one only reads it");
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
      return fail(SQLITE_READONLY,
                  ReadOnlyFileSystem(path.parent_path())
                      ? "the file cannot be written (" + std::string(std::strerror(EROFS)) + ")"
                      : "the file cannot be written (permission denied)");
    }

    // From here on the file is good; failures are about using it, not about its contents.
    std::string mode;
    if ((rc = Run((std::string("PRAGMA journal_mode=") + kJournalMode).c_str(), &mode)) !=
        SQLITE_OK)
      return fail(rc, ErrorText(rc));
    if (mode != kJournalMode)
      return fail(SQLITE_ERROR,
                  "cannot use " + std::string(kJournalMode) + " journal mode (" + mode + ")");
    if ((rc = Run("PRAGMA synchronous=NORMAL")) != SQLITE_OK) return fail(rc, ErrorText(rc));
    if ((rc = sqlite3_exec(db, kWalSettings, nullptr, nullptr, nullptr)) != SQLITE_OK) {
      return fail(rc, ErrorText(rc));
    }
    if ((rc = Run(kCreateTable)) != SQLITE_OK) return fail(rc, ErrorText(rc));
    if (format < kSaveFormat &&
        !(table_exists ? UpgradeSaveFormat(db, format, &shape) : StampSaveFormat(db, &shape))) {
      return fail(SQLITE_ERROR, shape);
    }
    // The file's id, which ties its log to it: drawn once, when the store first writes the file.
    std::string id;
    if ((rc = Run("PRAGMA application_id", &id)) != SQLITE_OK) return fail(rc, ErrorText(rc));
    const bool new_id = id == "0";
    if (new_id) {
      std::uint32_t drawn = 0;
      while (drawn == 0) drawn = std::random_device{}();
      const std::string set_id =
          "PRAGMA application_id=" + std::to_string(static_cast<std::int32_t>(drawn));
      if ((rc = Run(set_id.c_str())) != SQLITE_OK) return fail(rc, ErrorText(rc));
    }
    if (!table_exists || new_id) {
      // A new file: its table goes into the file now and the log is cut back, so that on a nearly
      // full disk the log does not take the room the first saves need. The id goes in with it.
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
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
        return fail(rc, ErrorText(rc));
      }
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    struct stat st {};
    if (::lstat(path_text.c_str(), &st) != 0) return fail(SQLITE_CANTOPEN, "file vanished");
    file_dev = st.st_dev;
    file_ino = st.st_ino;
    return Attempt{Outcome::kOk, {}, true};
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

  // A shared-memory file made while the store file was read-only is read-only too; once the store
  // file can be written again, so can its companion.
  void MakeSharedMemoryWritable() const {
    struct stat file {
    }, shm{};
    const std::string shm_path = path_text + "-shm";
    if (::stat(path_text.c_str(), &file) != 0 || ::stat(shm_path.c_str(), &shm) != 0) return;
    if ((file.st_mode & S_IWUSR) && !(shm.st_mode & S_IWUSR) && shm.st_uid == ::geteuid())
      ::chmod(shm_path.c_str(), shm.st_mode | S_IWUSR);
  }

  // Whether something (a file, a folder, a dangling link) is at the path, or cannot be told.
  bool SomethingAtPath() const {
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(path, ec);
    // Nothing can be at a path the system cannot even name (too long a folder name).
    if (ec) {
      return ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory &&
             ec != std::errc::filename_too_long;
    }
    return st.type() != std::filesystem::file_type::not_found;
  }

  // A log that is not the file's own is renamed to a free name beside it, never applied; its
  // shared-memory index goes with it. Returns false (the store cannot be opened) when it has to
  // stay where it is.
  bool SetAsideForeignLog(bool at_open, std::string* why) {
    const std::string log_file = path_text + "-wal";
    const std::string problem = ForeignLogProblem(path_text, log_file);
    if (problem.empty()) return true;
    const std::string base = log_file + ".foreign-" + std::to_string(std::time(nullptr));
    std::error_code ec;
    std::string target;
    for (int n = 0; n < 1000 && target.empty(); ++n) {
      const std::string name = n == 0 ? base : base + "-" + std::to_string(n);
      if (!std::filesystem::exists(std::filesystem::symlink_status(name, ec))) target = name;
    }
    if (!target.empty()) std::filesystem::rename(log_file, target, ec);
    if (target.empty() || ec) {
      *why = log_file + " is not the log of " + path_text + " (" + problem +
             ") and could not be moved aside (" + (ec ? ec.message() : "no free name") + ")";
      log.Error("prefs: cannot read " + path_text + ": " + *why);
      if (at_open) {
        open_state = PrefStore::OpenState::kUnreadable;
        open_problem = *why;
      }
      return false;
    }
    std::filesystem::remove(path_text + "-shm", ec);
    log.Error("prefs: " + log_file + " is not the log of " + path_text + " (" + problem +
              "); kept it as " + target + " without applying it");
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
    if (ec && !SomethingAtPath()) {
      attempt.why =
          "cannot create the folder " + path.parent_path().string() + ": " +
          (ReadOnlyFileSystem(path.parent_path().parent_path()) ? std::string(std::strerror(EROFS))
                                                                : ec.message());
    } else if (!SetAsideForeignLog(at_open, why)) {
      return false;
    } else {
      attempt = Connect(true);
    }
    if (attempt.outcome == Outcome::kDamaged) {
      std::string kept, move_error;
      if (!MoveAside(&kept, &move_error)) {
        log.Error("prefs: " + path_text + " cannot be used: " + attempt.why +
                  "; it could not be moved aside either (" + move_error +
                  "), so preferences are kept in memory only");
        *why = attempt.why;
        if (at_open) open_state = PrefStore::OpenState::kMemoryOnly;
        return false;
      }
      log.Error("prefs: " + path_text + " cannot be used: " + attempt.why + "; kept it as " + kept +
                " and started a new file");
      if (at_open) kept_aside = kept;
      attempt = Connect(true);
    }
    if (attempt.outcome == Outcome::kOk) {
      if (!at_open) MarkAllDirty();
      open_state = PrefStore::OpenState::kWritable;
      return true;
    }
    *why = attempt.why;
    if (at_open) OpenWithoutWriting(attempt);
    return false;
  }

  // The file cannot be written at start: its values are read all the same, so that play goes on
  // from them and they are what gets written once writing works. A file that cannot even be read
  // is left alone, and the caller hears of it.
  void OpenWithoutWriting(const Attempt& writing) {
    bool loaded = writing.loaded;
    std::string read_why = writing.why;
    const bool file_there = SomethingAtPath();
    // With a write-ahead log left by a kill, read-only, which reads the log too; immutable when
    // that needs a write (a read-only folder has no room for the shared-memory file). Without
    // one, immutable at once: it reads the file alone and leaves nothing beside it.
    std::error_code ec;
    const bool has_log = std::filesystem::file_size(path_text + "-wal", ec) > 0 && !ec;
    static constexpr const char* kWithLog[] = {"mode=ro", "immutable=1"};
    static constexpr const char* kWithoutLog[] = {"immutable=1"};
    for (const char* options : has_log ? std::span<const char* const>(kWithLog)
                                       : std::span<const char* const>(kWithoutLog)) {
      if (loaded || !file_there) break;
      const Attempt reading = Connect(false, options);
      if (reading.outcome == Outcome::kOk) loaded = true;
      if (reading.outcome == Outcome::kDamaged) {
        log.Error("prefs: " + path_text + " cannot be used: " + reading.why +
                  "; it cannot be moved aside while the folder cannot be written (" + writing.why +
                  "), so preferences are kept in memory only");
        open_state = PrefStore::OpenState::kMemoryOnly;
        return;
      }
      read_why = reading.why;
    }
    if (loaded) {
      open_state = PrefStore::OpenState::kReadOnly;
      log.Error("prefs: cannot write " + path_text + ": " + writing.why +
                "; play goes on from the saved values, which are saved as soon as the file can "
                "be written");
    } else if (file_there) {
      open_state = PrefStore::OpenState::kUnreadable;
      open_problem = read_why;
      log.Error("prefs: cannot read " + path_text + ": " + read_why);
    } else {
      open_state = PrefStore::OpenState::kMemoryOnly;
      log.Error("prefs: cannot open " + path_text + ": " + writing.why +
                "; preferences are kept in memory only and every save retries");
    }
  }

  // One transaction with every dirty key. Returns the SQLite code of the first failure; a
  // failed transaction is rolled back.
  int WriteDirty() {
    auto step = [](sqlite3_stmt* s) {
      const int rc = sqlite3_step(s);
      sqlite3_reset(s);
      return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    };
    int rc = step(begin);
    // Every save counts on the file's save number, in the header page, so that the log it leaves
    // can be told apart from the log of another state of the file.
    std::string number;
    if (rc == SQLITE_OK) rc = Run("PRAGMA user_version", &number);
    if (rc == SQLITE_OK) {
      const auto next = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(std::strtoll(number.c_str(), nullptr, 10)) + 1);
      rc = Run(("PRAGMA user_version=" + std::to_string(next)).c_str());
    }
    if (rc == SQLITE_OK && delete_all_pending) rc = step(erase_all);
    for (std::size_t n = 0; rc == SQLITE_OK && n < dirty_keys.size(); ++n) {
      const auto& [key, value] = *dirty_keys[n];
      if (std::isnan(value.number)) {
        // SQLite turns NaN into NULL; the file keeps what it had for this key.
        log.Warning("prefs: key " + Quoted(key) + " holds NaN, which the file cannot store; " +
                    "its saved value is left as it was");
        continue;
      }
      sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (value.type == ValueType::kInt) {
        sqlite3_bind_text(upsert, 2, "int", 3, SQLITE_STATIC);
        sqlite3_bind_int(upsert, 3, static_cast<int>(value.number));
      } else {
        sqlite3_bind_text(upsert, 2, "float", 5, SQLITE_STATIC);
        sqlite3_bind_double(upsert, 3, value.number);
      }
      rc = step(upsert);
    }
    sqlite3_clear_bindings(upsert);
    if (rc == SQLITE_OK) rc = step(commit);
    if (rc != SQLITE_OK && sqlite3_get_autocommit(db) == 0) {
      sqlite3_step(rollback);
      sqlite3_reset(rollback);
    }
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
    int rc = WriteDirty();
    if ((rc & 0xff) == SQLITE_FULL) {
      // The log may hold the last free pages: move it into the file, cut it back, try again.
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
      rc = WriteDirty();
    }
    if (rc != SQLITE_OK) {
      why = ErrorText(rc);
      if (HandleIsSpent(rc)) Close();
      WarnUnsaved(why);
      return false;
    }
    for (auto* entry : dirty_keys) entry->second.dirty = false;
    dirty_keys.clear();
    delete_all_pending = false;
    if (!save_problem.empty()) {
      log.Info("prefs: saving to " + path_text + " works again");
      save_problem.clear();
    }
    WatchLog();
    return true;
  }

  // A program that keeps a read transaction open on the save (the sqlite3 tool after BEGIN and a
  // SELECT) stops the log from being moved into the file, and every save would make it longer.
  // Past kHeldLogBytes the timed saves come once a minute, and past kHeldLogCap not at all (a
  // scene change, a pause and quitting still save), until the log can be moved again; said once,
  // and once more when it is over.
  static constexpr std::uintmax_t kHeldLogBytes = 1 << 20;
  static constexpr std::uintmax_t kHeldLogCap = 4 << 20;
  static constexpr double kHeldFlushSeconds = 60.0;
  std::uintmax_t held_log_size = 0;
  bool log_held = false;
  void WatchLog() {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path_text + "-wal", ec);
    int in_log = 0, moved = 0;
    if (db != nullptr && !ec && size > kHeldLogBytes)
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &in_log, &moved);
    const bool held = in_log > moved;
    held_log_size = held ? size : 0;
    if (log_held && !held) log.Info("prefs: the saves go into " + path_text + " again");
    if (held && !log_held) {
      log.Warning("prefs: another program is holding " + path_text +
                  " open in a read transaction, so the saves pile up in its log (" +
                  std::to_string(size >> 10) + " KB); until it lets go the game saves once a " +
                  "minute, and past " + std::to_string(kHeldLogCap >> 20) +
                  " MB only at a scene change, a pause and on quitting");
    }
    log_held = held;
  }

  // Said once for a spell of failed saves, not at every retry.
  void WarnUnsaved(const std::string& why) {
    if (save_problem.empty() && keeping_problem.empty()) {
      log.Warning("prefs: could not save to " + path_text + ": " + why +
                  "; the changes are kept in memory and every save retries");
      ++save_problem_count;
    }
    save_problem = why.empty() ? "unknown error" : why;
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
    impl_->ClearValues();
    impl_->dirty_keys.clear();
    impl_->delete_all_pending = false;
  }
  impl_->path = file;
  impl_->path_text = file.string();
  impl_->file_known = false;
  impl_->save_problem.clear();
  impl_->keeping_problem.clear();
  impl_->open_problem.clear();
  impl_->kept_aside.clear();
  std::string why;
  return impl_->Reconnect(true, &why);
}

void PrefStore::ReadOnlyKeys(std::vector<std::string> names, std::vector<std::string> prefixes) {
  impl_->known_keys = true;
  impl_->known_names = std::move(names);
  impl_->known_prefixes = std::move(prefixes);
}

PrefStore::OpenState PrefStore::state() const {
  return impl_->open_state;
}

const std::string& PrefStore::openProblem() const {
  return impl_->open_problem;
}

const std::string& PrefStore::saveProblem() const {
  return impl_->save_problem.empty() ? impl_->keeping_problem : impl_->save_problem;
}

void PrefStore::SetKeepingProblem(const std::string& why) {
  Impl& m = *impl_;
  if (why == m.keeping_problem) return;
  if (why.empty()) {
    m.log.Info("prefs: the saved progress is kept again");
  } else if (m.keeping_problem.empty()) {
    if (m.save_problem.empty()) ++m.save_problem_count;
    m.log.Warning("prefs: could not keep the saved progress: " + why +
                  "; the game plays on and every save retries");
  }
  m.keeping_problem = why;
}

const std::string& PrefStore::keptAside() const {
  return impl_->kept_aside;
}

int PrefStore::saveProblemCount() const {
  return impl_->save_problem_count;
}

const std::filesystem::path& PrefStore::path() const {
  return impl_->path;
}

int PrefStore::GetInt(std::string_view key, int default_value) const {
  ValueMap::value_type* const found = impl_->Find(key);
  if (!found) return default_value;
  Value& v = found->second;
  if (v.type == ValueType::kInt) return static_cast<int>(v.number);
  if (!v.from_file) return default_value;
  // A float from the file where an int is asked for: its number when it is a whole one that fits.
  const bool fits = v.number == std::trunc(v.number) &&
                    v.number >= std::numeric_limits<int>::min() &&
                    v.number <= std::numeric_limits<int>::max();
  if (!v.warned) {
    impl_->log.Warning(
        "prefs: key " + Quoted(key) + " holds the float " + FormatNumber(v.number) +
        (fits ? "; read as that integer"
              : ", which is no 32-bit integer; read as " + std::to_string(default_value)));
    v.warned = true;
  }
  return fits ? static_cast<int>(v.number) : default_value;
}

float PrefStore::GetFloat(std::string_view key, float default_value) const {
  ValueMap::value_type* const found = impl_->Find(key);
  if (!found) return default_value;
  Value& v = found->second;
  if (v.type == ValueType::kFloat) return static_cast<float>(v.number);
  if (!v.from_file) return default_value;
  if (!v.warned) {
    impl_->log.Warning("prefs: key " + Quoted(key) + " holds the integer " +
                       FormatNumber(v.number) + "; read as that number");
    v.warned = true;
  }
  return static_cast<float>(v.number);
}

void PrefStore::SetInt(std::string_view key, int value) {
  auto& entry = impl_->Slot(key);
  entry.second.type = ValueType::kInt;
  entry.second.from_file = false;
  entry.second.number = value;
  impl_->MarkDirty(entry);
}

void PrefStore::SetFloat(std::string_view key, float value) {
  auto& entry = impl_->Slot(key);
  entry.second.type = ValueType::kFloat;
  entry.second.from_file = false;
  entry.second.number = static_cast<double>(value);
  impl_->MarkDirty(entry);
}

bool PrefStore::HasKey(std::string_view key) const {
  return impl_->Find(key) != nullptr;
}

void PrefStore::DeleteAll() {
  impl_->dirty_keys.clear();
  impl_->ClearValues();
  impl_->delete_all_pending = true;
}

std::vector<PrefStore::Entry> PrefStore::Values() const {
  std::vector<Entry> out;
  out.reserve(impl_->values.size());
  for (const auto& [key, value] : impl_->values) {
    if (std::isnan(value.number)) continue;
    out.push_back(Entry{key, value.type == ValueType::kInt, value.number});
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return out;
}

void PrefStore::ReplaceAll(const std::vector<Entry>& entries) {
  DeleteAll();
  for (const Entry& e : entries) {
    if (e.is_int) {
      SetInt(e.key, static_cast<int>(e.number));
    } else {
      SetFloat(e.key, static_cast<float>(e.number));
    }
  }
}

bool PrefStore::Flush() {
  return impl_->Flush();
}

void PrefStore::Tick(double real_seconds) {
  Impl& s = *impl_;
  const bool record_only = !s.have_tick_time || s.flushed_since_tick ||
                           real_seconds < s.last_flush_time;  // clock went back: start over
  // While another program holds the log back, once a minute is enough.
  const double every = s.log_held ? Impl::kHeldFlushSeconds : 1.0;
  const bool capped = s.log_held && s.held_log_size > Impl::kHeldLogCap;
  if (!record_only && capped && real_seconds - s.last_flush_time >= every) {
    s.WatchLog();  // nothing written: only whether the other program has let go
  } else if (!record_only && !capped && s.dirty() && real_seconds - s.last_flush_time >= every) {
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
