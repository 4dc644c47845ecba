// The ad mediator as the rest of the game reaches it. This is a placeholder: the mediator proper
// (network adapters, sequences, the banner and video rotation) comes with the advertising work.
// Until then it only answers whether adverts are switched off and shows nothing.
#pragma once

#include "platform/component.h"
#include "platform/instance.h"

namespace Tavlin {

class Ads : public engine::Component {
  ENGINE_COMPONENT(Ads)
 public:
  // The mediator serving the run; null when none exists, which callers treat as "no adverts".
  static engine::InstanceRef<Ads> Instance;

  void Awake() override;

  // Whether the stored switch has turned every advert off.
  bool AdsRemoved();
  void Show_Admob_Native_Banner();
  void ShowVideo();
  void ShowInterstitial();
};

}  // namespace Tavlin
