// One game per profile: an exclusive lock on the profile folder for the whole run, so that a
// second copy started on the same profile refuses to start instead of mixing its saves with the
// first one's. The kernel drops the lock when the holder ends, however it ends, so a lock left by
// a killed copy never blocks the next start.
//
// The lock is flock(2) on the folder and on "digsite.lock" in it, which also names the holder's
// process id for the message of a second copy. SQLite's own locks are separate, so other programs
// (the sqlite3 tool) still read the save while the game runs.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

class ProfileLock {
 public:
  enum class Outcome {
    kHeld,         // this run holds the profile
    kInUse,        // another copy holds it; holder() names it when known
    kUnavailable,  // the folder cannot be locked at all (problem() says why); nothing excludes
  };

  ProfileLock() = default;
  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

  // Takes the lock without waiting; creates the folder when it is missing.
  Outcome Acquire(const std::filesystem::path& folder);
  // Lets the profile go (also done by the destructor).
  void Release();

  long holder() const { return holder_; }  // 0 when not known
  const std::string& problem() const { return problem_; }

  static constexpr const char* kFileName = "digsite.lock";

 private:
  int folder_fd_ = -1;
  int file_fd_ = -1;
  long holder_ = 0;
  std::string problem_;
};

}  // namespace engine
