// The profile lock: one holder at a time, whose process id the others learn; let go when the
// holder lets go or dies, and never kept alive by a program the holder started.
#include "platform/profile_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/temp_folder.h"

namespace engine {
namespace {

// A child process that takes the lock, says so through a pipe and waits to be ended; `then`
// runs in the child after it holds the lock (it may start another program).
class Holder {
 public:
  Holder(const std::filesystem::path& folder, const std::function<void()>& then = {}) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      ProfileLock lock;
      const char held = lock.Acquire(folder) == ProfileLock::Outcome::kHeld ? 'y' : 'n';
      if (then) then();
      [[maybe_unused]] const ssize_t n = ::write(ends[1], &held, 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ends[1]);
    char held = 'n';
    held_ = ::read(ends[0], &held, 1) == 1 && held == 'y';
    ::close(ends[0]);
  }
  ~Holder() { End(SIGTERM); }
  void End(int sig) {
    if (pid_ <= 0) return;
    ::kill(pid_, sig);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool held() const { return held_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(ProfileLock, OneHolderAtATimeAndTheOthersLearnWho) {
  test_support::TempFolder dir("profile-lock");
  const std::filesystem::path folder = dir.path() / "profile";
  Holder first(folder);
  ASSERT_TRUE(first.held());
  ProfileLock second;
  EXPECT_EQ(second.Acquire(folder), ProfileLock::Outcome::kInUse);
  EXPECT_EQ(second.holder(), first.pid());
  first.End(SIGTERM);
  EXPECT_EQ(second.Acquire(folder), ProfileLock::Outcome::kHeld);
  // Held here now: a process of its own is refused in turn.
  Holder third(folder);
  EXPECT_FALSE(third.held());
}

// However the holder goes, the next start gets the profile: killed outright, or gone after
// starting a program (a page opener, say) that is still running.
TEST(ProfileLock, LetGoWhenTheHolderGoesHoweverItGoes) {
  struct Going {
    const char* name;
    std::function<void()> then;
    int sig;
  };
  const Going kGoings[] = {
      {"killed", {}, SIGKILL},
      {"after starting a program",
       [] {
         // Waits until the program runs: the write end closes with the exec.
         int ends[2];
         if (::pipe2(ends, O_CLOEXEC) != 0) return;
         if (::fork() == 0) {
           // Not on the test's output, which the test runner waits on.
           const int null = ::open("/dev/null", O_WRONLY);
           ::dup2(null, STDOUT_FILENO);
           ::dup2(null, STDERR_FILENO);
           ::execl("/bin/sleep", "sleep", "5", static_cast<char*>(nullptr));
           ::_exit(127);
         }
         ::close(ends[1]);
         char byte;
         while (::read(ends[0], &byte, 1) > 0) {
         }
         ::close(ends[0]);
       },
       SIGKILL},
  };
  for (const Going& going : kGoings) {
    SCOPED_TRACE(going.name);
    test_support::TempFolder dir("profile-lock");
    const std::filesystem::path folder = dir.path() / "profile";
    Holder holder(folder, going.then);
    ASSERT_TRUE(holder.held());
    holder.End(going.sig);
    ProfileLock next;
    EXPECT_EQ(next.Acquire(folder), ProfileLock::Outcome::kHeld);
  }
}

}  // namespace
}  // namespace engine
