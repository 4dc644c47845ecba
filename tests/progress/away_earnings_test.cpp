// Earnings while away in a small play-scene slice: the economy with its level panel, the
// welcome-back panel, a pause dialog and (for the double claim) the mediator on the sandbox
// video network. The wall clock is the engine's frame clock, set by each test. Covers what each
// absence pays, the panel and its two buttons, a return from a suspended window, the rolling
// work pace, and the stored offer that survives a stop.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_sandbox.h"
#include "ads/ads.h"
#include "ads/unity_adv.h"
#include "platform/engine.h"
#include "platform/number_format.h"
#include "progress/away_earnings.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "progress/work_pace.h"
#include "support/hud.h"

using test_support::View;

namespace {

constexpr int64_t kSeen = 1767225600;  // when the dig site was last seen, in the tests' clock
constexpr float kPace = 0.25f;         // coins per second measured then

// What the store holds before the play scene starts.
struct Saved {
  std::optional<int64_t> seen = kSeen;  // empty: a first start
  float pace = kPace;
  float balance = 100;
  bool clock_as_float = false;  // a hand-edited store that holds the time under the wrong type
  bool consent = true;          // the player accepted the privacy policy
};

class AwayScene {
 public:
  explicit AwayScene(bool mediator = false) : mediator_(mediator) {
    e.set_fixed_step(1.0 / 60.0);
    e.log().AddSink(log);
  }

  // Seeds the store, sets the clock `away` seconds after the saved moment and starts the scene.
  void Start(int64_t away, const Saved& s = {}, const std::function<void()>& before = {}) {
    auto& p = e.prefs();
    p.SetInt(keys::kOncePrefs, 1);
    if (s.consent) p.SetInt(keys::kPrivacy, 1);  // adverts only after the player's consent
    p.SetInt(keys::kLevelNo, 3);
    p.SetFloat(keys::kCoinsTotal, s.balance);
    p.SetFloat(keys::kTimeToCompleteLevel, 55);
    p.SetFloat(keys::kRateOfCurrentWorkDoing, 0.1f);
    if (s.seen) {
      const int since = static_cast<int>(*s.seen - keys::kAwayClockEpoch);
      if (s.clock_as_float)
        p.SetFloat(keys::kAwayClock, static_cast<float>(since));
      else
        p.SetInt(keys::kAwayClock, since);
      p.SetFloat(keys::kAwayPace, s.pace);
    }
    e.clock().UseFrames(kSeen + away);
    const bool mediator = mediator_;
    e.RegisterScene("Play", [this, mediator](engine::Engine& en) {
      Tavlin::Ads* ads = nullptr;
      if (mediator) {
        engine::GameObject& o = en.CreateObject("Ads");
        o.AddComponent<UnityAds::UnityAdv>();
        Tavlin::Ads& a = o.AddComponent<Tavlin::Ads>();
        a.GP_Unity_Id = "1234567";
        a.show_Video = {Tavlin::Show_Video::UnityRewarded};
        ads = &a;
      }
      // Dialogs as the play scene has them: the level reward shows over others.
      engine::GameObject& level_panel = en.CreateObject("pnLevelComplete");
      level_panel.AddComponent<engine::Dialog>().opensOver = true;
      level_panel.SetActive(false);
      pause = &en.CreateObject("dailPause");
      pause->AddComponent<engine::Dialog>();
      pause->SetActive(false);
      Economy& eco = en.CreateObject("Economy").AddComponent<Economy>();
      eco.levelFillBar = &en.CreateObject("levelFillBar").AddComponent<engine::Image>();
      eco.levelPanelShown.Connect(eco,
                                  [&level_panel](bool shown) { level_panel.SetActive(shown); });
      levelPanel = &level_panel;
      HudView& view = eco.gameObject().AddComponent<HudView>();
      view.economy = &eco;
      eco.changed.Connect(view, &HudView::Show);
      view.coinsTxt = &en.CreateObject("coinsTxt").AddComponent<engine::Text>();
      AwayEarnings& away_c = en.CreateObject("AwayEarnings").AddComponent<AwayEarnings>();
      engine::GameObject& panel = en.CreateObject("pnWelcomeBack");
      panel.AddComponent<engine::Dialog>();
      panel.SetActive(false);
      away_c.pnWelcomeBack = &panel;
      away_c.timeAwayTxt =
          &en.CreateObject("TimeAway", &panel.transform()).AddComponent<engine::Text>();
      away_c.earnedTxt =
          &en.CreateObject("Amount", &panel.transform()).AddComponent<engine::Text>();
      away_c.collectDoubleBtn = &en.CreateObject("BtnCollectX2", &panel.transform());
      // Connected as the play scene connects them.
      if (ads) {
        away_c.videoAvailable.Connect(*ads, [ads](bool& available) {
          available = !ads->AdsRemoved() && ads->ConsentGiven();
        });
        away_c.videoWanted.Connect(
            *ads, [ads](std::function<void()> reward) { ads->ShowVideoFor(std::move(reward)); });
      }
    });
    e.LoadScene("Play");
    if (before) before();
    e.Step();
  }

