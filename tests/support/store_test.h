// Fixtures for the tests of the save store: a folder of the test's own with the save's path in
// it and a log whose lines the test reads, and another program holding the save open.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "support/temp_folder.h"

namespace test_support {

class StoreTest : public ::testing::Test {
 protected:
  // `label` names the folder; `save` is the save's path inside it.
  StoreTest(std::string_view label, const std::filesystem::path& save)
      : dir_(label), file_(dir_.path() / save) {
    log_.AddSink(sink_);
  }

  TempFolder dir_;
  std::filesystem::path file_;
  std::shared_ptr<engine::MemoryLogSink> sink_ = std::make_shared<engine::MemoryLogSink>();
  engine::Log log_;
};

// Another program with the save open, in a child process: it runs `sql` on the file through
// SQLite and holds the file until Release(). Then it runs `closing` and closes the file, or, with
// no `closing`, ends without closing anything, as a killed program does.
class OtherProgram {
 public:
  OtherProgram(const std::filesystem::path& file, const char* sql, const char* closing) {
    if (::pipe(ready_) != 0 || ::pipe(done_) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) {
      ::close(ready_[1]);
      ::close(done_[0]);
      char byte = 0;
      ran_ = pid_ > 0 && ::read(ready_[0], &byte, 1) == 1 && byte == 'y';
      return;
    }
    ::close(ready_[0]);
    ::close(done_[1]);
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    char byte = ok ? 'y' : 'n';
    if (::write(ready_[1], &byte, 1) != 1) ::_exit(1);
    if (::read(done_[0], &byte, 1) < 0) ::_exit(1);  // until the test lets go
    if (closing) {
      sqlite3_exec(db, closing, nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    ::_exit(0);
  }
  ~OtherProgram() {
    Release();
    if (pid_ > 0) ::close(ready_[0]);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  // True once the child has the file open and its statements ran.
  bool ran() const { return ran_; }
  // Lets the child finish and waits for it; true when it had not been released before.
  bool Release() {
    if (pid_ <= 0 || released_) return false;
    released_ = true;
    ::close(done_[1]);
    return ::waitpid(pid_, nullptr, 0) == pid_;
  }

 private:
  int ready_[2] = {-1, -1};
  int done_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool ran_ = false;
  bool released_ = false;
};

}  // namespace test_support
