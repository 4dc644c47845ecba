#include "app/bot.h"

#include "platform/engine.h"
#include "progress/away_earnings.h"
#include "progress/economy.h"

namespace app {

void Bot::FindButtons(engine::Engine& engine) {
  claim_ = claim_double_ = speed_ = digger_ = earning_ = collect_ = collect_double_ = nullptr;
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
    }
  }
}

bool Bot::Press(engine::Button* b) {
  if (!b || !b->Press()) return false;
  ++presses_;
  return true;
}

void Bot::Tick(engine::Engine& engine) {
  if (mode_ == BotMode::kNone) return;
  Economy* econ = Economy::Instance.get();
  if (!econ) {
    economy_ = nullptr;
    return;
  }
  if (econ != economy_ || economy_alive_.expired()) {
    economy_ = econ;
    economy_alive_ = econ->lifetime();
    FindButtons(engine);
  }
  const double now = engine.time().timeExact();
  if (const AwayEarnings* away = AwayEarnings::Instance.get(); away && away->panelShown()) {
    const bool video = collect_double_ && collect_double_->gameObject().activeInHierarchy();
    if (mode_ == BotMode::kDouble && video) {
      if (now >= next_double_ && !engine.app().advertOnScreen) {
        next_double_ = now + 1.0;
        Press(collect_double_);
      }
    } else {
      Press(collect_);
    }
  }
  const bool panel = econ->pnLevelComplete && econ->pnLevelComplete->activeInHierarchy();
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
  if (mode_ != BotMode::kGreedy || now < next_buy_) return;
  next_buy_ = now + 1.0;
  struct Offer {
    engine::Button* button;
    float price;
  } offers[] = {{speed_, econ->speedCoins},
                // A full crew leaves nothing to buy there.
                {econ->DiggersAtMax() ? nullptr : digger_, econ->diggerWorkerCoins},
                {earning_, econ->earningCoins}};
  const Offer* best = nullptr;
  for (const Offer& o : offers)
    if (o.button && o.price <= econ->coinsTotal && (!best || o.price < best->price)) best = &o;
  if (best) Press(best->button);
}

}  // namespace app
