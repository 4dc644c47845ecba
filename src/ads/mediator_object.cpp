// The mediator's object and its scene settings.
#include "ads/mediator_object.h"

#include "ads/admob_ads.h"
#include "ads/ads.h"
#include "ads/unity_adv.h"
#include "platform/engine.h"

namespace Tavlin {

Ads* ServingMediator(engine::Engine& engine) {
  if (Ads* earlier = Ads::Instance.get(engine)) return earlier;
  engine::GameObject* o = engine.Find("Ads");
  return o ? o->GetComponent<Ads>() : nullptr;
}

void BuildMediator(engine::Engine& engine) {
  engine::GameObject& o = engine.CreateObject("Ads");
  // The adapters first: a mediator made outside a scene load finds them at its creation step.
  o.AddComponent<UnityAds::UnityAdv>();
  o.AddComponent<Admob::AdmobAds>();
  Ads& ads = o.AddComponent<Ads>();

  ads.admob_Banner = Admob_Banner::Banner;
  ads.fB_Banner = FB_Banner::BANNER_HEIGHT_50;
  // The display network's interstitial loads once per launch, so it leads its rotation.
  ads.show_Interstitial = {Show_Interstitial::Admob, Show_Interstitial::Empty};
  // Three double claims in four offer a rewarded video that pays; the third shows a plain
  // video advert, which pays nothing.
  ads.show_Video = {Show_Video::UnityRewarded, Show_Video::UnityRewarded, Show_Video::Unity,
                    Show_Video::UnityRewarded};
  ads.banner = true;
  ads.googlePlayAccount = GooglePlayAccount::TavlinGames;

  // The display network's public test ids (its sample application's), never live ones.
  ads.GP_Admob_App_Id = "ca-app-pub-3940256099942544~3347511713";
  ads.GP_Admob_Banner = "ca-app-pub-3940256099942544/6300978111";
  ads.GP_Admob_Interstitial = "ca-app-pub-3940256099942544/1033173712";
  ads.GP_Admob_Rewarded = "ca-app-pub-3940256099942544/5224354917";
  ads.GP_Bundle_Id = "com.example.digsite";  // placeholder package id
  ads.GP_Unity_Id = "0000000";               // placeholder game id of the video network

  ads.storeAppPage = "https://play.google.com/store/apps/details?id=";
  ads.storeDeveloperPageById =
      "https://play.google.com/store/apps/dev?id=0000000000000000000";  // placeholder id
  ads.storeDeveloperPageByName = "https://play.google.com/store/apps/developer?id=Tavlin+Games";
}

}  // namespace Tavlin
