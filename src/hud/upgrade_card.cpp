#include "hud/upgrade_card.h"

#include <cmath>

#include "platform/engine.h"
#include "progress/economy.h"

std::span<const engine::Operation> UpgradeCard::Operations() const {
  static const engine::Operation ops[] = {engine::Op<&UpgradeCard::Tap>("Tap")};
  return ops;
}

void UpgradeCard::Start() {
  if (face) colour_ = face->color;
  rect_ = gameObject().GetComponent<engine::RectTransform>();
}

bool UpgradeCard::AtMax() const {
  return economy && kind == Kind::kDigger && economy->DiggersAtMax();
}

Economy::Upgrade UpgradeCard::upgrade() const {
  return kind == Kind::kSpeed    ? Economy::Upgrade::kSpeed
         : kind == Kind::kDigger ? Economy::Upgrade::kDigger
                                 : Economy::Upgrade::kEarning;
}

bool UpgradeCard::Affordable() const {
  if (!economy || AtMax()) return false;
  // Ten or MAX: what the card offers now, as the HUD last showed it.
  if (economy->buyAmount != Economy::BuyAmount::kOne)
    return economy->shownPlan(upgrade()).affordable;
  const float cost = kind == Kind::kSpeed    ? economy->speedCoins
                     : kind == Kind::kDigger ? economy->diggerWorkerCoins
                                             : economy->earningCoins;
  return cost <= economy->coinsTotal;
}

bool UpgradeCard::shaking() const {
  return shakeStarted_ >= 0 &&
         engine().time().unscaledTime() - shakeStarted_ < static_cast<double>(kShakeSeconds);
}

void UpgradeCard::Tap() {
  // Runs before the economy's purchase, so it sees the balance the purchase will see.
  if (AtMax()) return;
  const bool yes = economy && economy->buyAmount != Economy::BuyAmount::kOne
                       ? economy->Plan(upgrade()).affordable
                       : Affordable();
  if (yes) {
    if (audioSource && buySound) audioSource->PlayOneShot(buySound);
    return;
  }
  if (audioSource && noSound) audioSource->PlayOneShot(noSound);
  // The card's place as laid out now; the shake moves about it and puts it back.
  if (rect_ && !shaking()) {
    offsetMin_ = rect_->offsetMin;
    offsetMax_ = rect_->offsetMax;
  }
  shakeStarted_ = engine().time().unscaledTime();
}

void UpgradeCard::Update() {
  const double now = engine().time().unscaledTime();
  const bool full = AtMax();
  const bool yes = !full && Affordable();
  if (face) {
    // Affordable: the card's own colour breathing gently (a little darker, never lighter, so
    // that its light texts keep their contrast). Too dear: dimmed well down, which keeps the
    // red price and the white texts readable on it.
    const engine::Display& shown = engine().display();
    const float glow =
        shown.reducedMotion ? 0.0f : 0.5f + 0.5f * std::sin(static_cast<float>(now) * 5.236f);
    const float k = yes ? 1.0f - 0.1f * glow : 0.32f;
    face->color = {colour_.r * k, colour_.g * k, colour_.b * k, colour_.a};
  }
  // MAX is no price the player lacks coins for: gold, not red, on the dimmed card.
  // The colour-blind-safe palette: blue for a price within reach, orange for one out of it, told
  // apart by brightness too (the card dims), never by red against green.
  const bool safe = engine().display().safePalette;
  if (price)
    price->color = yes || full ? (safe ? kPriceAffordableSafe : kPriceAffordable)
                               : (safe ? kPriceTooDearSafe : kPriceTooDear);
  if (rect_ && shakeStarted_ >= 0) {
    float dx = 0;
    if (shaking() && engine().display().reducedMotion) {
      dx = 0;  // less motion: the "no" sound alone
    } else if (shaking()) {
      const float t = static_cast<float>(now - shakeStarted_);
      dx = 18.0f * std::sin(t * 50.0f) * (1.0f - t / kShakeSeconds);
    } else {
      shakeStarted_ = -1;  // back in place
    }
    rect_->offsetMin = {offsetMin_.x + dx, offsetMin_.y};
    rect_->offsetMax = {offsetMax_.x + dx, offsetMax_.y};
  }
}
