// One game session, the same in every host: the desktop window, a headless run and the browser
// page. It sets the engine up (store, wall clock, advert sandboxes, scenes) and owns the order of
// a frame: the step, the store's timed flush, the save notice, then the picture (the scene
// walked, particles, new sounds to the host's output, the UI laid out and placed over the world,
// and the signature that decides whether the frame needs drawing). A host keeps only what only
// it has: its window or canvas and GL context, its input events, its sound device, its storage.
//
// A frame in a host that draws:
//   session.Step(dt);
//   if (session.Compose(hidden, &sound)) { session.Draw(); /* swap */ }
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/ad_sdk.h"
#include "frontend/font.h"
#include "frontend/frame_stats.h"
#include "frontend/particles.h"
#include "frontend/renderer.h"
#include "frontend/scene_walk.h"
#include "frontend/sound_drain.h"
#include "frontend/textures.h"
#include "frontend/ui_layout.h"
#include "platform/engine.h"
#include "session/save_notice.h"

namespace session {

// Where the wall clock comes from: the system's for a player, a frame clock for runs that must
// repeat exactly (headless runs, screenshots, scripted page runs).
enum class ClockSource { kSystem, kFrames };

struct Settings {
  std::filesystem::path store_file;  // the profile's prefs.sqlite3
  bool development_build = false;
  int width = 540, height = 960;  // the screen until a host's window says otherwise
  // The advert sandboxes: which video placements load ("all", "none" or names; empty: all),
  // how rewarded videos end (empty: as the player lets them), and whether an advert closes by
  // itself at the end of its countdown (nobody at the screen to press close).
  std::vector<std::string> ad_ready;
  std::optional<engine::ShowResult> ad_result;
  bool ads_end_by_themselves = false;
  ClockSource clock = ClockSource::kSystem;
  int64_t away_seconds = 0;  // starts as if this long had passed since the last play
  std::string start_scene;   // empty: the first scene of the list
  // The host's preferred locales, best first ("es-ES", "de_DE.UTF-8"): the game's language while
  // the player has chosen none. Empty: English.
  std::vector<std::string> locales;
  bool haptics = false;  // the host can vibrate (a page with navigator.vibrate)
};

// Sets the engine up for play: opens the store, chooses the wall clock, sets the advert
// sandboxes, flushes the store at every scene change and registers the scenes. False with a
// message when the start scene is unknown or there are no scenes.
bool Prepare(engine::Engine& engine, const Settings& settings, std::string* error);

// How a host that draws wants its frames.
struct ScreenOptions {
  // Leaves the picture on screen while a frame would draw it again unchanged. Off where every
  // frame must be drawn (screenshots, benchmarks of the work).
  bool skip_unchanged = true;
  // Shows the banner that says progress is not being saved.
  bool save_notice = true;
};

class GameSession {
 public:
  explicit GameSession(engine::Engine& engine);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  engine::Engine& engine() { return engine_; }

  // Prepare, then keeps the start scene for Start.
  bool Open(const Settings& settings, std::string* error);
  // Loads the start scene.
  void Start();
  void set_start_scene(std::string name) { start_scene_ = std::move(name); }

  // Called after each step and before the store's flush: a bot pressing the HUD's buttons.
  void set_driver(std::function<void(engine::Engine&)> driver) { driver_ = std::move(driver); }

  // One frame of play: the engine moves on by `dt` seconds (cut to its largest step), the
  // driver acts, the store writes what changed at most once a second, the save notice follows
  // the store. Returns whether the store wrote its file in this frame.
  bool Step(double dt);

  // --- the picture, for hosts that draw ---

  // Fonts and painted textures; no GL, so a host may run it while its window opens. Bakes the
  // printable glyphs on `bake_threads` threads (1: none started). False with a message when no
  // font can be read.
  bool LoadAssets(int bake_threads, std::string* error);
  // Builds the renderer in the host's current GL context (`gles`: GLES 3 / WebGL 2).
  bool OpenScreen(bool gles, const ScreenOptions& options, std::string* error);
  bool screenOpen() const { return renderer_ != nullptr; }
  // Lets the renderer go, while the host's GL context is still current.
  void CloseScreen() { renderer_.reset(); }
  // The host's GL context was lost (a browser may take it back at any time), and every GL
  // object with it: lets the renderer go, keeping its world scale. A lost context ignores the
  // deletes. Nothing is drawn until ReopenScreen; the game steps and composes on as before.
  void LoseScreen();
  // Builds the renderer again, as OpenScreen did, in the host's current GL context once it is
  // back: the textures painted again, the whole font atlas uploaded, the world scale kept. The
  // game and its scene are untouched, and the next frame is drawn.
  bool ReopenScreen(std::string* error);

  // Walks the scene, moves the particles, hands the new sounds to `sound` (none: dropped), lays
  // out the UI and places what hangs over the world. Returns whether the frame needs drawing:
  // false while `hidden`, or when the picture would be the one on screen (while the game clock
  // stands, world-only changes are shown once a second; UI changes at once).
  bool Compose(bool hidden, frontend::SoundOutput* sound);
  // Draws the composed frame (world, then UI) at the screen's size.
  void Draw();
  // What is on screen may be gone (the window was exposed or resized): draw the next frame.
  void Invalidate() { shown_valid_ = false; }

  // A press at window pixel (x, y), origin top-left, met by the UI as it stands now. Returns
  // whether a button took it.
  bool Press(float x, float y);
  // A key of the desktop's table (content/shortcuts.h) by its KeyboardEvent.code: presses its
  // button as a tap at the button's middle would. Returns whether a button took it; false for a
  // code of no shortcut.
  bool PressKey(std::string_view code);

  // Frames in a row that changed nothing on screen; a host rests after a while of them.
  int quietFrames() const { return quiet_frames_; }
  const frontend::FrameStats& stats() const { return stats_; }
  // Frames drawn since the session began; safe to read from another thread (a benchmark's
  // watch).
  long framesDrawn() const { return frames_drawn_.load(std::memory_order_relaxed); }
  frontend::Renderer& renderer() { return *renderer_; }
  // For benchmarks: draw only the UI over a cleared background (the renderer's floor).
  void set_draw_world(bool on) { draw_world_ = on; }

 private:
  // The walked scene, or an empty one while a benchmark draws the UI alone.
  const frontend::FrameScene& World() const;

  engine::Engine& engine_;
  std::string start_scene_;
  std::function<void(engine::Engine&)> driver_;
  SaveNotice save_notice_;
  ScreenOptions screen_options_;
  bool screen_gles_ = false;
  float world_scale_ = 1;      // the lost renderer's, for the one that replaces it
  double composed_time_ = -1;  // the game time of the last composed frame
  std::atomic<long> frames_drawn_{0};
  bool show_save_notice_ = false;
  // The wall clock from which a save that has just landed may refresh the rotating backups.
  int64_t next_backup_check_ = 0;

  frontend::Fonts fonts_;
  std::vector<frontend::MipChain> textures_;
  std::unique_ptr<frontend::Renderer> renderer_;
  frontend::WalkMemory bursts_;
  frontend::ParticleField particles_;
  frontend::FrameScene scene_;
  std::vector<frontend::UiItem> ui_;        // the frame's UI
  std::vector<frontend::UiItem> press_ui_;  // the UI a press meets
  frontend::FrameStats stats_;
  bool draw_world_ = true;
  // The signature of the picture on screen; a frame with the same one is not drawn again.
  uint64_t shown_ = 0, shown_ui_ = 0;
  double shown_at_ = 0;  // unscaled seconds
  bool shown_valid_ = false;
  int quiet_frames_ = 0;
};

}  // namespace session
