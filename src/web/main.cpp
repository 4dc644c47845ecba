// The game in a browser page: the session every host runs (session/game_session.h) in the page's
// canvas (WebGL 2), with touch and mouse for presses, the page's visibility for pause,
// IndexedDB under the store's file, Web Audio for sound and the console for the log.
//
// A scripted page (?script=1 in the address) plays as a headless desktop run does, on a frame
// clock and in fixed steps that its driver asks for (digsite_run_to, digsite_press), so that a
// test can hold the page against the desktop frame by frame.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "content/shortcuts.h"
#include "frontend/page_geometry.h"
#include "platform/number_format.h"
#include "platform/prefs.h"
#include "progress/keys.h"
#include "screens/graphics_setting.h"
#include "web/gl_context.h"
#include "web/host.h"
#include "web/page.h"

namespace web {

Page* g_page = nullptr;

namespace {

// Where the store's file lives: a folder the page keeps in IndexedDB.
constexpr const char* kStoreFile = "/prefs/prefs.sqlite3";

// "level<TAB>text", as the desktop's --log file has it, to the matching console method.
class ConsoleLogSink : public engine::LogSink {
 public:
  void Write(engine::LogLevel level, std::string_view text) override {
    const std::string line = std::string(engine::LogLevelName(level)) + "\t" + std::string(text);
    web::ConsoleLine(static_cast<int>(level), line);
  }
};

// The first purchase of any upgrade, or the first finished building.
bool PlayerHasShownInterest(const engine::PrefStore& prefs) {
  return prefs.GetInt(keys::kSpeedLvl, keys::kSpeedLvlDefault) > keys::kSpeedLvlDefault ||
         prefs.GetInt(keys::kDiggerLvl, keys::kDiggerLvlDefault) > keys::kDiggerLvlDefault ||
         prefs.GetInt(keys::kEarningLvl, keys::kEarningLvlDefault) > keys::kEarningLvlDefault ||
         prefs.GetInt(keys::kCurrentBuilding, keys::kCurrentBuildingDefault) >
             keys::kCurrentBuildingDefault;
}

}  // namespace

void Page::SyncSize() {
  double css_w = 0, css_h = 0;
  emscripten_get_element_css_size("#canvas", &css_w, &css_h);
  dpr = frontend::UsablePixelRatio(emscripten_get_device_pixel_ratio());
  const frontend::CanvasSize size = frontend::CanvasPixels(css_w, css_h, dpr);
  if (size.width <= 0 || size.height <= 0) return;
  if (size.width != dw || size.height != dh) {
    dw = size.width;
    dh = size.height;
    emscripten_set_canvas_element_size("#canvas", dw, dh);
  }
  engine::Screen& screen = engine.screen();
  screen.SetSize(dw, dh);
  screen.safeArea = frontend::SafeArea(web::SafeAreaInsets(), dpr, size);
  // A CSS pixel is about 1/160 inch on a phone.
  screen.dpi = static_cast<float>(160.0 * dpr);
}

void Page::SaveStore() {
  if (stopped) return;
  engine.prefs().Flush();
  web::PersistStore();
}

void Page::Step(double dt) {
  keys.Apply(engine.input());
  if (game.Step(dt)) web::PersistStore();
  // Once the player has bought something or finished a building, the browser is asked to keep
  // the saved progress; a scripted page, a test run, asks nothing.
  if (!asked_to_keep && !scripted && engine.time().frameCount() % 60 == 0 &&
      PlayerHasShownInterest(engine.prefs())) {
    asked_to_keep = true;
    web::AskToKeepData();
  }
  // After the first finished building, half a second apart from the ask above.
  if (!reminded && !scripted && engine.time().frameCount() % 60 == 30 &&
      engine.prefs().GetInt(keys::kCurrentBuilding, keys::kCurrentBuildingDefault) >
          keys::kCurrentBuildingDefault) {
    reminded = true;
    web::RemindToKeepACopy();
  }
}

void Page::Frame() {
  if (stopped) return;
  if (to_menu) {
    to_menu = false;
    engine.LoadScene(0);
  }
  const double now = emscripten_get_now();
  double dt = (now - last_ms) / 1000.0;
  last_ms = now;
  if (first_frame || dt <= 0) dt = 1.0 / 60.0;
  if (hidden) return;
  SyncSize();
  // A scripted page moves only when its driver says; a player's follows the page's time (the
  // engine cuts a long gap, a hitch or a tab in the background, to its largest step).
  const double t_step = emscripten_get_now();
  if (!scripted) Step(dt);
  const double t_compose = emscripten_get_now();

  const bool wake = engine.app().sleepTimeout == engine::AppServices::kNeverSleep;
  if (wake != wake_wanted) {
    wake_wanted = wake;
    web::WantWakeLock(wake);
  }
  // The battery saver draws every other tick of a 60 Hz display: 30 frames a second at most.
  // The game still steps every tick, so it runs at the same pace; sounds wait for the next
  // drawn frame.
  const GraphicsChoice graphics = GraphicsChoice::Read(engine);
  if (graphics.battery_saver && drew_last_frame && !scripted &&
      !frontend::SaverFrameDue(now - last_drawn_ms))
    return;
  if (!game.Compose(false, &audio)) {
    drew_last_frame = false;
    return;
  }
  const double t_draw = emscripten_get_now();
  // The world's resolution follows the pace of drawn frames (unless the player said no); the UI
  // stays sharp.
  if (drew_last_frame)
    game.renderer().set_world_scale(frontend::ChooseWorldScale(
        world_scale, graphics.adaptive_resolution, graphics.battery_saver, now - last_drawn_ms));
  drew_last_frame = true;
  last_drawn_ms = now;
  game.Draw();
  measure.Frame(game, t_compose - t_step, t_draw - t_compose, emscripten_get_now() - t_draw);
  ++frames_drawn;
  if (first_frame) {
    first_frame = false;
    web::FirstFrameShown();
  }
}

namespace {

// --- page events ------------------------------------------------------------------------------

// A touch, click or key: what browsers allow only then.
void Gesture() {
  web::UnlockAudio();
  web::ArmBackButton();
}

void PressCss(double css_x, double css_y) {
  Page& p = *g_page;
  const engine::Vec2 w = frontend::WindowPoint(css_x, css_y, p.dpr, {p.dw, p.dh});
  // A short tap of vibration for a press a button took, where the player keeps it on.
  if (p.game.Press(w.x, static_cast<float>(p.dh) - w.y) && p.engine.display().haptics)
    web::Vibrate(15);
}

EM_BOOL OnTouchStart(int, const EmscriptenTouchEvent* e, void*) {
  Gesture();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (t.isChanged) PressCss(t.targetX, t.targetY);
  }
  return EM_TRUE;  // no scrolling, zooming or mouse events made up from the touch
}

EM_BOOL OnSwallowTouch(int, const EmscriptenTouchEvent*, void*) {
  return EM_TRUE;
}

EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent* e, void*) {
  Gesture();
  if (e->button == 0) PressCss(e->targetX, e->targetY);
  return EM_TRUE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  const bool held = type == EMSCRIPTEN_EVENT_KEYDOWN;
  if (held) Gesture();
  // The play scene's keys (content/shortcuts.h), once per press, not at the repeat. Only a key
  // that pressed a button is kept from the browser, so Enter still works the page's own buttons.
  if (held && !e->repeat && !g_page->stopped && content::FindShortcut(e->code) &&
      g_page->game.PressKey(e->code))
    return EM_TRUE;
  const std::optional<engine::Key> key = frontend::KeyFromDomCode(e->code);
  if (!key) return EM_FALSE;  // the browser's own (reload, zoom, tab) stay the browser's
  g_page->keys.Set(*key, held, e->repeat != 0, g_page->engine.input());
  return EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  Page& p = *g_page;
  const bool hidden = e->hidden != 0;
  if (hidden && !p.hidden) p.SaveStore();  // the phone may end the page from the background
  p.hidden = hidden;
  if (!hidden && p.wake_wanted) web::WantWakeLock(true);  // the browser drops it when hidden
  return EM_FALSE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
  g_page->SyncSize();
  return EM_FALSE;
}

