// The economy in a small play-scene slice: the economy with its nine HUD texts, the level bar and
// the level-complete panel, on a store file of its own. Covers the first run against the read
// defaults, payments, the three purchases and their prices, the income series, the level bar,
// the reward bands and both claims. Most scenes have no dig site: a purchase then logs the
// missing manager and still completes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "digging/dig_manager.h"
#include "platform/engine.h"
#include "platform/number_format.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "support/hud.h"
#include "support/temp_folder.h"

using test_support::View;

namespace {

namespace fs = std::filesystem;

// The economy and the scene objects it writes to.
struct Hud {
  Economy* economy = nullptr;
  engine::Image* bar = nullptr;
  engine::GameObject* panel = nullptr;
};

engine::Text* AddText(engine::Engine& e, const char* name, engine::Transform* parent = nullptr) {
  return &e.CreateObject(name, parent).AddComponent<engine::Text>();
}

// Builds the slice; the economy's start step runs at the next frame.
Hud BuildEconomy(engine::Engine& e) {
  Hud hud;
  engine::GameObject& panel = e.CreateObject("pnLevelComplete");
  panel.SetActive(false);
  engine::Image& bar = e.CreateObject("levelFillBar").AddComponent<engine::Image>();
  bar.filled = true;
  Economy& eco = e.CreateObject("Economy").AddComponent<Economy>();
  HudView& view = eco.gameObject().AddComponent<HudView>();
  view.economy = &eco;
  eco.changed.Connect(view, &HudView::Show);
  eco.rewardShown.Connect(view, &HudView::ShowReward);
  view.levelTxt = AddText(e, "levelTxt");
  view.coinsTxt = AddText(e, "coinsTxt");
  view.diamondTxt = AddText(e, "diamondTxt");
  view.speedTxt = AddText(e, "speedTxt");
  view.diggerWorkerTxt = AddText(e, "diggerWorkerTxt");
  view.earningTxt = AddText(e, "earningTxt");
  view.speedLvlTxt = AddText(e, "speedLvlTxt");
  view.diggerLvlTxt = AddText(e, "diggerLvlTxt");
  view.earningLvlTxt = AddText(e, "earningLvlTxt");
  eco.levelFillBar = &bar;
  view.rewardForLevelCompletionTxt = AddText(e, "rewardTxt", &panel.transform());
  eco.levelPanelShown.Connect(eco, [&panel](bool shown) { panel.SetActive(shown); });
  hud.economy = &eco;
  hud.bar = &bar;
  hud.panel = &panel;
  return hud;
}

// One engine with a fresh store, a memory log and the economy slice.
class EconomyScene {
 public:
  EconomyScene() {
    e.set_fixed_step(1.0 / 60.0);
    e.prefs().Open(store());
    e.log().AddSink(log);
    hud = BuildEconomy(e);
  }
  fs::path store() const { return dir.path() / "prefs.sqlite3"; }
  // The store after a first run, with the given values on top.
  void SeedAfterFirstRun(int level_no, float speed, float digger, float earning) {
    auto& p = e.prefs();
    p.SetInt(keys::kOncePrefs, 1);
    p.SetInt(keys::kLevelNo, level_no);
    p.SetFloat(keys::kSpeedCoins, speed);
    p.SetFloat(keys::kDiggerWorkerCoins, digger);
    p.SetFloat(keys::kEarningCoins, earning);
    p.SetFloat(keys::kRateOfCurrentWorkDoing, 0.1f);
    p.SetFloat(keys::kTimeToCompleteLevel, 55);
  }
  void Begin() { e.Step(); }
  // Runs the level bar to its end (55 s, a frame of slack).
  void CompleteLevel() { e.RunFor(55.1); }
  Economy& eco() { return *hud.economy; }

