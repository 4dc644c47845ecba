// The scenes around play and the play scene's own screen layer: consent, splash, main menu and
// loading scenes, and the additions to "GamePlay" (HUD controls, dialogs, level landscapes,
// mission lighting, camera rigs and the goal that ends a level).
#pragma once

#include "content/kit.h"
#include "platform/engine.h"

#include <string>
#include <vector>

#include "screens/policy_reader.h"

class RemoveAdsOffer;
class SaveScreens;

namespace content {

// The two scene names the game never loads by name; the first of the scene list is consent.
inline constexpr const char* kPrivacyScene = "Privacy";
inline constexpr const char* kSplashScene = "Splash";

// A publisher's own privacy policy page, opened instead of the game's text where it is set
// (https only); empty: the game's own text (PrivacyPages), a page of the site in a browser.
inline constexpr const char* kPrivacyPolicyUrl = "";

// The game's privacy policy, page by page; web/site/privacy.html says the same.
const std::vector<PolicyReader::Page>& PrivacyPages();
// The panel that pages through the policy, hidden, last under `parent` (so over the rest of
// its canvas), and its reader; `url` as kPrivacyPolicyUrl.
PolicyReader& AddPolicyReader(engine::Engine& e, engine::Transform* parent, const std::string& url);
// Puts the reader's panel last under its parent again, over what was built after it.
void RaisePolicyPanel(PolicyReader& reader);

// Levels of the menus: ten buttons, ten landscapes.
inline constexpr int kLevelCount = 10;

void BuildPrivacy(engine::Engine& e);
void BuildSplash(engine::Engine& e);
void BuildMainMenu(engine::Engine& e);
void BuildLoading(engine::Engine& e);

// The "remove ads" question under `parent`, shown by the offer; returns its KEEP button.
engine::Button& RemoveAdsQuestion(engine::Engine& e, engine::Transform* parent,
                                  RemoveAdsOffer& offer);

// A dialog window under `parent`: a dimmed full-screen panel (returned in `panel`, hidden) with a
// box of `size` and its title; returns the box to build the dialog's content in.
engine::Transform* Window(engine::Engine& e, const std::string& name, engine::Transform* parent,
                          Vec2 size, const std::string& title, Color title_colour,
                          engine::GameObject*& panel);

// The play scene's settings window: a grid of two columns of buttons, five rows, above DONE.
// Taken: (0,0) sound, (1,0) remove ads, (0,1) privacy policy; (1,1) language, (0,2) saves,
// (1,2) display, (0,3) graphics, (1,3) foremen, (0,4) keys.
inline constexpr Vec2 kSettingsWindowSize{900, 1400};
inline constexpr float kSettingsColumnX = 215;
Anchors SettingsSlot(int column, int row);

// The settings' KEYS button (slot (0,4)) and the panel it opens, under `dialogs`.
void AddKeysScreen(engine::Engine& e, engine::Transform* settings, engine::Transform* dialogs);

// The settings' FOREMEN button (slot (1,3)) and the panel it opens, under `dialogs`.
void AddForemenScreen(engine::Engine& e, engine::Transform* settings, engine::Transform* dialogs);

// The LANGUAGE and DISPLAY screens under `dialogs`, their buttons in the settings window.
void AddDisplayScreens(engine::Engine& e, engine::Transform* settings, engine::Transform* dialogs);
// SAVES: its settings button in slot (0,2) of `settings` and its screens under `dialogs`.
SaveScreens& AddSaveScreens(engine::Engine& e, engine::Transform* dialogs,
                            engine::Transform* settings);
// The GRAPHICS button in the settings window `settings` and the screen it opens, under
// `dialogs`; its switches on `holder`.
void AddGraphicsScreen(engine::Engine& e, engine::Transform* dialogs, engine::Transform* settings,
                       engine::GameObject& holder);

// Adds the play screen to the play scene; called by BuildGamePlay once the HUD, the truck and
// the build site exist.
void AddPlayScreen(engine::Engine& e);
// The play scene's back button over every screen and panel of it; called once all are built.
void AddBackButton(engine::Engine& e);

}  // namespace content
