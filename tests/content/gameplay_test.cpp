// Whole-game runs of the real play scene, headless, with a fixed frame step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "app/bot.h"
#include "construction/build_manager.h"
#include "construction/building_ai.h"
#include "content/scenes.h"
#include "digging/dig_manager.h"
#include "platform/engine.h"
#include "progress/economy.h"
#include "support/hud.h"

using test_support::LevelPanel;
using test_support::View;

namespace {

namespace fs = std::filesystem;

// Dig strokes so far: each puffs the striking man's dust once.
long StrokesSoFar(const DigManager& dm) {
  long n = 0;
  for (auto* m : dm.diggerMan)
    if (auto* ps = m->GetComponentInChildren<engine::ParticleSystem>()) n += ps->playCount();
  return n;
}
// Payments so far: each puffs the current block's dust once.
long PaymentsSoFar(const DigManager& dm) {
  long n = 0;
  for (auto* b : dm.diggedBlock)
    if (auto* ps = b->gameObject().GetComponentInChildren<engine::ParticleSystem>())
      n += ps->playCount();
  return n;
}
// Payments due at `now` for strokes at the given times: one each, 0.3 s after it.
long PaymentsDue(const std::vector<double>& strokes, double now) {
  long due = 0;
  for (double t : strokes) due += t + 0.3 <= now + 1e-6;
  return due;
}

class GamePlay : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("digsite-gameplay-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    log_ = std::make_shared<engine::MemoryLogSink>();
    Start();
  }
  void TearDown() override {
    e_.reset();
    fs::remove_all(dir_);
  }
  void Start() {
    e_ = std::make_unique<engine::Engine>();
    e_->log().AddSink(log_);
    e_->prefs().Open(dir_ / "prefs.sqlite3");
    e_->set_fixed_step(1.0 / 60.0);
    content::RegisterScenes(*e_);
    e_->LoadScene("GamePlay");
  }
  engine::Engine& e() { return *e_; }
  engine::Button* ButtonFor(const std::string& op) {
    for (auto& o : e().objects())
      if (auto* b = o->GetComponent<engine::Button>())
        for (auto& binding : b->bindings())
          if (binding.operation == op) return b;
    return nullptr;
  }

  fs::path dir_;
  std::shared_ptr<engine::MemoryLogSink> log_;
  std::unique_ptr<engine::Engine> e_;
};

TEST_F(GamePlay, FirstMinuteFromAnEmptyStore) {
  DigManager* dm = DigManager::instance.get(e());
  Economy* econ = Economy::Instance.get(e());
  ASSERT_NE(dm, nullptr);
  ASSERT_NE(econ, nullptr);
  engine::GameObject& panel = LevelPanel(e());
  engine::GameObject* man0 = dm->diggerMan[0];

  std::vector<double> strokes;  // game time of every dig stroke
  long seen_strokes = 0;
  float expected_coins = 0;
  long paid = 0;
  double panel_at = -1;
  while (e().time().timeExact() < 56.0) {
    e().Step();
    const double now = e().time().timeExact();
    if (now < 4.99) {
      EXPECT_FALSE(man0->activeSelf()) << now;
    }
    if (now > 5.02) {
      EXPECT_TRUE(man0->activeSelf()) << now;
    }
    const long total = StrokesSoFar(*dm);
    for (; seen_strokes < total; ++seen_strokes) strokes.push_back(now);
    // One payment per stroke, 0.3 s after it; the balance is their exact float sum.
    const long payments = PaymentsSoFar(*dm);
    ASSERT_EQ(payments, PaymentsDue(strokes, now)) << "at " << now;
    for (; paid < payments; ++paid) expected_coins += 0.1f;
    if (!panel.activeSelf()) {
      EXPECT_EQ(econ->coinsTotal, expected_coins);
    } else if (panel_at < 0) {
      panel_at = now;
    }
  }
  EXPECT_GT(strokes.size(), 20u);
  EXPECT_NEAR(panel_at, 55.0, 1.0 / 60 + 1e-6);
  EXPECT_FLOAT_EQ(econ->rewardForLevelCompletion, 1.5f);
  EXPECT_EQ(View(*econ).rewardForLevelCompletionTxt->text, "Level Completion Reward $1.5\n X2 $3");

  const float before = econ->coinsTotal;
  ASSERT_TRUE(ButtonFor("ClaimReward")->Press());
  EXPECT_EQ(econ->levelNo, 2);
  EXPECT_FLOAT_EQ(econ->coinsTotal, before + 1.5f);
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_EQ(e().prefs().GetInt("_levelNo"), 2);
  EXPECT_EQ(log_->Count(" once setting prefs"), 1);
}

TEST_F(GamePlay, FirstBuildingGrowsAndIsShownAgainAfterARestart) {
  app::Bot bot(app::BotMode::kGreedy);
  for (int i = 0; i < 60 * 240; ++i) {
    e().Step();
    bot.Tick(e());
  }
  BuildManager* bm = BuildManager::instance.get(e());
  ASSERT_NE(bm, nullptr);
  auto* first = bm->building[0]->gameObject().GetComponent<BuildingAI>();
  const std::string key = "totalPartsHaveBuild" + first->gameObject().name();
  // Parts are saved as they land.
  const int built = e().prefs().GetInt(key);
  ASSERT_GT(built, 0);

  // Leave and load the scene again: the store brings the parts back as fixed parts.
  e().LoadScene("GamePlay");
  e().Step();
  bm = BuildManager::instance.get(e());
  ASSERT_NE(bm, nullptr);
  first = bm->building[0]->gameObject().GetComponent<BuildingAI>();
  int visible = 0;
  for (auto* p : first->partPos)
    visible += p->gameObject().GetComponent<engine::MeshRenderer>()->enabled();
  EXPECT_EQ(visible, std::min<int>(built, static_cast<int>(first->partPos.size())));
  EXPECT_FALSE(log_->Contains(engine::LogLevel::kError, ""));
}