  test_support::TempFolder dir{"economy-test"};
  engine::Engine e;
  std::shared_ptr<engine::MemoryLogSink> log = std::make_shared<engine::MemoryLogSink>();
  Hud hud;
};

const std::string kRewardPrefix = "Level Completion Reward $";

TEST(Economy, FirstRunStoresTheStartingValuesAndWritesTheHud) {
  EconomyScene s;
  s.Begin();
  Economy& eco = s.eco();
  EXPECT_EQ(Economy::Instance.get(s.e), &eco);
  EXPECT_EQ(s.log->Count(" once setting prefs"), 1);

  const auto& p = s.e.prefs();
  EXPECT_EQ(p.GetInt(keys::kOncePrefs), 1);
  EXPECT_EQ(p.GetInt(keys::kLevelNo, -1), 1);
  EXPECT_EQ(p.GetFloat(keys::kCoinsTotal, -1), 0.0f);
  EXPECT_EQ(p.GetInt(keys::kDiamondsTotal, -1), 0);
  EXPECT_EQ(p.GetFloat(keys::kSpeedCoins), 1.0f);
  EXPECT_EQ(p.GetFloat(keys::kDiggerWorkerCoins), 1.0f);
  EXPECT_EQ(p.GetFloat(keys::kEarningCoins), 1.0f);
  EXPECT_EQ(p.GetFloat(keys::kRateOfCurrentWorkDoing), 0.1f);
  EXPECT_EQ(p.GetInt(keys::kSpeedLvl), 1);
  EXPECT_EQ(p.GetInt(keys::kDiggerLvl), 1);
  EXPECT_EQ(p.GetInt(keys::kEarningLvl), 1);
  EXPECT_EQ(p.GetFloat(keys::kTimeToCompleteLevel), 55.0f);

  const std::pair<engine::Text*, const char*> texts[] = {
      {View(eco).levelTxt, "Level No. 1"},          {View(eco).coinsTxt, "$ 0.00"},
      {View(eco).diamondTxt, "Diamonds 0"},         {View(eco).speedTxt, "$ 1"},
      {View(eco).diggerWorkerTxt, "$ 1"},           {View(eco).earningTxt, "$ 1"},
      {View(eco).speedLvlTxt, "Speed Level 1"},     {View(eco).diggerLvlTxt, "Digger Level 1"},
      {View(eco).earningLvlTxt, "Earning Level 1"},
  };
  for (const auto& [text, expected] : texts)
    EXPECT_EQ(text->text, expected) << text->gameObject().name();
  EXPECT_FALSE(s.hud.panel->activeSelf());
}

// The HUD's texts are the view's: switched off (a balance run, where nothing reads them) it
// formats none of them, payments and a level's reward included, and shows what is current the
// moment it is switched on again.
TEST(Economy, ADisabledHudViewFormatsNothingAndCatchesUpWhenEnabled) {
  EconomyScene s;
  s.Begin();
  HudView& view = View(s.eco());
  ASSERT_EQ(view.coinsTxt->text, "$ 0.00");
  view.set_enabled(false);
  s.eco().AddCoins();
  s.CompleteLevel();
  ASSERT_TRUE(s.eco().rewardWaiting());
  EXPECT_EQ(view.coinsTxt->text, "$ 0.00");
  EXPECT_EQ(view.rewardForLevelCompletionTxt->text, "");
  view.set_enabled(true);
  EXPECT_EQ(view.coinsTxt->text, "$ 0.10");
  EXPECT_EQ(view.rewardForLevelCompletionTxt->text, kRewardPrefix + "1.5\n X2 $3");
}

TEST(Economy, BalanceFollowsTheDeviceDecimalSeparator) {
  struct Restore {
    ~Restore() { engine::SetDecimalSeparator("."); }
  } restore;
  engine::SetDecimalSeparator(",");
  EconomyScene s;
  s.Begin();
  s.eco().AddCoins();
  EXPECT_EQ(View(s.eco()).coinsTxt->text, "$ 0,10");
  EXPECT_EQ(View(s.eco()).speedTxt->text, "$ 1");  // the short form stays invariant
}

TEST(Economy, SecondStartRestoresFromTheStore) {
  EconomyScene first;
  first.Begin();
  for (int i = 0; i < 3; ++i) first.eco().AddCoins();
  ASSERT_TRUE(first.e.prefs().Flush());

  engine::Engine e;
  auto log = std::make_shared<engine::MemoryLogSink>();
  e.log().AddSink(log);
  e.prefs().Open(first.store());
  Hud hud = BuildEconomy(e);
  e.Step();
  EXPECT_EQ(log->Count(" once setting prefs"), 0);
  EXPECT_FLOAT_EQ(hud.economy->coinsTotal, 0.3f);
  EXPECT_EQ(View(*hud.economy).coinsTxt->text, "$ 0.30");
  EXPECT_EQ(hud.economy->timeToCompleteLevel, 55.0f);
}

// A key missing after the initialisation has run falls back to its read default.
TEST(Economy, MissingKeysAfterTheInitialisationUseTheReadDefaults) {
  EconomyScene s;
  s.e.prefs().SetInt(keys::kOncePrefs, 1);
  s.Begin();
  Economy& eco = s.eco();
  EXPECT_EQ(s.log->Count(" once setting prefs"), 0);
  EXPECT_EQ(eco.levelNo, 1);
  EXPECT_EQ(eco.speedCoins, 1.0f);
  EXPECT_EQ(eco.diggerWorkerCoins, 2.0f);
  EXPECT_EQ(eco.earningCoins, 3.0f);
  EXPECT_EQ(eco.rateOfCurrentWorkDoing, 0.01f);
  EXPECT_EQ(eco.timeToCompleteLevel, 40.0f);
  EXPECT_EQ(View(eco).earningTxt->text, "$ 3");
  EXPECT_EQ(View(eco).diggerWorkerTxt->text, "$ 2");
}

TEST(Economy, PaymentCreditsTheIncomeAndSaves) {
  EconomyScene s;
  s.Begin();
  s.eco().AddCoins();
  s.eco().AddCoins();
  EXPECT_EQ(s.e.prefs().GetFloat(keys::kCoinsTotal), 0.1f + 0.1f);
  EXPECT_EQ(View(s.eco()).coinsTxt->text, "$ 0.20");
}

// Late in the game the float balance's step outgrows a stroke's pay: at 2.2M a payment of 0.2
// would round up to 0.25, at 9M it would vanish. What the balance cannot take is carried and
// stored, so a minute of strokes raises the balance by what was paid, to within one float
// step. Small balances add each payment as they always did, carrying nothing.
TEST(Economy, StrokePayIsNotRoundedAwayOnALargeBalance) {
  struct Case {
    float balance, rate;
    bool carries;
  } cases[] = {
      {100.0f, 0.1f, false}, {120000.0f, 0.25f, false}, {2.2e6f, 0.2f, true},
      {2.2e6f, 0.3f, true},  {9e6f, 0.2f, true},        {9e6f, 0.45f, true},
  };
  constexpr int kStrokes = 600;  // a minute of a busy dig site
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::FormatGeneral(c.balance) + " + " + engine::FormatGeneral(c.rate));
    EconomyScene s;
    s.SeedAfterFirstRun(40, 1, 1, 1);
    s.e.prefs().SetFloat(keys::kCoinsTotal, c.balance);
    s.e.prefs().SetFloat(keys::kRateOfCurrentWorkDoing, c.rate);
    s.Begin();
    float plain = c.balance;  // the balance as plain float sums make it
    for (int i = 0; i < kStrokes; ++i) {
      s.eco().AddCoins();
      plain += c.rate;
    }
    const float after = s.e.prefs().GetFloat(keys::kCoinsTotal);
    const float carry = s.e.prefs().GetFloat(keys::kCoinsCarry, NAN);
    EXPECT_EQ(carry, s.eco().coinsCarry);
    if (!c.carries) {
      EXPECT_EQ(carry, 0);
      EXPECT_EQ(after, plain);
      continue;
    }
    const double paid = static_cast<double>(c.rate) * kStrokes;
    const double step = std::nextafter(after, INFINITY) - after;
    EXPECT_NEAR(static_cast<double>(after) - c.balance, paid, step);
    // What is carried, stored beside the balance, makes up the rest.
    EXPECT_NEAR(static_cast<double>(after) + carry - c.balance, paid, 1e-3);
    // A purchase settles the carry into the balance it lowers.
    s.eco().AddSpeed();
    EXPECT_EQ(s.e.prefs().GetFloat(keys::kCoinsCarry, NAN), 0);
    EXPECT_EQ(s.e.prefs().GetFloat(keys::kCoinsTotal), (after - 1.0f) + carry);
  }
}

