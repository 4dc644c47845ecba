// The video ad network adapter: rewarded videos over four placements in turn, interstitial
// videos over two. It is the one place where a watched advert pays: a rewarded video that ends
// finished credits the doubled level reward through the economy. It sits on the mediator's
// object and takes every call from the mediator.
#pragma once

#include <functional>
#include <string>

#include "ads/ad_sdk.h"
#include "platform/component.h"
#include "platform/signal.h"

namespace UnityAds {

class UnityAdv : public engine::Component {
  ENGINE_COMPONENT(UnityAdv)
 public:
  // Refreshed every frame from the network's ready queries.
  bool isUnityInterstitialAvailable = false;
  bool isUnityRewardedAvailable = false;

 private:
  // Placement names, fixed by the adapter; empty until the network is initialised.
  std::string placementId;
  std::string placementId1;
  std::string placementId2;
  std::string placementId3;
  std::string interPlacementId;
  std::string interPlacementId1;
  bool testMode = true;  // the network is always asked for test adverts

 public:
  void Update() override;

  // A rewarded video played to its end: the only advert that pays. The mediator serves every
  // scene of its engine's run, so each play scene connects its economy to the serving one.
  engine::Signal<> videoFinished{"Economy.Instance"};

  void InitializeUnityAds(const std::string& id);
  // A finished video pays `reward` when one is given, else the economy's doubled level reward.
  void ShowUnityRewarded(std::function<void()> reward = {});
  void ShowUnityInterstitial();
  void ShowUnityInterstitial_Failover();
  // Whether each of the three would show a video now (a placement of its own has one ready).
  bool RewardedReady();
  bool InterstitialReady();
  bool FailoverReady();

 private:
  void _Start();
  // Result of a rewarded show; only "finished" pays.
  void HandleShowResult(engine::ShowResult result, const std::function<void()>& reward);
  engine::VideoAdSdk& Network() const;
};

}  // namespace UnityAds
