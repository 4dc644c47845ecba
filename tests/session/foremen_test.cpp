// The foremen, pressed through by pointer as a player does: bought with coins or diamonds from
// their panel (never past what the player has), each at work pressing what a player would (the
// buyer the cheapest card the balance covers, the claimer CLAIM and COLLECT, the builder NEXT),
// switched off and then pressing nothing; unbought, nobody presses anything.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flow/foremen.h"
#include "frontend/ui_layout.h"
#include "platform/engine.h"
#include "progress/away_earnings.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "session/game_session.h"
#include "support/temp_folder.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct Start {
  float coins = 0;
  int diamonds = 0;
  float speed_price = 1, digger_price = 1, earning_price = 1;
  int64_t away_seconds = 0;
};

struct Play {
  test_support::TempFolder own{"foremen-test"};
  const test_support::TempFolder& dir;
  engine::Engine e;
  session::GameSession game{e};

  Play() : dir(own) {}
  // A later session on the store of an earlier one.
  explicit Play(const test_support::TempFolder& earlier) : dir(earlier) {}

  void Open(const Start& start, bool seed_store = true) {
    if (seed_store) {
      engine::Engine seed;
      ASSERT_TRUE(seed.prefs().Open(dir.path() / "prefs.sqlite3"));
      auto& p = seed.prefs();
      Economy::SaveStartingValues(p, start.diamonds);
      p.SetInt(keys::kLevel, 1);
      p.SetFloat(keys::kCoinsTotal, start.coins);
      p.SetFloat(keys::kSpeedCoins, start.speed_price);
      p.SetFloat(keys::kDiggerWorkerCoins, start.digger_price);
      p.SetFloat(keys::kEarningCoins, start.earning_price);
      p.SetFloat(keys::kAwayPace, 2.0f);
      p.SetInt(keys::kAwayClock, static_cast<int>(1800000000 - keys::kAwayClockEpoch));
      ASSERT_TRUE(p.Flush());
    }
    session::Settings s;
    s.store_file = dir.path() / "prefs.sqlite3";
    s.clock = session::ClockSource::kFrames;
    s.start_scene = "GamePlay";
    s.width = 540;
    s.height = 960;
    s.away_seconds = start.away_seconds;
    std::string error;
    ASSERT_TRUE(game.Open(s, &error)) << error;
    game.Start();
  }
  void Run(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += kFrame) game.Step(kFrame);
  }
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    for (double t = 0; t < seconds; t += kFrame) {
      if (done()) return true;
      game.Step(kFrame);
    }
    return done();
  }
  // A tap at the middle of the button bound to `op`, then the frames past the tap guard of
  // whatever it brings up.
  bool Tap(const char* op) {
    std::vector<frontend::UiItem> ui;
    frontend::LayoutUi(e, e.screen(), e.time().unscaledTime(), ui);
    const engine::Button* b = frontend::FindBoundButton(ui, op);
    EXPECT_NE(b, nullptr) << "no button on screen for " << op;
    bool taken = false;
    for (const frontend::UiItem& u : ui) {
      if (u.button != b || !u.hit_target || u.object != &b->gameObject()) continue;
      const float x = u.rect.x + u.rect.width / 2;
      const float y = static_cast<float>(e.screen().height) - (u.rect.y + u.rect.height / 2);
      taken = game.Press(x, y);
      break;
    }
    Run(0.5);
    return taken;
  }
  // Into the foremen's panel from play: pause, settings, FOREMEN.
  void OpenPanel() {
    Run(0.5);
    ASSERT_TRUE(Tap("BtnPause"));
    ASSERT_TRUE(Tap("SettingBtn"));
    ASSERT_TRUE(Tap("OpenForemen"));
  }
  // Back to play: CLOSE, DONE, RESUME.
  void ClosePanel() {
    ASSERT_TRUE(Tap("CloseForemen"));
    ASSERT_TRUE(Tap("Steering"));
    ASSERT_TRUE(Tap("BtnResume"));
  }
  Economy& eco() { return *Economy::Instance.get(e); }
  Foremen& foremen() { return *e.FindObjectOfType<Foremen>(); }
  int Stored(std::string_view key) { return e.prefs().GetInt(key, -1); }
};

TEST(Foremen, AreBoughtWithCoinsOrDiamondsAndNeverPastWhatThePlayerHas) {
  Play play;
  play.Open({.coins = 3000,
             .diamonds = 2,
             .speed_price = 1e6f,
             .digger_price = 1e6f,
             .earning_price = 1e6f});
  play.OpenPanel();
  Foremen& f = play.foremen();
  EXPECT_EQ(f.state(Foremen::kBuyer), 0);
  // Coins: the buyer costs more than the balance; the claimer does not.
  EXPECT_TRUE(play.Tap("PressBuyer"));
  EXPECT_EQ(f.state(Foremen::kBuyer), 0);
  EXPECT_FLOAT_EQ(play.eco().coinsTotal, 3000);
  EXPECT_TRUE(play.Tap("PressClaimer"));
  EXPECT_EQ(f.state(Foremen::kClaimer), 1);
  EXPECT_EQ(play.Stored(keys::kForemanClaimer), 1);
  EXPECT_FLOAT_EQ(play.eco().coinsTotal, 3000 - Foremen::kCoins[Foremen::kClaimer]);
  // Diamonds: two buy the builder, and none are left for the buyer.
  EXPECT_TRUE(play.Tap("TogglePayWith"));
  EXPECT_EQ(play.Stored(keys::kForemenPayWith), 1);
  EXPECT_TRUE(play.Tap("PressBuilder"));
  EXPECT_EQ(f.state(Foremen::kBuilder), 1);
  EXPECT_EQ(play.eco().diamondsTotal, 2 - Foremen::kDiamonds[Foremen::kBuilder]);
  EXPECT_EQ(play.Stored(keys::kDiamondsTotal), 0);
  EXPECT_TRUE(play.Tap("PressBuyer"));
  EXPECT_EQ(f.state(Foremen::kBuyer), 0);
  // A foreman bought switches off and on again, for nothing.
  EXPECT_TRUE(play.Tap("PressClaimer"));
  EXPECT_EQ(play.Stored(keys::kForemanClaimer), 2);
  EXPECT_TRUE(play.Tap("PressClaimer"));
  EXPECT_EQ(play.Stored(keys::kForemanClaimer), 1);
  EXPECT_FLOAT_EQ(play.eco().coinsTotal, 3000 - Foremen::kCoins[Foremen::kClaimer]);
}

