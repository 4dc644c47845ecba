// An upgrade button that shows at a glance whether the player can afford it: full colour with a
// gentle pulse when yes, dimmed with its price in red when no (both keep its texts at a contrast
// of 4.5:1 or better). A tap it cannot pay for shakes
// it and plays a short "no"; one it can pay for plays the purchase sound. A card at its cap (the
// DIGGER card once every man works) shows MAX, stays dimmed and answers a tap with nothing.
// The button's first binding is this card's Tap, then the economy's purchase. With ten or MAX
// levels a tap, "affordable" means the balance covers what the card offers.
#pragma once

#include <memory>
#include <span>

#include "platform/component.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "progress/economy.h"

class UpgradeCard : public engine::Component {
  ENGINE_COMPONENT(UpgradeCard)
 public:
  enum class Kind { kSpeed, kDigger, kEarning };
  static constexpr float kShakeSeconds = 0.35f;

  // Set in the scene.
  Economy* economy = nullptr;
  Kind kind = Kind::kSpeed;
  engine::Image* face = nullptr;
  engine::Text* price = nullptr;
  engine::AudioSource* audioSource = nullptr;
  std::shared_ptr<engine::AudioClip> noSound;
  std::shared_ptr<engine::AudioClip> buySound;

  void Start() override;
  void Update() override;
  std::span<const engine::Operation> Operations() const override;

  bool Affordable() const;
  // Nothing left to buy: the economy's cap for this kind.
  bool AtMax() const;
  void Tap();
  bool shaking() const;
  Economy::Upgrade upgrade() const;

  static constexpr engine::Color kPriceAffordable{1.0f, 0.82f, 0.20f, 1};
  // A light red, so that the price still reads 4.5 : 1 on the dimmed card.
  static constexpr engine::Color kPriceTooDear{1.0f, 0.6f, 0.55f, 1};
  // The same two in the colour-blind-safe palette: sky blue and orange.
  static constexpr engine::Color kPriceAffordableSafe{0.55f, 0.85f, 1.0f, 1};
  static constexpr engine::Color kPriceTooDearSafe{1.0f, 0.62f, 0.25f, 1};

 private:
  engine::Color colour_;                // the face's own colour
  engine::Vec2 offsetMin_, offsetMax_;  // the card's place while it shakes
  engine::RectTransform* rect_ = nullptr;
  double shakeStarted_ = -1;
};
