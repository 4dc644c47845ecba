// Application services the game asks of its host: opening a web page, quitting, the screen
// sleep timeout and whether this is a development build.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace engine {

// Hands a checked http(s) address to the host's browser: xdg-open on the desktop, a new tab
// from a browser page (browser_launch.cpp, web/browser_launch_web.cpp). Returns whether it went.
bool LaunchBrowser(const std::string& url, Log& log);

// Opens a page of the game's own site (a plain file name such as "privacy.html") beside the
// game: a new tab from a browser page. The desktop has no site and returns false.
bool LaunchSitePage(const std::string& page, Log& log);

class AppServices {
 public:
  explicit AppServices(Log& log) : log_(log) {}

  // Opens an https address in the user's browser, started with an argument vector and never
  // through a shell. Anything else is refused with a warning. Returns whether it started.
  bool OpenURL(std::string_view url);
  // Opens a page of the game's site where the host has one (the browser page); false where it
  // has none (the desktop) or the name is not a plain page name.
  bool OpenSitePage(std::string_view page);
  // Tests replace it to record the pages instead of opening them.
  void set_site_opener(std::function<bool(const std::string&)> opener) {
    site_opener_ = std::move(opener);
  }
  // Whether the address is a plain https address that is safe to hand to a browser.
  static bool IsOpenableUrl(std::string_view url);
  // Tests replace the opener to record addresses instead of starting a browser.
  void set_opener(std::function<bool(const std::string&)> opener) { opener_ = std::move(opener); }
  const std::vector<std::string>& openedUrls() const { return opened_; }

  // A host that cannot end the program (a browser page) handles the quit itself instead.
  void Quit() {
    if (quit_handler_)
      quit_handler_();
    else
      quit_requested_ = true;
  }
  bool quitRequested() const { return quit_requested_; }
  void set_quit_handler(std::function<void()> handler) { quit_handler_ = std::move(handler); }

  static constexpr int kNeverSleep = -1;
  int sleepTimeout = 0;  // 0: the system's setting; kNeverSleep keeps the screen on
  bool isDevelopmentBuild = false;
  // Set by the ad sandboxes while a full-screen advert covers the game.
  bool advertOnScreen = false;
  // Whether the world's resolution follows the frame rate where the player has not said: the
  // page's does, the window's does not.
  bool adaptiveResolutionByDefault = false;

 private:
  Log& log_;
  std::function<bool(const std::string&)> opener_;
  std::function<bool(const std::string&)> site_opener_;
  std::vector<std::string> opened_;
  std::function<void()> quit_handler_;
  bool quit_requested_ = false;
};

}  // namespace engine
