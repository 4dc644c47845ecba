// The ad mediator: the game's one entry point for adverts. It sits on one scene object with the
// two network adapters, survives scene loads, and the first one created serves the whole run
// (a later one removes itself). Two rotating sequences set in the scene choose which network
// serves each interstitial and each video request; the stored "removeAds" switch turns every
// advert off. It also opens the store pages for rating the game and for the maker's games.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/instance.h"
#include "platform/routine.h"

namespace Admob {
class AdmobAds;
}
namespace UnityAds {
class UnityAdv;
}

namespace Tavlin {

enum class Admob_Banner : int { Banner = 0, MediumRectangle = 1, SmartBanner = 2 };
enum class FB_Banner : int { BANNER_HEIGHT_50 = 0, BANNER_HEIGHT_90 = 1, RECTANGLE_HEIGHT_250 = 2 };
enum class Show_Interstitial : int { Empty = 0, Admob = 1, Facebook_Depricated = 2 };
enum class Show_Video : int {
  Empty = 0,
  AdmobRewarded = 1,
  FacbookRewarded_Depricated = 2,
  Unity = 3,
  Unity1 = 4,
  UnityRewarded = 5
};
enum class GooglePlayAccount : int { QuenbyStudio = 0, TavlinGames = 1 };

class Ads : public engine::Component {
  ENGINE_COMPONENT(Ads)
 public:
  // --- set in the scene ---
  Admob_Banner admob_Banner = Admob_Banner::Banner;
  FB_Banner fB_Banner = FB_Banner::BANNER_HEIGHT_50;  // retired banner network; unread
  std::vector<Show_Interstitial> show_Interstitial;   // who serves the 1st, 2nd, ... request
  std::vector<Show_Video> show_Video;
  bool banner = false;  // unread
  GooglePlayAccount googlePlayAccount = GooglePlayAccount::QuenbyStudio;
  // Ids of the two networks. An absent id skips that network's set-up or first load; an empty
  // one counts as present and is passed on.
  std::optional<std::string> GP_Admob_App_Id;
  std::string GP_Admob_Banner;
  std::optional<std::string> GP_Admob_Interstitial;
  std::optional<std::string> GP_Admob_Rewarded;
  std::string GP_Bundle_Id;  // the game's package id in the store, for RateUs
  std::optional<std::string> GP_Unity_Id;
  // The other store's developer page, kept among the store links (all https).
  std::string AS_More_Games = "https://apps.apple.com/developer/id0000000000";  // placeholder id
  std::string GP_More_Games = "https://play.google.com/store/apps/developer?id=Tavlin+Games";

  // The adapters on the same object, found when the mediator starts.
  Admob::AdmobAds* admob = nullptr;
  UnityAds::UnityAdv* unityAdv = nullptr;

  // The one live mediator.
  static constexpr engine::ManagerSlot<Ads> Instance{"Ads.Instance"};

 private:
  // Next entry of each sequence; in memory only, from 0 at every launch.
  int interCount = 0;
  int videoCount = 0;

 public:
  // Store pages (settings): RateUs appends GP_Bundle_Id to the app page; MoreGames opens the
  // developer page by numeric id or by name, after googlePlayAccount.
  std::string storeAppPage = "https://play.google.com/store/apps/details?id=";
  std::string storeDeveloperPageById =
      "https://play.google.com/store/apps/dev?id=0000000000000000000";  // placeholder id
  std::string storeDeveloperPageByName =
      "https://play.google.com/store/apps/developer?id=Tavlin+Games";

  void Awake() override;
  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  void ShowInterstitial();
  void ShowVideo();
  // The same request on behalf of another reward than the level's: a finished rewarded video
  // then runs `reward` instead of the economy's doubled level reward.
  void ShowVideoFor(std::function<void()> reward);
  void Show_Admob_Native_Banner();
  void Hide_FB_Banner();
  void RemoveAds();
  // Whether the stored switch has turned every advert off.
  bool AdsRemoved();
  // Whether an advert can be asked for at all: not removed, and the privacy policy accepted.
  // Otherwise every request is refused, so a button that asks for one is not shown.
  bool AdvertsOffered();
  // Whether the next video request shows a video now: offered, and the network its turn in
  // the sequence goes to has one loaded.
  bool VideoReady();
  // Whether the player has accepted the privacy policy; until then no network is set up and no
  // advert is asked for.
  bool ConsentGiven();
  void RateUs();
  void MoreGames();

 private:
  void FindAdapters();
  void SetUpNetworks();
  // Waits for the player's consent, then sets the networks up.
  engine::Routine SetUpOnceConsented();
  bool networksSetUp_ = false;
};

}  // namespace Tavlin
