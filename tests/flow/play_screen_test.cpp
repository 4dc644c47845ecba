// The play screen manager: countdown, pause and settings, game over, level complete with its
// Next rules; the level objects; the mission lighting; the two trigger components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/game_manager.h"
#include "flow/level_complete.h"
#include "flow/level_manager.h"
#include "flow/mission_ai.h"
#include "flow/on_trigger_event.h"
#include "platform/animator.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "progress/preferences.h"
#include "support/scene_fixture.h"

namespace {

using scenes_test::Game;
using scenes_test::kFrame;

// A play screen with its panels, a button per manager operation and ten level objects.
struct PlayGame : Game {
  // These pointers are filled by the scene builder, so they are null until Start() and are
  // replaced on each later load of "GamePlay".
  GameManager* gm = nullptr;
  LevelManager* lm = nullptr;
  engine::AudioSource* source = nullptr;
  engine::Image* cover = nullptr;
  // Read only while the scene is being built, so it has to be set before the load; Start() does
  // that from its argument.
  float left_time = 0;
  // Runs last in the builder, when the manager, panels and levels already exist. It must be set
  // before Start(), because setting it afterwards has no effect until the next load.
  std::function<void(engine::Engine&)> extra;  // more objects for the play scene

  // Only registers the scenes; no object exists until one is loaded. That gap lets a derived
  // fixture or a test set `extra` or the preferences first. "Loading" and "MainMenu" are empty
  // because the tests check only that they were reached.
  PlayGame() {
    Scene("GamePlay", [this](engine::Engine& e) {
      auto& host = e.CreateObject("Manager");
      source = &host.AddComponent<engine::AudioSource>();
      gm = &host.AddComponent<GameManager>();
      gm->horn = engine::AudioClip::Make("horn");
      gm->siren = engine::AudioClip::Make("siren");
      gm->m_leftTime = left_time;
      auto panel = [&](const char* name, bool on) {
        auto& o = e.CreateObject(name);
        o.SetActive(on);
        return &o;
      };
      gm->dailPause = panel("dailPause", false);
      gm->dailGamePlay = panel("dailGamePlay", true);
      gm->dailGameOver = panel("dailGameOver", false);
      gm->dialLevelComplete = panel("dialLevelComplete", false);
      gm->pnSetting = panel("pnSetting", false);
      // Shown from the start, so a test that finds it hidden knows that completing the level hid
      // it.
      gm->nextBtn = panel("nextBtn", true);
      gm->pnWait = panel("pnWait", true);
      cover = &gm->pnWait->AddComponent<engine::Image>();
      gm->m_text = &e.CreateObject("Countdown").AddComponent<engine::Text>();
      // A marker the countdown does not produce itself. While it stands, the manager has written
      // nothing to the display, which is how the zero and negative countdown cases show that the
      // clock did not run.
      gm->m_text->text = "start";
      auto& brief = e.CreateObject("msnPanel");
      gm->msnPanel = &brief.AddComponent<engine::RectTransform>();
      gm->gameMsgs = &e.CreateObject("gameMsgs", &brief.transform()).AddComponent<engine::Text>();
      // Each button is bound to the manager by the operation's name, the same string the tests
      // hand to Press().
      for (const char* op :
           {"BtnPause", "BtnResume", "SettingBtn", "Steering", "Arrows", "Accelrometer", "NextBtn",
            "BtnMainMenu", "BtnReplay", "HornPlay", "SirenPlay", "ShowMsnBriefing"})
        e.CreateObject(op).AddComponent<engine::Button>().Bind(*gm, op);
      auto& levels = e.CreateObject("LevelManager");
      lm = &levels.AddComponent<LevelManager>();
      // Level N sits at index N - 1. The number of objects matters too: ten of them are the
      // ceiling that the UnlockStopsAtTheLevelObjects case runs into.
      for (int i = 0; i < 10; ++i) {
        auto& l = e.CreateObject("Level" + std::to_string(i + 1), &levels.transform());
        l.SetActive(false);
        lm->Levels.push_back(&l);
      }
      if (extra) extra(e);
    });
    Scene("Loading", [](engine::Engine&) {});
    Scene("MainMenu", [](engine::Engine&) {});
  }
  // Loads the scene and steps one frame, so the components have started when it returns and a
  // running countdown has already lost one kFrame. Tests that check exact times must allow for
  // that frame.
  void Start(float countdown = 0) {
    left_time = countdown;
    e().LoadScene("GamePlay");
    e().Step();
  }
  // Counts log lines, not the dialog's state: a second game over leaves the panel as it was and
  // can be seen only here.
  int gameOvers() const { return log->Count("Game Over"); }
};

// One run of the countdown, with at most one outside event to disturb it. The times count from the
// end of the starting frame.
struct CountdownCase {
  const char* name;
  float left;
  double complete_at;              // level complete at this game time after start; < 0: never
  double fault_at;                 // a trigger's game over at this time; < 0: never
  std::vector<std::string> shown;  // every text the display takes, in order
  int game_overs;
};

class Countdown : public ::testing::TestWithParam<CountdownCase> {};

// Watches the display for five seconds of frames and records a text only when it changes, so the
// list holds the order of the texts and not how long each one stood.
TEST_P(Countdown, ShowsMinutesAndSecondsAndEndsTheGameAtZero) {
  const CountdownCase& c = GetParam();
  PlayGame g;
  g.Start(c.left);
  const double t0 = g.now();
  std::vector<std::string> shown;
  // Start() has already stepped a frame, so the first text may be up before the watching begins;
  // without this check it could be recorded a frame late.
  if (g.gm->m_text->text != "start") shown.push_back(g.gm->m_text->text);
  // The time conditions stay true once reached, so these flags keep each event to a single call.
  bool completed = false, faulted = false;
  g.Run(5, [&] {
    // With nothing recorded yet there is no last text to compare with, and back() on an empty
    // vector is undefined, so the starting marker is used instead.
    if (shown.empty() ? g.gm->m_text->text != "start" : g.gm->m_text->text != shown.back())
      shown.push_back(g.gm->m_text->text);
    if (!completed && c.complete_at >= 0 && g.now() - t0 >= c.complete_at) {
      completed = true;
      g.gm->LevelComplete();
    }
    if (!faulted && c.fault_at >= 0 && g.now() - t0 >= c.fault_at) {
      faulted = true;
      g.gm->GameOver();
    }
  });
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(g.gameOvers(), c.game_overs);
  EXPECT_EQ(g.gm->dailGameOver->activeSelf(), c.game_overs > 0);
}

// From 2.0 the first frame leaves just under two seconds, shown as "0:01", so "0:02" does not
// appear. Completing the level at 0.5 leaves about 1.5 seconds, so the text stands at "0:01" and
// no game over follows. A trigger's game over at 0.5 does not stop the clock: it still reaches
// "0:00" and raises a second one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Countdown,
    ::testing::Values(
        CountdownCase{"TwoSeconds", 2.0f, -1, -1, {"0:01", "0:00"}, 1},
        CountdownCase{"ZeroNeverRuns", 0.0f, -1, -1, {}, 0},
        CountdownCase{"NegativeNeverRuns", -3.0f, -1, -1, {}, 0},
        CountdownCase{"LevelCompleteFreezesIt", 2.0f, 0.5, -1, {"0:01"}, 0},
        CountdownCase{"TriggerGameOverThenTheCountdownsOwn", 2.0f, -1, 0.5, {"0:01", "0:00"}, 2}),
    scenes_test::CaseName());

