#include "session/game_session.h"

#include <algorithm>

#include "content/scenes.h"
#include "content/shortcuts.h"
#include "frontend/textures.h"
#include "platform/prefs_backup.h"
#include "platform/save_format.h"
#include "progress/away_earnings.h"
#include "progress/keys.h"
#include "screens/display_settings.h"

namespace session {
namespace {

// The rotating backups are refreshed from what the store has just loaded, and only from a save
// that loaded whole and can be written: never from one that failed to load or was moved aside.
// The page keeps them too: its storage holds the store's folder with its backups/.
void RefreshBackups(engine::Engine& engine, const std::filesystem::path& store_file) {
  engine::PrefStore& prefs = engine.prefs();
  if (prefs.state() != engine::PrefStore::OpenState::kWritable || !prefs.keptAside().empty())
    return;
  engine::SaveImage image;
  image.format = engine::kSaveFormat;
  image.game_version = std::string(engine::kGameVersion);
  image.values = prefs.Values();
  if (image.values.empty()) return;
  std::string why;
  engine::RotateBackups(store_file.parent_path(), image, engine.clock().Now(), &why);
  if (!why.empty()) engine.log().Warning("prefs: could not refresh a backup: " + why);
}

}  // namespace

bool Prepare(engine::Engine& engine, const Settings& settings, std::string* error) {
  // Only the game's own keys are read: rows of other names stay in the file and cost nothing.
  engine.prefs().ReadOnlyKeys({std::begin(keys::kAllNames), std::end(keys::kAllNames)},
                              {std::begin(keys::kAllPrefixes), std::end(keys::kAllPrefixes)});
  engine.prefs().Open(settings.store_file);
  engine.app().isDevelopmentBuild = settings.development_build;
  engine.screen().SetSize(settings.width, settings.height);
  engine::AdSandboxSettings& ads = engine::AdSettings(engine);
  if (!settings.ad_ready.empty()) ads.SetReady(settings.ad_ready);
  ads.forcedResult = settings.ad_result;
  ads.endsByItself = settings.ads_end_by_themselves;
  // A frame clock goes on from the latest moment the profile was played, so that a run repeats
  // exactly; the away time moves either clock on as if that long had passed.
  if (settings.clock == ClockSource::kSystem)
    engine.clock().UseSystem(settings.away_seconds);
  else
    engine.clock().UseFrames(
        AwayEarnings::HighWater(engine.prefs()).value_or(engine::WallClock::kDefaultStart) +
        settings.away_seconds);
  RefreshBackups(engine, settings.store_file);
  engine.set_on_scene_change([&engine] { engine.prefs().Flush(); });
  content::RegisterScenes(engine);
  // The player's language (the host's while none is chosen), notation, text size and the rest.
  engine.display().hostLocales = settings.locales;
  engine.display().hapticsAvailable = settings.haptics;
  ApplyDisplaySettings(engine);
  if (engine.sceneCount() == 0) {
    if (error) *error = "no scenes are registered";
    return false;
  }
  if (!settings.start_scene.empty() && engine.SceneIndex(settings.start_scene) < 0) {
    if (error) {
      *error = "unknown scene '" + settings.start_scene + "'; scenes:";
      for (int i = 0; i < engine.sceneCount(); ++i) *error += " " + engine.SceneName(i);
    }
    return false;
  }
  return true;
}

GameSession::GameSession(engine::Engine& engine) : engine_(engine) {}

GameSession::~GameSession() = default;

bool GameSession::Open(const Settings& settings, std::string* error) {
  start_scene_ = settings.start_scene;
  return Prepare(engine_, settings, error);
}

void GameSession::Start() {
  if (start_scene_.empty())
    engine_.LoadScene(0);
  else
    engine_.LoadScene(start_scene_);
}

bool GameSession::Step(double dt) {
  engine_.Step(dt);
  if (driver_) driver_(engine_);
  engine::PrefStore& prefs = engine_.prefs();
  const bool was_dirty = prefs.dirty();
  // At most once a second of frame time: real time in a window, simulated time headless.
  prefs.Tick(engine_.time().unscaledTime());
  // A long session keeps its backups within their periods too: from what a flush has just
  // written whole, looked at once a minute of the wall clock.
  if (was_dirty && !prefs.dirty() && engine_.clock().Now() >= next_backup_check_) {
    next_backup_check_ = engine_.clock().Now() + 60;
    RefreshBackups(engine_, prefs.path());
  }
  if (show_save_notice_) save_notice_.Tick(engine_);
  return was_dirty && !prefs.dirty();
}

bool GameSession::LoadAssets(int bake_threads, std::string* error) {
  const std::vector<std::string> dirs = frontend::DefaultFontDirs();
  const auto regular = frontend::FindFontFile(false, dirs);
  if (!regular) {
    if (error)
      *error = std::string(
                   "no TrueType font found (looked for DejaVu Sans in /usr/share/fonts and the "
                   "usual folders); install the Debian package ") +
               frontend::kFontPackage;
    return false;
  }
  fonts_.regular = frontend::Font::Load(*regular, fonts_.atlas);
  if (!fonts_.regular) {
    if (error)
      *error = "cannot read the font " + *regular + "; reinstall the Debian package " +
               frontend::kFontPackage;
    return false;
  }
  if (const auto bold = frontend::FindFontFile(true, dirs))
    fonts_.bold = frontend::Font::Load(*bold, fonts_.atlas);
  // The printable ASCII of both faces, ahead of the first frame that needs them.
  for (frontend::Font* f : {fonts_.regular.get(), fonts_.bold.get()})
    if (f) f->BakeAhead(32, 126, bake_threads);
  textures_.clear();
  for (int t = 0; t < frontend::kTextureCount; ++t) textures_.push_back(frontend::PaintMips(t));
  return true;
}

bool GameSession::OpenScreen(bool gles, const ScreenOptions& options, std::string* error) {
  auto renderer = std::make_unique<frontend::Renderer>();
  std::string why;
  if (!renderer->Init(gles, textures_, &why)) {
    if (error) *error = "cannot draw: " + why;
    return false;
  }
  textures_.clear();  // on the GPU now
  renderer_ = std::move(renderer);
  screen_options_ = options;
  screen_gles_ = gles;
  show_save_notice_ = options.save_notice;
  shown_valid_ = false;
  return true;
}

void GameSession::LoseScreen() {
  if (!renderer_) return;
  world_scale_ = renderer_->worldScale();
  renderer_.reset();
  shown_valid_ = false;
}

bool GameSession::ReopenScreen(std::string* error) {
  // The new atlas texture starts empty; the glyphs baked so far are still in memory.
  fonts_.atlas.dirty_min = 0;
  fonts_.atlas.dirty_max = frontend::GlyphAtlas::kSize;
  // No painted textures are kept after the first upload: Init paints them again.
  if (!OpenScreen(screen_gles_, screen_options_, error)) return false;
  renderer_->set_world_scale(world_scale_);
  return true;
}

bool GameSession::Compose(bool hidden, frontend::SoundOutput* sound) {
  frontend::WalkScene(engine_, bursts_, scene_);
  for (const frontend::Burst& b : scene_.bursts) particles_.Spawn(b);
  // By the game time since the last composed frame: a host may step twice between two (the
  // page's battery saver), and the bursts fly on at the game's pace all the same.
  const double game_time = engine_.time().timeExact();
  const double since =
      composed_time_ >= 0 ? game_time - composed_time_ : engine_.time().deltaTime();
  composed_time_ = game_time;
  particles_.Step(static_cast<float>(std::clamp(since, 0.0, 0.25)));
  const double now = engine_.time().unscaledTime();
  // Every frame, seen or not, so that no play waits to be heard late.
  if (sound)
    sound->Drain(scene_.audio, now, engine_.audioListener().volume);
  else
    for (engine::AudioSource* s : scene_.audio) s->newPlays().clear();
  stats_.objects_walked = scene_.visited;
  stats_.particles = particles_.size();
  stats_.drawn = false;
  if (hidden || !renderer_) {
    shown_valid_ = false;
    return false;
  }
  // Less motion: no bursts of particles.
  if (engine_.display().reducedMotion) scene_.bursts.clear();
  particles_.Append(scene_);
  // A host may have resized the screen since the step.
  engine_.FollowScreen();
  const engine::Screen& screen = engine_.screen();
  ui_.clear();
  engine_.display().TrimShown();
  for (const engine::GameObject* c : scene_.canvases)
    frontend::LayoutCanvas(*c, screen, now, ui_, &engine_.display());
  frontend::PlaceOverWorld(ui_, scene_, static_cast<float>(screen.width),
                           static_cast<float>(screen.height));
  stats_.instances = scene_.instanceCount();
  stats_.ui_items = ui_.size();
  // A screen where nothing moved keeps the picture it shows.
  const frontend::FrameScene& world = World();
  const uint64_t ui_signature = renderer_->BuildUi(ui_, fonts_);
  const int size[2] = {screen.width, screen.height};
  uint64_t signature =
      frontend::FoldSignature(world.Signature(), &ui_signature, sizeof ui_signature);
  signature = frontend::FoldSignature(signature, size, sizeof size);
  // While the game clock stands (paused, a dialog over a stopped game) the world still moves
  // by the few per-frame steps that ignore it, such as turning wheels; a frame a second shows
  // that. The UI, which answers the player, is drawn at once.
  constexpr double kStoppedClockFrameGap = 1.0;
  const bool clock_stopped_world_only =
      engine_.time().timeScale() == 0 && ui_signature == shown_ui_;
  const bool unchanged = shown_valid_ && signature == shown_;
  quiet_frames_ = unchanged || clock_stopped_world_only ? quiet_frames_ + 1 : 0;
  if (screen_options_.skip_unchanged && shown_valid_ &&
      (unchanged || (clock_stopped_world_only && now - shown_at_ < kStoppedClockFrameGap))) {
    stats_.draw_calls = 0;
    return false;
  }
  shown_ = signature;
  shown_ui_ = ui_signature;
  shown_at_ = now;
  shown_valid_ = true;
  return true;
}

void GameSession::Draw() {
  const engine::Screen& screen = engine_.screen();
  renderer_->BeginFrame(screen.width, screen.height);
  renderer_->DrawWorld(World());
  renderer_->DrawUi(fonts_);
  stats_.drawn = true;
  frames_drawn_.fetch_add(1, std::memory_order_relaxed);
  stats_.draw_calls = renderer_->drawCalls();
  stats_.passes = renderer_->passTimes();
}

const frontend::FrameScene& GameSession::World() const {
  static const frontend::FrameScene kNoWorld;
  return draw_world_ ? scene_ : kNoWorld;
}

bool GameSession::Press(float x, float y) {
  engine_.FollowScreen();
  const engine::Screen& screen = engine_.screen();
  // Lay out again so the press meets the UI as it stands now, not as last drawn; y up.
  frontend::LayoutUi(engine_, screen, engine_.time().unscaledTime(), press_ui_);
  return frontend::PressAt(press_ui_, x, static_cast<float>(screen.height) - y);
}

bool GameSession::PressKey(std::string_view code) {
  const content::Shortcut* shortcut = content::FindShortcut(code);
  if (!shortcut) return false;
  engine_.FollowScreen();
  frontend::LayoutUi(engine_, engine_.screen(), engine_.time().unscaledTime(), press_ui_);
  for (std::string_view op : shortcut->operations)
    if (!op.empty() && frontend::PressBound(press_ui_, op)) return true;
  return false;
}

}  // namespace session