// First purchases on a first run: a balance of exactly the price 1 buys each upgrade, through
// its HUD button. The dig-site steps log the missing manager and the purchase still completes.
TEST(Economy, PurchaseOfExactlyTheBalanceCompletesWithoutDigSite) {
  struct Case {
    const char* button;
    int Economy::*level;
    float Economy::*price;
    engine::Text* HudView::*priceTxt;
    float new_price;
    const char* missing_manager_line;  // null when the upgrade has no dig-site step
  };
  const Case cases[] = {
      {"AddSpeed", &Economy::speedLvl, &Economy::speedCoins, &HudView::speedTxt, 36,
       "DigManager.instance is missing in this scene (Economy.AddSpeed)"},
      {"AddDiggerWorker", &Economy::diggerLvl, &Economy::diggerWorkerCoins,
       &HudView::diggerWorkerTxt, 60,
       "DigManager.instance is missing in this scene (Economy.AddDiggerWorker)"},
      {"AddBuilderWorker", &Economy::earningLvl, &Economy::earningCoins, &HudView::earningTxt, 80,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    EconomyScene s;
    s.Begin();
    Economy& eco = s.eco();
    eco.coinsTotal = 1;
    engine::Button& button = s.e.CreateObject(c.button).AddComponent<engine::Button>();
    button.Bind(eco, c.button);
    ASSERT_TRUE(button.Press());

    EXPECT_EQ(eco.coinsTotal, 0.0f);
    EXPECT_EQ(eco.*c.level, 2);
    EXPECT_EQ(eco.*c.price, c.new_price);
    EXPECT_EQ((View(eco).*c.priceTxt)->text, "$ " + Economy::ToKMB(c.new_price));
    EXPECT_EQ(s.e.prefs().GetFloat(keys::kCoinsTotal, -1), 0.0f);
    EXPECT_EQ(View(eco).coinsTxt->text, "$ 0.00");
    if (c.missing_manager_line)
      EXPECT_EQ(s.log->Count(engine::LogLevel::kError, c.missing_manager_line), 1);
    else
      EXPECT_FALSE(s.log->Contains(engine::LogLevel::kError, ""));
    EXPECT_EQ(
        s.log->Count(engine::LogLevel::kInfo,
                     "Rate of Work Done : " + engine::FormatGeneral(eco.rateOfCurrentWorkDoing)),
        1);
  }
}

TEST(Economy, PurchaseTheBalanceDoesNotCoverChangesNothing) {
  for (const char* op : {"AddSpeed", "AddDiggerWorker", "AddBuilderWorker"}) {
    SCOPED_TRACE(op);
    EconomyScene s;
    s.Begin();
    Economy& eco = s.eco();
    eco.AddCoins();  // 0.1 against prices of 1
    s.log->Clear();
    ASSERT_TRUE(eco.Call(op));
    EXPECT_FLOAT_EQ(eco.coinsTotal, 0.1f);
    EXPECT_EQ(eco.speedLvl + eco.diggerLvl + eco.earningLvl, 3);
    EXPECT_EQ(eco.speedCoins + eco.diggerWorkerCoins + eco.earningCoins, 3.0f);
    EXPECT_EQ(eco.rateOfCurrentWorkDoing, 0.1f);
    EXPECT_TRUE(s.log->lines().empty());
  }
}

// With a dig site in the scene each purchase hands it one step, which the dig site stores.
TEST(Economy, PurchasesReachTheDigSite) {
  EconomyScene s;
  DigManager& dig = s.e.CreateObject("DigManager").AddComponent<DigManager>();
  s.eco().speedBought.Connect(dig, &DigManager::IncreaseDiggersSpeed);
  s.eco().diggerBought.Connect(dig, &DigManager::AddWorker);
  s.Begin();
  Economy& eco = s.eco();
  eco.coinsTotal = 2;
  eco.AddSpeed();
  eco.AddDiggerWorker();
  EXPECT_EQ(eco.coinsTotal, 0.0f);
  EXPECT_EQ(s.e.prefs().GetFloat(keys::kDiggerManSpeed), 1.0f + 0.025f);
  EXPECT_EQ(s.e.prefs().GetInt(keys::kDiggerManCount), 1);
  EXPECT_FALSE(s.log->Contains(engine::LogLevel::kError, "DigManager.instance is missing"));
}

// The worked price table at level number 1, the ceiling steps, and a level number of 5.
TEST(Economy, UpgradePrices) {
  struct Case {
    const char* kind;
    int level;
    int level_no;
    float price;
  };
  const Case cases[] = {
      {"SPEED", 2, 1, 36},
      {"DIGGER", 2, 1, 60},
      {"EARN", 2, 1, 80},
      {"SPEED", 3, 1, 48},
      {"DIGGER", 3, 1, 80},
      {"EARN", 3, 1, 200},
      {"SPEED", 4, 1, 60},
      {"DIGGER", 4, 1, 100},
      {"EARN", 4, 1, 250},
      {"SPEED", 5, 1, 60},
      {"DIGGER", 5, 1, 100},
      {"EARN", 5, 1, 250},
      {"SPEED", 6, 1, 75},
      {"DIGGER", 6, 1, 175},
      {"EARN", 6, 1, 400},
      {"SPEED", 8, 1, 90},
      {"DIGGER", 8, 1, 210},
      {"EARN", 8, 1, 480},
      {"SPEED", 9, 1, 90},
      {"DIGGER", 9, 1, 210},
      {"EARN", 9, 1, 480},
      {"SPEED", 10, 1, 150},
      {"DIGGER", 10, 1, 300},
      {"EARN", 10, 1, 480},
      // Where the ceiling factor steps up: 7 at 16, 8 at 28, 9 at 50, 10 at 85.
      {"SPEED", 15, 1, 150},
      {"SPEED", 16, 1, 175},
      {"SPEED", 27, 1, 175},
      {"SPEED", 28, 1, 200},
      {"SPEED", 49, 1, 200},
      {"SPEED", 50, 1, 225},
      {"SPEED", 84, 1, 225},
      {"SPEED", 85, 1, 250},
      // Level number 5 scales every price.
      {"SPEED", 3, 5, 240},
      {"DIGGER", 2, 5, 300},
      {"EARN", 6, 5, 2000},
  };
  EconomyScene s;
  s.Begin();
  Economy& eco = s.eco();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " L=" + std::to_string(c.level) +
                 " n=" + std::to_string(c.level_no));
    eco.levelNo = c.level_no;
    eco.speedLvl = eco.diggerLvl = eco.earningLvl = c.level;
    eco.speedCoins = eco.diggerWorkerCoins = eco.earningCoins = 1;
    const std::string kind = c.kind;
    eco.GenerateComplexity(kind == "SPEED"    ? Economy::Upgrade::kSpeed
                           : kind == "DIGGER" ? Economy::Upgrade::kDigger
                                              : Economy::Upgrade::kEarning);
    const float& changed = kind == "SPEED"    ? eco.speedCoins
                           : kind == "DIGGER" ? eco.diggerWorkerCoins
                                              : eco.earningCoins;
    EXPECT_EQ(changed, c.price);
    EXPECT_EQ(eco.speedCoins + eco.diggerWorkerCoins + eco.earningCoins, c.price + 2);
  }
}

