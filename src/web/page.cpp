// The page side of web/page.h, in JavaScript through emscripten.
#include "web/page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>

namespace {

// clang-format off
EM_JS(void, js_console_line, (int level, const char* line), {
  const text = UTF8ToString(line);
  if (level >= 2) console.error(text); else if (level == 1) console.warn(text); else console.log(text);
});

EM_JS(void, js_safe_insets, (double* out), {
  const probe = document.getElementById("safe-probe");
  const s = probe ? getComputedStyle(probe) : null;
  const px = (v) => (s ? parseFloat(s[v]) || 0 : 0);
  HEAPF64[(out >> 3) + 0] = px("paddingTop");
  HEAPF64[(out >> 3) + 1] = px("paddingRight");
  HEAPF64[(out >> 3) + 2] = px("paddingBottom");
  HEAPF64[(out >> 3) + 3] = px("paddingLeft");
});

EM_JS(void, js_persist_store, (), {
  const sync = Module.digsiteStoreSync || (Module.digsiteStoreSync = {busy: false, again: false});
  if (sync.busy) { sync.again = true; return; }
  sync.busy = true;
  FS.syncfs(false, (err) => {
    sync.busy = false;
    if (err) console.warn("warning\tprefs: could not write the store to the browser's storage: " + err);
    else Module.digsiteStoreWrites = (Module.digsiteStoreWrites || 0) + 1;
    if (sync.again) { sync.again = false; _digsite_persist_again(); }
  });
});

EM_JS(void, js_wake_lock, (int on), {
  const w = Module.digsiteWake || (Module.digsiteWake = {lock: null, want: false});
  w.want = !!on;
  if (!w.want) { if (w.lock) { w.lock.release().catch(() => {}); w.lock = null; } return; }
  if (w.lock || !navigator.wakeLock || document.visibilityState !== "visible") return;
  navigator.wakeLock.request("screen").then((lock) => {
    w.lock = lock;
    lock.addEventListener("release", () => { if (w.lock === lock) w.lock = null; });
    if (!w.want) { lock.release().catch(() => {}); w.lock = null; }
  }).catch(() => {});  // refused (no user gesture yet, or a battery saver): the screen may sleep
});

EM_JS(void, js_unlock_audio, (), {
  if (Module.digsiteAudio && Module.digsiteAudio.state !== "running")
    Module.digsiteAudio.resume().catch(() => {});
});

EM_JS(char*, js_page_parameter, (const char* key), {
  const name = new URLSearchParams(location.search).get(UTF8ToString(key));
  if (!name) return 0;
  const n = lengthBytesUTF8(name) + 1, p = _malloc(n);
  stringToUTF8(name, p, n);
  return p;
});

EM_JS(void, js_first_frame, (), {
  window.digsiteFirstFrameMs = performance.now();
  document.body.classList.add("running");
});

EM_JS(void, js_show_failure, (const char* text), {
  const el = document.getElementById("status");
  if (el) el.textContent = UTF8ToString(text);
  document.body.classList.add("failed");
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void digsite_persist_again() {
  js_persist_store();
}

namespace web {

void ConsoleLine(int level, const std::string& line) {
  js_console_line(level, line.c_str());
}

frontend::CssInsets SafeAreaInsets() {
  double v[4] = {0, 0, 0, 0};
  js_safe_insets(v);
  return {v[0], v[1], v[2], v[3]};
}

void PersistStore() {
  js_persist_store();
}

void WantWakeLock(bool on) {
  js_wake_lock(on ? 1 : 0);
}

void UnlockAudio() {
  js_unlock_audio();
}

std::string PageParameter(const char* key) {
  char* value = js_page_parameter(key);
  if (!value) return {};
  std::string out(value);
  std::free(value);
  return out;
}

bool MakeWebGl2Context() {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.depth = EM_TRUE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;  // as on the desktop: multisampling doubles a software frame
  attrs.alpha = EM_FALSE;
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_LOW_POWER;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context("#canvas", &attrs);
  return ctx > 0 && emscripten_webgl_make_context_current(ctx) == EMSCRIPTEN_RESULT_SUCCESS;
}

void FirstFrameShown() {
  js_first_frame();
}

void ShowFailure(const std::string& text) {
  js_show_failure(text.c_str());
}

}  // namespace web
