// The session every host runs: which wall clock a run gets, when a step writes the store, and a
// press at a window pixel from the top-left landing on the button drawn there.
#include "session/game_session.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "frontend/ui_layout.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "progress/keys.h"
#include "support/temp_folder.h"

namespace {

session::Settings At(const test_support::TempFolder& dir, session::ClockSource clock,
                     int64_t away = 0) {
  session::Settings s;
  s.store_file = dir.path() / "prefs.sqlite3";
  s.clock = clock;
  s.away_seconds = away;
  return s;
}

TEST(GameSession, APlayersRunTakesTheSystemClockAndARepeatableRunAFrameClock) {
  constexpr int64_t kLastSeen = 1800000000;  // a saved "last seen", 2027-01-15
  struct Case {
    const char* name;
    session::ClockSource clock;
    bool saved;  // the store holds a last-seen moment
    int64_t away;
    int64_t expected;  // 0: the system's time now
  };
  const Case cases[] = {
      {"player", session::ClockSource::kSystem, true, 0, 0},
      {"fresh frame clock", session::ClockSource::kFrames, false, 0,
       engine::WallClock::kDefaultStart},
      {"frame clock goes on from last seen", session::ClockSource::kFrames, true, 0, kLastSeen},
      {"an hour away", session::ClockSource::kFrames, true, 3600, kLastSeen + 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder dir("session-clock");
    if (c.saved) {
      engine::Engine before;
      ASSERT_TRUE(before.prefs().Open(dir.path() / "prefs.sqlite3"));
      before.prefs().SetInt(keys::kAwayClock, static_cast<int>(kLastSeen - keys::kAwayClockEpoch));
      ASSERT_TRUE(before.prefs().Flush());
    }
    engine::Engine e;
    std::string error;
    ASSERT_TRUE(session::Prepare(e, At(dir, c.clock, c.away), &error)) << error;
    EXPECT_EQ(e.clock().system(), c.clock == session::ClockSource::kSystem);
    if (c.expected == 0)
      EXPECT_NEAR(static_cast<double>(e.clock().Now()), static_cast<double>(std::time(nullptr)), 5);
    else
      EXPECT_EQ(e.clock().Now(), c.expected);
  }
}

TEST(GameSession, UnknownStartSceneIsRefusedWithTheSceneList) {
  test_support::TempFolder dir("session-scene");
  engine::Engine e;
  session::Settings s = At(dir, session::ClockSource::kFrames);
  s.start_scene = "NoSuchScene";
  std::string error;
  EXPECT_FALSE(session::Prepare(e, s, &error));
  EXPECT_NE(error.find("unknown scene 'NoSuchScene'"), std::string::npos) << error;
  EXPECT_NE(error.find("GamePlay"), std::string::npos) << error;
}

// The play scene started through a session on a fresh profile, on a frame clock.
struct InPlay : ::testing::Test {
  test_support::TempFolder dir{"session-play"};
  engine::Engine e;
  session::GameSession game{e};

  void SetUp() override {
    session::Settings s = At(dir, session::ClockSource::kFrames);
    s.start_scene = "GamePlay";
    std::string error;
    ASSERT_TRUE(game.Open(s, &error)) << error;
    game.Start();
  }
};

TEST_F(InPlay, AStepSaysWhenItWroteTheStore) {
  int driven = 0, writes = 0;
  game.set_driver([&driven](engine::Engine&) { ++driven; });
  // Play writes its keys every frame; the store takes them at most once a second of play.
  for (int i = 0; i < 5 * 60; ++i) writes += game.Step(1.0 / 60.0) ? 1 : 0;
  EXPECT_EQ(driven, 5 * 60);
  EXPECT_GE(writes, 4);
  EXPECT_LE(writes, 6);
}

TEST_F(InPlay, APressFromTheTopLeftLandsOnTheButtonDrawnThere) {
  for (int i = 0; i < 60; ++i) game.Step(1.0 / 60.0);
  std::vector<frontend::UiItem> ui;
  frontend::LayoutUi(e, e.screen(), e.time().unscaledTime(), ui);
  const engine::Button* pause = frontend::FindBoundButton(ui, "BtnPause");
  ASSERT_NE(pause, nullptr);
  const frontend::UiItem* item = nullptr;
  for (const frontend::UiItem& u : ui)
    if (u.button == pause && u.hit_target) item = &u;
  ASSERT_NE(item, nullptr);
  // The layout's rectangles have y up; a host's pointer, y down.
  const float x = item->rect.x + item->rect.width / 2;
  const float y_down =
      static_cast<float>(e.screen().height) - (item->rect.y + item->rect.height / 2);
  EXPECT_TRUE(game.Press(x, y_down));
  game.Step(1.0 / 60.0);
  EXPECT_EQ(e.time().timeScale(), 0) << "the pause button stops the game clock";
}

}  // namespace
