// The scenes before play: the privacy consent, the splash picture, the main menu with its level
// selection, exit and reset dialogs, and the loading bar.
#include "ads/ads.h"
#include "ads/mediator_object.h"
#include "content/kit.h"
#include "content/screens.h"
#include "screens/back_button.h"
#include "screens/canvas_menu.h"
#include "screens/level_selection.h"
#include "screens/loading.h"
#include "screens/privacy_policy.h"
#include "screens/progress_reset.h"
#include "screens/remove_ads_offer.h"
#include "screens/sound_setting.h"
#include "screens/splash_screen.h"

namespace content {

namespace {

using engine::TextAlign;

constexpr Color kDim{0, 0, 0, 0.6f};
// Opaque, so that a closed level's number does not show around its padlock.
constexpr Color kLockShade{0.16f, 0.18f, 0.24f, 1};

// A background in the game's colours: sky above, a band of grass and one of soil below. It
// fills the whole window, behind the portrait column of the scene's own canvas.
void Backdrop(engine::Engine& e) {
  auto& canvas = UiCanvas(e, "Backdrop", -1);
  canvas.GetComponent<engine::Canvas>()->portraitColumn = false;
  canvas.GetComponent<engine::Canvas>()->fitSafeArea = false;
  auto* root = &canvas.transform();
  UiImage(e, "Sky", root, Fill(), {0.53f, 0.78f, 0.96f, 1});
  UiImage(e, "Grass", root, {{0, 0}, {1, 0.34f}, {0, 0}, {0, 0}}, palette::kGrass);
  UiImage(e, "Soil", root, {{0, 0}, {1, 0.2f}, {0, 0}, {0, 0}}, palette::kSoil);
  UiImage(e, "Stripe", root, {{0, 0.2f}, {1, 0.2f}, {0, -6}, {0, 6}}, palette::kSafetyYellow);
}

void Title(engine::Engine& e, engine::Transform* root, float y, float size) {
  UiText(e, "Title", root, At({0.5f, 1}, {0, y}, {1000, size * 1.6f}), "DIG SITE", size,
         palette::kTextDark, TextAlign::kCenter, true);
}

// A rounded window on a dimmed screen, `offset` from its centre; returns the window.
engine::Transform* Dialog(engine::Engine& e, const std::string& name, engine::Transform* parent,
                          Vec2 size, engine::GameObject*& panel, Vec2 offset = {0, 0}) {
  auto& dim = UiImage(e, name, parent, Fill(), kDim);
  panel = &dim.gameObject();
  panel->AddComponent<engine::Dialog>();
  auto& box = UiImage(e, "Window", &dim.transform(), At({0.5f, 0.5f}, offset, size),
                      palette::kPanelSolid, 40);
  return &box.transform();
}

// A padlock over a closed level button: a shade, the lock's body and its shackle.
void Padlock(engine::Engine& e, engine::Transform* button) {
  auto& shade = UiImage(e, "_lock", button, Fill(), kLockShade, 28);
  auto* t = &shade.transform();
  UiImage(e, "Shackle", t, At({0.5f, 0.5f}, {0, 28}, {64, 70}), palette::kSteel, 30);
  UiImage(e, "Hole", t, At({0.5f, 0.5f}, {0, 24}, {34, 48}), kLockShade, 16);
  UiImage(e, "Body", t, At({0.5f, 0.5f}, {0, -22}, {100, 78}), palette::kGold, 14);
}

// Binds a button also to an operation of the ad mediator, made by this scene or an earlier one.
void AlsoToMediator(engine::Engine& e, engine::Button& b, const std::string& operation) {
  if (Tavlin::Ads* ads = Tavlin::ServingMediator(e)) b.Bind(*ads, operation);
}

}  // namespace

// The offer's question; returns its KEEP button, the way back out of it.
engine::Button& RemoveAdsQuestion(engine::Engine& e, engine::Transform* parent,
                                  RemoveAdsOffer& offer) {
  engine::GameObject* ask = nullptr;
  auto* box = Dialog(e, "dailRemoveAds", parent, {900, 680}, ask);
  // Asked from the play scene's settings, it shows over them.
  ask->GetComponent<engine::Dialog>()->opensOver = true;
  UiText(e, "Question", box, At({0.5f, 1}, {0, -130}, {840, 110}), "Remove all adverts?", 64,
         palette::kGold, TextAlign::kCenter, true);
  UiText(e, "Note", box, At({0.5f, 1}, {0, -290}, {840, 160}),
         "A test purchase: nothing is charged.\nBanners, videos and X2 claims go.", 40);
  auto& yes = UiButton(e, "BtnRemoveAdsYes", box, At({0.5f, 0}, {-210, 120}, {360, 160}),
                       palette::kButtonGreen, "REMOVE", offer, "BtnRemoveAdsYes", 52);
  AlsoToMediator(e, yes, "RemoveAds");
  auto& keep = UiButton(e, "BtnRemoveAdsNo", box, At({0.5f, 0}, {210, 120}, {360, 160}),
                        palette::kSteel, "KEEP", offer, "BtnRemoveAdsNo", 52);
  ask->SetActive(false);
  offer.dialog = ask;
  return keep;
}

void BuildPrivacy(engine::Engine& e) {
  // The ad mediator is made in the first scene and serves the whole run.
  Tavlin::BuildMediator(e);
  auto& canvas = UiCanvas(e, "Canvas");
  auto* root = &canvas.transform();
  Backdrop(e);
  Title(e, root, -420, 150);
  auto& policy = e.CreateObject("PrivacyPolicy").AddComponent<PrivacyPolicy>();
  policy.gameObject().AddComponent<SoundSetting>();

  engine::GameObject* panel = nullptr;
  // Below the title, so that the game's name reads in full above the question.
  auto* box = Dialog(e, "pnPrivacy", root, {900, 1160}, panel, {0, -180});
  UiText(e, "Heading", box, At({0.5f, 1}, {0, -110}, {820, 100}), "Your privacy", 72,
         palette::kGold, TextAlign::kCenter, true);
  UiText(e, "Body", box, At({0.5f, 1}, {0, -380}, {820, 380}),
         "Dig Site keeps your progress on this device and shows adverts from two ad "
         "networks.\n\nPlease read our privacy policy and accept it to start digging.",
         40);
  UiButton(e, "BtnAccept", box, At({0.5f, 0}, {0, 465}, {600, 160}), palette::kButtonGreen,
           "ACCEPT", policy, "Continue", 60);
  UiButton(e, "BtnPolicy", box, At({0.5f, 0}, {0, 285}, {600, 160}), palette::kButtonBlue,
           "PRIVACY POLICY", policy, "VisitPolicy", 44);
  auto& quit = UiButton(e, "BtnQuit", box, At({0.5f, 0}, {0, 105}, {600, 160}), palette::kSteel,
                        "QUIT", policy, "QuitApp", 44);
  // Shown by the consent check at scene start, never before.
  panel->SetActive(false);
  policy.pnPrivacy = panel;
  policy.reader = &AddPolicyReader(e, root, kPrivacyPolicyUrl);
  // Back closes the policy's pages, then declines, as QUIT does: consent is only ever given by
  // its own button.
  canvas.AddComponent<BackButton>().steps = {{policy.reader->panel, policy.reader->closeButton},
                                             {panel, &quit}};
}

void BuildSplash(engine::Engine& e) {
  auto& canvas = UiCanvas(e, "Canvas");
  auto* root = &canvas.transform();
  auto& splash = UiImage(e, "Splash", root, Fill(), palette::kSafetyYellow);
  auto* t = &splash.transform();
  UiImage(e, "Soil", t, {{0, 0}, {1, 0.36f}, {0, 0}, {0, 0}}, palette::kSoil);
  UiImage(e, "Hazard", t, {{0, 0.36f}, {1, 0.36f}, {0, -18}, {0, 18}}, palette::kRubber);
  UiText(e, "Title", t, At({0.5f, 0.5f}, {0, 260}, {1000, 260}), "DIG SITE", 190,
         palette::kTextDark, TextAlign::kCenter, true);
  UiText(e, "Tagline", t, At({0.5f, 0.5f}, {0, 80}, {1000, 90}), "dig  -  haul  -  build", 56,
         palette::kTextDark);
  auto& splash_screen = e.CreateObject("SplashScreen");
  splash_screen.AddComponent<SplashScreen>();
  splash_screen.AddComponent<SoundSetting>();
}

void BuildMainMenu(engine::Engine& e) {
  // The store pages and the ads switch are the mediator's; a start at the menu makes it here.
  Tavlin::BuildMediator(e);
  auto& canvas = UiCanvas(e, "Canvas");
  auto* root = &canvas.transform();
  auto& menu = canvas.AddComponent<CanvasMenu>();
  auto& source = canvas.AddComponent<engine::AudioSource>();
  source.volume = 0.7f;
  menu.buttonSound = engine::AudioClip::Make("click", 0.08f);
  auto& reset = canvas.AddComponent<ProgressReset>();
  Backdrop(e);

  // The main panel.
  auto& main = UiNode(e, "dailMainMenu", root, Fill());
  auto* mt = &main.transform();
  Title(e, mt, -360, 170);
  UiText(e, "Tagline", mt, At({0.5f, 1}, {0, -560}, {1000, 80}), "dig  -  haul  -  build", 52,
         palette::kTextDark);
  UiButton(e, "BtnPlay", mt, At({0.5f, 0.5f}, {0, 170}, {620, 190}), palette::kButtonGreen, "PLAY",
           menu, "BtnPlay", 84);
  AlsoToMediator(e,
                 UiButton(e, "BtnRate", mt, At({0.5f, 0.5f}, {-160, -60}, {300, 160}),
                          palette::kButtonBlue, "RATE", menu, "RateNow", 48),
                 "RateUs");
  AlsoToMediator(e,
                 UiButton(e, "BtnMoreGames", mt, At({0.5f, 0.5f}, {160, -60}, {300, 160}),
                          palette::kButtonPurple, "MORE", menu, "MoreGames", 48),
                 "MoreGames");
  auto& exit_button = UiButton(e, "BtnExit", mt, At({0.5f, 0.5f}, {0, -240}, {620, 160}),
                               palette::kOrange, "EXIT", menu, "BtnExit", 56);
  UiButton(e, "BtnReset", mt, At({0.5f, 0}, {0, 120}, {460, 160}), palette::kSteel,
           "RESET PROGRESS", reset, "BtnReset", 36);
  // Settings of the whole game: the sound switch, the ads offer and the privacy policy.
  auto& sound = canvas.AddComponent<SoundSetting>();
  auto& sound_button = UiButton(e, "BtnSound", mt, At({0.5f, 0.5f}, {-160, -420}, {300, 160}),
                                palette::kPanelSolid, "SOUND: ON", sound, "ToggleSound", 40);
  sound.label = sound_button.gameObject().GetComponentInChildren<engine::Text>();
  auto& offer = canvas.AddComponent<RemoveAdsOffer>();
  offer.offerButton = &UiButton(e, "BtnRemoveAds", mt, At({0.5f, 0.5f}, {160, -420}, {300, 160}),
                                palette::kPanelSolid, "NO ADS", offer, "BtnRemoveAds", 40)
                           .gameObject();
  auto& policy = AddPolicyReader(e, root, kPrivacyPolicyUrl);
  UiButton(e, "BtnPrivacy", mt, At({0.5f, 0}, {0, 300}, {460, 160}), palette::kSteel,
           "PRIVACY POLICY", policy, "Open", 36);
  menu.dailMainMenu = &main;
  reset.dailMainMenu = &main;

  // The level selection: ten buttons in rows of three, each with its padlock.
  auto& levels = UiImage(e, "dailLevelSelection", root, Fill(), {0.10f, 0.13f, 0.22f, 0.8f});
  auto* lt = &levels.transform();
  auto& selection = levels.gameObject().AddComponent<LevelSelection>();
  ShrinkToFit(UiText(e, "Heading", lt, At({0.5f, 1}, {0, -220}, {1000, 120}), "SELECT LANDSCAPE",
                     90, palette::kGold, TextAlign::kCenter, true));
  for (int i = 0; i < kLevelCount; ++i) {
    const int col = i % 3, row = i / 3;
    const float x = i == kLevelCount - 1 ? 0.0f : static_cast<float>(col - 1) * 300.0f;
    const float y = 430.0f - static_cast<float>(row) * 300.0f;
    // The button carries its level number beside it and is bound to that carrier.
    auto& img =
        UiImage(e, "BtnLevel" + std::to_string(i + 1), lt, At({0.5f, 0.5f}, {x, y}, {240, 240}),
                ReadableFace(i % 2 == 0 ? palette::kButtonBlue : palette::kButtonGreen), 28);
    auto& wiring = img.gameObject().AddComponent<LevelButton>();
    wiring.selection = &selection;
    wiring.levelNo = i + 1;
    auto& b = img.gameObject().AddComponent<engine::Button>();
    b.Bind(wiring, "PressLevel");
    UiText(e, "Label", &img.transform(), Fill(8, 8, 8, 8), std::to_string(i + 1), 100,
           palette::kText, TextAlign::kCenter, true);
    Padlock(e, &b.transform());
    selection.Levels.push_back(&b);
  }
  auto& back_button = UiButton(e, "BtnBack", lt, At({0.5f, 0}, {0, 160}, {460, 160}),
                               palette::kOrange, "BACK", menu, "BtnMainMenu", 52);
  levels.gameObject().SetActive(false);
  menu.dailLevelSelection = &levels.gameObject();

  // Leaving the game.
  engine::GameObject* exit = nullptr;
  auto* xt = Dialog(e, "dailExit", root, {860, 560}, exit);
  UiText(e, "Question", xt, At({0.5f, 1}, {0, -150}, {800, 160}), "Leave the dig site?", 64,
         palette::kText, TextAlign::kCenter, true);
  UiButton(e, "BtnExitYes", xt, At({0.5f, 0}, {-200, 130}, {340, 160}), palette::kOrange, "YES",
           menu, "BtnExitYes", 56);
  auto& exit_no = UiButton(e, "BtnExitNo", xt, At({0.5f, 0}, {200, 130}, {340, 160}),
                           palette::kButtonGreen, "NO", menu, "BtnExitNo", 56);
  exit->SetActive(false);
  menu.dailExit = exit;

  // Clearing every saved value, behind a question.
  engine::GameObject* ask = nullptr;
  auto* rt = Dialog(e, "dailReset", root, {900, 700}, ask);
  UiText(e, "Question", rt, At({0.5f, 1}, {0, -130}, {840, 110}), "Reset all progress?", 64,
         palette::kGold, TextAlign::kCenter, true);
  UiText(e, "Warning", rt, At({0.5f, 1}, {0, -300}, {840, 200}),
         "Coins, upgrades, buildings, levels\nand the privacy consent go for good.\nNO ADS and the "
         "sound setting stay.",
         40);
  UiButton(e, "BtnResetYes", rt, At({0.5f, 0}, {-210, 130}, {360, 160}), palette::kOrange, "RESET",
           reset, "BtnResetYes", 52);
  auto& reset_no = UiButton(e, "BtnResetNo", rt, At({0.5f, 0}, {210, 130}, {360, 160}),
                            palette::kButtonGreen, "KEEP", reset, "BtnResetNo", 52);
  ask->SetActive(false);
  reset.dailReset = ask;
  engine::Button& remove_ads_no = RemoveAdsQuestion(e, root, offer);

  // The back button, topmost screen first: each leaves by its own "no" or "back" button, and
  // the main panel opens the exit dialog.
  RaisePolicyPanel(policy);
  canvas.AddComponent<BackButton>().steps = {
      {policy.panel, policy.closeButton},   {ask, &reset_no},
      {offer.dialog, &remove_ads_no},       {exit, &exit_no},
      {&levels.gameObject(), &back_button}, {&main, &exit_button}};
}

void BuildLoading(engine::Engine& e) {
  auto& canvas = UiCanvas(e, "Canvas");
  auto* root = &canvas.transform();
  Backdrop(e);
  Title(e, root, -420, 150);
  UiText(e, "Heading", root, At({0.5f, 0.5f}, {0, 120}, {1000, 110}), "LOADING...", 80,
         palette::kTextDark, TextAlign::kCenter, true);
  UiText(e, "Tip", root, At({0.5f, 0.5f}, {0, -160}, {1000, 160}),
         "Each finished building opens a landscape.\nMore digger men dig more blocks.", 40,
         palette::kTextDark);
  auto& bar = UiImage(e, "Bar", root, At({0.5f, 0.5f}, {0, -20}, {860, 70}), {0, 0, 0, 0.45f}, 35);
  auto& fill = UiImage(e, "Fill", &bar.transform(), Fill(8, 8, 8, 8), palette::kButtonGreen, 28);
  fill.filled = true;
  fill.fillAmount = 0;
  auto& loading_object = e.CreateObject("Loading");
  loading_object.AddComponent<SoundSetting>();
  auto& loading = loading_object.AddComponent<Loading>();
  loading.fillImag = &fill;
}

}  // namespace content
