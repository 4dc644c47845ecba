// The "remove ads" offer: its button opens a confirmation, whose YES button is bound to the ad
// mediator's RemoveAds beside this component's own step. Once adverts are off the offer hides.
// The purchase is a sandbox one: nothing is charged.
#pragma once

#include <span>

#include "platform/component.h"
#include "platform/object.h"

class RemoveAdsOffer : public engine::Component {
  ENGINE_COMPONENT(RemoveAdsOffer)
 public:
  engine::GameObject* offerButton = nullptr;
  engine::GameObject* dialog = nullptr;

  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  void BtnRemoveAds();     // asks
  void BtnRemoveAdsYes();  // closes the question and the offer; the mediator removes the ads
  void BtnRemoveAdsNo();   // closes the question

 private:
  bool AdsAlreadyRemoved();
};
