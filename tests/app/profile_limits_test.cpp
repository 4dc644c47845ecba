// A profile the system cannot give the game (a folder name longer than the system allows, too
// few files the game may open) is no unreadable save: the game says what failed, plays from
// memory and ends with the exit code of progress that could not be saved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontend/process.h"

namespace {

namespace fs = std::filesystem;

TEST(ProfileLimits, AProfileTheSystemCannotGiveIsNoUnreadableSave) {
  const char* bin = std::getenv("DIGSITE_BIN");
  if (!bin || !*bin) GTEST_SKIP() << "DIGSITE_BIN is not set (CTest sets it)";
  const fs::path root =
      fs::temp_directory_path() / ("digsite-profile-limits-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const std::string run =
      std::string("exec '") + bin + "' --headless --start-scene GamePlay --seconds 1 --profile ";
  const struct {
    const char* name;
    std::string shell;  // the run, as a shell command
    const char* says;
  } kCases[] = {
      {"a folder name of 300 characters", run + "'" + (root / std::string(300, 'x')).string() + "'",
       "File name too long"},
      {"five open files at most", "ulimit -n 5 && " + run + "'" + (root / "few").string() + "'",
       "Too many open files"},
  };
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime needs files of its own to check the game with.
  const bool few_files_run = false;
#else
  const bool few_files_run = true;
#endif
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (!few_files_run && c.shell.starts_with("ulimit -n")) continue;
    const auto r = testproc::Run({"sh", "-c", c.shell}, {"DISPLAY", "WAYLAND_DISPLAY"}, {}, 120);
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("progress could not be saved"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("cannot be read"), std::string::npos) << r.output;
  }
  fs::remove_all(root);
}

}  // namespace
