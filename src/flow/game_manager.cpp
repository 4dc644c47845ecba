// The play screen manager's start, countdown, pause and settings, level end, next level and
// exits.
#include "flow/game_manager.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "flow/level_manager.h"
#include "platform/engine.h"
#include "platform/scene_ref.h"
#include "progress/preferences.h"

namespace {

void Show(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}

engine::Image* ImageOf(engine::GameObject* o) {
  return o ? o->GetComponent<engine::Image>() : nullptr;
}

// Floor as an int; a countdown set far beyond any int stays at the int's end instead of
// overflowing.
int WholeNumber(float v) {
  const double f = std::floor(static_cast<double>(v));
  if (!(f > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (f >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(f);
}

}  // namespace

void GameManager::Awake() {
  instance.Set(*this);
}

std::span<const engine::Operation> GameManager::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&GameManager::BtnPause>("BtnPause"),
      engine::Op<&GameManager::BtnResume>("BtnResume"),
      engine::Op<&GameManager::SettingBtn>("SettingBtn"),
      engine::Op<&GameManager::Steering>("Steering"),
      engine::Op<&GameManager::Arrows>("Arrows"),
      engine::Op<&GameManager::Accelrometer>("Accelrometer"),
      engine::Op<&GameManager::NextBtn>("NextBtn"),
      engine::Op<&GameManager::BtnMainMenu>("BtnMainMenu"),
      engine::Op<&GameManager::BtnReplay>("BtnReplay"),
      engine::Op<&GameManager::HornPlay>("HornPlay"),
      engine::Op<&GameManager::SirenPlay>("SirenPlay"),
      engine::Op<&GameManager::ShowMsnBriefing>("ShowMsnBriefing"),
      engine::Op<&GameManager::GameOver>("GameOver"),
      engine::Op<&GameManager::LevelComplete>("LevelComplete"),
  };
  return ops;
}

void GameManager::Start() {
  _audiosrc = gameObject().GetComponent<engine::AudioSource>();
  auto& tweens = engine().tweens();
  engine::Image* cover = ImageOf(pnWait);
  if (cover) tweens.Fade(*cover, 1.0f, 0.0f).SetIgnoreTimeScale();
  engine().time().set_timeScale(1);
  // The cover only turns transparent; the panel itself stays active.
  if (cover) tweens.Fade(*cover, 0.0f, kFadeInSeconds).SetIgnoreTimeScale();
  Show(dailGamePlay, true);
  currentHealth = 1.0f;
  StartCoroutine(HideMsnBrfLate(++briefingSerial_));
}

// --- countdown ---

int GameManager::GetLeftMinutes() const {
  return WholeNumber(m_leftTime / 60.0f);
}

int GameManager::GetLeftSeconds() const {
  return WholeNumber(std::fmod(m_leftTime, 60.0f));
}

void GameManager::Update() {
  if (!(m_leftTime > 0) || isLC) return;
  // Game time: the countdown stands while paused and crawls behind the settings panel.
  m_leftTime -= engine().time().deltaTime();
  Minutes = GetLeftMinutes();
  Seconds = GetLeftSeconds();
  if (m_leftTime <= 0) {
    GameOver();  // the display keeps its last text
    return;
  }
  if (m_text) {
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%02d", Seconds);
    m_text->text = std::to_string(Minutes) + ":" + seconds;
  }
}

// --- pause and settings ---

void GameManager::BtnPause() {
  engine().time().set_timeScale(0);
  Show(dailPause, true);
  Show(dailGamePlay, false);
}

void GameManager::BtnResume() {
  engine().time().set_timeScale(1);
  Show(dailGamePlay, true);
  Show(dailPause, false);
}

void GameManager::SettingBtn() {
  // Not a full stop: play goes on at a tenth of its speed behind the panel.
  engine().time().set_timeScale(kSettingsTimeScale);
  Show(pnSetting, true);
}

// The three control modes only close the panel; no choice is kept. Play goes back to where
// the settings were opened from: standing under the pause dialog, else at full speed.
void GameManager::Steering() {
  Show(pnSetting, false);
  const bool paused = dailPause && dailPause->activeSelf();
  engine().time().set_timeScale(paused ? 0.0f : 1.0f);
}

void GameManager::Arrows() {
  Steering();
}

void GameManager::Accelrometer() {
  Steering();
}

// --- end of play ---

void GameManager::LevelComplete() {
  Show(dailGamePlay, false);
  Show(dialLevelComplete, true);
  isLC = true;
  // The last level has nothing after it; any other number keeps Next as the scene set it.
  if (Preferences::Instance(engine()).Level() == kLastLevel) Show(nextBtn, false);
}

void GameManager::GameOver() {
  engine().log().Info("Game Over");
  Show(dailGamePlay, false);
  Show(dailGameOver, true);
  StartCoroutine(WaitGameOver());
}

engine::Routine GameManager::WaitGameOver() {
  co_await engine::Wait(0);
  CoverNow();
}

void GameManager::NextBtn() {
  Show(dialLevelComplete, false);
  CoverNow();
  Preferences& prefs = Preferences::Instance(engine());
  prefs.set_Level(engine::Next(prefs.Level()));
  // One more level opens with every Next, up to the number of level objects.
  if (const LevelManager* levels = engine().FindObjectOfType<LevelManager>()) {
    if (static_cast<long long>(prefs.UnlockLevel()) < static_cast<long long>(levels->Levels.size()))
      prefs.set_UnlockLevel(engine::Next(prefs.UnlockLevel()));
  } else {
    engine().log().Error("GameManager.NextBtn: no LevelManager in this scene");
  }
  // Last: a press between frames loads at once and this scene is gone afterwards.
  engine().LoadScene("Loading");
}

void GameManager::BtnMainMenu() {
  CoverNow();
  engine().LoadScene("MainMenu");
}

void GameManager::BtnReplay() {
  // Straight back in, without the loading scene; the level numbers stay as they are.
  engine().LoadScene("GamePlay");
}

void GameManager::CoverNow() {
  engine::Image* cover = ImageOf(pnWait);
  if (cover) {
    engine().tweens().KillFor(pnWait);
    engine().tweens().Fade(*cover, 1.0f, 0.0f).SetIgnoreTimeScale();
  }
  Show(pnWait, true);
}

// --- damage, messages, sounds ---

void GameManager::DamagingCar(float damage) {
  currentHealth -= damage;
  if (currentHealth <= 0) GameOver();
}

void GameManager::ShowMsnBriefing() {
  if (gameMsgs) {
    gameMsgs->text = "";
    gameMsgs->text = lastMSg;
  }
  ShowBriefingPanel(true);
  StartCoroutine(HideMsnBrfLate(++briefingSerial_));
}

engine::Routine GameManager::HideMsnBrfLate(unsigned serial) {
  co_await engine::Wait(kBriefingSeconds);
  // A briefing shown again meanwhile keeps its own ten seconds.
  if (serial == briefingSerial_) ShowBriefingPanel(false);
}

void GameManager::ShowBriefingPanel(bool shown) {
  if (msnPanel) msnPanel->gameObject().SetActive(shown);
}

bool GameManager::briefingShown() const {
  return msnPanel && msnPanel->gameObject().activeSelf();
}

void GameManager::HornPlay() {
  if (_audiosrc && horn) _audiosrc->PlayOneShot(horn);
}

void GameManager::SirenPlay() {
  if (_audiosrc && siren) _audiosrc->PlayOneShot(siren);
}
