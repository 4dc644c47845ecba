// The play screen manager: the HUD and its dialogs (pause, settings, game over, level
// complete), the optional countdown, the end of play by game over or level completion, the
// next level and the ways out of the play scene. It touches neither the economy nor the
// adverts; the level numbers it moves are the menus' (Preferences).
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/component.h"
#include "platform/instance.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/ui.h"

class GameManager : public engine::Component {
  ENGINE_COMPONENT(GameManager)
 public:
  static constexpr int kLastLevel = 10;  // has no Next button
  static constexpr float kFadeInSeconds = 2.0f;
  static constexpr float kSettingsTimeScale = 0.1f;
  static constexpr float kBriefingSeconds = 10.0f;

  engine::GameObject* dailPause = nullptr;
  engine::GameObject* dailGamePlay = nullptr;  // the in-play HUD
  engine::GameObject* dailGameOver = nullptr;
  engine::GameObject* dialLevelComplete = nullptr;
  engine::GameObject* pnWait = nullptr;  // full-screen cover with an image, shown before a change
  engine::GameObject* pnSetting = nullptr;
  engine::GameObject* nextBtn = nullptr;
  engine::RectTransform* msnPanel = nullptr;  // the mission briefing
  engine::Text* gameMsgs = nullptr;           // its message line

 private:
  float currentHealth = 0;
  std::string lastMSg;

 public:
  std::shared_ptr<engine::AudioClip> horn;
  std::shared_ptr<engine::AudioClip> siren;

 private:
  engine::AudioSource* _audiosrc = nullptr;  // this object's own, taken at start

 public:
  static constexpr engine::ManagerSlot<GameManager> instance{"GameManager.instance"};

 private:
  bool isLC = false;  // level complete: the countdown stops for good
  int Minutes = 0;
  int Seconds = 0;

 public:
  engine::Text* m_text = nullptr;  // the countdown display
  float m_leftTime = 0;            // seconds left; 0 or less: no countdown

  void Awake() override;
  void Start() override;
  void Update() override;
  std::span<const engine::Operation> Operations() const override;

  // Buttons of the play scene.
  void BtnPause();
  void BtnResume();
  void SettingBtn();
  void Steering();
  void Arrows();
  void Accelrometer();
  void NextBtn();
  void BtnMainMenu();
  void BtnReplay();
  void HornPlay();  // the pressed button itself is not needed
  void SirenPlay();
  void ShowMsnBriefing();

  // Ends of play, called by triggers, damage and the countdown.
  void GameOver();
  void LevelComplete();
  // For other components of a scene; nothing in this game calls it.
  void DamagingCar(float damage);

  int GetLeftMinutes() const;
  int GetLeftSeconds() const;

  float health() const { return currentHealth; }
  const std::string& lastMessage() const { return lastMSg; }
  bool briefingShown() const;

 private:
  engine::Routine WaitGameOver();
  engine::Routine HideMsnBrfLate(unsigned serial);
  // Shows the wait panel fully opaque at once, over any fade still running on it.
  void CoverNow();
  void ShowBriefingPanel(bool shown);

  unsigned briefingSerial_ = 0;  // the newest briefing's timer is the one that hides it
};
