// Valid store files with hostile contents. The input is text, one row a line:
//   KEY TYPE VALUE     e.g. "currentDigArea int 2147483647", "_coinsTotal float inf"
// KEY is a name or "#N", the N-th key the game keeps (so mutations keep hitting real keys);
// TYPE is written as it stands ("int", "float" or anything else); VALUE goes in as an integer
// or a real when it reads as one (inf and nan included), as NULL for "null", as a blob for
// "x:BYTES", as text for "t:TEXT" (a number typed as text), else as text. A line "loose" makes a
// table without the game's type check, as another program could have written; "frames N" sets how
// long the game then plays (at most 600 frames of 1/60 s). The play scene runs on the file with the
// greedy bot.
#include <sqlite3.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "play.h"

namespace {

constexpr const char* kGameTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
    "('int','float')), value NOT NULL)";
constexpr const char* kLooseTable = "CREATE TABLE prefs(key TEXT PRIMARY KEY, type, value)";

struct Row {
  std::string key, type, value;
};

std::string KeyName(const std::string& token) {
  const auto& known = fuzz::KnownKeys();
  if (token.size() > 1 && token[0] == '#') {
    const unsigned long n = std::strtoul(token.c_str() + 1, nullptr, 10);
    return known[n % known.size()];
  }
  return token;
}

void BindValue(sqlite3_stmt* s, const std::string& v) {
  if (v.rfind("t:", 0) == 0) {
    sqlite3_bind_text(s, 3, v.data() + 2, static_cast<int>(v.size() - 2), SQLITE_TRANSIENT);
    return;
  }
  const char* begin = v.c_str();
  char* end = nullptr;
  errno = 0;
  const long long i = std::strtoll(begin, &end, 10);
  if (!v.empty() && end == begin + v.size() && errno == 0) {
    sqlite3_bind_int64(s, 3, i);
    return;
  }
  errno = 0;
  const double d = std::strtod(begin, &end);
  if (!v.empty() && end == begin + v.size()) {
    sqlite3_bind_double(s, 3, d);  // NaN goes in as NULL, as SQLite stores it
    return;
  }
  if (v == "null") {
    sqlite3_bind_null(s, 3);
  } else if (v.rfind("x:", 0) == 0) {
    sqlite3_bind_blob(s, 3, v.data() + 2, static_cast<int>(v.size() - 2), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_text(s, 3, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
  bool loose = false;
  int frames = 120;
  std::vector<Row> rows;
  for (std::string line; std::getline(text, line) && rows.size() < 256;) {
    std::istringstream words(line);
    Row r;
    words >> r.key >> r.type;
    std::getline(words >> std::ws, r.value);
    if (r.key == "loose" && r.type.empty()) {
      loose = true;
    } else if (r.key == "frames") {
      frames = static_cast<int>(std::strtol(r.type.c_str(), nullptr, 10) % 601);
      if (frames < 0) frames = -frames;
    } else if (!r.key.empty()) {
      r.key = KeyName(r.key);
      rows.push_back(std::move(r));
    }
  }

  const std::filesystem::path file = fuzz::FreshStoreFile();
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return 0;
  }
  sqlite3_exec(db, loose ? kLooseTable : kGameTable, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?1, ?2, ?3)", -1,
                     &insert, nullptr);
  for (const Row& r : rows) {
    sqlite3_bind_text(insert, 1, r.key.data(), static_cast<int>(r.key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, r.type.data(), static_cast<int>(r.type.size()), SQLITE_TRANSIENT);
    BindValue(insert, r.value);
    sqlite3_step(insert);  // rows the table refuses are simply not there
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  fuzz::PlayOn(file, frames);
  return 0;
}
