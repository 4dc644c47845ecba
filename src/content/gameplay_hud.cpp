// The play scene's HUD and its economy: balance and level at the top, the level bar under them,
// the three upgrade buttons where a thumb reaches them, and the level-complete panel.
#include "content/gameplay.h"
#include "content/kit.h"
#include "hud/hud_view.h"
#include "hud/play_feedback.h"
#include "hud/upgrade_card.h"
#include "progress/economy.h"

namespace content {

namespace {

// The HUD's sounds: a purchase, a refusal, a payment and a celebration.
struct HudSounds {
  engine::AudioSource* source;
  std::shared_ptr<engine::AudioClip> buy = engine::AudioClip::Make("buy", 0.4f);
  std::shared_ptr<engine::AudioClip> no = engine::AudioClip::Make("no", 0.22f);
  std::shared_ptr<engine::AudioClip> coin = engine::AudioClip::Make("coin", 0.3f);
  std::shared_ptr<engine::AudioClip> fanfare = engine::AudioClip::Make("fanfare", 1.1f);
};

// One upgrade card: title, price, what the step gives and level, bound to the economy's
// purchase; the card shows whether the balance covers it and answers a tap it cannot pay for.
void UpgradeButton(engine::Engine& e, engine::Transform* parent, float x, Color c,
                   const std::string& title, Economy& econ, engine::OperationRef op,
                   engine::Text*& price, engine::Text*& gain, engine::Text*& level,
                   UpgradeCard::Kind kind, const HudSounds& sounds) {
  auto& b =
      UiButton(e, "Btn" + title, parent, At({0.5f, 0}, {x, 190}, {320, 250}), c, "", econ, op);
  auto* t = &b.transform();
  UiText(e, "Title", t, At({0.5f, 1}, {0, -34}, {300, 52}), title, 38, palette::kText,
         engine::TextAlign::kCenter, true);
  price = &ShrinkToFit(UiText(e, "Price", t, At({0.5f, 0.5f}, {0, 22}, {300, 70}), "$ 1", 54,
                              palette::kGold, engine::TextAlign::kCenter, true));
  gain = &ShrinkToFit(UiText(e, "Gain", t, At({0.5f, 0.5f}, {0, -40}, {300, 40}), "", 26));
  level = &ShrinkToFit(UiText(e, "Level", t, At({0.5f, 0}, {0, 36}, {310, 44}), "", 28));
  auto& card = b.gameObject().AddComponent<UpgradeCard>();
  card.economy = &econ;
  card.kind = kind;
  card.face = b.gameObject().GetComponent<engine::Image>();
  card.price = price;
  card.audioSource = sounds.source;
  card.noSound = sounds.no;
  card.buySound = sounds.buy;
  // Before the purchase, so that the card sees the balance the purchase sees.
  b.AddListener([&card] { card.Tap(); });
}

// The floating payment numbers: dark pills over the world, each with its text, hidden until a
// payment takes one.
void PaymentNumbers(engine::Engine& e, engine::Transform* root, PlayFeedback& feedback) {
  for (int i = 0; i < 6; ++i) {
    auto& pill = UiImage(e, "PaymentNumber" + std::to_string(i), root,
                         At({0.5f, 0.5f}, {0, 0}, {230, 76}), {0.08f, 0.10f, 0.16f, 0.78f}, 38);
    pill.gameObject().AddComponent<engine::WorldAnchor>();
    auto& text =
        ShrinkToFit(UiText(e, "Amount", &pill.transform(), At({0.5f, 0.5f}, {0, 0}, {230, 76}), "",
                           44, palette::kGold, engine::TextAlign::kCenter, true));
    text.gameObject().AddComponent<engine::WorldAnchor>();
    feedback.popups.push_back(&text);
  }
}

// A burst of gold and white sparks, played where a celebration happens.
engine::ParticleSystem& Burst(engine::Engine& e, const std::string& name, Vec3 at) {
  auto& o = Node(e, name, nullptr, at);
  auto& ps = o.AddComponent<engine::ParticleSystem>();
  ps.burstCount = 48;
  ps.lifetime = 1.4f;
  ps.speed = 6.0f;
  ps.size = 0.35f;
  o.AddComponent<engine::ParticleRenderer>().material = Mat("Sparks", palette::kGold);
  return ps;
}

}  // namespace

Economy& BuildHud(engine::Engine& e) {
  auto& canvas = UiCanvas(e, "HUD");
  auto* root = &canvas.transform();
  auto& econ = e.CreateObject("Economy").AddComponent<Economy>();
  // The HUD's texts, formatted by their view whenever the economy changes.
  auto& view = econ.gameObject().AddComponent<HudView>();
  view.economy = &econ;
  econ.changed.Connect(view, &HudView::Show);
  econ.rewardShown.Connect(view, &HudView::ShowReward);

  // Top bar: level, balance, diamonds. A banner advert takes its own strip above the HUD.
  auto& top = UiImage(e, "TopBar", root, {{0, 1}, {1, 1}, {0, -180}, {0, 0}}, palette::kPanel);
  auto* tt = &top.transform();
  view.levelTxt =
      &ShrinkToFit(UiText(e, "LevelText", tt, At({0, 0}, {190, 90}, {340, 70}), "Level No. 1", 40,
                          palette::kText, engine::TextAlign::kLeft, true));
  view.coinsTxt =
      &ShrinkToFit(UiText(e, "CoinsText", tt, At({0.5f, 0}, {30, 90}, {380, 100}), "$ 0.00", 68,
                          palette::kGold, engine::TextAlign::kCenter, true));
  // The three stand side by side, never over each other; with diamonds, their bonus goes on a
  // second line.
  view.diamondTxt =
      &ShrinkToFit(UiText(e, "DiamondText", tt, At({1, 0}, {-165, 90}, {290, 80}), "Diamonds 0", 36,
                          {0.6f, 0.9f, 1, 1}, engine::TextAlign::kRight));

  // Level bar under it; its countdown's label stands at its left (content/goal_line.cpp).
  auto& bar_bg = UiImage(e, "LevelBar", root, {{0, 1}, {1, 1}, {390, -250}, {-60, -200}},
                         {0, 0, 0, 0.45f}, 25);
  auto& fill =
      UiImage(e, "LevelFill", &bar_bg.transform(), Fill(6, 6, 6, 6), palette::kButtonGreen, 20);
  fill.filled = true;
  fill.fillAmount = 0;
  econ.levelFillBar = &fill;

  // Feedback on every coin: numbers over the dig site, sounds, the balance's pulse.
  HudSounds sounds{&econ.gameObject().AddComponent<engine::AudioSource>()};
  auto& feedback = econ.gameObject().AddComponent<PlayFeedback>();
  feedback.balance = view.coinsTxt;
  feedback.audioSource = sounds.source;
  feedback.coinSound = sounds.coin;
  feedback.fanfare = sounds.fanfare;
  feedback.claimBurst = &Burst(e, "ClaimBurst", {0, 4, 8});
  feedback.buildingBurst = &Burst(e, "BuildingBurst", {0, 4, 30});
  PaymentNumbers(e, root, feedback);

  // The three upgrades along the bottom edge.
  UpgradeButton(e, root, -350, palette::kButtonBlue, "SPEED", econ, engine::Ref<&Economy::AddSpeed>,
                view.speedTxt, view.speedGainTxt, view.speedLvlTxt, UpgradeCard::Kind::kSpeed,
                sounds);
  UpgradeButton(e, root, 0, palette::kButtonGreen, "DIGGER", econ,
                engine::Ref<&Economy::AddDiggerWorker>, view.diggerWorkerTxt, view.diggerGainTxt,
                view.diggerLvlTxt, UpgradeCard::Kind::kDigger, sounds);
  UpgradeButton(e, root, 350, palette::kButtonPurple, "EARNING", econ,
                engine::Ref<&Economy::AddBuilderWorker>, view.earningTxt, view.earningGainTxt,
                view.earningLvlTxt, UpgradeCard::Kind::kEarning, sounds);
  // How many levels a card's tap buys (one, ten, MAX): one switch for the three, at their left.
  auto& amount = UiButton(e, "BtnBuyAmount", root, At({0, 0}, {100, 460}, {170, 150}),
                          palette::kPanelSolid, Economy::BuyAmountLabel(econ.buyAmount), econ,
                          engine::Ref<&Economy::CycleBuyAmount>, 50);
  view.buyAmountTxt = amount.gameObject().GetComponentInChildren<engine::Text>();
  // "BUY" over the amount; the amount takes the lower part of the face.
  if (auto* label = view.buyAmountTxt->gameObject().GetComponent<engine::RectTransform>())
    label->offsetMax.y -= 36;
  UiText(e, "Title", &amount.transform(), At({0.5f, 1}, {0, -30}, {160, 40}), "BUY", 28,
         palette::kText, engine::TextAlign::kCenter, true);
  FollowInterstitial(
      canvas, UiButton(e, "BtnInterstitial", root, At({1, 0.5f}, {-100, 200}, {160, 160}),
                       palette::kOrange, "AD", econ, engine::Ref<&Economy::ShowInterstitial>, 48));

  // Level complete: a dimmed screen with the reward and the two claims.
  auto& panel = UiImage(e, "pnLevelComplete", root, Fill(), {0, 0, 0, 0.55f});
  // The reward does not wait behind another dialog: it shows over it, and that one comes back
  // once the reward is claimed.
  panel.gameObject().AddComponent<engine::Dialog>().opensOver = true;
  auto& box = UiImage(e, "Window", &panel.transform(), At({0.5f, 0.5f}, {0, 60}, {860, 760}),
                      palette::kPanelSolid, 40);
  auto* bt = &box.transform();
  UiText(e, "Title", bt, At({0.5f, 1}, {0, -100}, {800, 110}), "TIME BONUS!", 66, palette::kGold,
         engine::TextAlign::kCenter, true);
  view.rewardForLevelCompletionTxt =
      &ShrinkToFit(UiText(e, "RewardText", bt, At({0.5f, 0.5f}, {0, 60}, {800, 220}), "", 46,
                          palette::kText, engine::TextAlign::kCenter));
  auto& claim =
      UiButton(e, "BtnClaim", bt, At({0.5f, 0}, {-200, 130}, {340, 160}), palette::kButtonBlue,
               "CLAIM", econ, engine::Ref<&Economy::ClaimReward>, 52);
  auto& claim_x2 =
      UiButton(e, "BtnClaimX2", bt, At({0.5f, 0}, {200, 130}, {340, 160}), palette::kButtonGreen,
               "CLAIM X2", econ, engine::Ref<&Economy::ClaimRewardDubleUp>, 52);
  FollowVideo(e, panel.gameObject(), claim_x2, bt, {200, 240}, &claim);
  panel.gameObject().SetActive(false);
  econ.levelPanelShown.Connect(panel,
                               [&panel](bool shown) { panel.gameObject().SetActive(shown); });
  return econ;
}

}  // namespace content
