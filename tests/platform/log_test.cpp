// The log file: every line as level, a tab and the text; and a file a program the game starts
// (the page opener) does not inherit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/log.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The descriptor of this process open on `file`, or -1.
int OpenDescriptorOf(const fs::path& file) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) == file) return std::stoi(entry.path().filename());
  }
  return -1;
}

TEST(LogFile, LinesAreLevelTabTextAndTheFileIsNotInherited) {
  test_support::TempFolder dir("log-test");
  const fs::path file = fs::canonical(dir.path()) / "game.log";
  {
    Log log;
    auto sink = FileLogSink::Open(file.string());
    ASSERT_NE(sink, nullptr);
    log.AddSink(sink);
    log.Info("Building Complete");
    log.Warning("a warning");
    const int fd = OpenDescriptorOf(file);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "a started program would inherit the log";
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "info\tBuilding Complete\nwarning\ta warning\n");
}

}  // namespace
}  // namespace engine