struct FormatCase {
  float left;  // after the first frame
  const char* shown;
};

class CountdownFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CountdownFormat, MinutesWithoutLeadingZeroSecondsWithTwoDigits) {
  PlayGame g;
  // The extra kFrame is used up by the frame inside Start(), so the display formats the case's own
  // value.
  g.Start(GetParam().left + static_cast<float>(kFrame));
  EXPECT_EQ(g.gm->m_text->text, GetParam().shown);
}

// Part seconds are dropped, not rounded: 59.9 gives "0:59" and 125.5 gives 2 minutes and 5
// seconds, "2:05". The values keep clear of whole seconds, so a small float error from the added
// frame cannot change the text.
INSTANTIATE_TEST_SUITE_P(Cases, CountdownFormat,
                         ::testing::Values(FormatCase{125.5f, "2:05"}, FormatCase{59.9f, "0:59"},
                                           FormatCase{600.0f, "10:00"}, FormatCase{9.5f, "0:09"},
                                           FormatCase{3599.5f, "59:59"}));

TEST(PlayScreen, StartCoversThenFadesTheWaitPanelAndShowsTheHud) {
  PlayGame g;
  // Stopped beforehand, so the scale of 1 found below must have been set by the scene's start.
  g.e().time().set_timeScale(0);
  g.Start();
  EXPECT_EQ(g.e().time().timeScale(), 1.0f);
  EXPECT_FLOAT_EQ(g.cover->color.a, 1.0f);
  // The fade ignores the time scale: it runs on while paused.
  g.Press("BtnPause");
  for (int i = 0; i < 130; ++i) g.e().Step();
  EXPECT_FLOAT_EQ(g.cover->color.a, 0.0f);
  // The fade works on the cover's alpha alone; the panel object stays active though nothing of it
  // can be seen.
  EXPECT_TRUE(g.gm->pnWait->activeSelf());
  EXPECT_FLOAT_EQ(g.gm->health(), 1.0f);
}