const char* OnBeforeUnload(int, const void*, void*) {
  g_page->SaveStore();
  return nullptr;  // never asks the player to stay
}

void FrameCallback() {
  g_page->Frame();
}

// The session's settings for this page: a player's runs on the system clock; a scripted page on
// a frame clock, as headless desktop runs, with the absence its address names (?away=3600).
session::Settings PageSettings(engine::Log& log, bool scripted) {
  session::Settings s;
  s.store_file = kStoreFile;
  s.clock = scripted ? session::ClockSource::kFrames : session::ClockSource::kSystem;
  s.ads_end_by_themselves = scripted;
  s.locales = web::PreferredLocales();
  s.haptics = web::CanVibrate();
  if (const std::string away = web::PageParameter("away"); scripted && !away.empty()) {
    char* end = nullptr;
    const long long v = std::strtoll(away.c_str(), &end, 10);
    if (end == away.c_str() || *end != '\0' || v < 0)
      log.Warning("away '" + away + "' in the page address is not a whole number of seconds");
    else
      s.away_seconds = v;
  }
  return s;
}

}  // namespace
}  // namespace web

int main() {
  using namespace web;
  g_page = new Page();
  Page& p = *g_page;
  engine::Engine& e = p.engine;
  e.log().AddSink(std::make_shared<ConsoleLogSink>());
  p.scripted = web::PageParameter("script") == "1";
  web::ConnectClipboard(e);
  // The page mounted the store's folder and loaded it from IndexedDB before main.
  std::string error;
  if (!p.game.Open(PageSettings(e.log(), p.scripted), &error)) {
    e.log().Error(error);
    web::ShowFailure("The game did not start.");
    return 1;
  }
  if (const std::string start = web::PageParameter("start"); e.SceneIndex(start) >= 0)
    p.game.set_start_scene(start);
  else if (!start.empty())
    e.log().Warning("unknown scene '" + start + "' in the page address; starting from the first");
  e.app().set_quit_handler([&p] { p.to_menu = true; });
  e.app().adaptiveResolutionByDefault = true;
  e.set_on_scene_change([&p] { p.SaveStore(); });

  if (!p.game.LoadAssets(1, &error)) {
    e.log().Error("the page's font is missing; the game cannot show its UI (" + error + ")");
    web::ShowFailure("The game's font did not load.");
    return 1;
  }
  if (!web::MakeWebGl2Context()) {
    e.log().Error("this browser has no WebGL 2");
    web::ShowFailure("This browser cannot show the game: it has no WebGL 2.");
    return 1;
  }
  if (!p.game.OpenScreen(true, {}, &error)) {
    e.log().Error(error);
    web::ShowFailure("This browser cannot show the game.");
    return 1;
  }
  p.SyncSize();
  if (const std::string pin = web::PageParameter("world-scale"); !pin.empty()) {
    char* end = nullptr;
    const float v = std::strtof(pin.c_str(), &end);
    if (end == pin.c_str() || *end != '\0' || !(v >= frontend::kMinWorldScale && v <= 1)) {
      e.log().Warning("world-scale '" + pin + "' in the page address is not a number from " +
                      engine::FormatGeneral(frontend::kMinWorldScale) +
                      " to 1; the world's resolution follows the frame rate");
    } else {
      p.world_scale.Pin(v);
      p.game.renderer().set_world_scale(v);
    }
  }

  emscripten_set_touchstart_callback("#canvas", nullptr, EM_FALSE, OnTouchStart);
  emscripten_set_touchmove_callback("#canvas", nullptr, EM_FALSE, OnSwallowTouch);
  emscripten_set_touchend_callback("#canvas", nullptr, EM_FALSE, OnSwallowTouch);
  emscripten_set_mousedown_callback("#canvas", nullptr, EM_FALSE, OnMouseDown);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnResize);
  emscripten_set_beforeunload_callback(nullptr, OnBeforeUnload);
  web::WatchGlContext(p);

  p.last_ms = emscripten_get_now();
  p.game.Start();
  emscripten_set_main_loop(FrameCallback, 0, false);
  return 0;
}