// Successive earning purchases from the initial 0.1, checked as the log line shows them.
TEST(Economy, IncomeSeriesOfEarningPurchases) {
  EconomyScene s;
  s.Begin();
  Economy& eco = s.eco();
  eco.coinsTotal = 100000;
  const char* incomes[] = {"0.1150515", "0.1333493", "0.1534204", "0.1748677"};
  for (const char* income : incomes) {
    SCOPED_TRACE(income);
    s.log->Clear();
    eco.AddBuilderWorker();
    EXPECT_EQ(engine::FormatGeneral(eco.rateOfCurrentWorkDoing), income);
    EXPECT_EQ(s.log->Count(engine::LogLevel::kInfo, std::string("Rate of Work Done : ") + income),
              1);
  }
  EXPECT_EQ(eco.earningLvl, 5);
}

TEST(Economy, RecomputeOfAllChangesNothingButSavesAndLogs) {
  EconomyScene s;
  s.Begin();
  Economy& eco = s.eco();
  eco.coinsTotal = 7;  // only in the working copy so far
  s.log->Clear();
  EXPECT_EQ(eco.RewardPrice(), 0.1f);
  EXPECT_EQ(eco.speedCoins + eco.diggerWorkerCoins + eco.earningCoins, 3.0f);
  EXPECT_EQ(s.e.prefs().GetFloat(keys::kCoinsTotal), 7.0f);
  EXPECT_EQ(View(eco).coinsTxt->text, "$ 7.00");
  EXPECT_EQ(s.log->Count(engine::LogLevel::kInfo, "Rate of Work Done : 0.1"), 1);
}