// The presses are made in order on a freshly started screen; the other fields are the state
// expected after the last one.
struct PauseCase {
  const char* name;
  std::vector<const char*> presses;
  float time_scale;
  bool pause, game_play, setting;
};

class PauseAndSettings : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseAndSettings, TimeScaleAndPanels) {
  const PauseCase& c = GetParam();
  PlayGame g;
  g.Start();
  for (const char* op : c.presses) ASSERT_TRUE(g.Press(op)) << op;
  EXPECT_FLOAT_EQ(g.e().time().timeScale(), c.time_scale);
  EXPECT_EQ(g.gm->dailPause->activeSelf(), c.pause);
  EXPECT_EQ(g.gm->dailGamePlay->activeSelf(), c.game_play);
  EXPECT_EQ(g.gm->pnSetting->activeSelf(), c.setting);
}

// The settings panel slows the game to 0.1 instead of stopping it. What closing it restores
// depends on what lies beneath: from play the scale goes back to 1 and the HUD returns, while over
// the pause dialog it goes back to 0 and the dialog stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, PauseAndSettings,
    ::testing::Values(
        PauseCase{"Pause", {"BtnPause"}, 0.0f, true, false, false},
        PauseCase{"Resume", {"BtnPause", "BtnResume"}, 1.0f, false, true, false},
        PauseCase{
            "SettingsWhilePausedRunsSlowly", {"BtnPause", "SettingBtn"}, 0.1f, true, false, true},
        PauseCase{"Steering", {"SettingBtn", "Steering"}, 1.0f, false, true, false},
        PauseCase{"Arrows", {"SettingBtn", "Arrows"}, 1.0f, false, true, false},
        // Closed over the pause dialog: back to the pause, which stands.
        PauseCase{"Tilt", {"BtnPause", "SettingBtn", "Accelrometer"}, 0.0f, true, false, false}),
    scenes_test::CaseName());

TEST(PlayScreen, TheCountdownStandsWhilePausedAndCrawlsBehindTheSettings) {
  PlayGame g;
  g.Start(100);
  g.Press("BtnPause");
  g.Run(10);
  // Only the starting frame has been taken from the 100 seconds; ten seconds of pause cost
  // nothing.
  EXPECT_NEAR(g.gm->m_leftTime, 100 - kFrame, 1e-3);
  g.Press("SettingBtn");
  g.Run(10);
  // Ten seconds at a scale of 0.1 take 1.0 from the clock. The tolerance is wider than above
  // because many small float subtractions add up.
  EXPECT_NEAR(g.gm->m_leftTime, 100 - kFrame - 1.0, 5e-3);
}

