// A browser page's way to open an address: a new tab that gets no handle back to the game's
// page (noopener), for https addresses only.
#include <emscripten.h>

#include "platform/app_services.h"

namespace engine {

namespace {

// clang-format off
EM_JS(int, js_open_tab, (const char* url), {
  const w = window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
  if (w) w.opener = null;
  return 1;  // with noopener the browser gives no window back, even when it opened one
});
// A page of the site the game's page came from, by its file name.
EM_JS(int, js_open_site_page, (const char* page), {
  const w = window.open(new URL(UTF8ToString(page), location.href).href, "_blank",
                        "noopener,noreferrer");
  if (w) w.opener = null;
  return 1;
});
// clang-format on

}  // namespace

bool LaunchBrowser(const std::string& url, Log& log) {
  // A plain http address would hand the player to anyone on the way; only https leaves.
  if (!AppServices::IsOpenableUrl(url)) {
    log.Warning("Refused to open '" + url + "': only https addresses are opened here");
    return false;
  }
  return js_open_tab(url.c_str()) != 0;
}

bool LaunchSitePage(const std::string& page, Log&) {
  return js_open_site_page(page.c_str()) != 0;
}

}  // namespace engine
