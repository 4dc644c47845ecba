// The page side of web/page.h, in JavaScript through emscripten.
#include "web/page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>

namespace {

// clang-format off
// The game's info lines (its own running commentary) at the console's debug level, so that a
// player's console shows warnings and errors only unless asked for more.
EM_JS(void, js_console_line, (int level, const char* line), {
  const text = UTF8ToString(line);
  if (level >= 2) console.error(text); else if (level == 1) console.warn(text); else console.debug(text);
});

// The pointer is a byte address, so shifting it right by 3 gives an index into HEAPF64's
// eight-byte doubles: address 64 is element 8. A missing probe element or a padding that does not
// parse gives 0.
EM_JS(void, js_safe_insets, (double* out), {
  const probe = document.getElementById("safe-probe");
  const s = probe ? getComputedStyle(probe) : null;
  const px = (v) => (s ? parseFloat(s[v]) || 0 : 0);
  HEAPF64[(out >> 3) + 0] = px("paddingTop");
  HEAPF64[(out >> 3) + 1] = px("paddingRight");
  HEAPF64[(out >> 3) + 2] = px("paddingBottom");
  HEAPF64[(out >> 3) + 3] = px("paddingLeft");
});

// The page's store (web/site/store.js) writes the store's files to IndexedDB, coalescing writes
// asked for while one is under way; a tab that no longer plays writes nothing.
EM_JS(void, js_persist_store, (), {
  if (globalThis.digsiteStore) digsiteStore.persist(FS);
});

// The request finishes later, so the latest wish is kept in want: if the game turns the lock off
// meanwhile, the lock is released as soon as it arrives. The release listener clears the stored
// lock, so a later call can ask for a new one after the browser drops it.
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

// The phone's back button: an entry of the page's own history, pushed at a touch, click or key
// (the browser skips entries made without one); going back from it is the game's back.
EM_JS(void, js_arm_back_button, (), {
  const b = Module.digsiteBack || (Module.digsiteBack = {armed: false, listening: false});
  if (!b.listening) {
    b.listening = true;
    addEventListener("popstate", () => { b.armed = false; _digsite_back(); });
  }
  if (b.armed) return;
  history.pushState({digsiteBack: true}, "");
  b.armed = true;
});

// Asks the browser to keep the site's data under storage pressure, and says what it answered.
EM_JS(void, js_ask_to_keep_data, (), {
  if (!navigator.storage || !navigator.storage.persist) {
    console.log("info\tprefs: this browser cannot be asked to keep the saved progress");
    return;
  }
  navigator.storage.persist().then((kept) => console.log(
    "info\tprefs: asked the browser to keep the saved progress: " +
    (kept ? "it keeps it" : "it may still clear it under storage pressure")))
    .catch((e) => console.warn("warning\tprefs: asking the browser to keep the saved progress failed: " + e));
});

// Does nothing until an audio context has been created and stored on Module.
EM_JS(void, js_unlock_audio, (), {
  if (Module.digsiteAudio && Module.digsiteAudio.state !== "running")
    Module.digsiteAudio.resume().catch(() => {});
});

// The result is allocated on the C heap and the caller must free it. An absent and an empty
// parameter both return null.
EM_JS(char*, js_page_parameter, (const char* key), {
  const name = new URLSearchParams(location.search).get(UTF8ToString(key));
  if (!name) return 0;
  const n = lengthBytesUTF8(name) + 1, p = _malloc(n);
  stringToUTF8(name, p, n);
  return p;
});

// The browser's languages, best first, one a line.
EM_JS(char*, js_preferred_locales, (), {
  const list = (navigator.languages && navigator.languages.length) ? navigator.languages
             : [navigator.language || ""];
  const text = list.join("\n");
  const n = lengthBytesUTF8(text) + 1, p = _malloc(n);
  stringToUTF8(text, p, n);
  return p;
});

EM_JS(int, js_can_vibrate, (), {
  return typeof navigator.vibrate === "function" ? 1 : 0;
});

EM_JS(void, js_vibrate, (int ms), {
  try { navigator.vibrate(ms); } catch (e) {}
});

EM_JS(void, js_first_frame, (), {
  window.digsiteFirstFrameMs = performance.now();
  document.body.classList.add("running");
});

// The line over the page where the game would be, in the player's language where the page's
// texts have it (web/site/page_text.js).
EM_JS(void, js_show_failure, (const char* text), {
  const el = document.getElementById("status");
  const t = UTF8ToString(text);
  if (el && globalThis.digsitePageText) digsitePageText.say(el, t);
  else if (el) el.textContent = t;
  document.body.classList.add("failed");
});

// The player's choice of language ("" while the game follows the browser's), kept where the
// page's script finds it before the game starts next time, and shown in the page's texts now.
EM_JS(void, js_language_chosen, (const char* code), {
  const c = UTF8ToString(code);
  if (globalThis.digsitePageText) { digsitePageText.chosen(c); return; }
  try {
    if (c) localStorage.setItem("digsite-language", c);
    else localStorage.removeItem("digsite-language");
  } catch (e) {}
});
// clang-format on

}  // namespace

namespace web {

void ConsoleLine(int level, const std::string& line) {
  js_console_line(level, line.c_str());
}

// The array order is top, right, bottom, left, as the script fills it.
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

void ArmBackButton() {
  js_arm_back_button();
}

void AskToKeepData() {
  js_ask_to_keep_data();
}

// Copies the text before freeing the script's buffer; null becomes an empty string.
std::string PageParameter(const char* key) {
  char* value = js_page_parameter(key);
  if (!value) return {};
  std::string out(value);
  std::free(value);
  return out;
}

std::vector<std::string> PreferredLocales() {
  std::vector<std::string> out;
  char* list = js_preferred_locales();
  if (!list) return out;
  std::string text(list);
  std::free(list);
  size_t from = 0;
  while (from <= text.size()) {
    const size_t end = std::min(text.find('\n', from), text.size());
    if (end > from) out.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

bool CanVibrate() {
  return js_can_vibrate() != 0;
}

void Vibrate(int ms) {
  js_vibrate(ms);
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

void TellLanguageChoice(const std::string& code) {
  js_language_chosen(code.c_str());
}

}  // namespace web