TEST(PlayScreen, GameOverCoversTheScreenOnALaterFrame) {
  PlayGame g;
  g.Start();
  g.Run(0.5);  // the start's fade is under way
  g.gm->GameOver();
  EXPECT_TRUE(g.gm->dailGameOver->activeSelf());
  EXPECT_FALSE(g.gm->dailGamePlay->activeSelf());
  // The panels switch inside the call, but the cover still has the fade's alpha until the next
  // frame.
  EXPECT_LT(g.cover->color.a, 1.0f);
  g.e().Step();
  EXPECT_FLOAT_EQ(g.cover->color.a, 1.0f);
  // The interrupted starting fade would have had time to finish by now, so an alpha still at 1
  // shows that it no longer acts on the cover.
  g.Run(3);  // and it stays covered
  EXPECT_FLOAT_EQ(g.cover->color.a, 1.0f);
  EXPECT_TRUE(g.gm->pnWait->activeSelf());
}

// Health starts at 1. The first hit leaves 0.4, the second takes it to about -0.2 and ends the
// game, and the third, from below zero, ends it again: two game overs from three hits.
TEST(PlayScreen, DamageBelowZeroEndsTheGameOnEveryHit) {
  PlayGame g;
  g.Start();
  g.gm->DamagingCar(0.6f);
  EXPECT_EQ(g.gameOvers(), 0);
  g.gm->DamagingCar(0.6f);
  g.gm->DamagingCar(0.1f);
  EXPECT_EQ(g.gameOvers(), 2);
}

TEST(PlayScreen, TheBriefingGoesAfterTenSecondsAndComesBackOnRequest) {
  PlayGame g;
  g.Start();
  g.Run(11);
  EXPECT_FALSE(g.gm->briefingShown());  // the first briefing has gone after ten seconds
  // Planted so that the empty text below proves the request rewrites the message and does not
  // merely show the panel again.
  g.gm->gameMsgs->text = "stale";
  ASSERT_TRUE(g.Press("ShowMsnBriefing"));
  EXPECT_TRUE(g.gm->briefingShown());
  EXPECT_EQ(g.gm->gameMsgs->text, "") << "no message has been set";
  g.Run(11);
  EXPECT_FALSE(g.gm->briefingShown());
}

TEST(PlayScreen, HornAndSirenLayerOnTheManagersOwnSource) {
  PlayGame g;
  g.Start();
  g.Press("HornPlay");
  g.Press("HornPlay");
  g.Press("SirenPlay");
  // Two horns and a siren make three plays, so a repeated press adds a play of its own. They are
  // listed in order, which puts the siren at index 2.
  ASSERT_EQ(g.source->playCount(), 3);
  EXPECT_EQ(g.source->newPlays()[0].clip->name, "horn");
  EXPECT_EQ(g.source->newPlays()[2].clip->name, "siren");
}

// The two "after" values count only when the Next button is shown; the test returns before reading
// them otherwise.
struct NextCase {
  const char* name;
  int level, unlock;
  bool next_shown;  // after LevelComplete
  int level_after, unlock_after;
};

class NextLevel : public ::testing::TestWithParam<NextCase> {};

TEST_P(NextLevel, CompleteThenNext) {
  const NextCase& c = GetParam();
  PlayGame g;
  // Stored before the scene starts, so the manager works from these values for the whole test.
  g.prefs().SetInt("_Level", c.level);
  g.prefs().SetInt("_LevelUnlock", c.unlock);
  g.Start();
  const float scale = g.e().time().timeScale();
  g.gm->LevelComplete();
  EXPECT_TRUE(g.gm->dialLevelComplete->activeSelf());
  EXPECT_FALSE(g.gm->dailGamePlay->activeSelf());
  EXPECT_EQ(g.gm->nextBtn->activeSelf(), c.next_shown);
  // Completing a level switches the panels but leaves the game running at the same speed.
  EXPECT_EQ(g.e().time().timeScale(), scale);
  if (!c.next_shown) return;
  ASSERT_TRUE(g.Press("NextBtn"));
  EXPECT_EQ(g.scene(), "Loading");
  EXPECT_EQ(g.prefs().GetInt("_Level"), c.level_after);
  EXPECT_EQ(g.prefs().GetInt("_LevelUnlock"), c.unlock_after);
  EXPECT_FALSE(g.Errors());
}

