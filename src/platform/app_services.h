// Application services the game asks of its host: opening a web page, quitting, the screen
// sleep timeout, whether this is a development build, and the clipboard and files a player
// moves a transfer code with.
#pragma once

#include <functional>
#include <optional>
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

  // The clipboard: the system's in the window (SDL), the browser's in the page; a clipboard of
  // its own where the host gives none (headless runs, tests).
  void CopyText(const std::string& text);
  // Where a text the game asks for comes from: the clipboard, or a file the player picks where
  // the host can show a picker (the page).
  enum class TextSource { kClipboard, kFile };
  // Asks the host for a text; it arrives, at once or later (a browser answers a paste or a
  // picked file after the frame), through TakeText(). False when the host cannot.
  bool AskForText(TextSource source);
  // What the host hands back; TakeText() gives it once.
  void GiveText(std::string text) { given_ = std::move(text); }
  std::optional<std::string> TakeText();
  // Offers a text to keep as a file (the page's download); false where the host has none.
  bool OfferFile(const std::string& name, const std::string& text);
  bool canPickFiles() const { return static_cast<bool>(asker_) && files_; }
  bool canOfferFiles() const { return static_cast<bool>(file_offerer_); }
  // A host's clipboard: `write` puts a text on it, `ask` asks for one (answered by GiveText);
  // `files` says whether `ask` can also pick a file.
  void set_clipboard(std::function<void(const std::string&)> write,
                     std::function<bool(TextSource)> ask, bool files) {
    writer_ = std::move(write);
    asker_ = std::move(ask);
    files_ = files;
  }
  void set_file_offerer(std::function<bool(const std::string&, const std::string&)> offer) {
    file_offerer_ = std::move(offer);
  }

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
  std::function<void(const std::string&)> writer_;
  std::function<bool(TextSource)> asker_;
  std::function<bool(const std::string&, const std::string&)> file_offerer_;
  bool files_ = false;
  std::string clipboard_;  // the clipboard where the host gives none
  std::optional<std::string> given_;
};

}  // namespace engine
