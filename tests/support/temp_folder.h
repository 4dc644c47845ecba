// A folder of its own under the system temp folder for one test or benchmark, removed with
// everything in it (permissions a test took away are given back first).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace test_support {

class TempFolder {
 public:
  // `label` names the folder's owner, as in /tmp/digsite-prefs-test-PID-N-RANDOM.
  explicit TempFolder(std::string_view label) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("digsite-" + std::string(label) + "-" + std::to_string(::getpid()) + "-" +
             std::to_string(++counter) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