// Next adds one to the level, even past the list: 11 becomes 12. The unlock count also rises by
// one whichever level was played, so level 2 with 6 unlocked gives 7, but at 10 it stays 10. The
// button is hidden at level 10 exactly; at 11 it is back.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextLevel,
    ::testing::Values(NextCase{"LevelNine", 9, 8, true, 10, 9},
                      NextCase{"LevelTenHasNoNext", 10, 9, false, 0, 0},
                      NextCase{"PastTenKeepsNext", 11, 10, true, 12, 10},
                      NextCase{"ReplayedEarlierLevelStillUnlocksOneMore", 2, 6, true, 3, 7},
                      NextCase{"UnlockStopsAtTheLevelObjects", 5, 10, true, 6, 10},
                      NextCase{"FreshStore", 0, 0, true, 1, 1}),
    scenes_test::CaseName());

TEST(PlayScreen, LeavingForTheMenuOrAReplay) {
  PlayGame g;
  g.Start();
  g.Press("BtnPause");
  ASSERT_TRUE(g.Press("BtnReplay"));
  EXPECT_EQ(g.scene(), "GamePlay");
  EXPECT_EQ(g.e().time().timeScale(), 0.0f);  // the next start sets it
  g.e().Step();
  EXPECT_EQ(g.e().time().timeScale(), 1.0f);
  ASSERT_TRUE(g.Press("BtnMainMenu"));
  EXPECT_EQ(g.scene(), "MainMenu");
  // Neither a replay nor the way to the menu stores a level, so the key that a fresh profile lacks
  // is still absent.
  EXPECT_FALSE(g.prefs().HasKey("_Level"));
}

// One setup of the level list, with the indexes of the objects that should be showing afterwards.
// Indexes count from 0 while stored levels count from 1.
struct LevelCase {
  const char* name;
  int stored;  // -1: no key
  bool testing;
  int test_level;
  int scene_active;  // index the scene itself shows, -1: none
  std::vector<int> active;
  int stored_after;
};

class LevelObjects : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelObjects, ShowTheCurrentLevelOnly) {
  const LevelCase& c = GetParam();
  PlayGame g;
  if (c.stored >= 0) g.prefs().SetInt("_Level", c.stored);
  // A scene of its own and not the play screen's, because the test fields and the object already
  // showing must be set before the level manager starts.
  g.Scene("Levels", [&](engine::Engine& e) {
    auto& o = e.CreateObject("LevelManager");
    auto& lm = o.AddComponent<LevelManager>();
    lm.isTesting = c.testing;
    lm.TestLevel = c.test_level;
    for (int i = 0; i < 10; ++i) {
      auto& l = e.CreateObject("Level" + std::to_string(i + 1), &o.transform());
      l.SetActive(i == c.scene_active);
      lm.Levels.push_back(&l);
    }
  });
  g.e().LoadScene("Levels");
  g.e().Step();
  // Find() serves as the test for being active, since an inactive object is not found by name.
  std::vector<int> active;
  for (int i = 0; i < 10; ++i)
    if (g.e().Find("Level" + std::to_string(i + 1))) active.push_back(i);
  EXPECT_EQ(active, c.active);
  // A missing key reads as 0, which is what NothingChosenYet expects.
  EXPECT_EQ(g.prefs().GetInt("_Level"), c.stored_after);
  EXPECT_EQ(g.log->Count(".........Levels LEngth 10"), 1);
}

