#include "platform/app_services.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace engine {

bool AppServices::IsOpenableUrl(std::string_view url) {
  auto starts = [&](std::string_view p) {
    if (url.size() <= p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  // Encrypted pages only: a plain http address could be changed on its way to the player.
  if (!starts("https://")) return false;
  // No control characters or spaces: the address goes to a browser as one argument.
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool AppServices::OpenURL(std::string_view url) {
  const std::string u(url);
  if (!IsOpenableUrl(u)) {
    log_.Warning("Refused to open '" + u + "': only https addresses are opened");
    return false;
  }
  opened_.push_back(u);
  if (opener_) return opener_(u);
  return LaunchBrowser(u, log_);
}

bool AppServices::OpenSitePage(std::string_view page) {
  // A file name of the site's own folder: letters, digits, '-' and '_', then ".html".
  const std::string_view ext = ".html";
  const bool plain =
      page.size() > ext.size() && page.substr(page.size() - ext.size()) == ext &&
      std::all_of(page.begin(), page.end() - static_cast<std::ptrdiff_t>(ext.size()), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
      });
  if (!plain) {
    log_.Warning("Refused to open the site page '" + std::string(page) + "': not a page name");
    return false;
  }
  const std::string p(page);
  if (site_opener_) return site_opener_(p);
  return LaunchSitePage(p, log_);
}

void AppServices::CopyText(const std::string& text) {
  if (writer_)
    writer_(text);
  else
    clipboard_ = text;
}

bool AppServices::AskForText(TextSource source) {
  if (asker_ && (source == TextSource::kClipboard || files_)) return asker_(source);
  if (source != TextSource::kClipboard) return false;
  given_ = clipboard_;
  return true;
}

std::optional<std::string> AppServices::TakeText() {
  std::optional<std::string> out = std::move(given_);
  given_.reset();
  return out;
}

bool AppServices::OfferFile(const std::string& name, const std::string& text) {
  return file_offerer_ && file_offerer_(name, text);
}

}  // namespace engine
