// The game in a browser page: the same engine, scenes and renderer as the desktop window, with
// the page's canvas (WebGL 2) for the window, touch and mouse for presses, the page's visibility
// for pause, IndexedDB under the store's file, Web Audio for sound and the console for the log.
// The page (web/site/index.html) loads it through web/site/start.js.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ui_dump.h"
#include "content/scenes.h"
#include "frontend/frame_stats.h"
#include "frontend/held_keys.h"
#include "frontend/page_geometry.h"
#include "frontend/particles.h"
#include "frontend/renderer.h"
#include "frontend/scene_walk.h"
#include "frontend/ui_layout.h"
#include "frontend/world_scale.h"
#include "platform/engine.h"
#include "platform/number_format.h"
#include "web/page.h"
#include "web/web_audio.h"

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

struct Game {
  engine::Engine engine;
  frontend::Fonts fonts;
  std::unique_ptr<frontend::Renderer> renderer;
  frontend::BurstTracker bursts;
  frontend::ParticleField particles;
  frontend::FrameScene scene;
  std::vector<frontend::UiItem> ui;
  web::WebAudio audio;
  int dw = 0, dh = 0;    // canvas size in device pixels
  double dpr = 1;        // device pixels per CSS pixel
  double last_ms = 0;    // time of the previous frame
  bool hidden = false;   // the page is in the background: no frames, the store flushed
  bool to_menu = false;  // the game asked to quit: a page cannot close, so it starts over
  bool first_frame = true;
  uint64_t shown = 0, shown_ui = 0;  // signatures of the frame on screen
  double shown_at = 0;
  long frames_drawn = 0;
  // The world's resolution follows the pace of drawn frames (the UI stays sharp).
  frontend::WorldScaleGovernor world_scale;
  bool drew_last_frame = false;
  double last_drawn_ms = 0;
  // Where drawn frames' time went, summed while a measurement asks for it (digsite_profile).
  bool profiling = false;
  frontend::PassTimes pass_sum;
  double step_ms = 0, walk_ms = 0, submit_ms = 0;
  long profiled = 0, draw_calls = 0, instances = 0;
  bool wake_wanted = false;
  frontend::HeldKeys keys;

  void SyncSize();
  void SaveStore();
  void Press(double css_x, double css_y);
  void Frame();
};

Game* g_game = nullptr;

void Game::SyncSize() {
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

void Game::SaveStore() {
  engine.prefs().Flush();
  web::PersistStore();
}

void Game::Press(double css_x, double css_y) {
  const engine::Vec2 p = frontend::WindowPoint(css_x, css_y, dpr, {dw, dh});
  // Lay out again so the press meets the UI as it stands now, not as last drawn.
  frontend::LayoutUi(engine, engine.screen(), engine.time().unscaledTime(), ui);
  frontend::PressAt(ui, p.x, p.y);
}

void Game::Frame() {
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
  keys.Apply(engine.input());
  // The engine cuts a long gap (a hitch, a tab in the background) to its largest step.
  const double t_step = emscripten_get_now();
  engine.Step(dt);
  const double t_walk = emscripten_get_now();
  const bool was_dirty = engine.prefs().dirty();
  engine.prefs().Tick(engine.time().unscaledTime());
  if (was_dirty && !engine.prefs().dirty()) web::PersistStore();

  const bool wake = engine.app().sleepTimeout == engine::AppServices::kNeverSleep;
  if (wake != wake_wanted) {
    wake_wanted = wake;
    web::WantWakeLock(wake);
  }

  frontend::WalkScene(engine, bursts, scene);
  for (const frontend::Burst& b : scene.bursts) particles.Spawn(b);
  particles.Step(engine.time().deltaTime());
  audio.Drain(scene.audio, engine.time().unscaledTime(), engine.audioListener().volume);
  particles.Append(scene);
  ui.clear();
  for (const engine::GameObject* c : scene.canvases)
    frontend::LayoutCanvas(*c, engine.screen(), engine.time().unscaledTime(), ui);
  // A screen where nothing moved keeps the picture it shows: the page shows the last frame
  // drawn until the next one. While the game clock stands, the world is drawn a few times a
  // second (wheels still turn); the UI, which answers the player, at once.
  constexpr double kStoppedClockFrameGap = 0.25;
  const uint64_t ui_signature = renderer->BuildUi(ui, fonts);
  const int size[2] = {dw, dh};
  uint64_t signature =
      frontend::FoldSignature(scene.Signature(), &ui_signature, sizeof ui_signature);
  signature = frontend::FoldSignature(signature, size, sizeof size);
  const double t = engine.time().unscaledTime();
  if (!first_frame &&
      (signature == shown || (engine.time().timeScale() == 0 && ui_signature == shown_ui &&
                              t - shown_at < kStoppedClockFrameGap))) {
    drew_last_frame = false;
    return;
  }
  const double t_submit = emscripten_get_now();
  if (drew_last_frame) renderer->set_world_scale(world_scale.Frame(now - last_drawn_ms));
  drew_last_frame = true;
  last_drawn_ms = now;
  renderer->BeginFrame(dw, dh);
  renderer->DrawWorld(scene);
  renderer->DrawUi(fonts);
  if (profiling) {
    const frontend::PassTimes& p = renderer->passTimes();
    pass_sum.shadow += p.shadow;
    pass_sum.world += p.world;
    pass_sum.particles += p.particles;
    pass_sum.ui += p.ui;
    pass_sum.text += p.text;
    step_ms += t_walk - t_step;
    walk_ms += t_submit - t_walk;
    submit_ms += emscripten_get_now() - t_submit;
    draw_calls += renderer->drawCalls();
    instances += static_cast<long>(scene.instanceCount());
    ++profiled;
  }
  shown = signature;
  shown_ui = ui_signature;
  shown_at = t;
  ++frames_drawn;
  if (first_frame) {
    first_frame = false;
    web::FirstFrameShown();
  }
}

// --- page events ------------------------------------------------------------------------------

EM_BOOL OnTouchStart(int, const EmscriptenTouchEvent* e, void*) {
  web::UnlockAudio();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (t.isChanged) g_game->Press(t.targetX, t.targetY);
  }
  return EM_TRUE;  // no scrolling, zooming or mouse events made up from the touch
}

