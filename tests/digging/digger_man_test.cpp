// Digger men: the start of work, the arrival test and the shared target index, the
// walk-and-stop rhythm, the dig strokes of the animation, and sending a man away.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "dig_scene.h"

namespace dig_test {
namespace {

constexpr double kFrame = 1.0 / 60;

// Targets in a row a short step apart, so that every walking phase reaches the next one.
Shape Row(int men) {
  Shape shape;
  shape.men = men;
  shape.withAI = true;
  shape.targetAt = [](int, int t) { return engine::Vec3{0.3f * static_cast<float>(t) - 5, 0, 2}; };
  return shape;
}

// Puts every man on the first target of area 0, runs until man 0 appears and returns that time.
double RunUntilFirstManAppears(Scene& s) {
  for (auto* m : s.dm->diggerMan) m->transform().set_position(s.target(0, 0).position());
  while (!s.man(0).activeSelf()) s.e.Step();
  return s.now();
}

TEST(DiggerMan, WalksHalfASecondAfterStartAndFirstTestsArrivalAtOnePointThree) {
  Scene s(Row(1));
  const double t = RunUntilFirstManAppears(s);
  DiggerManAI& ai = s.ai(0);
  std::optional<double> walking, arrived;
  s.RunUntil(t + 2, [&] {
    if (!walking && ai.target) walking = s.now() - t;
    if (!arrived && s.dm->currentDigTargets == 1) arrived = s.now() - t;
  });
  ASSERT_TRUE(walking && arrived);
  // The man's start step runs on the frame after he is activated.
  EXPECT_NEAR(*walking, 0.5, 2 * kFrame);
  EXPECT_NEAR(*arrived, 1.3, 2 * kFrame);
  EXPECT_EQ(ai.agent, &s.agent(0));
  EXPECT_EQ(ai.audioSource, s.man(0).GetComponent<engine::AudioSource>());
  EXPECT_EQ(ai.diggingEffectRend->material, s.groundMaterial[1]) << "the next area's ground";

  // The effect's material is set once; a later area change leaves it.
  s.dm->currentDigTargets = 60;
  s.dm->ReachedOnTarget();
  EXPECT_EQ(ai.diggingEffectRend->material, s.groundMaterial[1]);
}

TEST(DiggerMan, WalksWithoutPauseUntilTheFirstArrival) {
  Scene s(Row(1));
  // Far from his first target: the first arrival takes a while.
  for (auto* m : s.dm->diggerMan) m->transform().set_position({-5, 0, -8});
  while (!s.man(0).activeSelf()) s.e.Step();
  const double t = s.now();
  s.RunUntil(t + 3, [&] {
    if (s.dm->currentDigTargets == 0) {
      EXPECT_EQ(s.agent(0).speed, 1.0f) << s.now() - t;
    }
  });
  EXPECT_FALSE(s.animator(0).GetBool("Dig"));
  EXPECT_EQ(s.dm->currentDigTargets, 0);
  s.RunUntil(t + 30);
  EXPECT_GE(s.dm->currentDigTargets, 1) << "he gets there in the end";
}

// Runs of one agent speed value: their lengths in seconds and the value held.
struct SpeedRun {
  float speed;
  double seconds;
};

TEST(DiggerMan, WalksAndStopsInOneRhythmHoweverManyArrivals) {
  Scene s(Row(1));
  const double t = RunUntilFirstManAppears(s);
  DiggerManAI& ai = s.ai(0);
  std::vector<SpeedRun> runs;
  double run_start = 0;
  int most_routines = 0;
  s.RunUntil(t + 40, [&] {
    if (!ai.onceDig) return;
    EXPECT_TRUE(s.animator(0).GetBool("Dig"));
    most_routines = std::max(most_routines, ai.routineCount());
    const float speed = s.agent(0).speed;
    if (runs.empty() || runs.back().speed != speed) {
      if (!runs.empty()) runs.back().seconds = s.now() - run_start;
      runs.push_back({speed, 0});
      run_start = s.now();
    }
  });
  ASSERT_GE(s.dm->currentDigTargets, 4) << "several arrivals while the rhythm runs";
  ASSERT_GE(runs.size(), 12u);
  // The first run started before sampling began and the last is still going.
  for (size_t i = 1; i + 1 < runs.size(); ++i) {
    const bool walking = runs[i].speed > 0;
    EXPECT_EQ(walking, runs[i - 1].speed == 0) << "run " << i;
    if (walking) {
      EXPECT_EQ(runs[i].speed, 1.0f) << "run " << i;
    }
    EXPECT_NEAR(runs[i].seconds, walking ? 0.8 : 2.833, 2 * kFrame) << "run " << i;
  }
  // The rhythm, plus a next-target wait now and then.
  EXPECT_LE(most_routines, 2);
}

TEST(DiggerMan, TheRhythmPicksUpASpeedPurchase) {
  Scene s(Row(1));
  const double t = RunUntilFirstManAppears(s);
  s.RunUntil(t + 10);
  s.dm->IncreaseDiggersSpeed();
  float fastest = 0;
  s.RunUntil(t + 20, [&] { fastest = std::max(fastest, s.agent(0).speed); });
  EXPECT_EQ(fastest, 1.025f);
}

// A purchase in the middle of a stand leaves the stand a stand: the man neither gets speed nor
// moves until the rhythm's 2.833 s are over, and walks at the new pace from then on. Also a
// purchase mid-walk takes effect at once.
TEST(DiggerMan, ASpeedPurchaseDuringAStandKeepsHimStanding) {
  Scene s(Row(1));
  const double t = RunUntilFirstManAppears(s);
  s.RunUntil(t + 10);
  // Into a stand from its first frame, then 0.5 s deep.
  while (s.agent(0).speed == 0) s.e.Step();
  while (s.agent(0).speed != 0) s.e.Step();
  const double stand_began = s.now();
  s.RunUntil(stand_began + 0.5);
  const engine::Vec3 stood_at = s.man(0).transform().position();
  s.dm->IncreaseDiggersSpeed();
  EXPECT_EQ(s.agent(0).speed, 0.0f);
  s.RunUntil(stand_began + 2.833 - 2 * kFrame, [&] {
    ASSERT_EQ(s.agent(0).speed, 0.0f) << "at " << s.now() - stand_began << " s of the stand";
    ASSERT_EQ(s.man(0).transform().position(), stood_at);
  });
  s.RunUntil(stand_began + 2.833 + 2 * kFrame);
  EXPECT_EQ(s.agent(0).speed, 1.025f) << "the next walk goes at the new pace";
  // Mid-walk, a purchase speeds him up at once.
  s.RunUntil(s.now() + 0.2);
  ASSERT_GT(s.agent(0).speed, 0.0f);
  s.dm->IncreaseDiggersSpeed();
  EXPECT_EQ(s.agent(0).speed, 1.05f);
}

TEST(DiggerMan, MenSentTogetherEachCountTheirArrival) {
  Scene s(Row(2));
  RunUntilFirstManAppears(s);
  s.dm->AddWorker();  // the second man starts on the same frame as the first
  ASSERT_TRUE(s.man(1).activeSelf());
  const double t = s.now();

  // Both are sent to target 0, both report it, and both then go to target 2: target 1 is
  // visited by nobody.
  s.RunUntil(t + 1.5);
  EXPECT_EQ(s.dm->currentDigTargets, 2);
  s.RunUntil(t + 2.0);
  EXPECT_EQ(s.ai(0).target, &s.target(0, 2));
  EXPECT_EQ(s.ai(1).target, &s.target(0, 2));

  // From then on, every report of either man advances the shared index by one.
  int reports = 2;
  bool was_once[2] = {s.ai(0).once, s.ai(1).once};
  s.RunUntil(t + 40, [&] {
    for (int m = 0; m < 2; ++m) {
      if (s.ai(m).once && !was_once[m]) ++reports;
      was_once[m] = s.ai(m).once;
    }
  });
  EXPECT_GE(reports, 6);
  EXPECT_EQ(s.dm->currentDigTargets, reports);
}

TEST(DiggerMan, EachStrokeEventPuffsSoundsAndDigsOnce) {
  Shape shape = Row(1);
  shape.economy = true;
  Scene s(shape);
  const double t = RunUntilFirstManAppears(s);
  const float coins = s.economy->coinsTotal;
  s.RunUntil(t + 30);
  const long events = s.animator(0).eventsFired();
  ASSERT_GE(events, 10) << "the digging animation runs while he walks and while he stands";
  EXPECT_EQ(s.ai(0).diggingEffect->playCount(), events);
  EXPECT_EQ(s.ai(0).audioSource->playCount(), events);
  const int strokes = s.dm->currentDiggedBlock * 9 + static_cast<int>(s.dm->blockScaleY / 0.25f);
  EXPECT_EQ(strokes, events);
  s.RunUntil(t + 30.3);  // the last stroke's payment
  const long events_by_now = s.animator(0).eventsFired();
  EXPECT_GE(s.allBlockPuffs(), events);
  EXPECT_LE(s.allBlockPuffs(), events_by_now);
  EXPECT_NEAR(s.economy->coinsTotal - coins, s.economy->rateOfCurrentWorkDoing * s.allBlockPuffs(),
              1e-3);
}

TEST(DiggerMan, StrokeEventByNameIsOneStroke) {
  Scene s(Row(1));
  RunUntilFirstManAppears(s);
  s.e.RunFor(0.6);  // started
  s.man(0).SendMessage("CheckEvent");
  s.man(0).SendMessage("CheckEvent");
  EXPECT_EQ(s.ai(0).diggingEffect->playCount(), 2);
  EXPECT_EQ(s.ai(0).audioSource->playCount(), 2);
  EXPECT_FLOAT_EQ(s.dm->blockScaleY, 0.5f);
}

TEST(DiggerMan, SentAwayHeStopsDiggingAndHisArrivalsNoLongerCount) {
  Scene s(Row(1));
  const double t = RunUntilFirstManAppears(s);
  s.RunUntil(t + 8);
  ASSERT_TRUE(s.ai(0).onceDig);
  auto& home = s.e.CreateObject("Home");
  home.transform().set_position(s.target(0, 0).position());
  s.RunUntil(t + 8.5);              // mid-walk or mid-stand, either way
  while (s.ai(0).once) s.e.Step();  // no next target on its way to override the errand
  s.ai(0).MoveBackToInitalPosition(&home.transform());
  const int reached = s.dm->currentDigTargets;

  EXPECT_FALSE(s.ai(0).isDigging);
  EXPECT_EQ(s.ai(0).target, &home.transform());
  EXPECT_FALSE(s.animator(0).GetBool("Dig"));
  EXPECT_EQ(s.agent(0).speed, 1.0f);
  bool stood = false;
  s.RunUntil(t + 40, [&] { stood = stood || s.agent(0).speed == 0; });
  EXPECT_TRUE(stood) << "the rhythm keeps running on his way";
  EXPECT_LT(s.agent(0).remainingDistance(), 0.1f) << "he got home";
  EXPECT_EQ(s.dm->currentDigTargets, reached);
}

}  // namespace
}  // namespace dig_test
