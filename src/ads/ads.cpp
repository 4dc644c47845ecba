// Placeholder ad mediator: claims the mediator role and reads the ads switch; the show
// operations do nothing until the advertising work brings the networks.
#include "ads/ads.h"

#include "platform/engine.h"
#include "progress/keys.h"

namespace Tavlin {

engine::InstanceRef<Ads> Ads::Instance{"Ads.Instance"};

void Ads::Awake() {
  // The first mediator created serves the whole run.
  if (!Instance) Instance = this;
}

bool Ads::AdsRemoved() {
  return engine().prefs().GetInt(keys::kRemoveAds, keys::kRemoveAdsDefault) == 1;
}

void Ads::Show_Admob_Native_Banner() {}

void Ads::ShowVideo() {}

void Ads::ShowInterstitial() {}

}  // namespace Tavlin