// Prices keep the level number of their last purchase; the next purchase uses the new one.
TEST(Economy, RisingLevelNumberLeavesPricesUntilTheNextPurchase) {
  EconomyScene s;
  s.SeedAfterFirstRun(5, 36, 1, 1);
  s.e.prefs().SetInt(keys::kSpeedLvl, 2);
  s.e.prefs().SetFloat(keys::kCoinsTotal, 36);
  s.Begin();
  Economy& eco = s.eco();
  EXPECT_EQ(View(eco).speedTxt->text, "$ 36");
  eco.AddSpeed();
  EXPECT_EQ(eco.coinsTotal, 0.0f);
  EXPECT_EQ(eco.speedLvl, 3);
  EXPECT_EQ(eco.speedCoins, 240.0f);
}

TEST(Economy, SpeedIsTwiceTheSpeedLevel) {
  EconomyScene s;
  s.Begin();
  s.eco().speedLvl = 3;
  EXPECT_EQ(s.eco().Speed(), 6.0f);
}

// --- level bar and completion reward ---

// The bar shows the share of the level's time that has passed, so that it never seems to stand
// still in its last seconds.
TEST(Economy, LevelBarFillsInStepWithTheTime) {
  EconomyScene s;
  s.Begin();
  double at = 0;
  for (double t : {5.5, 27.5, 44.0, 49.5, 53.9}) {
    s.e.RunFor(t - at);
    at = t;
    EXPECT_NEAR(s.hud.bar->fillAmount, t / 55.0, 0.01) << "at " << t << " s";
  }
}

