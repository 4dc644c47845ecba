// Ten and MAX levels a tap: one tap is exactly that many single purchases in a row. Two engines
// start from the same store; one taps once with the bulk amount, the other buys one level at a
// time as often as the first bought, and both end with the same stored values and log lines.
// The dig site is a counter of men with room for nine, as the real one has.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "hud/hud_view.h"
#include "platform/engine.h"
#include "platform/number_format.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "support/temp_folder.h"

namespace {

using Amount = Economy::BuyAmount;
using Upgrade = Economy::Upgrade;

constexpr int kRoomForMen = 9;

// One engine, its store, its log, an economy with its card texts and a dig site of men.
class Shop {
 public:
  Shop(float coins, int level_no, int men) : men_(men) {
    e.set_fixed_step(1.0 / 60.0);
    e.prefs().Open(dir.path() / "prefs.sqlite3");
    e.log().AddSink(log);
    Economy::SaveStartingValues(e.prefs(), 0);
    e.prefs().SetFloat(keys::kCoinsTotal, coins);
    e.prefs().SetInt(keys::kLevelNo, level_no);
    e.prefs().SetInt(keys::kDiggerLvl, 1 + men);
    engine::GameObject& bar = e.CreateObject("bar");
    eco = &e.CreateObject("Economy").AddComponent<Economy>();
    eco->levelFillBar = &bar.AddComponent<engine::Image>();
    view = &eco->gameObject().AddComponent<HudView>();
    view->economy = eco;
    eco->changed.Connect(*view, &HudView::Show);
    for (engine::Text** t :
         {&view->speedTxt, &view->diggerWorkerTxt, &view->earningTxt, &view->speedLvlTxt,
          &view->diggerLvlTxt, &view->earningLvlTxt, &view->speedGainTxt, &view->diggerGainTxt,
          &view->earningGainTxt, &view->buyAmountTxt})
      *t = &e.CreateObject("text").AddComponent<engine::Text>();
    eco->speedBought.Connect(*eco, [] {});
    eco->diggerBought.Connect(*eco, [this] { ++men_; });
    eco->diggerRoomAsked.Connect(*eco, [this](bool& room) { room = men_ < kRoomForMen; });
    eco->diggerRoomLeftAsked.Connect(*eco, [this](int& left) { left = kRoomForMen - men_; });
    e.Step();
    log->Clear();
  }
  int Level(Upgrade u) const {
    return u == Upgrade::kSpeed    ? eco->speedLvl
           : u == Upgrade::kDigger ? eco->diggerLvl
                                   : eco->earningLvl;
  }
  void Tap(Upgrade u) {
    eco->Call(u == Upgrade::kSpeed    ? "AddSpeed"
              : u == Upgrade::kDigger ? "AddDiggerWorker"
                                      : "AddBuilderWorker");
  }
  // Every stored value but the buy amount itself, which is what differs by design.
  std::vector<engine::PrefStore::Entry> Stored() {
    std::vector<engine::PrefStore::Entry> v = e.prefs().Values();
    std::erase_if(v, [](const auto& entry) { return entry.key == keys::kBulkBuy; });
    return v;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const engine::LogLine& l : log->lines()) out.push_back(l.text);
    return out;
  }

  test_support::TempFolder dir{"bulk-buy-test"};
  engine::Engine e;
  std::shared_ptr<engine::MemoryLogSink> log = std::make_shared<engine::MemoryLogSink>();
  Economy* eco = nullptr;
  HudView* view = nullptr;

 private:
  int men_;
};

struct Case {
  const char* name;
  Upgrade upgrade;
  Amount amount;
  float coins;
  int level_no;
  int men;     // digger men working at the start (nine: a full crew)
  int levels;  // what the tap buys where a limit decides; kAsSinglesAfford: what singles afford
};

constexpr int kAsSinglesAfford = -1;

// How many single purchases in a row the balance covers, up to `most`.
int SinglesAfforded(const Case& c, int most) {
  Shop probe(c.coins, c.level_no, c.men);
  int n = 0;
  while (n < most) {
    const int before = probe.Level(c.upgrade);
    probe.Tap(c.upgrade);
    if (probe.Level(c.upgrade) == before) break;
    ++n;
  }
  return n;
}

const char* AmountName(Amount a) {
  return a == Amount::kTen ? "ten" : a == Amount::kMax ? "max" : "one";
}

