// Runs a program with an argument vector (never through a shell), its output captured, with a
// time limit. For the tests that start the real game binary.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testproc {

struct Result {
  int exit_code = -1;  // -1: did not finish in time or could not start
  std::string output;  // stdout and stderr together
};

// `unset` names environment variables the child must not see; `set` adds NAME=VALUE entries.
inline Result Run(const std::vector<std::string>& argv, const std::vector<std::string>& unset = {},
                  const std::vector<std::string>& set = {}, int timeout_seconds = 120) {
  Result r;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool keep = true;
    for (const auto& u : unset)
      if (entry.rfind(u + "=", 0) == 0) keep = false;
    for (const auto& s : set)
      if (entry.rfind(s.substr(0, s.find('=') + 1), 0) == 0) keep = false;
    if (keep) env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  // Without a session bus, SDL's window start has D-Bus fork a launcher for one; in a sanitizer
  // build that forked child can hang for good on the sanitizer's allocator lock. A test's game
  // needs no bus: an address that cannot connect keeps D-Bus from launching one.
  // The game starts in the system's language; a test's game speaks English (the texts it
  // compares) unless the test sets a language itself.
  bool sets_language = false;
  for (const auto& s : set)
    for (const char* name : {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG="})
      sets_language = sets_language || s.rfind(name, 0) == 0;
  if (!sets_language) {
    std::erase_if(env, [](const std::string& entry) {
      for (const char* name : {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG="})
        if (entry.rfind(name, 0) == 0) return true;
      return false;
    });
    env.emplace_back("LANG=C.UTF-8");
  }
  bool has_bus = false;
  for (const auto& e : env) has_bus = has_bus || e.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0;
  if (!has_bus)
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/digsite-test-bus");
  std::vector<char*> envp, args;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto& a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);

  const auto out_path =
      std::filesystem::temp_directory_path() /
      ("digsite-test-out-" + std::to_string(getpid()) + "-" +
       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so that a run out of time ends with everything it started.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    r.output = "cannot start " + argv[0];
    return r;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  while (true) {
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      r.output = "timed out\n";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(out_path);
  std::stringstream ss;
  ss << in.rdbuf();
  r.output += ss.str();
  std::filesystem::remove(out_path);
  return r;
}

// Whether a program of that name is on the PATH.
inline bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':'))
    if (!dir.empty() && access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace testproc
