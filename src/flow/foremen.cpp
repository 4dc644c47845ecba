/*
 * Runs three hired helpers by pressing the scene's own buttons on the player's behalf. Start loads
 * the stored states and looks the buttons up once; Update then reads those states each frame and
 * sends every press through PressLikeAPlayer, which refuses what a tap could not reach. After the
 * start only Press changes a state, and it stores the new value and redraws the panel texts.
 */
#include "flow/foremen.h"

#include <string_view>

#include "hud/upgrade_card.h"
#include "platform/engine.h"
#include "platform/number_format.h"
#include "progress/economy.h"
#include "progress/keys.h"

namespace {

// Indexed by Kind, so the order has to follow the enum: buyer, claimer, builder.
constexpr std::string_view kStateKeys[Foremen::kCount] = {
    keys::kForemanBuyer, keys::kForemanClaimer, keys::kForemanBuilder};

}  // namespace

std::span<const engine::Operation> Foremen::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&Foremen::OpenForemen>("OpenForemen"),
      engine::Op<&Foremen::CloseForemen>("CloseForemen"),
      engine::Op<&Foremen::TogglePayWith>("TogglePayWith"),
      engine::Op<&Foremen::PressBuyer>("PressBuyer"),
      engine::Op<&Foremen::PressClaimer>("PressClaimer"),
      engine::Op<&Foremen::PressBuilder>("PressBuilder"),
  };
  return ops;
}

int Foremen::state(Kind k) const {
  return states_[k];
}

bool Foremen::payWithDiamonds() const {
  return engine().prefs().GetInt(keys::kForemenPayWith, keys::kForemenPayWithDefault) == 1;
}

void Foremen::Start() {
  for (int k = 0; k < kCount; ++k) {
    const int stored = engine().prefs().GetInt(kStateKeys[k], keys::kForemanDefault);
    // Any stored value other than 1 or 2, such as 3 or -1, counts as not bought.
    states_[k] = stored == 1 || stored == 2 ? stored : 0;
  }
  FindButtons();
  Refresh();
}

// The buttons a player presses, found by the operations they are bound to, as the bot finds them.
void Foremen::FindButtons() {
  for (auto& o : engine().objects()) {
    auto* b = o->GetComponent<engine::Button>();
    if (!b) continue;
    for (const auto& binding : b->bindings()) {
      const std::string& op = binding.operation;
      const int card = op == "AddSpeed"           ? 0
                       : op == "AddDiggerWorker"  ? 1
                       : op == "AddBuilderWorker" ? 2
                                                  : -1;
      if (card >= 0) {
        cards_[card] = b;
        // Null when the button's object carries no UpgradeCard; the buyer then skips this card. If
        // several buttons share an operation, the last one met is kept.
        cardOf_[card] = o->GetComponent<UpgradeCard>();
      }
      if (op == "ClaimReward") claim_ = b;
      if (op == "Collect") collect_ = b;
      if (op == "NextBtn") next_ = b;
    }
  }
}

bool Foremen::PressLikeAPlayer(engine::Button* b) {
  if (!b || !b->gameObject().activeInHierarchy()) return false;
  // Under a dialog on screen (its dimmed cover over the rest), as a tap there would be.
  const auto* own = b->gameObject().GetComponentInParent<engine::Dialog>();
  // The dialog that holds the button does not block it, so a claim button works inside its own
  // dialog. A button outside any dialog is blocked by every shown one.
  for (const engine::Dialog* d : engine().dialogs().open())
    if (d != own && d->shown()) return false;
  if (engine::TapGuardLeft(b->gameObject()) > 0) return false;
  return b->Press();
}

void Foremen::Update() {
  if (states_[kBuyer] != 1 && states_[kClaimer] != 1 && states_[kBuilder] != 1) return;
  if (states_[kClaimer] == 1) {
    PressLikeAPlayer(claim_);
    PressLikeAPlayer(collect_);
  }
  if (states_[kBuilder] == 1) PressLikeAPlayer(next_);
  if (states_[kBuyer] == 1 && economy) {
    const double now = engine().time().timeExact();
    // A negative nextBuy_ means no press is planned: at time 12 the first is set for 17, and the
    // check below ends this frame.
    if (nextBuy_ < 0) nextBuy_ = now + kBuyerSeconds;
    // This leaves Update altogether, so the buyer has to come after the claimer and the builder.
    if (now < nextBuy_) return;
    // Moved on before a card is chosen, so a round with nothing affordable also waits the full
    // interval.
    nextBuy_ = now + kBuyerSeconds;
    // The cheapest of what the cards offer now, at the buy amount of the switch.
    int best = -1;
    double best_price = 0;
    for (int i = 0; i < 3; ++i) {
      if (!cards_[i] || !cardOf_[i] || !cardOf_[i]->Affordable()) continue;
      const auto u = cardOf_[i]->upgrade();
      const double price = economy->buyAmount != Economy::BuyAmount::kOne
                               ? economy->shownPlan(u).price
                           : u == Economy::Upgrade::kSpeed  ? economy->speedCoins
                           : u == Economy::Upgrade::kDigger ? economy->diggerWorkerCoins
                                                            : economy->earningCoins;
      // The strict comparison keeps the earlier card on a tie: prices 300, 200, 200 pick index 1.
      if (best < 0 || price < best_price) {
        best = i;
        best_price = price;
      }
    }
    if (best >= 0) PressLikeAPlayer(cards_[best]);
  }
}

void Foremen::OpenForemen() {
  if (panel) panel->SetActive(true);
  Refresh();
}

void Foremen::CloseForemen() {
  if (panel) panel->SetActive(false);
}

void Foremen::TogglePayWith() {
  engine().prefs().SetInt(keys::kForemenPayWith, payWithDiamonds() ? 0 : 1);
  Refresh();
}

void Foremen::Press(Kind k) {
  if (states_[k] == 0) {
    if (!economy) return;
    const bool paid =
        payWithDiamonds() ? economy->SpendDiamonds(kDiamonds[k]) : economy->SpendCoins(kCoins[k]);
    if (!paid) return;
    states_[k] = 1;
  } else {
    // Once bought, a state only alternates between 1 and 2 and never returns to 0, so the price is
    // paid once.
    states_[k] = states_[k] == 1 ? 2 : 1;
  }
  // The buyer's first press comes a few seconds after it starts work.
  if (k == kBuyer) nextBuy_ = -1;
  engine().prefs().SetInt(kStateKeys[k], states_[k]);
  Refresh();
}

void Foremen::Refresh() {
  const bool diamonds = payWithDiamonds();
  if (payWithTxt) payWithTxt->text = diamonds ? "PAY WITH: DIAMONDS" : "PAY WITH: COINS";
  for (int k = 0; k < kCount; ++k) {
    if (!buttonTxt[k]) continue;
    if (states_[k] == 0)
      buttonTxt[k]->text = diamonds ? "BUY " + engine::FormatInt(kDiamonds[k]) +
                                          (kDiamonds[k] == 1 ? " diamond" : " diamonds")
                                    : "BUY $ " + engine::FormatInt(static_cast<int>(kCoins[k]));
    else
      buttonTxt[k]->text = states_[k] == 1 ? "AT WORK: ON" : "AT WORK: OFF";
  }
}