TEST(BulkBuy, OneTapIsThatManySinglePurchases) {
  constexpr int kAsMany = kAsSinglesAfford;
  const Case cases[] = {
      {"speed, ten covered", Upgrade::kSpeed, Amount::kTen, 5000, 3, 0, 10},
      {"speed, ten not covered", Upgrade::kSpeed, Amount::kTen, 200, 3, 0, 0},
      {"speed, max", Upgrade::kSpeed, Amount::kMax, 200, 3, 0, kAsMany},
      {"speed, max of nothing", Upgrade::kSpeed, Amount::kMax, 0.5f, 3, 0, 0},
      {"speed, max stops at the most a tap buys", Upgrade::kSpeed, Amount::kMax, 1e9f, 1, 0,
       Economy::kMaxLevelsAtOnce},
      {"digger, ten covered up to the full crew", Upgrade::kDigger, Amount::kTen, 5000, 1, 0, 9},
      {"digger, ten up to the full crew", Upgrade::kDigger, Amount::kTen, 5000, 2, 6, 3},
      {"digger, max up to the full crew", Upgrade::kDigger, Amount::kMax, 1e7f, 2, 5, 4},
      {"digger, max at a full crew", Upgrade::kDigger, Amount::kMax, 1e7f, 2, 9, 0},
      {"digger, ten at a full crew", Upgrade::kDigger, Amount::kTen, 1e7f, 2, 9, 0},
      {"digger, max", Upgrade::kDigger, Amount::kMax, 300, 2, 0, kAsMany},
      {"earning, ten covered", Upgrade::kEarning, Amount::kTen, 1e5f, 4, 0, 10},
      {"earning, ten not covered", Upgrade::kEarning, Amount::kTen, 2000, 4, 0, 0},
      {"earning, max", Upgrade::kEarning, Amount::kMax, 2000, 4, 0, kAsMany},
      // Past a few million the balance's float steps are coarse: the charges round as singles do.
      {"earning, max on a large balance", Upgrade::kEarning, Amount::kMax, 3.3e7f, 60, 0, kAsMany},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " (" + AmountName(c.amount) + ")");
    const int levels =
        c.levels == kAsSinglesAfford ? SinglesAfforded(c, Economy::kMaxLevelsAtOnce) : c.levels;
    // What MAX buys is some levels, never none nor all the tap may buy, where singles decide.
    if (c.levels == kAsSinglesAfford) {
      EXPECT_GT(levels, 1);
      EXPECT_LT(levels, Economy::kMaxLevelsAtOnce);
    }
    Shop bulk(c.coins, c.level_no, c.men);
    Shop single(c.coins, c.level_no, c.men);
    ASSERT_EQ(bulk.Stored(), single.Stored());

    bulk.eco->buyAmount = c.amount;
    const Economy::BulkPlan plan = bulk.eco->Plan(c.upgrade);
    const int before = bulk.Level(c.upgrade);
    const float coins_before = bulk.eco->coinsTotal;
    bulk.Tap(c.upgrade);
    const int bought = bulk.Level(c.upgrade) - before;
    EXPECT_EQ(bought, levels);
    EXPECT_EQ(plan.affordable, bought > 0);
    if (bought > 0) {
      // The card said what the tap would buy, at the price it charged (each charge rounds to the
      // float balance's step, as a single purchase's does).
      EXPECT_EQ(plan.levels, bought);
      const double step = std::nextafter(coins_before, INFINITY) - coins_before;
      EXPECT_NEAR(plan.price, coins_before - bulk.eco->coinsTotal, bought * step + 1e-3);
    }

    for (int i = 0; i < bought; ++i) single.Tap(c.upgrade);
    EXPECT_EQ(single.Level(c.upgrade), bulk.Level(c.upgrade));
    EXPECT_EQ(bulk.Stored(), single.Stored());
    EXPECT_EQ(bulk.Lines(), single.Lines());
  }
}

// The switch goes one, ten, MAX and round, keeps its choice in the store, and a new start of the
// economy on that store reads it back; an amount this version does not know buys one.
TEST(BulkBuy, TheSwitchCyclesAndIsStored) {
  Shop shop(100, 1, 0);
  engine::Text label;
  shop.view->buyAmountTxt = &label;
  const std::pair<Amount, const char*> steps[] = {
      {Amount::kTen, "\u00d710"}, {Amount::kMax, "MAX"}, {Amount::kOne, "\u00d71"}};
  for (const auto& [amount, text] : steps) {
    shop.eco->Call("CycleBuyAmount");
    EXPECT_EQ(shop.eco->buyAmount, amount);
    EXPECT_EQ(label.text, text);
    EXPECT_EQ(shop.e.prefs().GetInt(keys::kBulkBuy, -1), static_cast<int>(amount));
  }
  for (const auto& [stored, read] :
       {std::pair{1, Amount::kTen}, std::pair{2, Amount::kMax}, std::pair{7, Amount::kOne}}) {
    shop.e.prefs().SetInt(keys::kBulkBuy, stored);
    Economy& again = shop.e.CreateObject("Economy2").AddComponent<Economy>();
    again.levelFillBar = shop.eco->levelFillBar;
    shop.e.Step();
    EXPECT_EQ(again.buyAmount, read) << stored;
    shop.e.Destroy(again.gameObject());
    shop.e.Step();
  }
}

// The cards' texts say what ten buy together: the price of all, the levels from and to, the gain.
TEST(BulkBuy, TheCardsShowThePriceAndTheLevelsOfTheTap) {
  Shop shop(5000, 3, 6);
  shop.eco->Call("CycleBuyAmount");
  const Economy::BulkPlan speed = shop.eco->Plan(Upgrade::kSpeed);
  EXPECT_EQ(speed.levels, 10);
  EXPECT_EQ(shop.view->speedLvlTxt->text, "Speed Level 1 \u2192 11");
  EXPECT_EQ(shop.view->speedGainTxt->text, "+25 % dig speed");
  EXPECT_EQ(shop.view->speedTxt->text, "$ " + Economy::ToKMB(static_cast<float>(speed.price)));
  EXPECT_EQ(shop.view->diggerLvlTxt->text, "Digger Level 7 \u2192 10");
  EXPECT_EQ(shop.view->diggerGainTxt->text, "+3 diggers");
  EXPECT_EQ(shop.view->earningLvlTxt->text, "Earning Level 1 \u2192 11");
  // One level a tap: the texts as they always were.
  shop.eco->Call("CycleBuyAmount");
  shop.eco->Call("CycleBuyAmount");
  EXPECT_EQ(shop.view->speedLvlTxt->text, "Speed Level 1");
  EXPECT_EQ(shop.view->diggerGainTxt->text, "+1 digger");
}

}  // namespace
