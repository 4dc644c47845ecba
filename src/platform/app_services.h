// Application services the game asks of its host: opening a web page, quitting, the screen
// sleep timeout and whether this is a development build.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace engine {

class AppServices {
 public:
  explicit AppServices(Log& log) : log_(log) {}

  // Opens an https address in the user's browser, started with an argument vector and never
  // through a shell. Anything else is refused with a warning. Returns whether it started.
  bool OpenURL(std::string_view url);
  // Whether the address is a plain https address that is safe to hand to a browser.
  static bool IsOpenableUrl(std::string_view url);
  // Tests replace the opener to record addresses instead of starting a browser.
  void set_opener(std::function<bool(const std::string&)> opener) { opener_ = std::move(opener); }
  const std::vector<std::string>& openedUrls() const { return opened_; }

  void Quit() { quit_requested_ = true; }
  bool quitRequested() const { return quit_requested_; }

  static constexpr int kNeverSleep = -1;
  int sleepTimeout = 0;  // 0: the system's setting; kNeverSleep keeps the screen on
  bool isDevelopmentBuild = false;
  // Set by the ad sandboxes while a full-screen advert covers the game.
  bool advertOnScreen = false;

 private:
  Log& log_;
  std::function<bool(const std::string&)> opener_;
  std::vector<std::string> opened_;
  bool quit_requested_ = false;
};

}  // namespace engine
