/*
 * Shows whether the next purchase of one upgrade can be paid for, and answers a tap with a sound.
 * Update compares price and balance anew on each call and tints the face from the colour saved in
 * Start; a tap that cannot be paid starts a shake, which Update plays out and ends. The purchase
 * itself is the economy's.
 */
#include "progress/upgrade_card.h"

#include <cmath>

#include "platform/engine.h"
#include "progress/economy.h"

std::span<const engine::Operation> UpgradeCard::Operations() const {
  static const engine::Operation ops[] = {engine::Op<&UpgradeCard::Tap>("Tap")};
  return ops;
}

void UpgradeCard::Start() {
  // Saved before Update first tints the face; tinting an already tinted colour would add up.
  if (face) colour_ = face->color;
  rect_ = gameObject().GetComponent<engine::RectTransform>();
}

bool UpgradeCard::Affordable() const {
  if (!economy) return false;
  const float cost = kind == Kind::kSpeed    ? economy->speedCoins
                     : kind == Kind::kDigger ? economy->diggerWorkerCoins
                                             : economy->earningCoins;
  return cost <= economy->coinsTotal;
}

// A negative start means no shake. Unscaled time keeps it running while game time stands still.
bool UpgradeCard::shaking() const {
  return shakeStarted_ >= 0 &&
         engine().time().unscaledTime() - shakeStarted_ < static_cast<double>(kShakeSeconds);
}

void UpgradeCard::Tap() {
  // Runs before the economy's purchase, so it sees the balance the purchase will see.
  if (Affordable()) {
    if (audioSource && buySound) audioSource->PlayOneShot(buySound);
    return;
  }
  if (audioSource && noSound) audioSource->PlayOneShot(noSound);
  // The card's place as laid out now; the shake moves about it and puts it back.
  if (rect_ && !shaking()) {
    offsetMin_ = rect_->offsetMin;
    offsetMax_ = rect_->offsetMax;
  }
  // A tap during a shake restarts the time but keeps the saved offsets, since the current ones are
  // shifted.
  shakeStarted_ = engine().time().unscaledTime();
}

void UpgradeCard::Update() {
  const double now = engine().time().unscaledTime();
  const bool yes = Affordable();
  if (face) {
    if (yes) {
      // A gentle glow, once every 1.2 s.
      const float glow = 0.5f + 0.5f * std::sin(static_cast<float>(now) * 5.236f);
      const float k = 1.0f + 0.12f * glow;
      face->color = {std::min(1.0f, colour_.r * k), std::min(1.0f, colour_.g * k),
                     std::min(1.0f, colour_.b * k), colour_.a};
    } else {
      // Dimmed towards grey.
      const float grey = 0.35f;
      // A channel of 1 becomes 0.5375, one of 0 becomes 0.0875.
      face->color = {colour_.r * 0.45f + grey * 0.25f, colour_.g * 0.45f + grey * 0.25f,
                     colour_.b * 0.45f + grey * 0.25f, colour_.a};
    }
  }
  if (price) price->color = yes ? kPriceAffordable : kPriceTooDear;
  if (rect_ && shakeStarted_ >= 0) {
    float dx = 0;
    if (shaking()) {
      const float t = static_cast<float>(now - shakeStarted_);
      // The swing starts at up to 18 units and fades evenly to nothing.
      dx = 18.0f * std::sin(t * 50.0f) * (1.0f - t / kShakeSeconds);
    } else {
      shakeStarted_ = -1;  // back in place
    }
    // Both edges move alike, so the width holds; a dx of 0 restores the saved place.
    rect_->offsetMin = {offsetMin_.x + dx, offsetMin_.y};
    rect_->offsetMax = {offsetMax_.x + dx, offsetMax_.y};
  }
}
