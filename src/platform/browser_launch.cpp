// The desktop's browser: xdg-open, started with an argument vector and never through a shell.
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/app_services.h"

extern char** environ;

namespace engine {

bool LaunchBrowser(const std::string& url, Log& log) {
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  const int rc =
      posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ);
  if (rc != 0) {
    log.Warning("Could not open '" + url + "': no browser opener (xdg-open) found");
    return false;
  }
  // Reap it in the background without waiting for the browser.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

bool LaunchSitePage(const std::string&, Log&) {
  return false;  // the desktop game has no site around it
}

}  // namespace engine
