// The desktop's keys press the play scene's buttons as a tap at their middle does: the upgrade
// cards, the buy amount, the TIME BONUS's CLAIM, the welcome back's COLLECT, pause and RESUME;
// a key does nothing where a tap would do nothing (a card under the pause dialog, a dialog that
// has just come up), and a code of no shortcut presses nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "flow/game_manager.h"
#include "platform/engine.h"
#include "progress/away_earnings.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "session/game_session.h"
#include "support/temp_folder.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct Play {
  test_support::TempFolder dir{"keys-test"};
  engine::Engine e;
  session::GameSession game{e};

  void Open(float coins, int64_t away_seconds = 0) {
    {
      engine::Engine seed;
      ASSERT_TRUE(seed.prefs().Open(dir.path() / "prefs.sqlite3"));
      Economy::SaveStartingValues(seed.prefs(), 0);
      seed.prefs().SetFloat(keys::kCoinsTotal, coins);
      // A pace and a clock of an earlier session, so that time away pays.
      seed.prefs().SetFloat(keys::kAwayPace, 2.0f);
      seed.prefs().SetInt(keys::kAwayClock, static_cast<int>(1800000000 - keys::kAwayClockEpoch));
      ASSERT_TRUE(seed.prefs().Flush());
    }
    session::Settings s;
    s.store_file = dir.path() / "prefs.sqlite3";
    s.clock = session::ClockSource::kFrames;
    s.start_scene = "GamePlay";
    s.width = 540;
    s.height = 960;
    s.away_seconds = away_seconds;
    std::string error;
    ASSERT_TRUE(game.Open(s, &error)) << error;
    game.Start();
  }
  void Run(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += kFrame) game.Step(kFrame);
  }
  Economy& eco() { return *Economy::Instance.get(e); }
  GameManager& gm() { return *e.FindObjectOfType<GameManager>(); }
};

TEST(DesktopKeys, PressTheButtonsATapWould) {
  Play play;
  play.Open(5000);
  play.Run(1);
  Economy& eco = play.eco();
  // The three cards, by the row's keys and the number pad's.
  const std::pair<const char*, int Economy::*> cards[] = {{"Digit1", &Economy::speedLvl},
                                                          {"Digit2", &Economy::diggerLvl},
                                                          {"Numpad3", &Economy::earningLvl}};
  for (const auto& [code, level] : cards) {
    const int before = eco.*level;
    EXPECT_TRUE(play.game.PressKey(code)) << code;
    EXPECT_EQ(eco.*level, before + 1) << code;
  }
  // The switch: ten levels a tap, then ten bought by one key.
  EXPECT_TRUE(play.game.PressKey("KeyB"));
  EXPECT_EQ(eco.buyAmount, Economy::BuyAmount::kTen);
  const int speed = eco.speedLvl;
  EXPECT_TRUE(play.game.PressKey("Digit1"));
  EXPECT_EQ(eco.speedLvl, speed + 10);
  // Pause; under the pause dialog a card's key buys nothing, and the dialog just up ignores P.
  EXPECT_TRUE(play.game.PressKey("KeyP"));
  play.Run(kFrame);
  ASSERT_TRUE(play.gm().dailPause->activeSelf());
  EXPECT_FALSE(play.game.PressKey("KeyP"));
  const int levels = eco.speedLvl;
  play.Run(0.5);
  EXPECT_FALSE(play.game.PressKey("Digit1"));
  EXPECT_EQ(eco.speedLvl, levels);
  EXPECT_TRUE(play.game.PressKey("KeyP"));
  play.Run(kFrame);
  EXPECT_FALSE(play.gm().dailPause->activeSelf());
  // Keys of nothing here: no TIME BONUS, no welcome back, a key of no shortcut.
  for (const char* code : {"KeyC", "Enter", "KeyQ", "Space"})
    EXPECT_FALSE(play.game.PressKey(code));
}

TEST(DesktopKeys, ClaimTheTimeBonusAndCollectTheEarningsWhileAway) {
  Play play;
  play.Open(0, 3600);
  play.Run(1);
  AwayEarnings* away = AwayEarnings::Instance.get(play.e);
  ASSERT_NE(away, nullptr);
  ASSERT_TRUE(away->panelShown());
  Economy& eco = play.eco();
  const float before = eco.coinsTotal;
  EXPECT_TRUE(play.game.PressKey("Enter"));
  play.Run(kFrame);
  EXPECT_FALSE(away->panelShown());
  EXPECT_GT(eco.coinsTotal, before);
  // The level bar runs out: C claims its bonus plainly, once.
  play.Run(56);
  ASSERT_TRUE(eco.rewardWaiting());
  play.Run(0.5);
  EXPECT_EQ(eco.levelNo, 1);
  EXPECT_TRUE(play.game.PressKey("KeyC"));
  EXPECT_FALSE(eco.rewardWaiting());
  EXPECT_EQ(eco.levelNo, 2);
  EXPECT_FALSE(play.game.PressKey("KeyC"));
}

}  // namespace
