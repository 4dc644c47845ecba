// The window, its events and the frame.
#include "desktop/window.h"

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "desktop/audio_out.h"
#include "frontend/font.h"
#include "frontend/held_keys.h"
#include "frontend/world_scale.h"
#include "platform/prefs.h"
#include "screens/graphics_setting.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace desktop {

namespace {

// The browser's name (KeyboardEvent.code) of a key the play scene has a shortcut for, so that
// both hosts read one table; null for any other key.
const char* ShortcutCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_1:
      return "Digit1";
    case SDLK_2:
      return "Digit2";
    case SDLK_3:
      return "Digit3";
    case SDLK_KP_1:
      return "Numpad1";
    case SDLK_KP_2:
      return "Numpad2";
    case SDLK_KP_3:
      return "Numpad3";
    case SDLK_b:
      return "KeyB";
    case SDLK_c:
      return "KeyC";
    case SDLK_p:
      return "KeyP";
    case SDLK_RETURN:
      return "Enter";
    case SDLK_KP_ENTER:
      return "NumpadEnter";
    default:
      return nullptr;
  }
}

}  // namespace

std::vector<std::string> PreferredLocales() {
  std::vector<std::string> out;
  SDL_Locale* list = SDL_GetPreferredLocales();
  if (!list) return out;
  for (const SDL_Locale* l = list; l->language; ++l)
    out.push_back(std::string(l->language) + (l->country ? std::string("_") + l->country : ""));
  SDL_free(list);
  return out;
}

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool sdl_video = false;
  bool vsync = true;
  bool skip_unchanged = true;
  int dw = 0, dh = 0;  // drawable size in pixels
  bool hidden = false;
  bool background = false;  // the system sent the app to the background
  bool want_audio = false;  // opened once the first frame is up, not to delay it
  // Frames drawn so far, counted up to the second of the two heap trims (see Present).
  int frames_drawn = 0;
  engine::Log* log = nullptr;
  session::GameSession* session = nullptr;
  AudioOut audio;
  Uint64 frame_start = 0;
  frontend::HeldKeys keys;
  // The world's resolution, by the page's rule where the player or the command line allows it.
  bool adaptive_resolution = false;
  frontend::WorldScaleGovernor world_scale;
  Uint64 last_drawn = 0;

  void SyncSize(engine::Engine& engine);
  void PressAtWindow(float x, float y, session::GameSession& session);
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() {
  Impl& m = *impl_;
  if (m.session) m.session->engine().app().set_clipboard({}, {}, false);
  if (m.gl) {
    if (m.session) m.session->CloseScreen();  // GL objects go while their context is current
    SDL_GL_DeleteContext(m.gl);
  }
  if (m.window) SDL_DestroyWindow(m.window);
  if (m.sdl_video) SDL_Quit();
}