EM_BOOL OnSwallowTouch(int, const EmscriptenTouchEvent*, void*) {
  return EM_TRUE;
}

EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent* e, void*) {
  web::UnlockAudio();
  if (e->button == 0) g_game->Press(e->targetX, e->targetY);
  return EM_TRUE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  const bool held = type == EMSCRIPTEN_EVENT_KEYDOWN;
  if (held) web::UnlockAudio();
  const std::optional<engine::Key> key = frontend::KeyFromDomCode(e->code);
  if (!key) return EM_FALSE;  // the browser's own (reload, zoom, tab) stay the browser's
  g_game->keys.Set(*key, held, e->repeat != 0, g_game->engine.input());
  return EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  Game& g = *g_game;
  const bool hidden = e->hidden != 0;
  if (hidden && !g.hidden) g.SaveStore();  // the phone may end the page from the background
  g.hidden = hidden;
  if (!hidden && g.wake_wanted) web::WantWakeLock(true);  // the browser drops it when hidden
  return EM_FALSE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
  g_game->SyncSize();
  return EM_FALSE;
}

const char* OnBeforeUnload(int, const void*, void*) {
  g_game->SaveStore();
  return nullptr;  // never asks the player to stay
}

void FrameCallback() {
  g_game->Frame();
}

}  // namespace

// --- for the page and its tests ---------------------------------------------------------------