TEST(Foremen, TheBuyerPressesTheCheapestCardTheBalanceCoversUntilSwitchedOff) {
  Play play;
  play.Open({.coins = 5000 + 100, .speed_price = 60, .digger_price = 20, .earning_price = 40});
  play.OpenPanel();
  ASSERT_TRUE(play.Tap("PressBuyer"));
  play.ClosePanel();
  Economy& eco = play.eco();
  EXPECT_FLOAT_EQ(eco.coinsTotal, 100);
  const int speed = eco.speedLvl, digger = eco.diggerLvl, earning = eco.earningLvl;
  play.Run(Foremen::kBuyerSeconds + 0.1);
  EXPECT_EQ(eco.diggerLvl, digger + 1) << "the cheapest, 20";
  EXPECT_EQ(eco.speedLvl, speed);
  EXPECT_EQ(eco.earningLvl, earning);
  // Under the TIME BONUS's panel the cards are covered: the buyer waits, as a tap would.
  eco.CreditCoins(1e6f);
  ASSERT_TRUE(play.RunUntil([&] { return eco.rewardWaiting(); }, 60));
  const int covered = eco.speedLvl + eco.diggerLvl + eco.earningLvl;
  play.Run(2 * Foremen::kBuyerSeconds);
  EXPECT_EQ(eco.speedLvl + eco.diggerLvl + eco.earningLvl, covered);
  ASSERT_TRUE(play.Tap("ClaimReward"));
  play.Run(Foremen::kBuyerSeconds + 0.1);
  EXPECT_GT(eco.speedLvl + eco.diggerLvl + eco.earningLvl, covered);
  // Switched off: nothing more, however long.
  play.OpenPanel();
  ASSERT_TRUE(play.Tap("PressBuyer"));
  play.ClosePanel();
  const int bought = eco.speedLvl + eco.diggerLvl + eco.earningLvl;
  eco.CreditCoins(1e6f);
  play.Run(3 * Foremen::kBuyerSeconds);
  EXPECT_EQ(eco.speedLvl + eco.diggerLvl + eco.earningLvl, bought);
}

TEST(Foremen, TheClaimerClaimsAndCollectsAndTheBuilderGoesOn) {
  test_support::TempFolder dir("foremen-test");
  {
    Play play(dir);
    play.Open({.coins = 3000});
    play.OpenPanel();
    ASSERT_TRUE(play.Tap("PressClaimer"));
    ASSERT_TRUE(play.Tap("PressBuilder"));
    play.ClosePanel();
    // The first building finished (some 46 s in): NEXT, on to the next landscape.
    ASSERT_TRUE(play.RunUntil([&] { return play.e.prefs().GetInt(keys::kLevel, 0) == 2; }, 120));
    // There, the TIME BONUS is claimed plainly once it comes, and the next one too.
    ASSERT_TRUE(play.RunUntil([&] { return play.Stored(keys::kLevelNo) == 3; }, 200));
    EXPECT_EQ(play.e.prefs().GetFloat(keys::kLevelReward, 0), keys::kLevelRewardNone);
    play.e.prefs().Flush();
  }
  // Back after an hour away: the claimer collects the welcome back plainly.
  Play later(dir);
  later.Open({.away_seconds = 3600}, false);
  later.Run(0.1);
  AwayEarnings* away = AwayEarnings::Instance.get(later.e);
  ASSERT_NE(away, nullptr);
  const float offered = away->offeredCoins();
  const float before = later.eco().coinsTotal;
  EXPECT_GT(offered, 0);
  EXPECT_TRUE(later.RunUntil([&] { return !away->panelShown(); }, 2));
  EXPECT_FLOAT_EQ(later.eco().coinsTotal, before + offered);
}

// Nobody bought: a TIME BONUS stays on screen, unclaimed, as without foremen.
TEST(Foremen, UnboughtPressNothing) {
  Play play;
  play.Open({.coins = 1e6f});
  play.Run(0.1);
  Economy& eco = play.eco();
  const int levels = eco.speedLvl + eco.diggerLvl + eco.earningLvl;
  ASSERT_TRUE(play.RunUntil([&] { return eco.rewardWaiting(); }, 60));
  play.Run(10);
  EXPECT_TRUE(eco.rewardWaiting());
  EXPECT_EQ(eco.speedLvl + eco.diggerLvl + eco.earningLvl, levels);
  for (std::string_view key : {keys::kForemanBuyer, keys::kForemanClaimer, keys::kForemanBuilder})
    EXPECT_FALSE(play.e.prefs().HasKey(key)) << key;
}

}  // namespace
