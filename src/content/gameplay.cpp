// Assembles the play scene from its pieces: the world, the dig site, the HUD, the play screen
// and the welcome-back panel.
#include "content/gameplay.h"

#include <algorithm>

#include "ads/ads.h"
#include "ads/mediator_object.h"
#include "ads/unity_adv.h"
#include "construction/build_manager.h"
#include "construction/building_ai.h"
#include "content/goal_line.h"
#include "content/kit.h"
#include "content/screens.h"
#include "digging/dig_manager.h"
#include "hud/advert_button.h"
#include "hud/play_feedback.h"
#include "platform/navigation.h"
#include "progress/economy.h"

namespace content {

void BuildWorld(engine::Engine& e) {
  auto& env = e.environment();
  env.ambientColor = {0.55f, 0.58f, 0.65f, 1};
  env.skyMaterial = Mat("Sky", {0.53f, 0.78f, 0.96f, 1});

  auto& cam = e.CreateObject("Main Camera");
  cam.AddComponent<engine::Camera>().fieldOfView = 55;
  cam.transform().set_position({0, 26, -13});
  cam.transform().set_eulerAngles({52, 0, 0});

  auto& sun = e.CreateObject("Sun");
  auto& light = sun.AddComponent<engine::Light>();
  light.intensity = 1.1f;
  light.color = {1, 0.97f, 0.9f, 1};
  sun.transform().set_eulerAngles({55, -35, 0});

  // The grass under the whole town: 126 x 136 m. Men, truck and bulldozers walk on the dig
  // site's apron and on the streets (the build site marks those), not across lawns and plots.
  auto& ground = Shape(e, "Ground", nullptr, {0, 0, 44}, {126, 1, 136},
                       Mat("Grass", palette::kGrass, "grass"), engine::Mesh::kPlane);
  ground.GetComponent<engine::MeshRenderer>()->castShadows = false;
  Node(e, "DigSiteApron", nullptr, {0, 0, 6}).transform().set_localScale({32, 1, 24});
  e.Find("DigSiteApron")->AddComponent<engine::NavGround>();
}

void ConnectPlayScene(DigManager& dig, Economy& economy, BuildManager& site) {
  // The road of a dug block: strokes pay, a full block goes to the truck, a loaded one shrinks
  // away, and the cubes it becomes take the colour of the dig site's next ground.
  dig.strokeToPay.Connect(economy, &Economy::AddCoinsAt);
  dig.blockFull.Connect(site, &BuildManager::AddTarget);
  site.blockLoaded.Connect(dig, &DigManager::CompressDiggedBlock);
  for (engine::Transform* b : site.building)
    if (auto* building = b ? b->gameObject().GetComponent<BuildingAI>() : nullptr)
      building->cubeColourWanted.Connect(dig, [&dig](std::shared_ptr<engine::Material>& colour) {
        colour = dig.DiggingAreaMaterial();
      });
  // Upgrades the dig site carries out.
  economy.speedBought.Connect(dig, &DigManager::IncreaseDiggersSpeed);
  economy.diggerBought.Connect(dig, &DigManager::AddWorker);
  economy.diggerRoomAsked.Connect(dig, [&dig](bool& room) { room = dig.HasRoomForMan(); });
  economy.diggerRoomLeftAsked.Connect(dig, [&dig](int& left) { left = dig.RoomForMen(); });
  // Adverts go to whichever mediator holds the role when one is wanted: it survives scene
  // loads, and a second one made with this scene removes itself.
  economy.bannerWanted.Connect(economy, [&economy] {
    if (auto* ads = Tavlin::Ads::Instance.get(economy.engine())) ads->Show_Admob_Native_Banner();
  });
  economy.videoWanted.Connect(economy, [&economy] {
    if (auto* ads = Tavlin::Ads::Instance.get(economy.engine())) ads->ShowVideo();
  });
  economy.interstitialWanted.Connect(economy, [&economy] {
    if (auto* ads = Tavlin::Ads::Instance.get(economy.engine())) ads->ShowInterstitial();
  });
  if (Tavlin::Ads* ads = Tavlin::ServingMediator(economy.engine()))
    if (auto* video = ads->gameObject().GetComponent<UnityAds::UnityAdv>())
      video->videoFinished.Connect(economy, &Economy::RewardThePlayer);
  // What the player sees and hears of it: each payment rises from the block being dug, claims
  // and finished buildings are celebrated.
  if (auto* feedback = economy.gameObject().GetComponent<PlayFeedback>()) {
    economy.paid.Connect(*feedback, [feedback](float amount, engine::Vec3 at) {
      feedback->Payment(amount, at + engine::Vec3{0, 2.0f, 0});
    });
    economy.rewardClaimed.Connect(*feedback, &PlayFeedback::RewardClaimed);
    for (engine::Transform* b : site.building)
      if (auto* building = b ? b->gameObject().GetComponent<BuildingAI>() : nullptr)
        building->finished.Connect(*feedback, [feedback](BuildingAI& done) {
          float top = 0;
          for (engine::Transform* p : done.partPos)
            if (p) top = std::max(top, p->position().y - done.transform().position().y);
          feedback->BuildingFinished(done.transform().position(), top);
        });
  }
}

AdvertButton& FollowVideo(engine::Engine& e, engine::GameObject& holder, engine::Button& button,
                          engine::Transform* parent, Vec2 reason_at, engine::Button* partner) {
  auto& follow = holder.AddComponent<AdvertButton>();
  follow.button = &button;
  if (partner) follow.partner = partner->gameObject().GetComponent<engine::RectTransform>();
  follow.reason = &UiText(e, "VideoWaiting", parent, At({0.5f, 0}, reason_at, {400, 50}),
                          "No video ready yet", 32, {0.85f, 0.88f, 0.95f, 1});
  follow.reason->gameObject().SetActive(false);
  follow.stateWanted.Connect(follow, [&follow](AdvertButton::State& state) {
    Tavlin::Ads* ads = Tavlin::Ads::Instance.get(follow.engine());
    state.offered = ads && ads->AdvertsOffered();
    state.ready = state.offered && ads->VideoReady();
  });
  return follow;
}

AdvertButton& FollowInterstitial(engine::GameObject& holder, engine::Button& button) {
  auto& follow = holder.AddComponent<AdvertButton>();
  follow.button = &button;
  // The interstitial's turn may be an empty one; the button acts wherever adverts are offered.
  follow.stateWanted.Connect(follow, [&follow](AdvertButton::State& state) {
    Tavlin::Ads* ads = Tavlin::Ads::Instance.get(follow.engine());
    state.offered = state.ready = ads && ads->AdvertsOffered();
  });
  return follow;
}

void BuildGamePlay(engine::Engine& e) {
  Tavlin::BuildMediator(e);
  BuildWorld(e);
  DigManager& dm = BuildDigSite(e);
  BuildManager& site = BuildSite(e, dm);
  Economy& economy = BuildHud(e);
  AddPlayScreen(e);
  BuildNewTown(e, dm, economy, site);
  BuildWelcomeBack(e);
  AddBackButton(e);
  BuildGoalLine(e, site, economy);
  ConnectPlayScene(dm, economy, site);
}

}  // namespace content
