// The page side of web/gl_context.h.
#include "web/gl_context.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>

#include "web/host.h"

namespace web {
namespace {

// clang-format off
// Shows (on) or hides the notice over the canvas; `text` (English, shown in the player's
// language), when given, takes the place of its own.
EM_JS(void, js_gl_notice, (int on, const char* text), {
  const el = document.getElementById("gl-notice");
  if (el && text) {
    if (globalThis.digsitePageText) digsitePageText.say(el, UTF8ToString(text));
    else el.textContent = UTF8ToString(text);
  }
  document.body.classList.toggle("gl-lost", !!on);
});
// clang-format on

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE g_context = 0;

EM_BOOL OnContextLost(int, const void*, void* user) {
  auto& page = *static_cast<Page*>(user);
  page.engine.log().Warning("the browser took the graphics context back; restoring it");
  page.game.LoseScreen();
  js_gl_notice(1, nullptr);
  return EM_TRUE;  // preventDefault: only then does the browser give the context back
}

EM_BOOL OnContextRestored(int, const void*, void* user) {
  auto& page = *static_cast<Page*>(user);
  std::string error = "the context cannot be made current";
  if (emscripten_webgl_make_context_current(g_context) != EMSCRIPTEN_RESULT_SUCCESS ||
      !page.game.ReopenScreen(&error)) {
    page.engine.log().Error("the graphics did not come back: " + error);
    js_gl_notice(1, "The graphics did not come back. Reload the page.");
    return EM_TRUE;
  }
  page.engine.log().Info("graphics restored");
  js_gl_notice(0, nullptr);
  return EM_TRUE;
}

}  // namespace

void WatchGlContext(Page& page) {
  g_context = emscripten_webgl_get_current_context();
  emscripten_set_webglcontextlost_callback("#canvas", &page, EM_FALSE, OnContextLost);
  emscripten_set_webglcontextrestored_callback("#canvas", &page, EM_FALSE, OnContextRestored);
}

}  // namespace web
