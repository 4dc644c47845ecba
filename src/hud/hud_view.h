// The HUD's view of the economy: the level, the balance, the diamonds, each upgrade card's
// price, level and gain, and the level reward's text. It formats them from the economy's values
// when the economy announces a change (`Economy::changed`, `Economy::rewardShown`); the economy
// itself holds no text and formats nothing. The content connects the two where it builds the HUD.
#pragma once

#include <optional>

#include "platform/component.h"
#include "platform/ui.h"

class Economy;

class HudView : public engine::Component {
  ENGINE_COMPONENT(HudView)
 public:
  Economy* economy = nullptr;  // whose values are shown
  engine::Text* levelTxt = nullptr;
  engine::Text* coinsTxt = nullptr;
  engine::Text* diamondTxt = nullptr;
  engine::Text* speedTxt = nullptr;
  engine::Text* diggerWorkerTxt = nullptr;
  engine::Text* earningTxt = nullptr;
  engine::Text* speedLvlTxt = nullptr;
  engine::Text* diggerLvlTxt = nullptr;
  engine::Text* earningLvlTxt = nullptr;
  // What the next step of each upgrade gives ("+1 digger"), shown on its card beside the price.
  engine::Text* speedGainTxt = nullptr;
  engine::Text* diggerGainTxt = nullptr;
  engine::Text* earningGainTxt = nullptr;
  engine::Text* rewardForLevelCompletionTxt = nullptr;  // on the level-complete panel
  engine::Text* buyAmountTxt = nullptr;                 // the cards' one, ten or MAX switch

  // Every HUD text from the economy's values now. A disabled view formats nothing (a balance
  // run, where nothing reads the texts) and catches up when it is enabled again.
  void Show();
  // The level-complete panel's text for a reward: the plain claim and the doubled one.
  void ShowReward(float reward);

  void OnEnable() override;

 private:
  // Ten and MAX: each card's price is that of all its levels together, its gain what they give
  // together, and its level line where they take it ("Speed Level 5 → 15").
  void ShowBulk();

  std::optional<float> reward_;  // the last reward offered
};
