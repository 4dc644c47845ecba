#include "platform/profile_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace engine {
namespace {

enum class Try { kLocked, kBusy, kFailed };

Try Lock(int fd) {
  if (fd < 0) return Try::kFailed;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? Try::kBusy : Try::kFailed;
  }
  return Try::kLocked;
}

// The process id written in the lock file, when it names a live process.
long LivePid(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  ::close(fd);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(buf, &end, 10);
  if (pid <= 0 || end == buf) return 0;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM ? pid : 0;
}

}  // namespace

ProfileLock::~ProfileLock() {
  Release();
}

void ProfileLock::Release() {
  for (int* fd : {&folder_fd_, &file_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

ProfileLock::Outcome ProfileLock::Acquire(const std::filesystem::path& folder) {
  Release();
  holder_ = 0;
  problem_.clear();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / kFileName;

  // Close-on-exec everywhere: a page opener started by the game must not keep the lock alive.
  folder_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int folder_error = errno;
  Try on_folder = Lock(folder_fd_);
  // Never through a link: a link planted there could make the game truncate another file.
  file_fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  bool file_writable = file_fd_ >= 0;
  if (file_fd_ < 0) file_fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  const Try on_file = on_folder == Try::kBusy ? Try::kFailed : Lock(file_fd_);

  if (on_folder == Try::kBusy || on_file == Try::kBusy) {
    Release();
    // The holder writes its id right after it locks: give it a moment when it has not yet.
    for (int attempt = 0; attempt < 50 && holder_ == 0; ++attempt) {
      holder_ = LivePid(file);
      if (holder_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Outcome::kInUse;
  }
  if (on_folder != Try::kLocked && on_file != Try::kLocked) {
    problem_ = "cannot lock " + folder.string() + ": " +
               std::strerror(folder_fd_ < 0 ? folder_error : errno);
    Release();
    return Outcome::kUnavailable;
  }
  if (file_writable && on_file == Try::kLocked) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(file_fd_, 0) == 0) {
      [[maybe_unused]] const ssize_t n = ::pwrite(file_fd_, pid.data(), pid.size(), 0);
    }
  }
  return Outcome::kHeld;
}

}  // namespace engine