extern "C" {

// Flushes the store and hands it to the page's storage (the page calls this on pagehide).
EMSCRIPTEN_KEEPALIVE void digsite_save() {
  if (g_game) g_game->SaveStore();
}

// The game's own frame counter, and how many of its frames were drawn (a still screen keeps
// its picture).
EMSCRIPTEN_KEEPALIVE double digsite_frames() {
  return g_game ? static_cast<double>(g_game->engine.time().frameCount()) : 0;
}
EMSCRIPTEN_KEEPALIVE double digsite_frames_drawn() {
  return g_game ? static_cast<double>(g_game->frames_drawn) : 0;
}
// The share of device pixels each way the world is drawn at now (1: all of them).
EMSCRIPTEN_KEEPALIVE double digsite_world_scale() {
  return g_game ? static_cast<double>(g_game->renderer->worldScale()) : 1;
}

// Measurement: on, sums where each drawn frame's time goes (each GL pass waited for, see
// PassTimes); off, stops. The report gives per-frame means in milliseconds as JSON.
EMSCRIPTEN_KEEPALIVE void digsite_profile(int on) {
  if (!g_game) return;
  Game& g = *g_game;
  g.profiling = on != 0;
  g.renderer->set_pass_timing(g.profiling);
  if (g.profiling) {
    g.pass_sum = {};
    g.step_ms = g.walk_ms = g.submit_ms = 0;
    g.profiled = g.draw_calls = g.instances = 0;
  }
}
EMSCRIPTEN_KEEPALIVE const char* digsite_profile_report() {
  static std::string out;
  if (!g_game) return "{}";
  const Game& g = *g_game;
  const double n = g.profiled > 0 ? static_cast<double>(g.profiled) : 1.0;
  const frontend::PassTimes& p = g.pass_sum;
  out = nlohmann::json{{"frames", g.profiled},
                       {"step", g.step_ms / n},
                       {"walk_and_layout", g.walk_ms / n},
                       {"submit", g.submit_ms / n},
                       {"shadow", p.shadow / n},
                       {"world", p.world / n},
                       {"particles", p.particles / n},
                       {"ui", p.ui / n},
                       {"text", p.text / n},
                       {"draw_calls", static_cast<double>(g.draw_calls) / n},
                       {"instances", static_cast<double>(g.instances) / n}}
            .dump();
  return out.c_str();
}

// Sets a stored whole number, as a test's fixture does before it starts a scene.
EMSCRIPTEN_KEEPALIVE void digsite_set_pref_int(const char* key, int value) {
  if (g_game) g_game->engine.prefs().SetInt(key, value);
}

// A stored value as the game reads it ("int" or "float" type), or NaN when absent.
EMSCRIPTEN_KEEPALIVE double digsite_pref(const char* key, int is_float) {
  if (!g_game || !g_game->engine.prefs().HasKey(key)) return NAN;
  engine::PrefStore& p = g_game->engine.prefs();
  return is_float ? static_cast<double>(p.GetFloat(key)) : p.GetInt(key);
}

// The desktop's UI dump (app/ui_dump.h) of the page as laid out now, in device pixels.
EMSCRIPTEN_KEEPALIVE const char* digsite_ui_dump() {
  static std::string out;
  out = g_game ? app::UiDump(g_game->engine).dump() : "{}";
  return out.c_str();
}

}  // extern "C"

int main() {
  g_game = new Game();
  Game& g = *g_game;
  engine::Engine& e = g.engine;
  e.log().AddSink(std::make_shared<ConsoleLogSink>());
  // The page mounted the store's folder and loaded it from IndexedDB before main.
  e.prefs().Open(kStoreFile);
  e.app().set_quit_handler([&g] { g.to_menu = true; });
  e.set_on_scene_change([&g] { g.SaveStore(); });

  const std::vector<std::string> dirs = frontend::DefaultFontDirs();
  const auto regular = frontend::FindFontFile(false, dirs);
  const auto bold = frontend::FindFontFile(true, dirs);
  if (regular) g.fonts.regular = frontend::Font::Load(*regular, g.fonts.atlas);
  if (bold) g.fonts.bold = frontend::Font::Load(*bold, g.fonts.atlas);
  if (!g.fonts.regular) {
    e.log().Error("the page's font is missing; the game cannot show its UI");
    web::ShowFailure("The game's font did not load.");
    return 1;
  }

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
  if (ctx <= 0 || emscripten_webgl_make_context_current(ctx) != EMSCRIPTEN_RESULT_SUCCESS) {
    e.log().Error("this browser has no WebGL 2");
    web::ShowFailure("This browser cannot show the game: it has no WebGL 2.");
    return 1;
  }
  std::vector<frontend::MipChain> textures;
  for (int t = 0; t < frontend::kTextureCount; ++t) textures.push_back(frontend::PaintMips(t));
  g.renderer = std::make_unique<frontend::Renderer>();
  std::string error;
  if (!g.renderer->Init(true, textures, &error)) {
    e.log().Error("cannot draw: " + error);
    web::ShowFailure("This browser cannot show the game.");
    return 1;
  }
  g.SyncSize();
  if (const std::string pin = web::WorldScaleParameter(); !pin.empty()) {
    char* end = nullptr;
    const float v = std::strtof(pin.c_str(), &end);
    if (end == pin.c_str() || *end != '\0' || !(v >= frontend::kMinWorldScale && v <= 1)) {
      e.log().Warning("world-scale '" + pin + "' in the page address is not a number from " +
                      engine::FormatGeneral(frontend::kMinWorldScale) +
                      " to 1; the world's resolution follows the frame rate");
    } else {
      g.world_scale.Pin(v);
      g.renderer->set_world_scale(v);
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

  content::RegisterScenes(e);
  g.last_ms = emscripten_get_now();
  const std::string start = web::StartScene();
  if (!start.empty() && e.SceneIndex(start) < 0)
    e.log().Warning("unknown scene '" + start + "' in the page address; starting from the first");
  if (!start.empty() && e.SceneIndex(start) >= 0)
    e.LoadScene(start);
  else
    e.LoadScene(0);
  emscripten_set_main_loop(FrameCallback, 0, false);
  return 0;
}