  // The game closed and started again with the wall clock reading kSeen + `wall`.
  void Restart(int64_t wall) {
    e.clock().UseFrames(kSeen + wall);
    e.LoadScene("Play");
    e.Step();
  }

  Economy& eco() { return Economy::Instance(e); }
  AwayEarnings& away() { return AwayEarnings::Instance(e); }
  bool shown() { return away().panelShown(); }
  // Lets the freshly shown panel's tap guard pass.
  void PastTapGuard() { e.RunFor(0.5); }
  int warnings() const {
    int n = 0;
    for (const auto& l : log->lines()) n += l.level == engine::LogLevel::kWarning;
    return n;
  }

  engine::Engine e;
  engine::AdSandbox& sandbox = engine::AdSandbox::Of(e);
  std::shared_ptr<engine::MemoryLogSink> log = std::make_shared<engine::MemoryLogSink>();
  engine::GameObject* pause = nullptr;
  engine::GameObject* levelPanel = nullptr;  // the level-complete panel, shown by the economy

 private:
  bool mediator_;
};

// What each absence pays at a pace of 0.25 coins a second: half of it, for at most two hours.
TEST(AwayEarnings, EachAbsencePaysHalfThePaceUpToTwoHours) {
  struct Case {
    const char* name;
    int64_t away;
    Saved saved;
    float coins;  // credited by COLLECT
    const char* time_text;
    int warnings;
  } cases[] = {
      {"0 s", 0, {}, 0, "", 0},
      {"30 s", 30, {}, 0, "", 0},
      {"59 s", 59, {}, 0, "", 0},
      {"one minute", 60, {}, 7.5f, "You were away for 1 min", 0},
      {"10 min", 600, {}, 75, "You were away for 10 min", 0},
      {"2 h exactly", 7200, {}, 900, "You were away for 2 h 00 min", 0},
      {"3 h: capped at 2 h", 3 * 3600, {}, 900, "You were away for 3 h 00 min", 0},
      {"a clock 30 years ahead: the cap",
       30LL * 365 * 86400,
       {},
       900,
       "You were away for 10950 d 0 h",
       0},
      {"a clock set back an hour", -3600, {}, 0, "", 0},
      {"a first start", 600, {.seen = std::nullopt}, 0, "", 0},
      {"a time stored under the wrong type", 600, {.clock_as_float = true}, 0, "", 1},
      {"a pace that is not a number", 600, {.pace = NAN}, 0, "", 1},
      {"a negative pace", 600, {.pace = -1}, 0, "", 1},
      {"an endless pace", 600, {.pace = INFINITY}, 0, "", 1},
      {"a pace too big to pay", 600, {.pace = 3e38f}, 0, "", 0},
      {"no pace measured", 600, {.pace = 0}, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AwayScene s;
    s.Start(c.away, c.saved);
    EXPECT_EQ(s.away().offeredCoins(), c.coins);
    EXPECT_EQ(s.shown(), c.coins > 0);
    EXPECT_EQ(s.warnings(), c.warnings);
    if (c.coins > 0) {
      EXPECT_EQ(s.away().timeAwayTxt->text, c.time_text);
      EXPECT_EQ(s.away().earnedTxt->text, "$ " + engine::FormatShort(c.coins));
      // The offer is stored before it is collected.
      EXPECT_EQ(s.e.prefs().GetFloat(keys::kAwayCoins), c.coins);
    }
    s.PastTapGuard();
    s.away().Collect();
    EXPECT_FALSE(s.shown());
    EXPECT_EQ(s.eco().coinsTotal, c.saved.balance + c.coins);
    EXPECT_EQ(s.e.prefs().GetFloat(keys::kCoinsTotal), c.saved.balance + c.coins);
    EXPECT_EQ(s.e.prefs().GetFloat(keys::kAwayCoins), 0);
    EXPECT_EQ(s.e.prefs().GetInt(keys::kAwaySeconds), 0);
    // Collecting twice pays once.
    s.away().Collect();
    EXPECT_EQ(s.eco().coinsTotal, c.saved.balance + c.coins);
    // Every frame stores the clock to measure the next absence from.
    EXPECT_EQ(AwayEarnings::LastSeen(s.e.prefs()), s.e.clock().Now());
  }
}

TEST(AwayEarnings, TimeAwayReadsInMinutesHoursAndDays) {
  const std::pair<int64_t, const char*> cases[] = {
      {45, "45 s"},          {60, "1 min"},          {3599, "59 min"},   {3600, "1 h 00 min"},
      {11100, "3 h 05 min"}, {86399, "23 h 59 min"}, {86400, "1 d 0 h"}, {187200, "2 d 4 h"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(AwayEarnings::FormatTimeAway(seconds), text);
}

// COLLECT X2 pays twice the offer only when the rewarded video ends finished; otherwise the
// panel stays and COLLECT still pays the plain offer. The level reward is not touched.
TEST(AwayEarnings, DoubleCollectPaysOnlyForAFinishedVideo) {
  struct Case {
    engine::ShowResult result;
    float credited;  // by the video alone
  } cases[] = {
      {engine::ShowResult::kFinished, 150},
      {engine::ShowResult::kSkipped, 0},
      {engine::ShowResult::kFailed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.result));
    AwayScene s(/*mediator=*/true);
    s.sandbox.settings().forcedResult = c.result;
    s.Start(600);
    s.e.RunFor(s.sandbox.settings().loadSeconds + 0.1);  // the video loads
    ASSERT_TRUE(s.shown());
    ASSERT_TRUE(s.away().collectDoubleBtn->activeSelf());
    const int level = s.eco().levelNo;
    s.away().CollectDouble();
    s.e.RunFor(s.sandbox.settings().advertSeconds + 0.5);
    EXPECT_EQ(s.eco().coinsTotal, 100 + c.credited);
    EXPECT_EQ(s.e.prefs().GetFloat(keys::kCoinsTotal), 100 + c.credited);
    EXPECT_EQ(s.eco().levelNo, level);
    EXPECT_EQ(s.shown(), c.credited == 0);
    // The panel is back after the advert; a plain collect pays what is left, once.
    s.PastTapGuard();
    s.away().Collect();
    EXPECT_EQ(s.eco().coinsTotal, c.credited > 0 ? 250 : 175);
  }
}

// COLLECT X2 shows only where a video can come; COLLECT stays.
TEST(AwayEarnings, DoubleCollectIsHiddenWhereNoVideoCanCome) {
  struct Case {
    const char* name;
    bool mediator, ads_removed, consent;
  } cases[] = {
      {"no mediator", false, false, true},
      {"adverts removed", true, true, true},
      {"privacy policy not accepted", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AwayScene s(c.mediator);
    if (c.ads_removed) s.e.prefs().SetInt(keys::kRemoveAds, 1);
    s.Start(600, {.consent = c.consent});
    EXPECT_FALSE(s.away().collectDoubleBtn->activeSelf());
    EXPECT_TRUE(s.shown());
  }
}

// The panel never opens over another dialog and ignores presses for its first 0.4 s; its
// buttons take no press while it waits.
TEST(AwayEarnings, PanelWaitsForOtherDialogsAndIgnoresEarlyPresses) {
  AwayScene s;
  s.Start(600, {}, [&] { s.pause->SetActive(true); });
  EXPECT_FALSE(s.shown());
  s.e.RunFor(2);
  s.away().Collect();
  EXPECT_EQ(s.eco().coinsTotal, 100);
  s.pause->SetActive(false);
  s.e.Step();
  ASSERT_TRUE(s.shown());
  s.away().Collect();  // a tap meant for the pause dialog
  EXPECT_EQ(s.eco().coinsTotal, 100);
  // The level reward opens over it; it waits until the reward is claimed.
  s.levelPanel->SetActive(true);
  s.e.Step();
  EXPECT_FALSE(s.shown());
  s.PastTapGuard();
  s.away().Collect();
  EXPECT_EQ(s.eco().coinsTotal, 100);
  s.levelPanel->SetActive(false);
  s.e.Step();
  EXPECT_TRUE(s.shown());
  s.PastTapGuard();
  s.away().Collect();
  EXPECT_EQ(s.eco().coinsTotal, 175);
}

// A frame that comes a minute or more after the one before it (a suspended window or page)
// pays that gap at the pace measured at that moment; shorter gaps and a clock set back do not.
TEST(AwayEarnings, ReturnFromASuspendedWindowPaysTheGap) {
  struct Case {
    const char* name;
    int64_t gap;
    bool pays;
  } cases[] = {
      {"59 s", 59, false},
      {"a minute", 60, true},
      {"10 min", 600, true},
      {"5 h: capped", 5 * 3600, true},
      {"clock set back", -3600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AwayScene s;
    s.Start(0);
    s.e.RunFor(3);
    ASSERT_FALSE(s.shown());
    s.e.clock().Jump(c.gap);
    s.e.Step();
    const float expected =
        c.pays ? s.eco().CurrentWorkPace() * std::min(static_cast<float>(c.gap), 7200.0f) * 0.5f
               : 0;
    EXPECT_GT(s.eco().CurrentWorkPace(), 0.2f);  // the seeded pace, thinning as time passes
    EXPECT_EQ(s.away().offeredCoins(), expected);
    EXPECT_EQ(s.shown(), c.pays);
    // Measured on from the new time: the next frames add nothing.
    s.e.RunFor(1);
    EXPECT_EQ(s.away().offeredCoins(), expected);
  }
}

// A table of absences and clock changes against what they pay. A clock set back and forward
// again, set forward at a start and right again, or corrected forward during play pays only for
// real time after the latest moment the dig site was seen; a real absence or suspension pays
// as it always did, up to the cap. Each step is checked for what it alone adds to the offer.
TEST(AwayEarnings, OnlyRealTimeAwayPays) {
  enum Kind { kRestart, kPlay, kSuspend, kCorrect };
  struct Step {
    Kind kind;
    int64_t seconds;  // restart: the wall clock after kSeen; others: how long or how far
    int64_t paid;     // seconds of absence the step pays for (the coins stop at the cap)
  };
  struct Case {
    const char* name;
    int64_t start;  // the wall clock of the first start, after kSeen
    int64_t start_paid;
    std::vector<Step> steps;
  } cases[] = {
      {"a real absence of 10 min", 600, 600, {}},
      {"a real absence of 10 min, twice", 600, 600, {{kPlay, 30, 0}, {kRestart, 1230, 600}}},
      {"clock set back a day, then right again after 30 s",
       -86400,
       0,
       {{kPlay, 30, 0},
        {kRestart, 31, 0},
        {kPlay, 30, 0},
        {kRestart, 62 - 86400, 0},
        {kPlay, 30, 0},
        {kRestart, 93, 0}}},
      {"clock set forward 2 h at a start, right again, forward again",
       7200,
       7200,
       {{kPlay, 30, 0}, {kRestart, 61, 0}, {kPlay, 30, 0}, {kRestart, 7200 + 92, 62}}},
      {"clock corrected 2 h forward during play, then a real absence",
       0,
       0,
       {{kPlay, 3, 0}, {kCorrect, 7200, 0}, {kPlay, 3, 0}, {kRestart, 7206 + 600, 600}}},
      // Measured from the latest moment seen, before the clock went back.
      {"clock corrected back during play, then a real absence",
       0,
       0,
       {{kPlay, 3, 0}, {kCorrect, -3600, 0}, {kPlay, 3, 0}, {kRestart, 6 + 600, 603}}},
      {"a real suspension of 10 min within a run", 0, 0, {{kPlay, 3, 0}, {kSuspend, 600, 600}}},
      {"a real suspension of 5 h within a run: the cap",
       0,
       0,
       {{kPlay, 3, 0}, {kSuspend, 5 * 3600, 5 * 3600}}},
  };
  const auto pays = [](float pace, int64_t seconds) {
    return seconds < 60 ? 0.0f : pace * std::min(static_cast<float>(seconds), 7200.0f) * 0.5f;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AwayScene s;
    s.Start(c.start);
    EXPECT_EQ(s.away().offeredCoins(), pays(kPace, c.start_paid));
    EXPECT_EQ(s.away().offeredSeconds(), c.start_paid < 60 ? 0 : c.start_paid);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      const float before = s.away().offeredCoins();
      const int64_t seconds_before = s.away().offeredSeconds();
      std::optional<float> pace;  // known where a frame within the run measures
      switch (step.kind) {
        case kRestart:
          s.Restart(step.seconds);
          break;
        case kPlay:
          s.e.RunFor(static_cast<double>(step.seconds));
          break;
        case kSuspend:
        case kCorrect:
          if (step.kind == kSuspend)
            s.e.clock().Jump(step.seconds);
          else
            s.e.clock().Correct(step.seconds);
          s.e.Step();
          pace = s.eco().CurrentWorkPace();  // what a frame within the run measures with
          break;
      }
      EXPECT_EQ(s.away().offeredSeconds() - seconds_before, step.paid);
      if (pace)
        EXPECT_EQ(s.away().offeredCoins() - before, pays(*pace, step.paid));
      else
        EXPECT_EQ(s.away().offeredCoins() > before, step.paid >= 60);
      // The stored mark never goes back and is never behind the clock of the last frame.
      const std::optional<int64_t> high = AwayEarnings::HighWater(s.e.prefs());
      ASSERT_TRUE(high);
      EXPECT_GE(*high, s.e.clock().Now());
    }
  }
}

// A store written before the mark was kept measures from the last-seen clock; a mark that
// cannot be read gives way to it, and a later mark wins over it.
TEST(AwayEarnings, TheMarkComesFromTheLastSeenClockWhereItIsMissing) {
  struct Case {
    const char* name;
    std::function<void(engine::PrefStore&)> mark;
    float coins;  // a start 10 min after kSeen
  } cases[] = {
      {"no mark", [](engine::PrefStore&) {}, 75},
      {"a mark at the last-seen clock",
       [](engine::PrefStore& p) { p.SetInt(keys::kAwayClockHigh, p.GetInt(keys::kAwayClock)); },
       75},
      {"a mark behind the last-seen clock",
       [](engine::PrefStore& p) { p.SetInt(keys::kAwayClockHigh, 5); }, 75},
      {"a mark stored under the wrong type",
       [](engine::PrefStore& p) { p.SetFloat(keys::kAwayClockHigh, 1e9f); }, 75},
      {"a mark 5 min later",
       [](engine::PrefStore& p) {
         p.SetInt(keys::kAwayClockHigh, p.GetInt(keys::kAwayClock) + 300);
       },
       37.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AwayScene s;
    s.Start(600, {}, [&] { c.mark(s.e.prefs()); });
    EXPECT_EQ(s.away().offeredCoins(), c.coins);
  }
}

// An offer not collected when the game stopped is offered again at the next start, with what
// the new absence adds.
TEST(AwayEarnings, AnUncollectedOfferComesBackWithTheNextAbsence) {
  AwayScene s;
  s.e.prefs().SetFloat(keys::kAwayCoins, 40);
  s.e.prefs().SetInt(keys::kAwaySeconds, 1000);
  s.Start(600);
  EXPECT_EQ(s.away().offeredCoins(), 115);
  EXPECT_EQ(s.away().offeredSeconds(), 1600);
  EXPECT_EQ(s.away().timeAwayTxt->text, "You were away for 26 min");

  AwayScene hostile;
  hostile.e.prefs().SetFloat(keys::kAwayCoins, NAN);
  hostile.Start(0);
  EXPECT_EQ(hostile.away().offeredCoins(), 0);
  EXPECT_EQ(hostile.warnings(), 1);
  EXPECT_EQ(hostile.e.prefs().GetFloat(keys::kAwayCoins, -1), 0);
}

// Headless play runs on a frame clock that goes on from the profile's latest mark: its moments
// are play time. A player's start afterwards (the system's clock) pays the real absence and
// nothing for the headless play: a profile played only headless has no absence to pay (its
// frame clock began on a fixed date long ago), and headless play that ran ahead of the real
// clock does not hold back the player's next absences.
TEST(AwayEarnings, HeadlessPlayTimeIsNoAbsenceForAPlayersStart) {
  // The system's clock `ahead` seconds from now, then the game started again on it.
  const auto player_start = [](AwayScene& s, int64_t ahead) {
    s.e.clock().UseSystem(ahead);
    s.e.LoadScene("Play");
    s.e.Step();
  };
  const auto frames_start = [](AwayScene& s, int64_t start) {
    s.e.clock().UseFrames(start);
    s.e.LoadScene("Play");
    s.e.Step();
  };
  {
    SCOPED_TRACE("a profile played only headless, then in the window");
    AwayScene s;
    // A first start on the frame clock's default date, a crew at work.
    s.Start(0, {.seen = std::nullopt}, [&] { s.e.prefs().SetFloat(keys::kAwayPace, kPace); });
    s.e.RunFor(90);
    player_start(s, 0);
    EXPECT_EQ(s.away().offeredSeconds(), 0) << s.away().timeAwayTxt->text;
    EXPECT_FALSE(s.shown());
    s.e.RunFor(5);
    player_start(s, 600);  // ten real minutes later: that absence pays
    EXPECT_NEAR(static_cast<double>(s.away().offeredSeconds()), 600, 3);
  }
  {
    SCOPED_TRACE("played in the window, aged 3 h headless, back in the window");
    AwayScene s;
    s.Start(0, {.seen = std::nullopt}, [&] {
      s.e.prefs().SetFloat(keys::kAwayPace, kPace);
      s.e.clock().UseSystem(0);
    });
    s.e.RunFor(5);
    // The headless run: from the latest mark, three hours of play time.
    frames_start(s, *AwayEarnings::HighWater(s.e.prefs()) + 3 * 3600);
    s.e.RunFor(5);
    const int64_t offered = s.away().offeredSeconds();
    player_start(s, 3600);  // an hour later in real time: the headless hours pay nothing
    EXPECT_EQ(s.away().offeredSeconds(), offered);
    s.e.RunFor(5);
    player_start(s, 3600 + 1800);  // half an hour away from the window
    EXPECT_NEAR(static_cast<double>(s.away().offeredSeconds() - offered), 1800, 8);
  }
}

// The rolling pace: coins per second over the last five minutes of game time.
TEST(WorkPace, MeasuresTheLastFiveMinutes) {
  WorkPace p;
  EXPECT_EQ(p.Pace(0), 0);
  // 0.1 coins each second for ten minutes: 0.1 a second. The window is the 29 buckets before
  // the current one and what has passed of it (290 s here).
  for (int t = 0; t < 600; ++t) p.Add(t + 0.5, 0.1);
  EXPECT_NEAR(p.Pace(600), 0.1, 1e-9);
  // Twice as fast for one minute.
  for (int t = 600; t < 660; ++t) p.Add(t + 0.5, 0.2);
  EXPECT_NEAR(p.Pace(660), (0.1 * 230 + 0.2 * 60) / 290, 1e-9);
  // Five minutes without payments empty it; after a long gap only the new payment counts.
  EXPECT_EQ(p.Pace(1000), 0);
  p.Add(100000, 1);
  EXPECT_NEAR(p.Pace(100000.5), 1 / 290.5, 1e-9);
  // While less than a window has been measured, the pace is over the time measured.
  WorkPace fresh;
  fresh.Add(20, 0);
  fresh.Add(25, 1);
  EXPECT_NEAR(fresh.Pace(30), 0.1, 1e-9);

  // A seeded measure reads the seeded pace at once and gives way to what is measured after.
  WorkPace seeded;
  seeded.Seed(1234.5, 0.25);
  EXPECT_NEAR(seeded.Pace(1234.5), 0.25, 1e-12);
  for (int k = 1; k <= 300; ++k) seeded.Add(1234.75 + k, 1);
  EXPECT_NEAR(seeded.Pace(1535), 1, 1e-9);
}

}  // namespace