int Window::Open(session::GameSession& session, const WindowOptions& options,
                 std::string* message) {
  Impl& m = *impl_;
  engine::Engine& engine = session.engine();
  auto fail = [&](std::string text) {
    if (message) *message = std::move(text);
    return kExitCannotRun;
  };

#if defined(__GLIBC__)
  // The software GL renderer runs a thread per core, and glibc would give each thread that
  // allocates an arena of its own, whose pages stay resident. Two arenas serve the window's
  // threads as fast for several megabytes less.
  mallopt(M_ARENA_MAX, 2);
  // Blocks of a megabyte and more (textures, the GL's buffers, often mostly untouched) come
  // straight from the system and go back to it when freed. Left to itself glibc raises this
  // bound after the first such block is freed and then serves them from the heap, where they
  // are zeroed in full and stay resident.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif

  // Fonts first: without one there is no UI to show, and no window needs to open to say so.
  if (!frontend::FindFontFile(false, frontend::DefaultFontDirs())) {
    std::string why;
    session.LoadAssets(1, &why);
    return fail(why);
  }
  // Read the fonts, bake the common glyphs and paint the textures while the window and the GL
  // come up: together they are most of the time to the first frame.
  bool assets = false;
  std::string assets_error;
  std::thread prepare([&] {
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    assets = session.LoadAssets(threads, &assets_error);
  });
  struct Joiner {
    std::thread& t;
    ~Joiner() {
      if (t.joinable()) t.join();
    }
  } joiner{prepare};

  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return fail(std::string("cannot open a window: ") + SDL_GetError() +
                "\nNo display here? Run with --headless to play without a window.");
  m.sdl_video = true;
  // SDL falls back to windows nobody sees when there is no display; that is no display here,
  // unless the player asked for such a driver.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
    // A display that is named but does not answer is told as such, not as none at all.
    std::string named;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
      const char* value = std::getenv(name);
      if (value == nullptr || *value == 0) continue;
      named += std::string(named.empty() ? "" : " or ") + name + "=" + value;
    }
    return fail(std::string("cannot open a window: ") +
                (named.empty() ? "no display found (DISPLAY and WAYLAND_DISPLAY are not set)"
                               : "the display " + named + " cannot be reached") +
                "\nRun with --headless to play without a window.");
  }

  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  bool gles = false;
  // Desktop GL 3.3 core, then GLES 3.0. No multisampling: on a software renderer it doubles
  // the frame time.
  struct Attempt {
    int profile, major, minor, samples;
  };
  const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, 0},
                              {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, 0}};
  std::string why;
  for (const Attempt& a : attempts) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a.samples ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a.samples);
    m.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!m.window) {
      why = SDL_GetError();
      continue;
    }
    m.gl = SDL_GL_CreateContext(m.window);
    if (m.gl) {
      gles = a.profile == SDL_GL_CONTEXT_PROFILE_ES;
      break;
    }
    why = SDL_GetError();
    SDL_DestroyWindow(m.window);
    m.window = nullptr;
  }
  if (!m.gl)
    return fail("cannot open a window with OpenGL 3.3 or GLES 3.0: " + why +
                "\nNo display here? Run with --headless to play without a window.");
  // The portrait column needs this much for every button to stay a finger wide (44 px and
  // more); a lower window would shrink them below it.
  SDL_SetWindowMinimumSize(m.window, kMinWidth, kMinHeight);
  m.vsync = options.vsync;
  m.skip_unchanged = options.skip_unchanged;
  m.adaptive_resolution = options.adaptive_resolution;
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  prepare.join();
  if (!assets) return fail(assets_error);
  session::ScreenOptions so;
  so.skip_unchanged = options.skip_unchanged;
  std::string error;
  if (!session.OpenScreen(gles, so, &error)) return fail(error);
  m.session = &session;
  m.SyncSize(engine);
  m.want_audio = options.audio;
  m.log = &engine.log();
  // The system's clipboard for the transfer code: COPY puts it there, PASTE reads it back.
  engine.app().set_clipboard([](const std::string& text) { SDL_SetClipboardText(text.c_str()); },
                             [&engine](engine::AppServices::TextSource) {
                               char* text = SDL_GetClipboardText();
                               engine.app().GiveText(text != nullptr ? text : "");
                               SDL_free(text);
                               return true;
                             },
                             false);
  m.frame_start = SDL_GetPerformanceCounter();
  return 0;
}

void Window::Impl::SyncSize(engine::Engine& engine) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  if (w <= 0 || h <= 0) return;
  if (w == dw && h == dh) return;
  dw = w;
  dh = h;
  engine.screen().SetSize(w, h);
  float ddpi = 0;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &ddpi, nullptr, nullptr) == 0 &&
      ddpi > 0)
    engine.screen().dpi = ddpi;
}

void Window::Impl::PressAtWindow(float x, float y, session::GameSession& s) {
  // Window points to drawable pixels, y up as the UI lays out.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  if (ww <= 0 || wh <= 0) return;
  s.Press(x * static_cast<float>(dw) / static_cast<float>(ww),
          y * static_cast<float>(dh) / static_cast<float>(wh));
}

bool Window::PollEvents(session::GameSession& session) {
  Impl& m = *impl_;
  engine::Engine& engine = session.engine();
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        m.background = true;
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        m.background = false;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
            engine.prefs().Flush();
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            m.SyncSize(engine);
            session.Invalidate();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            session.Invalidate();  // what was on screen may be gone
            break;
          case SDL_WINDOWEVENT_CLOSE:
            open = false;
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          m.PressAtWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y), session);
        break;
      case SDL_FINGERDOWN: {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(m.window, &ww, &wh);
        m.PressAtWindow(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh),
                        session);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        std::optional<engine::Key> key;
        switch (e.key.keysym.sym) {
          case SDLK_SPACE:
            key = engine::Key::kSpace;
            break;
          case SDLK_w:
            key = engine::Key::kW;
            break;
          case SDLK_s:
            key = engine::Key::kS;
            break;
          case SDLK_UP:
            key = engine::Key::kUp;
            break;
          case SDLK_DOWN:
            key = engine::Key::kDown;
            break;
          case SDLK_ESCAPE:
            key = engine::Key::kEscape;
            break;
          default:
            break;
        }
        if (key) m.keys.Set(*key, e.type == SDL_KEYDOWN, e.key.repeat != 0, engine.input());
        // The play scene's keys (content/shortcuts.h), once per press, not at the repeat.
        if (e.type == SDL_KEYDOWN && e.key.repeat == 0)
          if (const char* code = ShortcutCode(e.key.keysym.sym)) session.PressKey(code);
        break;
      }
      default:
        break;
    }
  }
  // Hidden, minimised or in the background: the game goes on at a few frames a second, and
  // what it has stored is written out now, in case the system ends the app from there.
  const Uint32 flags = SDL_GetWindowFlags(m.window);
  const bool hidden = m.background || (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
  if (hidden && !m.hidden) engine.prefs().Flush();
  m.hidden = hidden;
  m.keys.Apply(engine.input());
  return open;
}

