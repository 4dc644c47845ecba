// Feedback on the economy's moments: the rising payment numbers (merged when payments come
// fast, reused when many come), the coin sound, the balance's pulse, the celebrations, and the
// upgrade cards that show and answer whether the balance covers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hud/play_feedback.h"
#include "hud/upgrade_card.h"
#include "platform/engine.h"
#include "progress/economy.h"
#include "progress/keys.h"

namespace {

constexpr float kPillAlpha = 0.8f;

// The feedback with four numbers (each a text on a backing, both pinned to the world), a
// balance text and the two bursts.
struct FeedbackScene {
  engine::Engine e;
  PlayFeedback* fb = nullptr;
  engine::Text* balance = nullptr;
  engine::AudioSource* source = nullptr;

  FeedbackScene() {
    e.set_fixed_step(1.0 / 60.0);
    auto& o = e.CreateObject("Feedback");
    fb = &o.AddComponent<PlayFeedback>();
    source = &o.AddComponent<engine::AudioSource>();
    fb->audioSource = source;
    fb->coinSound = engine::AudioClip::Make("coin");
    fb->fanfare = engine::AudioClip::Make("fanfare");
    balance = &e.CreateObject("Balance").AddComponent<engine::Text>();
    balance->fontSize = 60;
    fb->balance = balance;
    for (int i = 0; i < 4; ++i) {
      auto& pill = e.CreateObject("Pill" + std::to_string(i));
      pill.AddComponent<engine::WorldAnchor>();
      pill.AddComponent<engine::Image>().color = {0.1f, 0.1f, 0.2f, kPillAlpha};
      auto& t = e.CreateObject("Amount", &pill.transform());
      t.AddComponent<engine::WorldAnchor>();
      fb->popups.push_back(&t.AddComponent<engine::Text>());
    }
    fb->claimBurst = &e.CreateObject("Claim").AddComponent<engine::ParticleSystem>();
    fb->buildingBurst = &e.CreateObject("Built").AddComponent<engine::ParticleSystem>();
    e.Step();
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (engine::Text* t : fb->popups)
      if (t->gameObject().activeInHierarchy()) out.push_back(t->text);
    return out;
  }
};

TEST(PlayFeedback, PaymentsRiseOneNumberEachUnlessTheyComeTooFast) {
  struct Case {
    const char* name;
    double gap;  // seconds between three payments of 0.1
    std::vector<std::string> numbers;
    int sounds;
  };
  const Case cases[] = {
      {"a second apart: the first has risen away", 1.0, {"+$0.10", "+$0.10"}, 3},
      {"a tenth apart: one number, fewer sounds", 0.1, {"+$0.30"}, 2},
      {"a fifth apart: the third starts anew", 0.2, {"+$0.20", "+$0.10"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeedbackScene s;
    for (int i = 0; i < 3; ++i) {
      if (i > 0) s.e.RunFor(c.gap);
      s.fb->Payment(0.1f, {1, 2, 3});
    }
    std::vector<std::string> shown = s.Shown();
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> expected = c.numbers;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(s.source->playCount(), c.sounds);
    s.e.RunFor(PlayFeedback::kRiseSeconds + 0.1);
    EXPECT_TRUE(s.Shown().empty());
    EXPECT_EQ(s.fb->risingCount(), 0);
  }
}

TEST(PlayFeedback, ANumberRisesFromTheStrokeAndFades) {
  FeedbackScene s;
  s.fb->Payment(0.1f, {1, 2, 3});
  const engine::Text* t = s.fb->newest();
  ASSERT_NE(t, nullptr);
  const auto* anchor = t->gameObject().GetComponent<engine::WorldAnchor>();
  const auto* backing = t->transform().parent()->gameObject().GetComponent<engine::WorldAnchor>();
  s.e.RunFor(0.3);
  const float y = anchor->point.y;
  EXPECT_GT(y, 2.0f);
  EXPECT_EQ(anchor->point.x, 1.0f);
  EXPECT_EQ(backing->point.y, y) << "the backing rises with its number";
  EXPECT_EQ(t->color.a, 1.0f);
  const auto* pill = backing->gameObject().GetComponent<engine::Image>();
  EXPECT_FLOAT_EQ(pill->color.a, kPillAlpha);
  s.e.RunFor(0.6);
  EXPECT_GT(anchor->point.y, y);
  EXPECT_LT(t->color.a, 1.0f);
  // The backing fades with its number: no empty pill is left standing.
  EXPECT_FLOAT_EQ(pill->color.a, kPillAlpha * t->color.a);
  // Every number taken again starts at full strength, backing and all, even one cut short.
  for (int i = 0; i < 8; ++i) {
    s.fb->Payment(0.1f, {1, 2, 3});
    const engine::Text* n = s.fb->newest();
    EXPECT_EQ(n->color.a, 1.0f);
    EXPECT_FLOAT_EQ(n->transform().parent()->gameObject().GetComponent<engine::Image>()->color.a,
                    kPillAlpha);
    s.e.RunFor(0.8);
  }
}

// However many payments come, the numbers are the scene's few, taken in turn.
TEST(PlayFeedback, ManyPaymentsReuseTheFewNumbers) {
  FeedbackScene s;
  const size_t objects = s.e.objectCount();
  for (int i = 0; i < 40; ++i) {
    s.fb->Payment(0.1f, {0, 2, 0});
    s.e.RunFor(0.4);
    EXPECT_LE(s.Shown().size(), s.fb->popups.size());
  }
  EXPECT_EQ(s.e.objectCount(), objects);
}

// A dialog on screen takes the player's eyes: numbers rising clear away, new payments raise
// none, and they are still heard.
TEST(PlayFeedback, NoNumberRisesWhileADialogShows) {
  FeedbackScene s;
  auto& dialog = s.e.CreateObject("Dialog");
  dialog.SetActive(false);
  dialog.AddComponent<engine::Dialog>();
  s.fb->Payment(0.1f, {});
  s.e.Step();
  ASSERT_EQ(s.Shown().size(), 1u);
  dialog.SetActive(true);
  s.e.Step();
  EXPECT_TRUE(s.Shown().empty());
  s.e.RunFor(0.5);
  s.fb->Payment(0.1f, {});
  s.e.Step();
  EXPECT_TRUE(s.Shown().empty());
  EXPECT_EQ(s.source->playCount(), 2);
  dialog.SetActive(false);
  s.e.RunFor(0.5);
  s.fb->Payment(0.1f, {});
  EXPECT_EQ(s.Shown(), std::vector<std::string>{"+$0.10"});
}

TEST(PlayFeedback, TheBalancePulsesWithAPaymentAndSettles) {
  FeedbackScene s;
  s.fb->Payment(0.1f, {});
  s.e.Step();
  EXPECT_GT(s.balance->fontSize, 60.0f);
  s.e.RunFor(PlayFeedback::kPulseSeconds + 0.05);
  EXPECT_EQ(s.balance->fontSize, 60.0f);
}

TEST(PlayFeedback, ClaimsAndFinishedBuildingsAreCelebrated) {
  FeedbackScene s;
  s.fb->RewardClaimed();
  EXPECT_EQ(s.fb->claimBurst->playCount(), 1);
  EXPECT_EQ(s.source->playCount(), 1);
  s.fb->BuildingFinished({-10, 0, 30}, 8);
  EXPECT_EQ(s.fb->buildingBurst->playCount(), 1);
  EXPECT_EQ(s.fb->buildingBurst->transform().position().y, 9.0f);
  EXPECT_EQ(s.fb->buildingBurst->transform().position().x, -10.0f);
  EXPECT_EQ(s.source->playCount(), 2);
}

// The economy announces each payment with its amount, and a claim only when it pays.
TEST(PlayFeedback, TheEconomyAnnouncesPaymentsAndPayingClaims) {
  engine::Engine e;
  e.set_fixed_step(1.0 / 60.0);
  engine::GameObject& panel = e.CreateObject("pnLevelComplete");
  panel.SetActive(false);
  Economy& eco = e.CreateObject("Economy").AddComponent<Economy>();
  eco.levelFillBar = &e.CreateObject("Bar").AddComponent<engine::Image>();
  eco.levelPanelShown.Connect(eco, [&panel](bool shown) { panel.SetActive(shown); });
  std::vector<float> paid;
  int claims = 0;
  eco.paid.Connect(eco, [&](float a, engine::Vec3) { paid.push_back(a); });
  eco.rewardClaimed.Connect(eco, [&] { ++claims; });
  e.Step();
  eco.AddCoins();
  eco.AddCoins();
  EXPECT_EQ(paid, (std::vector<float>{0.1f, 0.1f}));
  eco.ClaimReward();  // nothing waits yet
  EXPECT_EQ(claims, 0);
  e.RunFor(55.1);
  eco.ClaimReward();
  eco.RewardThePlayer();
  EXPECT_EQ(claims, 1);
}

struct CardScene {
  engine::Engine e;
  Economy* eco = nullptr;
  UpgradeCard* card = nullptr;
  engine::Image* face = nullptr;
  engine::Text* price = nullptr;
  engine::RectTransform* rect = nullptr;
  engine::AudioSource* source = nullptr;
  engine::Button* button = nullptr;

  explicit CardScene(float coins) {
    e.set_fixed_step(1.0 / 60.0);
    e.prefs().SetInt(keys::kOncePrefs, 1);
    e.prefs().SetFloat(keys::kCoinsTotal, coins);
    e.prefs().SetFloat(keys::kSpeedCoins, 2.0f);
    eco = &e.CreateObject("Economy").AddComponent<Economy>();
    eco->levelFillBar = &e.CreateObject("Bar").AddComponent<engine::Image>();
    auto& b = e.CreateObject("BtnSPEED");
    rect = &b.AddComponent<engine::RectTransform>();
    rect->offsetMin = {-160, 65};
    rect->offsetMax = {160, 315};
    face = &b.AddComponent<engine::Image>();
    face->color = {0.2f, 0.5f, 0.9f, 1};
    button = &b.AddComponent<engine::Button>();
    price = &e.CreateObject("Price", &b.transform()).AddComponent<engine::Text>();
    card = &b.AddComponent<UpgradeCard>();
    source = &b.AddComponent<engine::AudioSource>();
    card->economy = eco;
    card->face = face;
    card->price = price;
    card->audioSource = source;
    card->noSound = engine::AudioClip::Make("no");
    card->buySound = engine::AudioClip::Make("buy");
    button->AddListener([this] { card->Tap(); });
    button->Bind(*eco, "AddSpeed");
    e.Step();
  }
};

TEST(UpgradeCard, ShowsAtAGlanceWhetherTheBalanceCoversIt) {
  for (float coins : {1.0f, 2.0f, 50.0f}) {
    SCOPED_TRACE(coins);
    CardScene s(coins);
    const bool yes = coins >= 2.0f;
    EXPECT_EQ(s.card->Affordable(), yes);
    if (yes) {
      EXPECT_GE(s.face->color.b, 0.8f) << "full colour";
      EXPECT_EQ(s.price->color.r, UpgradeCard::kPriceAffordable.r);
      EXPECT_EQ(s.price->color.g, UpgradeCard::kPriceAffordable.g);
    } else {
      EXPECT_LT(s.face->color.b, 0.4f) << "dimmed";
      EXPECT_EQ(s.price->color.g, UpgradeCard::kPriceTooDear.g);
    }
  }
}

// A tap it cannot pay for shakes the card about its place and says no; it buys nothing. A tap
// it can pay for buys, with the purchase sound.
TEST(UpgradeCard, AnswersEveryTap) {
  {
    CardScene s(1.0f);
    ASSERT_TRUE(s.button->Press());
    EXPECT_EQ(s.eco->speedLvl, 1);
    EXPECT_EQ(s.source->playCount(), 1);
    EXPECT_TRUE(s.card->shaking());
    bool moved = false;
    for (int i = 0; i < 10; ++i) {
      s.e.Step();
      moved = moved || s.rect->offsetMin.x != -160.0f;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(s.rect->offsetMax.y, 315.0f) << "sideways only";
    s.e.RunFor(UpgradeCard::kShakeSeconds + 0.1);
    EXPECT_FALSE(s.card->shaking());
    EXPECT_EQ(s.rect->offsetMin.x, -160.0f);
    EXPECT_EQ(s.rect->offsetMax.x, 160.0f);
  }
  {
    CardScene s(5.0f);
    ASSERT_TRUE(s.button->Press());
    EXPECT_EQ(s.eco->speedLvl, 2);
    EXPECT_EQ(s.source->playCount(), 1);
    EXPECT_FALSE(s.card->shaking());
  }
}

// The colour-blind-safe palette tells a price within reach from one out of it by blue against
// orange (and the card's brightness), never by red against green; less motion keeps the card
// still: no pulse while it can be bought, no shake at a tap it cannot pay for.
TEST(UpgradeCard, TheColourSafePaletteAndLessMotion) {
  for (float coins : {1.0f, 50.0f}) {
    SCOPED_TRACE(coins);
    CardScene s(coins);
    s.e.display().safePalette = true;
    s.e.display().reducedMotion = true;
    s.e.Step();
    const engine::Color c = s.price->color;
    if (coins >= 2.0f)
      EXPECT_GT(c.b, c.r) << "blue within reach";
    else
      EXPECT_GT(c.r, c.b + 0.5f) << "orange out of reach";
    EXPECT_GT(c.r + c.g + c.b, 1.8f) << "light enough to read on the dimmed card";
    const float face = s.face->color.b;
    for (int i = 0; i < 30; ++i) {
      s.e.Step();
      EXPECT_EQ(s.face->color.b, face) << "no pulse";
    }
    ASSERT_TRUE(s.button->Press());
    for (int i = 0; i < 10; ++i) {
      s.e.Step();
      EXPECT_EQ(s.rect->offsetMin.x, -160.0f) << "no shake";
    }
    EXPECT_EQ(s.source->playCount(), 1) << "the tap is still heard";
  }
}

TEST(PlayFeedback, LessMotionKeepsTheBalanceStill) {
  FeedbackScene s;
  s.e.display().reducedMotion = true;
  s.fb->Payment(0.1f, {});
  for (int i = 0; i < 10; ++i) {
    s.e.Step();
    EXPECT_EQ(s.balance->fontSize, 60.0f);
  }
}

}  // namespace