TEST(Economy, LevelBarFillsOverFiftyFiveSecondsThenShowsThePanel) {
  EconomyScene s;
  s.Begin();
  EXPECT_EQ(s.hud.bar->fillAmount, 0.0f);
  s.e.RunFor(54.9);
  EXPECT_GT(s.hud.bar->fillAmount, 0.9f);
  EXPECT_LT(s.hud.bar->fillAmount, 1.0f);
  EXPECT_FALSE(s.hud.panel->activeSelf());
  s.e.RunFor(0.2);
  EXPECT_EQ(s.hud.bar->fillAmount, 1.0f);
  EXPECT_TRUE(s.hud.panel->activeSelf());
  // First run: prices 1, 1, 1 at level 1.
  EXPECT_EQ(s.eco().rewardForLevelCompletion, 1.5f);
  EXPECT_EQ(View(s.eco()).rewardForLevelCompletionTxt->text, kRewardPrefix + "1.5\n X2 $3");
}

TEST(Economy, RewardBandsAtTheirEdges) {
  struct Case {
    int level_no;
    float divisor;  // of the price sum 176
  };
  const Case cases[] = {
      {1, 2},    {2, 2},    {3, 4},    {4, 4},     {5, 6},        {10, 6},   {11, 10},
      {30, 10},  {31, 15},  {40, 15},  {41, 20},   {50, 20},      {51, 25},  {100, 25},
      {101, 30}, {150, 30}, {151, 40}, {200, 40},  {201, 50},     {250, 50}, {251, 60},
      {350, 60}, {351, 75}, {500, 75}, {501, 100}, {100000, 100},
  };
  EconomyScene s;
  s.Begin();
  Economy& eco = s.eco();
  eco.speedCoins = 36;
  eco.diggerWorkerCoins = 60;
  eco.earningCoins = 80;
  for (const Case& c : cases) {
    eco.levelNo = c.level_no;
    eco.GenerateRewardForLevelCompletion();
    EXPECT_EQ(eco.rewardForLevelCompletion, 176.0f / c.divisor) << "n=" << c.level_no;
  }
}

