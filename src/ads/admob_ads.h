// The display ad network adapter: one banner at a time at the size the mediator names, one
// interstitial per launch and the network's shared rewarded video. It credits nothing; load
// events only set the public flags and write a log line. It sits on the mediator's object and
// the mediator is its only caller.
#pragma once

#include <memory>
#include <string>

#include "ads/ad_sdk.h"
#include "platform/component.h"

namespace Admob {

class AdmobAds : public engine::Component {
  ENGINE_COMPONENT(AdmobAds)
 private:
  std::shared_ptr<engine::BannerView> bannerView;  // the newest banner; older ones stay up
  std::shared_ptr<engine::InterstitialAd> interstitial;
  std::shared_ptr<engine::RewardBasedVideoAd> rewardBasedVideo;  // the network's shared one
  std::string interId;
  std::string rewardedId;

 public:
  bool isAdmobBannerAvailable = false;
  bool isAdmobInterAvailable = false;
  bool isAdmobRewardedAvailable = false;  // nothing sets it

  void InitializeAds(const std::string& id);
  // size: "Smart", "Medium" or "Normal"; any other word reloads the existing banner.
  void AdmobBanner(const std::string& id, const std::string& size);
  void HideBanner();
  void AdmobInterstitial(const std::string& id);
  // False, showing nothing, when no interstitial was ever requested.
  bool ShowAdmobInterstitial();
  void AdmobRewarded(const std::string& id);
  void ShowAdmobRewarded();
  // Whether the shared rewarded video has loaded, so that ShowAdmobRewarded shows it.
  bool RewardedLoaded() const;

  void HandleOnAdLoaded(engine::DisplayAd& sender, const engine::AdEventArgs& args);
  void HandleOnBannerAdFailedToLoad(engine::DisplayAd& sender,
                                    const engine::AdFailedToLoadEventArgs& args);
  void HandleOnInterstitialAdLoaded(engine::DisplayAd& sender, const engine::AdEventArgs& args);
  void HandleOnInterstitialAdFailedToLoad(engine::DisplayAd& sender,
                                          const engine::AdFailedToLoadEventArgs& args);

 private:
  void RequestAdmobBanner(const std::string& id, const std::string& size);
  void RequestAdmobInterstitial();
  void RequestAdmobRewardBasedVideo();
  engine::DisplayAdSdk& Network() const;
};

}  // namespace Admob
