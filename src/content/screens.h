// The scenes around play and the play scene's own screen layer: consent, splash, main menu and
// loading scenes, and the additions to "GamePlay" (HUD controls, dialogs, level landscapes,
// mission lighting, camera rigs and the goal that ends a level).
#pragma once

#include "platform/engine.h"

class RemoveAdsOffer;

namespace content {

// The two scene names the game never loads by name; the first of the scene list is consent.
inline constexpr const char* kPrivacyScene = "Privacy";
inline constexpr const char* kSplashScene = "Splash";

// The privacy policy page the consent panel links to.
inline constexpr const char* kPrivacyPolicyUrl = "https://example.com/digsite/privacy";

// Levels of the menus: ten buttons, ten landscapes.
inline constexpr int kLevelCount = 10;

void BuildPrivacy(engine::Engine& e);
void BuildSplash(engine::Engine& e);
void BuildMainMenu(engine::Engine& e);
void BuildLoading(engine::Engine& e);

// The "remove ads" question under `parent`, shown by the offer; returns its KEEP button.
engine::Button& RemoveAdsQuestion(engine::Engine& e, engine::Transform* parent,
                                  RemoveAdsOffer& offer);

// Adds the play screen to the play scene; called by BuildGamePlay once the HUD, the truck and
// the build site exist.
void AddPlayScreen(engine::Engine& e);
// The play scene's back button over every screen and panel of it; called once all are built.
void AddBackButton(engine::Engine& e);

}  // namespace content
