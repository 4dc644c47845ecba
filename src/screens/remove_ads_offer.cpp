/*
 * Offers the removal of adverts behind a confirmation dialog. Start reads the stored flag once and
 * hides the offer button if it is 1; after that the presses alone open and close the dialog.
 */
#include "screens/remove_ads_offer.h"

#include "platform/engine.h"
#include "platform/prefs.h"
#include "progress/keys.h"

std::span<const engine::Operation> RemoveAdsOffer::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&RemoveAdsOffer::BtnRemoveAds>("BtnRemoveAds"),
      engine::Op<&RemoveAdsOffer::BtnRemoveAdsYes>("BtnRemoveAdsYes"),
      engine::Op<&RemoveAdsOffer::BtnRemoveAdsNo>("BtnRemoveAdsNo"),
  };
  return ops;
}

bool RemoveAdsOffer::AdsAlreadyRemoved() {
  return engine().prefs().GetInt(keys::kRemoveAds, keys::kRemoveAdsDefault) == 1;
}

void RemoveAdsOffer::Start() {
  if (offerButton && AdsAlreadyRemoved()) offerButton->SetActive(false);
}

void RemoveAdsOffer::BtnRemoveAds() {
  if (dialog) dialog->SetActive(true);
}

// Stores nothing itself: the button is hidden for now, and the next Start hides it again only if
// kRemoveAds then reads 1.
void RemoveAdsOffer::BtnRemoveAdsYes() {
  if (dialog) dialog->SetActive(false);
  if (offerButton) offerButton->SetActive(false);
}

void RemoveAdsOffer::BtnRemoveAdsNo() {
  if (dialog) dialog->SetActive(false);
}
