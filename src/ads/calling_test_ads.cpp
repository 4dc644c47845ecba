// One video request at scene start, when a mediator exists.
#include "ads/calling_test_ads.h"

#include "ads/ads.h"

void CallingTestAds::Start() {
  if (Tavlin::Ads* ads = Tavlin::Ads::Instance.get(engine())) ads->ShowVideo();
}
