// The main menu's controller: switches between the main panel, the level selection and the
// exit dialog, and plays the click sound for every one of its buttons.
#pragma once

#include <memory>
#include <span>

#include "platform/component.h"
#include "platform/instance.h"
#include "platform/object.h"
#include "platform/render.h"

class CanvasMenu : public engine::Component {
  ENGINE_COMPONENT(CanvasMenu)
 public:
  engine::GameObject* dailMainMenu = nullptr;
  engine::GameObject* dailExit = nullptr;
  engine::GameObject* dailLevelSelection = nullptr;

 private:
  engine::AudioSource* audioSource = nullptr;  // the menu object's own, taken at start

 public:
  std::shared_ptr<engine::AudioClip> buttonSound;  // the click
  static constexpr engine::ManagerSlot<CanvasMenu> instance{"CanvasMenu.instance"};

  void Awake() override;
  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  // Bound to the menu's buttons. The pressed button's own object is not needed by any of them.
  void BtnPlay();
  void BtnExit();
  void BtnMainMenu();
  void BtnExitYes();
  void BtnExitNo();
  void RateNow();
  void MoreGames();
  // The click alone; the level buttons use it too.
  void BtnSound();
};
