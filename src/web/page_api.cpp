// What the page's scripts and its tests call: saving, counters, measurement, stored values, the UI
// dump, and the driver of a scripted page.
#include <emscripten.h>

#include <cmath>
#include <string>

#include "platform/prefs.h"
#include "session/ui_dump.h"
#include "web/host.h"

using web::g_page;

// --- for the page and its tests ---------------------------------------------------------------

extern "C" {

// Flushes the store and hands it to the page's storage (the page calls this on pagehide).
EMSCRIPTEN_KEEPALIVE void digsite_save() {
  if (g_page) g_page->SaveStore();
}

// Another tab takes the game over: the store is flushed and handed over one last time, then
// this tab neither steps, draws nor writes again.
EMSCRIPTEN_KEEPALIVE void digsite_stop() {
  if (!g_page || g_page->stopped) return;
  g_page->SaveStore();
  g_page->stopped = true;
  emscripten_pause_main_loop();
}

// The phone's back button (history back): a tap of Escape, as the window's back is.
EMSCRIPTEN_KEEPALIVE void digsite_back() {
  if (g_page && !g_page->stopped) g_page->engine.input().Tap(engine::Key::kEscape);
}

// The page's storage could not keep the last write (`why`), or keeps them again (empty): the
// store counts it as a failing save, and the banner says so.
EMSCRIPTEN_KEEPALIVE void digsite_store_problem(const char* why) {
  if (g_page) g_page->engine.prefs().SetKeepingProblem(why ? why : "");
}

// The game's own frame counter, and how many of its frames were drawn (a still screen keeps
// its picture).
EMSCRIPTEN_KEEPALIVE double digsite_frames() {
  return g_page ? static_cast<double>(g_page->engine.time().frameCount()) : 0;
}
EMSCRIPTEN_KEEPALIVE double digsite_frames_drawn() {
  return g_page ? static_cast<double>(g_page->frames_drawn) : 0;
}
// The share of device pixels each way the world is drawn at now (1: all of them).
EMSCRIPTEN_KEEPALIVE double digsite_world_scale() {
  return g_page && g_page->game.screenOpen() ? g_page->game.renderer().worldScale() : 1;
}

// Measurement: on, sums where each drawn frame's time goes; off, stops. The report gives
// per-frame means in milliseconds as JSON.
EMSCRIPTEN_KEEPALIVE void digsite_profile(int on) {
  if (g_page) g_page->measure.Enable(g_page->game, on != 0);
}
EMSCRIPTEN_KEEPALIVE const char* digsite_profile_report() {
  static std::string out;
  out = g_page ? g_page->measure.Report() : "{}";
  return out.c_str();
}

// Sets a stored whole number, as a test's fixture does before it starts a scene.
EMSCRIPTEN_KEEPALIVE void digsite_set_pref_int(const char* key, int value) {
  if (g_page) g_page->engine.prefs().SetInt(key, value);
}

// Sets a stored decimal number, for a fixture far into the game (balance, prices, income).
EMSCRIPTEN_KEEPALIVE void digsite_set_pref_float(const char* key, double value) {
  if (g_page) g_page->engine.prefs().SetFloat(key, static_cast<float>(value));
}

// A stored value as the game reads it ("int" or "float" type), or NaN when absent.
EMSCRIPTEN_KEEPALIVE double digsite_pref(const char* key, int is_float) {
  if (!g_page || !g_page->engine.prefs().HasKey(key)) return NAN;
  engine::PrefStore& p = g_page->engine.prefs();
  return is_float ? static_cast<double>(p.GetFloat(key)) : p.GetInt(key);
}

// The desktop's UI dump (session/ui_dump.h) of the page as laid out now, in device pixels.
EMSCRIPTEN_KEEPALIVE const char* digsite_ui_dump() {
  static std::string out;
  out = g_page ? session::UiDump(g_page->engine).dump() : "{}";
  return out.c_str();
}

// A scripted page's driver: steps of 1/60 s until the game clock (`unscaled`: the clock that
// runs on while the game is paused, which a headless desktop run's --tap, --at and --seconds
// all count) reaches `seconds`; then a press at device pixel (x, y) from the top-left, as its
// --tap.
EMSCRIPTEN_KEEPALIVE void digsite_run_to(double seconds, int unscaled) {
  if (!g_page || !g_page->scripted) return;
  web::Page& p = *g_page;
  const engine::Time& t = p.engine.time();
  while (!p.engine.app().quitRequested() &&
         (unscaled ? t.unscaledTime() : t.timeExact()) + 1e-9 < seconds)
    p.Step(web::kScriptStep);
}
EMSCRIPTEN_KEEPALIVE int digsite_press(double x, double y) {
  if (!g_page || !g_page->scripted) return 0;
  return g_page->game.Press(static_cast<float>(x), static_cast<float>(y)) ? 1 : 0;
}

}  // extern "C"
