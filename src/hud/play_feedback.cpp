#include "hud/play_feedback.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/number_format.h"
#include "progress/economy.h"

namespace {

constexpr float kCoinSoundGap = 0.15f;  // seconds; closer payments share one sound

// The pin of a number's backing, which is its parent when it has one.
engine::WorldAnchor* BackingPin(engine::Text* t) {
  engine::Transform* up = t->transform().parent();
  return up ? up->gameObject().GetComponent<engine::WorldAnchor>() : nullptr;
}

// Pins a number, and the backing it stands on, over a point of the world.
void PinOver(engine::WorldAnchor* pin, engine::WorldAnchor* backing, engine::Vec3 point) {
  if (pin) pin->point = point;
  if (backing) backing->point = point;
}

// A number shows with its backing, which is its parent when it has one.
engine::GameObject& Shown(engine::Text* t) {
  engine::Transform* up = t->transform().parent();
  return up && up->gameObject().GetComponent<engine::WorldAnchor>() ? up->gameObject()
                                                                    : t->gameObject();
}

}  // namespace

void PlayFeedback::Start() {
  if (balance) balanceSize_ = balance->fontSize;
  for (engine::Text* t : popups)
    if (t) Shown(t).SetActive(false);
}

double PlayFeedback::Now() const {
  return engine().time().unscaledTime();
}

void PlayFeedback::Show(Rising& r) {
  // The game's short form: cents below a thousand, three digits and a suffix above.
  r.text->text = "+$" + engine::FormatShort(r.amount, engine().display().numbers);
}

bool PlayFeedback::DialogShowing() {
  return engine().dialogs().front() != nullptr;
}

void PlayFeedback::Payment(float amount, engine::Vec3 where) {
  const double now = Now();
  // A dialog on screen has the player's eyes: the payment is heard and the balance pulses, but
  // no number rises over (or under) it.
  const bool number = !DialogShowing();
  if (number && !rising_.empty() && now - rising_.back().started < kMergeSeconds) {
    // Faster than it can be read: the newest number takes this payment too.
    rising_.back().amount += amount;
    Show(rising_.back());
  } else if (number && !popups.empty()) {
    engine::Text* t = popups[next_ % popups.size()];
    next_ = (next_ + 1) % popups.size();
    // The oldest number gives up its text when every one is in use.
    std::erase_if(rising_, [t](const Rising& r) { return r.text == t; });
    if (t) {
      Rising r{t,
               where,
               amount,
               now,
               t->gameObject().GetComponent<engine::WorldAnchor>(),
               BackingPin(t)};
      if (r.backingPin) {
        r.backing = r.backingPin->gameObject().GetComponent<engine::Image>();
        if (r.backing) {
          // Taken from a number still fading: back to the backing's full opacity first.
          auto [base, known] = backing_alpha_.try_emplace(r.backing, r.backing->color.a);
          (void)known;
          r.backingAlpha = base->second;
          r.backing->color.a = r.backingAlpha;
        }
      }
      t->color.a = 1;
      rising_.push_back(r);
      Show(rising_.back());
      Shown(t).SetActive(true);
      PinOver(rising_.back().pin, rising_.back().backingPin, where);
    }
  }
  if (audioSource && coinSound && (lastCoinSound_ < 0 || now - lastCoinSound_ >= kCoinSoundGap)) {
    audioSource->PlayOneShot(coinSound, 0.6f);
    lastCoinSound_ = now;
  }
  pulseStarted_ = now;
}

void PlayFeedback::RewardClaimed() {
  if (claimBurst) claimBurst->Play();
  if (audioSource && fanfare) audioSource->PlayOneShot(fanfare);
  pulseStarted_ = Now();
}

void PlayFeedback::BuildingFinished(engine::Vec3 where, float height) {
  if (buildingBurst) {
    buildingBurst->transform().set_position(where + engine::Vec3{0, height + 1.0f, 0});
    buildingBurst->Play();
  }
  if (audioSource && fanfare) audioSource->PlayOneShot(fanfare);
}

void PlayFeedback::Update() {
  const double now = Now();
  // Each number rises and fades out over its last half; a dialog coming up clears them away.
  const bool dialog = DialogShowing();
  std::erase_if(rising_, [&](const Rising& r) {
    const float age = static_cast<float>(now - r.started);
    if (age >= kRiseSeconds || dialog) {
      Shown(r.text).SetActive(false);
      return true;
    }
    const float k = age / kRiseSeconds;
    PinOver(r.pin, r.backingPin, r.from + engine::Vec3{0, kRiseMetres * k, 0});
    const float fade = k < 0.5f ? 1.0f : 1.0f - (k - 0.5f) * 2.0f;
    r.text->color.a = fade;
    if (r.backing) r.backing->color.a = r.backingAlpha * fade;
    return false;
  });
  // The balance swells a little with each payment and settles again.
  if (balance && balanceSize_ > 0) {
    const float since = pulseStarted_ < 0 ? kPulseSeconds : static_cast<float>(now - pulseStarted_);
    const float swell = since < kPulseSeconds && !engine().display().reducedMotion
                            ? 1.0f - since / kPulseSeconds
                            : 0.0f;
    balance->fontSize = balanceSize_ * (1.0f + 0.12f * swell);
  }
}
