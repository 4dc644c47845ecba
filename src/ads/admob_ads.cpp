// Display network adapter: creating and loading each advert, showing it, and the load events.
#include "ads/admob_ads.h"

#include "platform/engine.h"
#include "platform/instance.h"

namespace Admob {

namespace {

// Handlers the network holds outlive nothing: once the adapter is gone they do nothing.
template <class Args>
typename engine::AdEvent<Args>::Handler Bound(AdmobAds* self, std::weak_ptr<const void> alive,
                                              void (AdmobAds::*handler)(engine::DisplayAd&,
                                                                        const Args&)) {
  // The token is tested before self is touched, since self is a raw pointer that may dangle by the
  // time the network raises the event.
  return [self, alive = std::move(alive), handler](engine::DisplayAd& sender, const Args& args) {
    if (!alive.expired()) (self->*handler)(sender, args);
  };
}

}  // namespace

// Looked up on each call rather than stored, so the adapter needs no set-up order of its own; the
// first lookup creates the sandbox.
engine::DisplayAdSdk& AdmobAds::Network() const {
  return engine::DisplayAdNetwork(engine());
}

void AdmobAds::InitializeAds(const std::string& id) {
  // Nothing here stops a second call; the mediator's SetUpNetworks runs its body once and calls
  // this before it requests the interstitial and the rewarded video.
  Network().Initialize(id);
}

void AdmobAds::AdmobBanner(const std::string& id, const std::string& size) {
  RequestAdmobBanner(id, size);
}

void AdmobAds::RequestAdmobBanner(const std::string& id, const std::string& size) {
  engine().log().Info("Loading Admob Banner");
  // A new view each time; the previous one is neither hidden nor destroyed.
  if (size == "Smart")
    bannerView =
        Network().CreateBannerView(id, engine::AdSize::SmartBanner(), engine::AdPosition::kTop);
  else if (size == "Medium")
    bannerView = Network().CreateBannerView(id, engine::AdSize::MediumRectangle(),
                                            engine::AdPosition::kBottomRight);
  else if (size == "Normal")
    bannerView = Network().CreateBannerView(id, engine::AdSize::Banner(), engine::AdPosition::kTop);
  // Null only when no banner was created before and the size word matched none of the three, for
  // example "Large" as the very first request.
  if (!bannerView) return;
  // Both handlers go on before LoadAd, so an event raised as early as the call itself would still
  // reach them.
  bannerView->OnAdLoaded.Add(Bound(this, lifetime(), &AdmobAds::HandleOnAdLoaded));
  bannerView->OnAdFailedToLoad.Add(
      Bound(this, lifetime(), &AdmobAds::HandleOnBannerAdFailedToLoad));
  const engine::AdRequest request;
  bannerView->LoadAd(request);
}

void AdmobAds::HandleOnAdLoaded(engine::DisplayAd& /*sender*/,
                                const engine::AdEventArgs& /*args*/) {
  // The sender is ignored, so the flag reflects the latest banner event to arrive, whichever view
  // raised it.
  isAdmobBannerAvailable = true;
  engine().log().Info("HandleAdLoaded event received");
}

void AdmobAds::HandleOnBannerAdFailedToLoad(engine::DisplayAd& /*sender*/,
                                            const engine::AdFailedToLoadEventArgs& args) {
  isAdmobBannerAvailable = false;
  engine().log().Info("HandleFailedToReceiveAd event received with message: " + args.Message);
}

void AdmobAds::HideBanner() {
  // Reaches only the view held now; one replaced by a later request is no longer known here.
  if (bannerView) bannerView->Hide();
}

void AdmobAds::AdmobInterstitial(const std::string& id) {
  // Stored before the request, which takes no argument and reads the id from this field.
  interId = id;
  RequestAdmobInterstitial();
}

void AdmobAds::RequestAdmobInterstitial() {
  engine().log().Info("Loading Admob Interstitial");
  // A new object per request replaces the earlier one, so each gets its handlers once.
  // isAdmobInterAvailable keeps its old value until one of them runs.
  interstitial = Network().CreateInterstitial(interId);
  interstitial->OnAdLoaded.Add(Bound(this, lifetime(), &AdmobAds::HandleOnInterstitialAdLoaded));
  interstitial->OnAdFailedToLoad.Add(
      Bound(this, lifetime(), &AdmobAds::HandleOnInterstitialAdFailedToLoad));
  const engine::AdRequest request;
  interstitial->LoadAd(request);
}

void AdmobAds::HandleOnInterstitialAdLoaded(engine::DisplayAd& /*sender*/,
                                            const engine::AdEventArgs& /*args*/) {
  isAdmobInterAvailable = true;
  engine().log().Info("HandleAdLoaded event received");
}

void AdmobAds::HandleOnInterstitialAdFailedToLoad(engine::DisplayAd& /*sender*/,
                                                  const engine::AdFailedToLoadEventArgs& args) {
  // Only the flag changes: the interstitial object stays, so ShowAdmobInterstitial still passes
  // its null check after a failed load.
  isAdmobInterAvailable = false;
  engine().log().Info("HandleFailedToReceiveAd event received with message: " + args.Message);
}

bool AdmobAds::ShowAdmobInterstitial() {
  // Whether it has loaded is the network's business; only a missing one is refused.
  if (!interstitial) return false;
  interstitial->Show();
  // True means the request was handed to the network, not that an advert appeared; the mediator
  // uses it only to pick its log line.
  return true;
}

void AdmobAds::AdmobRewarded(const std::string& id) {
  // Kept because ShowAdmobRewarded later requests the next video with the same id.
  rewardedId = id;
  RequestAdmobRewardBasedVideo();
}

void AdmobAds::RequestAdmobRewardBasedVideo() {
  engine().log().Info("Loading Admob Rewarded Video");
  // Fetched once and kept, as the network returns the same object every time; only LoadAd is
  // repeated.
  if (!rewardBasedVideo) rewardBasedVideo = Network().RewardBasedVideo();
  const engine::AdRequest request;
  rewardBasedVideo->LoadAd(request, rewardedId);
}

bool AdmobAds::RewardedLoaded() const {
  // The null test comes first, so asking before any rewarded request gives false.
  return rewardBasedVideo && rewardBasedVideo->IsLoaded();
}

void AdmobAds::ShowAdmobRewarded() {
  // When nothing is loaded this returns without a new request; an earlier one may still be
  // loading.
  if (!RewardedLoaded()) return;
  rewardBasedVideo->Show();
  // The next video loads while this one plays.
  RequestAdmobRewardBasedVideo();
}

}  // namespace Admob