TEST(Economy, RewardText) {
  struct Case {
    int level_no;
    float speed, digger, earning;
    const char* text;
  };
  const Case cases[] = {
      {1, 1, 1, 1, "1.5\n X2 $3"},
      {5, 36, 60, 80, "29.33333\n X2 $58.66667"},
      {120, 20000, 20000, 20000, "2K\n X2 $4K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level_no);
    EconomyScene s;
    s.SeedAfterFirstRun(c.level_no, c.speed, c.digger, c.earning);
    s.Begin();
    s.CompleteLevel();
    EXPECT_EQ(View(s.eco()).rewardForLevelCompletionTxt->text, kRewardPrefix + c.text);
  }
}

TEST(Economy, PlainClaimCreditsAndStartsTheNextLevel) {
  EconomyScene s;
  s.Begin();
  s.CompleteLevel();
  ASSERT_TRUE(s.hud.panel->activeSelf());
  engine::Button& claim =
      s.e.CreateObject("ClaimReward", &s.hud.panel->transform()).AddComponent<engine::Button>();
  claim.Bind(s.eco(), "ClaimReward");
  ASSERT_TRUE(claim.Press());

  Economy& eco = s.eco();
  EXPECT_EQ(eco.coinsTotal, 1.5f);
  EXPECT_EQ(eco.levelNo, 2);
  EXPECT_EQ(s.e.prefs().GetInt(keys::kLevelNo), 2);
  EXPECT_EQ(View(eco).levelTxt->text, "Level No. 2");
  EXPECT_EQ(View(eco).coinsTxt->text, "$ 1.50");
  EXPECT_FALSE(s.hud.panel->activeSelf());
  EXPECT_EQ(s.hud.bar->fillAmount, 0.0f);
  // The next bar runs its full length too.
  s.e.RunFor(54.9);
  EXPECT_FALSE(s.hud.panel->activeSelf());
  s.e.RunFor(0.2);
  EXPECT_TRUE(s.hud.panel->activeSelf());
}

TEST(Economy, FinishedVideoCreditsTheDoubledReward) {
  EconomyScene s;
  s.SeedAfterFirstRun(5, 36, 60, 80);
  s.Begin();
  s.CompleteLevel();
  Economy& eco = s.eco();
  eco.RewardThePlayer();
  EXPECT_EQ(eco.rewardForLevelCompletion, 176.0f / 6 * 2);
  EXPECT_EQ(Economy::ToKMB(eco.rewardForLevelCompletion), "58.66667");
  EXPECT_EQ(eco.coinsTotal, eco.rewardForLevelCompletion);
  EXPECT_EQ(eco.levelNo, 6);
  EXPECT_FALSE(s.hud.panel->activeSelf());
  EXPECT_EQ(s.hud.bar->fillAmount, 0.0f);
}

// Each completed level pays once, by whichever claim comes first: a plain claim and a video's end
// in one frame, a video ending after the plain claim, or a video with no level completed pay no
// second (or first) reward and move the level no further.
TEST(Economy, EachCompletedLevelPaysOnce) {
  enum Claim { kPlain, kVideo };
  struct Case {
    const char* name;
    bool complete;              // whether the level bar has run out first
    std::vector<Claim> claims;  // in one frame
    float coins;
    int level;
  };
  const Case cases[] = {
      {"video before any completion", false, {kVideo}, 0, 1},
      {"plain claim before any completion", false, {kPlain}, 0, 1},
      {"plain claim, then the video ends", true, {kPlain, kVideo}, 1.5f, 2},
      {"the video ends, then a plain claim", true, {kVideo, kPlain}, 3.0f, 2},
      {"two plain claims", true, {kPlain, kPlain}, 1.5f, 2},
      {"two videos", true, {kVideo, kVideo}, 3.0f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EconomyScene s;
    s.Begin();
    if (c.complete)
      s.CompleteLevel();
    else
      s.e.RunFor(10);
    for (Claim claim : c.claims) {
      if (claim == kPlain)
        s.eco().ClaimReward();
      else
        s.eco().RewardThePlayer();
    }
    EXPECT_EQ(s.eco().coinsTotal, c.coins);
    EXPECT_EQ(s.eco().levelNo, c.level);
    EXPECT_FALSE(s.eco().rewardWaiting());
    EXPECT_FALSE(s.hud.panel->activeSelf());
    // The bar that runs is the one begun at the start or by the paying claim, and only one: its
    // end opens the panel with one reward waiting.
    s.e.RunFor(c.complete ? 55.1 : 45.1);
    EXPECT_TRUE(s.hud.panel->activeSelf());
    EXPECT_TRUE(s.eco().rewardWaiting());
    s.eco().ClaimReward();
    EXPECT_EQ(s.eco().levelNo, c.level + 1);
  }
}

// The double claim only asks the mediator for a video; without a finished video the panel, the
// balance and the level stay as they were, with or without a mediator.
TEST(Economy, DoubleClaimAloneChangesNothing) {
  for (bool with_mediator : {false, true}) {
    SCOPED_TRACE(with_mediator);
    EconomyScene s;
    if (with_mediator) {
      Tavlin::Ads& ads = s.e.CreateObject("Ads").AddComponent<Tavlin::Ads>();
      s.eco().videoWanted.Connect(ads, &Tavlin::Ads::ShowVideo);
      s.eco().interstitialWanted.Connect(ads, &Tavlin::Ads::ShowInterstitial);
    }
    s.Begin();
    s.CompleteLevel();
    ASSERT_TRUE(s.eco().Call("ClaimRewardDubleUp"));
    ASSERT_TRUE(s.eco().Call("ShowInterstitial"));
    EXPECT_TRUE(s.hud.panel->activeSelf());
    EXPECT_EQ(s.eco().coinsTotal, 0.0f);
    EXPECT_EQ(s.eco().levelNo, 1);
    EXPECT_FALSE(s.log->Contains(engine::LogLevel::kError, ""));
  }
}

TEST(Economy, PurchasesWhileThePanelIsOpenLeaveTheReward) {
  EconomyScene s;
  s.Begin();
  s.CompleteLevel();
  Economy& eco = s.eco();
  const std::string text = View(eco).rewardForLevelCompletionTxt->text;
  eco.coinsTotal = 10;
  eco.AddSpeed();
  eco.AddBuilderWorker();
  EXPECT_EQ(eco.rewardForLevelCompletion, 1.5f);
  EXPECT_EQ(View(eco).rewardForLevelCompletionTxt->text, text);
  eco.ClaimReward();
  EXPECT_EQ(eco.coinsTotal, 10 - 1 - 1 + 1.5f);
}

}  // namespace

// A stored level reward: none (no key, or the claimed mark) starts the bar as always; a waiting
// one opens the panel with its amount, the bar full; one that is no number is refused with a
// warning naming the key, and the bar starts.
TEST(Economy, AStoredLevelRewardComesBackAsThePanel) {
  struct Case {
    const char* name;
    std::optional<float> stored;
    bool panel;
    bool warning;
  };
  const Case cases[] = {
      {"no key", std::nullopt, false, false}, {"claimed", keys::kLevelRewardNone, false, false},
      {"waiting", 2.5f, true, false},         {"waiting, nothing to pay", 0.0f, true, false},
      {"infinite", INFINITY, false, true},    {"no number", NAN, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EconomyScene s;
    s.SeedAfterFirstRun(3, 36, 60, 80);
    if (c.stored) s.e.prefs().SetFloat(keys::kLevelReward, *c.stored);
    s.Begin();
    Economy& eco = s.eco();
    EXPECT_EQ(s.hud.panel->activeSelf(), c.panel);
    EXPECT_EQ(eco.rewardWaiting(), c.panel);
    EXPECT_EQ(s.log->Contains(engine::LogLevel::kWarning, "\"_levelReward\""), c.warning);
    if (c.panel) {
      EXPECT_EQ(eco.rewardForLevelCompletion, *c.stored);
      EXPECT_EQ(View(eco).rewardForLevelCompletionTxt->text,
                kRewardPrefix + Economy::ToKMB(*c.stored) + "\n X2 $" +
                    Economy::ToKMB(*c.stored + *c.stored));
      EXPECT_EQ(s.hud.bar->fillAmount, 1.0f);
      eco.ClaimReward();
      EXPECT_EQ(eco.coinsTotal, *c.stored);
      EXPECT_EQ(eco.levelNo, 4);
    } else {
      // The bar runs from the start and completes as on any save.
      s.CompleteLevel();
      EXPECT_TRUE(s.hud.panel->activeSelf());
      EXPECT_EQ(s.e.prefs().GetFloat(keys::kLevelReward, -1), eco.rewardForLevelCompletion);
      eco.ClaimReward();
    }
    EXPECT_LT(s.e.prefs().GetFloat(keys::kLevelReward, 0), 0.0f);
  }
}
