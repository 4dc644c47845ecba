// Video network adapter: initialisation, the placement fallbacks and the rewarded result.
#include "ads/unity_adv.h"

#include "platform/engine.h"

namespace UnityAds {

// Fetched from the engine at each use, so the adapter stores no reference to the SDK.
engine::VideoAdSdk& UnityAdv::Network() const {
  return engine::VideoAdNetwork(engine());
}

// The rewarded flag follows the first placement alone, so it can be false while RewardedReady,
// which tries all four, returns true.
void UnityAdv::Update() {
  engine::VideoAdSdk& net = Network();
  isUnityInterstitialAvailable = net.IsReady(interPlacementId) || net.IsReady(interPlacementId1);
  isUnityRewardedAvailable = net.IsReady(placementId);
}

// The placement names are set here, so this call has to come before the show and ready methods
// that use them.
void UnityAdv::InitializeUnityAds(const std::string& id) {
  Network().Initialize(id, testMode);
  _Start();
}

void UnityAdv::_Start() {
  placementId = "Rewarded_Android";
  placementId1 = "Rewarded_Android1";
  placementId2 = "Rewarded_Android2";
  placementId3 = "Rewarded_Android3";
  interPlacementId = "Interstitial_Android";
  interPlacementId1 = "Interstitial_Android1";
}

void UnityAdv::ShowUnityRewarded(std::function<void()> reward) {
  engine::ShowOptions options;
  // The network may report after this component is gone. The callback therefore tests the token
  // before it touches `this`; a late result is dropped, and its reward with it.
  options.resultCallback = [this, alive = lifetime(),
                            reward = std::move(reward)](engine::ShowResult result) {
    if (!alive.expired()) HandleShowResult(result, reward);
  };
  // The first placement that has a video ready is shown; with none ready nothing happens.
  const struct {
    // These are references to the members, not copies, and the table is used only within this
    // call.
    const std::string& placement;
    const char* line;
  } order[] = {{placementId, "First Rewarded"},
               {placementId1, "Second Rewarded"},
               {placementId2, "Third Rewarded"},
               {placementId3, "Forth Rewarded"}};
  engine::VideoAdSdk& net = Network();
  for (const auto& p : order) {
    if (!net.IsReady(p.placement)) continue;
    net.Show(p.placement, options);
    engine().log().Info(p.line);
    // One request shows one video. If the first placement is not ready and the second is, the
    // second plays and the last two are not asked.
    return;
  }
}

void UnityAdv::ShowUnityInterstitial() {
  const engine::ShowOptions options;  // no callback: an interstitial's result is never reported
  engine::VideoAdSdk& net = Network();
  if (net.IsReady(interPlacementId))
    net.Show(interPlacementId, options);
  else if (net.IsReady(interPlacementId1))
    net.Show(interPlacementId1, options);
}

// Goes straight to the second interstitial placement without trying the first.
void UnityAdv::ShowUnityInterstitial_Failover() {
  const engine::ShowOptions options;
  engine::VideoAdSdk& net = Network();
  if (net.IsReady(interPlacementId1)) net.Show(interPlacementId1, options);
}

// Tests the same four placements as ShowUnityRewarded. Keep the two lists in step, or a video
// could be promised that the show call does not find.
bool UnityAdv::RewardedReady() {
  engine::VideoAdSdk& net = Network();
  for (const std::string* p : {&placementId, &placementId1, &placementId2, &placementId3})
    if (net.IsReady(*p)) return true;
  return false;
}

bool UnityAdv::InterstitialReady() {
  engine::VideoAdSdk& net = Network();
  return net.IsReady(interPlacementId) || net.IsReady(interPlacementId1);
}

bool UnityAdv::FailoverReady() {
  return Network().IsReady(interPlacementId1);
}

void UnityAdv::HandleShowResult(engine::ShowResult result, const std::function<void()>& reward) {
  switch (result) {
    case engine::ShowResult::kFinished:
      engine().log().Info("Reward the player");
      // An empty function tests false, so a finished video either runs the given reward or emits
      // the signal, not both.
      if (reward)
        reward();
      else
        videoFinished.Emit();
      break;
    case engine::ShowResult::kSkipped:
      engine().log().Warning("Video was skipped - Do NOT reward the player");
      break;
    case engine::ShowResult::kFailed:
      engine().log().Error("Video failed to show");
      break;
    default:
      break;
  }
}

}  // namespace UnityAds
