// Mounts for tests of file systems that misbehave: a folder seen through a read-only bind mount
// (which can be turned writable again), and a tiny tmpfs that fills up. Mounting needs root;
// when it fails, ok() is false and error() says why, for the test's skip message.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace test_support {

class Mount {
 public:
  // `at` shows `folder`, read-only.
  static Mount ReadOnlyView(const std::filesystem::path& folder, const std::filesystem::path& at) {
    Mount m(at);
    if (::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) return m.Failed();
    m.mounted_ = true;
    if (!m.Remount(true)) return m.Failed();
    return m;
  }
  // A tmpfs of `bytes` at `at`.
  static Mount SmallDisk(const std::filesystem::path& at, long bytes) {
    Mount m(at);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) return m.Failed();
    m.mounted_ = true;
    return m;
  }

  Mount(Mount&& other) noexcept
      : at_(std::move(other.at_)), mounted_(other.mounted_), error_(std::move(other.error_)) {
    other.mounted_ = false;
  }
  Mount& operator=(Mount&&) = delete;
  ~Mount() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }

  bool ok() const { return mounted_; }
  const std::string& error() const { return error_; }
  // Turns a read-only view writable (false) or read-only again (true).
  bool Remount(bool read_only) {
    const unsigned long flags = MS_BIND | MS_REMOUNT | (read_only ? MS_RDONLY : 0);
    return ::mount(nullptr, at_.c_str(), nullptr, flags, nullptr) == 0;
  }

 private:
  explicit Mount(std::filesystem::path at) : at_(std::move(at)) {
    std::error_code ec;
    std::filesystem::create_directories(at_, ec);
  }
  Mount Failed() {
    error_ =
        "cannot mount at " + at_.string() + ": " + std::strerror(errno) + " (mounting needs root)";
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    mounted_ = false;
    return std::move(*this);
  }

  std::filesystem::path at_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace test_support