// In normal use the object the scene shows is hidden and the stored level's is shown: 3 gives
// index 2, and 11 gives none. Testing mode stores its own level and hides nothing, so index 0
// stays on beside index 4 for level 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelObjects,
    ::testing::Values(LevelCase{"NothingChosenYet", -1, false, 0, 0, {}, 0},
                      LevelCase{"LevelThree", 3, false, 0, 0, {2}, 3},
                      LevelCase{"LevelTen", 10, false, 0, -1, {9}, 10},
                      LevelCase{"PastTheList", 11, false, 0, 0, {}, 11},
                      LevelCase{"TestingForcesItsLevel", 2, true, 5, 0, {0, 4}, 5},
                      LevelCase{"TestingOutsideTheListShowsNothingMore", 2, true, 12, -1, {}, 12}),
    scenes_test::CaseName());

struct MissionCase {
  const char* name;
  Mission mission;
  bool night;
  const char* start_line;  // null: none
  const char* done_line;   // null: none
};

class MissionLighting : public ::testing::TestWithParam<MissionCase> {};

TEST_P(MissionLighting, NightBelongsToTheThirdMission) {
  const MissionCase& c = GetParam();
  Game g;
  // The same level in every case, so the night can come only from the mission field; the number
  // itself turns up in the log line checked below.
  g.prefs().SetInt("_Level", 4);
  MissionAI* ai = nullptr;
  engine::Light* sun = nullptr;
  // Two separate materials, so the sky can be told apart by which object it holds.
  auto day = std::make_shared<engine::Material>();
  auto night = std::make_shared<engine::Material>();
  g.Scene("GamePlay", [&](engine::Engine& e) {
    e.environment().skyMaterial = day;
    e.environment().ambientColor = {0.5f, 0.5f, 0.6f, 1};
    sun = &e.CreateObject("Sun").AddComponent<engine::Light>();
    ai = &e.CreateObject("Mission").AddComponent<MissionAI>();
    ai->mission = c.mission;
    ai->dirLight = sun;
    // Set for the day missions as well, which shows that they leave the material alone even when
    // they have one.
    ai->nightMode = night;
  });
  g.e().LoadScene(0);
  g.e().Step();
  EXPECT_EQ(MissionAI::instance.get(g.e()), ai);
  EXPECT_FLOAT_EQ(sun->intensity, c.night ? 0.1f : 1.0f);
  EXPECT_EQ(g.e().environment().skyMaterial, c.night ? night : day);
  const engine::Color ambient =
      c.night ? engine::Color{0, 0, 0, 1} : engine::Color{0.5f, 0.5f, 0.6f, 1};
  EXPECT_EQ(g.e().environment().ambientColor, ambient);
  EXPECT_EQ(g.log->Count("Mission 1 Start"), c.start_line ? 1 : 0);
  EXPECT_EQ(g.log->Count("******* Level NO : 4"), 1);
  // Counted just before the call, so any further line must come from MissionDone().
  const size_t lines = g.log->lines().size();
  ai->MissionDone();
  if (c.done_line) {
    ASSERT_EQ(g.log->lines().size(), lines + 1);
    EXPECT_EQ(g.log->lines().back().text, c.done_line);
  } else {
    EXPECT_EQ(g.log->lines().size(), lines);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissionLighting,
    ::testing::Values(MissionCase{"Mission1", Mission::Mission1, false, "Mission 1 Start",
                                  "Mission 1 Done"},
                      MissionCase{"Mission2", Mission::Mission2, false, nullptr, "Mission 2 Done"},
                      MissionCase{"Mission3", Mission::Mission3, true, nullptr, nullptr},
                      MissionCase{"Mission10", Mission::Mission10, false, nullptr, nullptr}),
    scenes_test::CaseName());

// --- triggers ---

// The play screen with a mission, a trigger volume at the origin and a mover that drives in and
// out again.
struct TriggerGame : PlayGame {
  MissionAI* mission = nullptr;
  engine::GameObject* mover = nullptr;

  // The base constructor has only registered the scene, so `extra` is still in time here, before
  // Start() builds it. The lambda takes copies of `volume` and `tag` because it is kept in `extra`
  // and outlives the constructor's parameters.
  TriggerGame(const std::function<void(engine::Engine&)>& volume, const std::string& tag) {
    extra = [this, volume, tag](engine::Engine& e) {
      // The mission is left at its default, which the ObjectiveComplete cases expect to be the
      // first one.
      mission = &e.CreateObject("Mission").AddComponent<MissionAI>();
      volume(e);
      mover = &e.CreateObject("Mover");
      mover->set_tag(tag);
      mover->AddComponent<engine::BoxCollider>();
      // Starts well clear of the volume, so the starting frame causes no entry and the first In()
      // is a real one.
      mover->transform().set_position({20, 0, 0});
    };
    Start();
  }
  // The log lines written by one move.
  std::vector<std::string> Move(float x) {
    // The mover jumps straight to its new place, and the single step is what lets the physics
    // notice the changed overlap and call the trigger. Lines logged earlier, such as those from
    // the start, are left out.
    const size_t before = log->lines().size();
    mover->transform().set_position({x, 0, 0});
    e().Step();
    std::vector<std::string> out;
    for (size_t i = before; i < log->lines().size(); ++i) out.push_back(log->lines()[i].text);
    return out;
  }
  std::vector<std::string> In() { return Move(0); }
  // Back to the starting place. An exit is reported only after an entry, so tests call In() first.
  std::vector<std::string> Out() { return Move(20); }
};

// Makes the object a trigger reaching one unit to each side of its centre, so the mover is inside
// at x = 0 and far outside at 20.
engine::BoxCollider& Volume(engine::GameObject& o) {
  auto& c = o.AddComponent<engine::BoxCollider>();
  c.isTrigger = true;
  c.size = {2, 2, 2};
  return c;
}

// Shared by the entry and exit tables. The value is a plain number so that a case can go beyond
// the named events.
struct EventCase {
  const char* name;
  int value;
  const char* tag;  // of the mover; the trigger waits for "Player"
  std::vector<std::string> lines;
  bool game_over, complete;
};

class TriggerOnEnter : public ::testing::TestWithParam<EventCase> {};

TEST_P(TriggerOnEnter, TheEntryTable) {
  const EventCase& c = GetParam();
  TriggerGame g(
      [&](engine::Engine& e) {
        auto& o = e.CreateObject("Trigger");
        Volume(o);
        auto& t = o.AddComponent<OnTriggerEvent>();
        t.otherGObjectTag = "Player";
        // The cast lets 9 through although the table has no such event; the component must then
        // log "nothing" and change no panel.
        t.funcOnTriggerEnter = static_cast<FuncOnTriggerEnter>(c.value);
      },
      c.tag);
  // The whole list is compared, so order counts: the component's own line comes first, then the
  // one from the manager or the mission.
  EXPECT_EQ(g.In(), c.lines);
  EXPECT_EQ(g.gm->dailGameOver->activeSelf(), c.game_over);
  EXPECT_EQ(g.gm->dialLevelComplete->activeSelf(), c.complete);
  EXPECT_EQ(g.Out(), std::vector<std::string>{});  // the exit does nothing
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerOnEnter,
    ::testing::Values(
        EventCase{"None", 0, "Player", {}, false, false},
        EventCase{"LevelFailed", 1, "Player", {"level failed", "Game Over"}, true, false},
        EventCase{"LevelComplete", 2, "Player", {"LC"}, false, true},
        EventCase{"ObjectiveComplete", 3, "Player", {"obj comp", "Mission 1 Done"}, false, false},
        EventCase{"DebugLog", 4, "Player", {"Triggered with : Mover"}, false, false},
        EventCase{"BeyondTheTable", 9, "Player", {"nothing"}, false, false},
        EventCase{"TagIsCaseSensitive", 1, "player", {}, false, false},
        EventCase{"OtherTag", 2, "Untagged", {}, false, false}),
    scenes_test::CaseName());

class TriggerOnExit : public ::testing::TestWithParam<EventCase> {};

TEST_P(TriggerOnExit, TheExitTableHasNoDebugLog) {
  const EventCase& c = GetParam();
  TriggerGame g(
      [&](engine::Engine& e) {
        auto& o = e.CreateObject("Trigger");
        Volume(o);
        auto& t = o.AddComponent<OnTriggerEvent>();
        t.otherGObjectTag = "Player";
        t.funcOnTriggerExit = static_cast<FuncOnTriggerExit>(c.value);
      },
      c.tag);
  // Only the exit event is set, so driving in must be silent; it is still needed, to give the exit
  // something to end.
  EXPECT_EQ(g.In(), std::vector<std::string>{});
  EXPECT_EQ(g.Out(), c.lines);
  EXPECT_EQ(g.gm->dailGameOver->activeSelf(), c.game_over);
  EXPECT_EQ(g.gm->dialLevelComplete->activeSelf(), c.complete);
}

// Value 4 is the debug line in the entry table but falls through to "nothing" here, so the two
// tables cannot share one list of numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerOnExit,
    ::testing::Values(
        EventCase{"None", 0, "Player", {}, false, false},
        EventCase{"LevelFailed", 1, "Player", {"level failed", "Game Over"}, true, false},
        EventCase{"LevelComplete", 2, "Player", {"LC"}, false, true},
        EventCase{"ObjectiveComplete", 3, "Player", {"obj comp", "Mission 1 Done"}, false, false},
        EventCase{"NoDebugLogOnExit", 4, "Player", {"nothing"}, false, false},
        EventCase{"BeyondTheTable", 5, "Player", {"nothing"}, false, false},
        EventCase{"OtherTag", 1, "Untagged", {}, false, false}),
    scenes_test::CaseName());

