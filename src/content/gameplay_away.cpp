// The "Welcome back" panel of the play scene: what the crew earned while the player was away,
// with COLLECT and COLLECT X2. It has a canvas of its own above the HUD; as a dialog it waits
// while any other dialog of the scene shows.
#include "ads/ads.h"
#include "content/gameplay.h"
#include "content/kit.h"
#include "progress/away_earnings.h"

namespace content {

void BuildWelcomeBack(engine::Engine& e) {
  auto& away = e.CreateObject("AwayEarnings").AddComponent<AwayEarnings>();
  auto& canvas = UiCanvas(e, "WelcomeBack", 5);
  auto& dim = UiImage(e, "pnWelcomeBack", &canvas.transform(), Fill(), {0, 0, 0, 0.55f});
  dim.gameObject().AddComponent<engine::Dialog>();
  auto& box = UiImage(e, "Window", &dim.transform(), At({0.5f, 0.5f}, {0, 60}, {860, 820}),
                      palette::kPanelSolid, 40);
  auto* bt = &box.transform();
  UiText(e, "Title", bt, At({0.5f, 1}, {0, -100}, {800, 110}), "Welcome back", 66, palette::kGold,
         engine::TextAlign::kCenter, true);
  away.timeAwayTxt =
      &ShrinkToFit(UiText(e, "TimeAway", bt, At({0.5f, 1}, {0, -210}, {800, 70}), "", 44));
  UiText(e, "Earned", bt, At({0.5f, 1}, {0, -290}, {800, 60}), "Your crew earned", 40);
  away.earnedTxt = &ShrinkToFit(UiText(e, "Amount", bt, At({0.5f, 1}, {0, -390}, {800, 120}), "",
                                       96, palette::kGold, engine::TextAlign::kCenter, true));
  UiText(e, "Note", bt, At({0.5f, 1}, {0, -480}, {800, 50}), "at half pace, for up to 2 hours away",
         32, {0.85f, 0.88f, 0.95f, 1});
  auto& collect =
      UiButton(e, "BtnCollect", bt, At({0.5f, 0}, {-200, 130}, {340, 160}), palette::kButtonBlue,
               "COLLECT", away, engine::Ref<&AwayEarnings::Collect>, 52);
  auto& collect_x2 =
      UiButton(e, "BtnCollectX2", bt, At({0.5f, 0}, {200, 130}, {340, 160}), palette::kButtonGreen,
               "COLLECT X2", away, engine::Ref<&AwayEarnings::CollectDouble>, 44);
  away.collectDoubleBtn = &collect_x2.gameObject();
  FollowVideo(e, dim.gameObject(), collect_x2, bt, {200, 240}, &collect);
  dim.gameObject().SetActive(false);
  away.pnWelcomeBack = &dim.gameObject();

  // COLLECT X2 asks whichever mediator holds the role, as the economy's adverts do; it shows
  // only where a video can come: adverts not removed and the privacy policy accepted.
  away.videoAvailable.Connect(away, [&away](bool& available) {
    Tavlin::Ads* ads = Tavlin::Ads::Instance.get(away.engine());
    available = ads && ads->AdvertsOffered();
  });
  away.videoWanted.Connect(away, [&away](std::function<void()> reward) {
    if (auto* ads = Tavlin::Ads::Instance.get(away.engine())) ads->ShowVideoFor(std::move(reward));
  });
}

}  // namespace content
