// The ad mediator: claiming the role, setting the networks up, the two rotations, the banner,
// the ads switch and the store pages.
#include "ads/ads.h"

#include "ads/admob_ads.h"
#include "ads/unity_adv.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "progress/keys.h"

namespace Tavlin {

std::span<const engine::Operation> Ads::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&Ads::ShowInterstitial>("ShowInterstitial"),
      engine::Op<&Ads::ShowVideo>("ShowVideo"),
      engine::Op<&Ads::Show_Admob_Native_Banner>("Show_Admob_Native_Banner"),
      engine::Op<&Ads::Hide_FB_Banner>("Hide_FB_Banner"),
      engine::Op<&Ads::RemoveAds>("RemoveAds"),
      engine::Op<&Ads::RateUs>("RateUs"),
      engine::Op<&Ads::MoreGames>("MoreGames"),
  };
  return ops;
}

void Ads::Awake() {
  engine().DontDestroyOnLoad(gameObject());
  if (!Instance.get(engine())) {
    Instance.Set(*this);
    // Found now as well as at the start, so that a banner asked for by a component that starts
    // before the mediator still reaches the display network.
    FindAdapters();
    return;
  }
  // A mediator already serves the run: this one goes, with its adapters, and does nothing.
  engine().Destroy(gameObject());
}

void Ads::FindAdapters() {
  admob = gameObject().GetComponent<Admob::AdmobAds>();
  unityAdv = gameObject().GetComponent<UnityAds::UnityAdv>();
}

void Ads::Start() {
  FindAdapters();
  engine().app().sleepTimeout = engine::AppServices::kNeverSleep;
  if (AdsRemoved()) return;
  // No network hears of the player before they have accepted the privacy policy.
  if (!ConsentGiven()) {
    StartCoroutine(SetUpOnceConsented());
    return;
  }
  SetUpNetworks();
}

engine::Routine Ads::SetUpOnceConsented() {
  while (!ConsentGiven()) co_await engine::Wait(0);
  // Ads removed in the meantime still means no network.
  if (!AdsRemoved()) SetUpNetworks();
}

void Ads::SetUpNetworks() {
  if (networksSetUp_) return;
  networksSetUp_ = true;
  // A missing adapter leaves its network idle; the other one is still set up.
  if (GP_Unity_Id && unityAdv) unityAdv->InitializeUnityAds(*GP_Unity_Id);
  if (GP_Admob_App_Id && admob) admob->InitializeAds(*GP_Admob_App_Id);
  if (GP_Admob_Interstitial && admob) admob->AdmobInterstitial(*GP_Admob_Interstitial);
  if (GP_Admob_Rewarded && admob) admob->AdmobRewarded(*GP_Admob_Rewarded);
}

void Ads::ShowInterstitial() {
  if (AdsRemoved() || !ConsentGiven() || show_Interstitial.empty()) return;
  // A sequence shortened while running starts over instead of reading past its end.
  if (interCount >= static_cast<int>(show_Interstitial.size())) interCount = 0;
  switch (show_Interstitial[static_cast<size_t>(interCount)]) {
    case Show_Interstitial::Admob:
      // No display adapter, or no interstitial on it, is an expected refusal, not a fault.
      if (admob && admob->ShowAdmobInterstitial())
        engine().log().Info("Admob Interstitial");
      else
        engine().log().Info("Admob Interstitial NOT Available");
      break;
    case Show_Interstitial::Empty:
      engine().log().Info("empty interstitial");
      break;
    default:
      break;
  }
  if (++interCount >= static_cast<int>(show_Interstitial.size())) interCount = 0;
}

void Ads::ShowVideo() {
  ShowVideoFor({});
}

void Ads::ShowVideoFor(std::function<void()> reward) {
  if (AdsRemoved() || !ConsentGiven() || show_Video.empty()) return;
  if (videoCount >= static_cast<int>(show_Video.size())) videoCount = 0;
  // One entry per request, shown or not: there is no fallback to the next entry.
  switch (show_Video[static_cast<size_t>(videoCount)]) {
    case Show_Video::Empty:
      engine().log().Info("empty video sequences");
      break;
    case Show_Video::AdmobRewarded:
      engine().log().Info("Admob Rewarded");
      if (admob) admob->ShowAdmobRewarded();
      break;
    case Show_Video::Unity:
      engine().log().Info("Unity");
      if (unityAdv) unityAdv->ShowUnityInterstitial();
      break;
    case Show_Video::Unity1:
      engine().log().Info("Unity1");
      if (unityAdv) unityAdv->ShowUnityInterstitial_Failover();
      break;
    case Show_Video::UnityRewarded:
      engine().log().Info("Unity Rewarded");
      if (unityAdv) unityAdv->ShowUnityRewarded(std::move(reward));
      break;
    default:
      break;
  }
  if (++videoCount >= static_cast<int>(show_Video.size())) videoCount = 0;
}

void Ads::Show_Admob_Native_Banner() {
  if (AdsRemoved() || !ConsentGiven()) return;
  const char* word = nullptr;
  switch (admob_Banner) {
    case Admob_Banner::Banner:
      word = "Normal";
      break;
    case Admob_Banner::MediumRectangle:
      word = "Medium";
      break;
    case Admob_Banner::SmartBanner:
      word = "Smart";
      break;
    default:
      return;
  }
  if (admob) admob->AdmobBanner(GP_Admob_Banner, word);
}

// The second banner network is retired; removing adverts still says it hides its banner.
void Ads::Hide_FB_Banner() {
  engine().log().Info("Banner Blocked");
}

void Ads::RemoveAds() {
  engine().prefs().SetInt(keys::kRemoveAds, 1);
  Hide_FB_Banner();
}

bool Ads::AdsRemoved() {
  return engine().prefs().GetInt(keys::kRemoveAds, keys::kRemoveAdsDefault) == 1;
}

bool Ads::AdvertsOffered() {
  return !AdsRemoved() && ConsentGiven();
}

bool Ads::VideoReady() {
  if (!AdvertsOffered() || show_Video.empty()) return false;
  // The entry the next request takes, as ShowVideoFor reads it.
  const int next = videoCount < static_cast<int>(show_Video.size()) ? videoCount : 0;
  switch (show_Video[static_cast<size_t>(next)]) {
    case Show_Video::AdmobRewarded:
      return admob && admob->RewardedLoaded();
    case Show_Video::Unity:
      return unityAdv && unityAdv->InterstitialReady();
    case Show_Video::Unity1:
      return unityAdv && unityAdv->FailoverReady();
    case Show_Video::UnityRewarded:
      return unityAdv && unityAdv->RewardedReady();
    default:
      return false;
  }
}

bool Ads::ConsentGiven() {
  return engine().prefs().GetInt(keys::kPrivacy, keys::kPrivacyDefault) == 1;
}

void Ads::RateUs() {
  engine().app().OpenURL(storeAppPage + GP_Bundle_Id);
}

void Ads::MoreGames() {
  switch (googlePlayAccount) {
    case GooglePlayAccount::QuenbyStudio:
      engine().app().OpenURL(storeDeveloperPageById);
      break;
    case GooglePlayAccount::TavlinGames:
      engine().app().OpenURL(storeDeveloperPageByName);
      break;
    default:
      break;
  }
}

}  // namespace Tavlin