TEST(GoalTrigger, ThePlayerStopsAndHidesTheMarkerAndCompletesOnEveryEntry) {
  engine::Animator* anim = nullptr;
  engine::MeshRenderer* mesh = nullptr;
  TriggerGame g(
      [&](engine::Engine& e) {
        // The marker above the volume: the first animator and renderer up the hierarchy.
        auto& marker = e.CreateObject("Marker");
        anim = &marker.AddComponent<engine::Animator>();
        mesh = &marker.AddComponent<engine::MeshRenderer>();
        // The goal component sits on the child, while the animator and renderer it switches off
        // are on the parent.
        auto& volume = e.CreateObject("Volume", &marker.transform());
        Volume(volume);
        volume.AddComponent<LevelComplete>();
      },
      "Player");
  g.In();
  EXPECT_FALSE(anim->enabled());
  EXPECT_FALSE(mesh->enabled());
  EXPECT_TRUE(g.gm->dialLevelComplete->activeSelf());
  EXPECT_FALSE(g.gm->dailGamePlay->activeSelf());
  // Closed by hand so that the second entry has something to prove. Out() comes first because the
  // mover must leave before it can enter again, and leaving must not open the dialog.
  g.gm->dialLevelComplete->SetActive(false);
  g.Out();
  EXPECT_FALSE(g.gm->dialLevelComplete->activeSelf());
  g.In();
  EXPECT_TRUE(g.gm->dialLevelComplete->activeSelf());
  EXPECT_FALSE(g.Errors());
}

// Here the goal, animator and renderer share one object, and the mover enters the same kind of
// volume under another tag, so the tag alone keeps the marker showing and the level open.
TEST(GoalTrigger, OthersAreIgnored) {
  engine::MeshRenderer* mesh = nullptr;
  TriggerGame g(
      [&](engine::Engine& e) {
        auto& goal = e.CreateObject("Goal");
        goal.AddComponent<engine::Animator>();
        mesh = &goal.AddComponent<engine::MeshRenderer>();
        Volume(goal);
        goal.AddComponent<LevelComplete>();
      },
      "DiggerMan");
  g.In();
  EXPECT_TRUE(mesh->enabled());
  EXPECT_FALSE(g.gm->dialLevelComplete->activeSelf());
}

}  // namespace