void Window::PushClick(float x, float y) {
  Impl& m = *impl_;
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(m.window);
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(x);
    e.button.y = static_cast<Sint32>(y);
    SDL_PushEvent(&e);
  }
}

void Window::Render(session::GameSession& session) {
  Impl& m = *impl_;
  m.SyncSize(session.engine());
  if (!session.Compose(m.hidden, &m.audio)) return;
  const GraphicsChoice choice = GraphicsChoice::Read(session.engine());
  const Uint64 now = SDL_GetPerformanceCounter();
  const double ms = m.last_drawn ? static_cast<double>(now - m.last_drawn) * 1000.0 /
                                       static_cast<double>(SDL_GetPerformanceFrequency())
                                 : 0;
  m.last_drawn = now;
  session.renderer().set_world_scale(
      frontend::ChooseWorldScale(m.world_scale, m.adaptive_resolution || choice.adaptive_resolution,
                                 choice.battery_saver, ms));
  session.Draw();
}

void Window::Present(session::GameSession& session) {
  Impl& m = *impl_;
  const bool drawn = session.stats().drawn;
  if (drawn) SDL_GL_SwapWindow(m.window);
  // Start-up (shader builds, painted textures, the scene's loading) leaves free pages all
  // through the heap: they go back once the first frame is up, and again once the builds that
  // wait for it (a world shader variant) are done.
  constexpr int kLateTrim = 120;
  if (drawn && m.frames_drawn < kLateTrim) {
    ++m.frames_drawn;
#if defined(__GLIBC__)
    if (m.frames_drawn == 1 || m.frames_drawn == kLateTrim) malloc_trim(0);
#endif
  }
  if (m.want_audio) {
    m.want_audio = false;
    m.audio.Open(*m.log);
  }
}

void Window::Pace(session::GameSession& session) {
  Impl& m = *impl_;
  engine::Engine& engine = session.engine();
  // Visible: at most 60 frames a second (vsync usually waits already). Hidden: a few frames a
  // second, as many as the engine takes without cutting the gaps.
  const double hidden_step =
      std::clamp(static_cast<double>(engine.time().maximumDeltaTime()), 0.25, 0.5);
  // A screen that has been still for half a second: ten frames a second, woken at once by any
  // input, so that a menu or a paused game costs next to nothing while it waits.
  constexpr int kQuietFramesBeforeRest = 30;
  constexpr double kRestingStep = 0.1;
  const bool resting = m.skip_unchanged && session.quietFrames() >= kQuietFramesBeforeRest;
  // The battery saver: 30 frames a second at most, whatever the display's rate.
  const bool saver = GraphicsChoice::Read(engine).battery_saver;
  const double visible_step = saver ? 1.0 / frontend::kSaverFps : 1.0 / 60.0;
  const double target = m.hidden ? hidden_step : (resting ? kRestingStep : visible_step);
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  const double spent = static_cast<double>(SDL_GetPerformanceCounter() - m.frame_start) / freq;
  if (m.vsync || m.hidden || saver) {
    const double wait = target - spent;
    if (resting && !m.hidden && wait > 0.001)
      SDL_WaitEventTimeout(nullptr, static_cast<int>(wait * 1000.0));  // the event stays queued
    else if (wait > 0.001)
      SDL_Delay(static_cast<Uint32>(wait * 1000.0));
  }
  m.frame_start = SDL_GetPerformanceCounter();
}

bool Window::SaveScreenshot(session::GameSession& session, const std::string& path) {
  Impl& m = *impl_;
  if (m.dw <= 0 || m.dh <= 0 || !session.screenOpen()) return false;
  const std::vector<unsigned char> px = session.renderer().ReadPixels(m.dw, m.dh);
  // Encoded in memory, then written with every step checked: a full disk is a failed screenshot.
  std::string png;
  const auto append = [](void* out, void* data, int size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data),
                                           static_cast<size_t>(size));
  };
  if (stbi_write_png_to_func(append, &png, m.dw, m.dh, 4, px.data(), m.dw * 4) == 0) return false;
  std::FILE* f = std::fopen(path.c_str(), "wbe");
  if (!f) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return (std::fclose(f) == 0) && written;
}

bool Window::hidden() const {
  return impl_->hidden;
}
int Window::drawableWidth() const {
  return impl_->dw;
}
int Window::drawableHeight() const {
  return impl_->dh;
}

}  // namespace desktop
