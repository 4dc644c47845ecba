// The play scene "GamePlay": the dig site, the economy and its HUD, and (as the game grows) the
// build site. Each piece is built by its own function so the layout stays readable.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

class AdvertButton;
class BuildManager;
class DigManager;
class Economy;

namespace content {

// Where things stand, in metres. The dig pit lies in front of the camera, the street of
// buildings behind it, the truck's road between them.
namespace layout {
inline constexpr float kPitCentreX = 0;
inline constexpr float kPitCentreZ = 6;
inline constexpr float kPitWidth = 12;  // x
inline constexpr float kPitDepth = 8;   // z
inline constexpr int kAreaCount = 21;
inline constexpr int kTargetsPerArea = 61;
inline constexpr int kDiggerMen = 10;
inline constexpr int kDugBlocks = 10;
}  // namespace layout

void BuildGamePlay(engine::Engine& e);

// Pieces of the play scene.
void BuildWorld(engine::Engine& e);
DigManager& BuildDigSite(engine::Engine& e);
Economy& BuildHud(engine::Engine& e);
BuildManager& BuildSite(engine::Engine& e, DigManager& dm);
// FOUND A NEW TOWN: its button, preview, confirmation and the new town's greeting; and the
// record of the game (statistics, achievements, upgrade milestones), counting what the dig
// site and the economy announce.
void BuildNewTown(engine::Engine& e, DigManager& dig, Economy& economy, BuildManager& site);
// The "Welcome back" panel; built last, once every other dialog of the scene exists.
void BuildWelcomeBack(engine::Engine& e);
// An advert's button over the panel `holder`, following the mediator: a rewarded video's
// (the X2 claims) with the reason line "No video ready yet" under `parent`, or the HUD's
// interstitial.
AdvertButton& FollowVideo(engine::Engine& e, engine::GameObject& holder, engine::Button& button,
                          engine::Transform* parent, engine::Vec2 reason_at,
                          engine::Button* partner = nullptr);
AdvertButton& FollowInterstitial(engine::GameObject& holder, engine::Button& button);
// Where the subsystems meet: each announcement of one goes to the one that acts on it.
void ConnectPlayScene(DigManager& dig, Economy& economy, BuildManager& site);

}  // namespace content