// The window runs whatever step the machine gives it, up to the engine's largest; the rules
// that must hold at any step, checked at a coarse, a fine and a jittered one.
struct StepCase {
  const char* name;
  double step;  // seconds of each frame; 0: jittered
};

class FrameSteps : public GamePlay, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FrameSteps, PaymentsTheLevelBarAndTheFirstBuildingHoldAtAnyStep) {
  const double largest = e().time().maximumDeltaTime();
  std::mt19937 random(7);
  std::uniform_real_distribution<double> jitter(1.0 / 144, 1.0 / 20);
  long frame = 0;
  auto next_step = [&] {
    ++frame;
    if (GetParam().step > 0) return GetParam().step;
    return frame % 97 == 0 ? largest : jitter(random);  // now and then a hitch
  };
  DigManager* dm = DigManager::instance.get(e());
  Economy* econ = Economy::Instance.get(e());
  ASSERT_NE(dm, nullptr);
  ASSERT_NE(econ, nullptr);
  engine::GameObject& panel = LevelPanel(e());

  app::Bot bot(app::BotMode::kGreedy);
  std::vector<double> strokes;
  double panel_at = -1;
  double frame_before_panel = -1;  // game time of the frame before the panel showed
  double bar_start = -1;           // the bar starts with the scene, in its first frame
  while (e().time().timeExact() < 120.0) {
    const double before = e().time().timeExact();
    e().Step(next_step());
    if (bar_start < 0) bar_start = e().time().timeExact();
    const double now = e().time().timeExact();
    while (static_cast<long>(strokes.size()) < StrokesSoFar(*dm)) strokes.push_back(now);
    // Every stroke is paid once, 0.3 s after it, whatever the frames.
    ASSERT_EQ(PaymentsSoFar(*dm), PaymentsDue(strokes, now)) << "at " << now;
    if (panel_at < 0 && panel.activeSelf()) {
      panel_at = now;
      frame_before_panel = before;
    }
    bot.Tick(e());
  }
  EXPECT_GT(strokes.size(), 50u);
  // The bar is full 55 s after it started: the panel shows in the frame that reaches it.
  EXPECT_GE(panel_at - bar_start, 55.0 - 1e-6);
  EXPECT_LT(frame_before_panel - bar_start, 55.0 - 1e-6);
  EXPECT_GE(log_->Count("Building Complete"), 1);
  EXPECT_FALSE(log_->Contains(engine::LogLevel::kError, ""));
}

INSTANTIATE_TEST_SUITE_P(Steps, FrameSteps,
                         ::testing::Values(StepCase{"Thirtieth", 1.0 / 30},
                                           StepCase{"HundredFortyFourth", 1.0 / 144},
                                           StepCase{"Jittered", 0}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace

namespace {

// Whether `point` lies within `degrees` of the rig's line of sight.
bool InSight(const engine::Transform& rig, engine::Vec3 point, float degrees) {
  const engine::Vec3 forward = rig.rotation().Rotate({0, 0, 1});
  const engine::Vec3 to = point - rig.position();
  const float cos = forward.Dot(to) / (forward.Length() * to.Length());
  return cos >= std::cos(degrees * 3.14159265f / 180);
}

// The overview keeps the dig site and the building under construction in sight, and so does
// the building view its building, also after construction has moved on.
TEST_F(GamePlay, CameraRigsFollowTheBuildingUnderConstruction) {
  BuildManager* site = BuildManager::instance.get(e());
  ASSERT_NE(site, nullptr);
  engine::GameObject* overview = e().Find("Main Camera");
  engine::Transform* rigs = e().Find("CameraRigs") ? &e().Find("CameraRigs")->transform() : nullptr;
  ASSERT_NE(overview, nullptr);
  ASSERT_NE(rigs, nullptr);
  engine::Transform* building_view = rigs->Find("BuildSiteCamera");
  ASSERT_NE(building_view, nullptr);
  const engine::Vec3 pit{0, 0, 6};
  for (int next : {0, 3, 7}) {
    SCOPED_TRACE("building " + std::to_string(next));
    site->currentBuilding = next;
    e().RunFor(2.5);  // the rigs glide over 2 s
    const engine::Vec3 b = site->building[static_cast<size_t>(next)]->position();
    // Portrait view: the vertical half-angle is 27.5 degrees, the horizontal one about 16.
    EXPECT_TRUE(InSight(overview->transform(), pit, 24));
    EXPECT_TRUE(InSight(overview->transform(), b, 24));
    // CAM twice: the building view, placed on the building of now.
    ASSERT_TRUE(ButtonFor("ChangeCamera")->Press());
    ASSERT_TRUE(ButtonFor("ChangeCamera")->Press());
    e().Step();
    ASSERT_TRUE(building_view->gameObject().activeSelf());
    EXPECT_TRUE(InSight(*building_view, b, 12));
    ASSERT_TRUE(ButtonFor("ChangeCamera")->Press());  // back to the overview
  }
}

}  // namespace
