// The foremen: helpers the player buys (with coins or diamonds, as the panel's switch says) who
// press the play scene's buttons for them, through the same press as the player's own (so the
// purchases, claims and log lines are the player's): the buyer presses the card of the cheapest
// upgrade the balance covers every few seconds, the claimer the TIME BONUS's plain CLAIM and the
// welcome back's plain COLLECT, the builder NEXT on a finished building. Each one bought can be
// switched off and on; none is bought at the start, and until one is the foremen do nothing.
#pragma once

#include <span>
#include <string>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/ui.h"

class Economy;
class UpgradeCard;

class Foremen : public engine::Component {
  ENGINE_COMPONENT(Foremen)
 public:
  enum Kind { kBuyer, kClaimer, kBuilder, kCount };
  // What each costs, in coins or in diamonds.
  static constexpr float kCoins[kCount] = {5000, 1000, 2000};
  static constexpr int kDiamonds[kCount] = {3, 1, 2};
  static constexpr double kBuyerSeconds = 5;  // between the buyer's presses

  // Set in the scene: the panel, its texts, and the economy.
  engine::GameObject* panel = nullptr;
  engine::Text* buttonTxt[kCount] = {};
  engine::Text* payWithTxt = nullptr;
  Economy* economy = nullptr;

  void Start() override;
  void Update() override;
  std::span<const engine::Operation> Operations() const override;

  void OpenForemen();
  void CloseForemen();
  void TogglePayWith();  // coins, diamonds
  // A foreman's button: buys them, then switches them off and on.
  void PressBuyer() { Press(kBuyer); }
  void PressClaimer() { Press(kClaimer); }
  void PressBuilder() { Press(kBuilder); }

  // 0 not bought, 1 at work, 2 switched off (the stored value).
  int state(Kind k) const;
  bool payWithDiamonds() const;

 private:
  void Press(Kind k);
  void Refresh();
  void FindButtons();
  // Presses `b` as a player's tap would: not under another dialog on screen, and only once its
  // screen takes taps.
  bool PressLikeAPlayer(engine::Button* b);

  engine::Button* cards_[3] = {};
  UpgradeCard* cardOf_[3] = {};
  engine::Button* claim_ = nullptr;
  engine::Button* collect_ = nullptr;
  engine::Button* next_ = nullptr;
  double nextBuy_ = -1;
  int states_[kCount] = {};  // the stored states, read at the start and kept with each change
};
