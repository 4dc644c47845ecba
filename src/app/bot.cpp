/*
 * Plays the game through its own buttons, called once per frame. Tick first checks that the cached
 * button pointers belong to the living economy and searches the scene again if not. It then
 * answers the welcome-back panel, then the level panel, and last tries a founding or a purchase.
 * Two game-time clocks space the work out: one is shared by both double buttons, the other by
 * foundings and purchases.
 */
#include "app/bot.h"

#include <limits>

#include "platform/engine.h"
#include "progress/away_earnings.h"
#include "progress/economy.h"
#include "progress/town.h"

namespace app {

// Every pointer is cleared first, so a button the new scene lacks stays null and does not point
// into the old scene. If several buttons are bound to one operation, the last in object order is
// kept.
void Bot::FindButtons(engine::Engine& engine) {
  claim_ = claim_double_ = speed_ = digger_ = earning_ = collect_ = collect_double_ = nullptr;
  found_ = found_preview_yes_ = found_confirm_ = founded_ok_ = nullptr;
  // The preview record and its stall clock restart with the scene, while last_paid_ is kept, since
  // the next founding is measured against it.
  best_preview_ = 0;
  preview_grew_ = engine.time().timeExact();
  // The level-complete panel is the HUD's: the one above its CLAIM button.
  level_panel_ = nullptr;
  // Buttons are found once per scene by the operation they are bound to.
  for (auto& o : engine.objects()) {
    auto* b = o->GetComponent<engine::Button>();
    if (!b) continue;
    for (const auto& binding : b->bindings()) {
      if (binding.operation == "ClaimReward") claim_ = b;
      if (binding.operation == "ClaimRewardDubleUp") claim_double_ = b;
      if (binding.operation == "AddSpeed") speed_ = b;
      if (binding.operation == "AddDiggerWorker") digger_ = b;
      if (binding.operation == "AddBuilderWorker") earning_ = b;
      if (binding.operation == "Collect") collect_ = b;
      if (binding.operation == "CollectDouble") collect_double_ = b;
      if (binding.operation == "OfferNewTown") found_ = b;
      if (binding.operation == "PreviewYes") found_preview_yes_ = b;
      if (binding.operation == "FoundNewTown") found_confirm_ = b;
      if (binding.operation == "CloseFounded") founded_ok_ = b;
    }
  }
  // Climbs from the CLAIM button to the nearest ancestor of that name. Without a CLAIM button
  // level_panel_ stays null and Tick sees no panel.
  for (engine::Transform* t = claim_ ? &claim_->transform() : nullptr; t && !level_panel_;
       t = t->parent())
    if (t->gameObject().name() == "pnLevelComplete") level_panel_ = &t->gameObject();
}

// Null counts as not pressed, so callers may pass a pointer that FindButtons left empty.
bool Bot::Press(engine::Button* b) {
  if (!b || !b->Press()) return false;
  ++presses_;
  return true;
}

void Bot::Tick(engine::Engine& engine) {
  if (mode_ == BotMode::kNone) return;
  Economy* econ = Economy::Instance.get(engine);
  if (!econ) {
    // Forgetting the economy makes the next one trigger a fresh FindButtons.
    economy_ = nullptr;
    return;
  }
  if (econ != economy_ || economy_alive_.expired()) {
    economy_ = econ;
    economy_alive_ = econ->lifetime();
    FindButtons(engine);
  }
  const double now = engine.time().timeExact();
  if (const AwayEarnings* away = AwayEarnings::Instance.get(engine); away && away->panelShown()) {
    const bool video = collect_double_ && collect_double_->gameObject().activeInHierarchy();
    if (mode_ == BotMode::kDouble && video) {
      if (now >= next_double_ && !engine.app().advertOnScreen) {
        // Set before the press, so a press that is turned down also waits its second.
        next_double_ = now + 1.0;
        Press(collect_double_);
      }
    } else {
      Press(collect_);
    }
  }
  const bool panel = level_panel_ && level_panel_->activeInHierarchy();
  if (panel) {
    // CLAIM X2 shows only where a video can come; without it the claim is plain.
    const bool video = claim_double_ && claim_double_->gameObject().activeInHierarchy();
    if (mode_ == BotMode::kDouble && video) {
      if (now >= next_double_ && !engine.app().advertOnScreen) {
        next_double_ = now + 1.0;
        Press(claim_double_);
      }
    } else {
      Press(claim_);
    }
  }
  const bool buys = mode_ == BotMode::kGreedy || mode_ == BotMode::kFounder;
  if (!buys || now < next_buy_) return;
  // A second in which nothing is affordable is used up too: after a try at 12.3 the next comes at
  // 13.3 or later.
  next_buy_ = now + 1.0;
  // A founding loads the scene anew: nothing of this one may be pressed after it.
  if (mode_ == BotMode::kFounder && Found(engine, now)) return;
  struct Offer {
    engine::Button* button;
    float price;
  } offers[] = {{speed_, econ->speedCoins},
                // A full crew leaves nothing to buy there.
                {econ->DiggersAtMax() ? nullptr : digger_, econ->diggerWorkerCoins},
                {earning_, econ->earningCoins}};
  const Offer* best = nullptr;
  // Only a strictly lower price replaces the best, so a tie goes to the earlier entry. With 100
  // coins and prices 120, 80 and 80, DIGGER is bought.
  for (const Offer& o : offers)
    if (o.button && o.price <= econ->coinsTotal && (!best || o.price < best->price)) best = &o;
  if (best) Press(best->button);
}

// Offer, preview and confirmation take a call each. The greeting's OK does not end the call, so a
// purchase may follow it.
bool Bot::Found(engine::Engine& engine, double now) {
  const auto shown = [](const engine::Button* b) {
    return b && b->gameObject().activeInHierarchy();
  };
  if (shown(founded_ok_)) Press(founded_ok_);
  if (shown(found_confirm_)) {
    // Taken before the press, which sets off the very founding this figure describes.
    const int preview = town::Preview(engine.prefs(), std::numeric_limits<int>::max()).diamondsPaid;
    if (Press(found_confirm_)) {
      last_paid_ = preview;
      return true;
    }
    return false;
  }
  if (shown(found_preview_yes_)) return Press(found_preview_yes_);
  if (!shown(found_)) return false;
  const int preview = town::Preview(engine.prefs(), std::numeric_limits<int>::max()).diamondsPaid;
  if (preview > best_preview_) {
    best_preview_ = preview;
    preview_grew_ = now;
  }
  // After a founding that paid 40, a preview of 50 is enough: 1.25 * 40. Before the first one
  // last_paid_ is 0, so a preview of 0 already passes.
  const bool pays_more = preview >= (1 + kFoundShare) * last_paid_;
  const bool stalled = now - preview_grew_ >= kFoundStall;
  return (pays_more || stalled) && Press(found_);
}

}  // namespace app
