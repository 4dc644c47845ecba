// Two engines in one process, each with its own play scene: stepped in turn or on two threads,
// each plays exactly what one engine alone plays, and an advert watched in one pays only there.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/ads.h"
#include "ads/mediator_object.h"
#include "ads/unity_adv.h"
#include "construction/build_manager.h"
#include "construction/truck_ai.h"
#include "content/scenes.h"
#include "digging/dig_manager.h"
#include "platform/engine.h"
#include "progress/economy.h"
#include "progress/keys.h"

namespace {

namespace fs = std::filesystem;

// One game on a store of its own, from an empty store, in the play scene.
struct Game {
  explicit Game(const std::string& name)
      : dir(fs::temp_directory_path() /
            ("digsite-two-engines-" + std::to_string(::getpid()) + "-" + name)) {
    fs::remove_all(dir);
    e.log().AddSink(log);
    e.prefs().Open(dir / "prefs.sqlite3");
    e.set_fixed_step(1.0 / 60.0);
    content::RegisterScenes(e);
    e.LoadScene("GamePlay");
  }
  ~Game() { fs::remove_all(dir); }

  fs::path dir;
  engine::Engine e;
  std::shared_ptr<engine::MemoryLogSink> log = std::make_shared<engine::MemoryLogSink>();
};

// What a run comes to: the economy, the dig site, the haul and the saved progress.
struct Outcome {
  float coins = 0;
  int level = 0;
  int block = 0;
  int building = 0;
  long long hauled = 0;
  int storedBuilding = 0;
  float storedCoins = 0;
  size_t logLines = 0;

  bool operator==(const Outcome&) const = default;
};

Outcome Read(Game& g) {
  Outcome o;
  const Economy* econ = Economy::Instance.get(g.e);
  const DigManager* dig = DigManager::instance.get(g.e);
  const BuildManager* site = BuildManager::instance.get(g.e);
  const TruckAI* truck = TruckAI::instance.get(g.e);
  EXPECT_TRUE(econ && dig && site && truck);
  if (!econ || !dig || !site || !truck) return o;
  o.coins = econ->coinsTotal;
  o.level = econ->levelNo;
  o.block = dig->currentDiggedBlock;
  o.building = site->currentBuilding;
  o.hauled = truck->blocksQueued;
  g.e.prefs().Flush();
  o.storedBuilding = g.e.prefs().GetInt(keys::kCurrentBuilding, -1);
  o.storedCoins = g.e.prefs().GetFloat(keys::kCoinsTotal, -1);
  o.logLines = g.log->lines().size();
  return o;
}

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "coins " << o.coins << ", level " << o.level << ", block " << o.block
            << ", building " << o.building << ", hauled " << o.hauled << ", stored building "
            << o.storedBuilding << ", stored coins " << o.storedCoins << ", log lines "
            << o.logLines;
}

constexpr int kFrames = 60 * 90;  // a minute and a half: strokes, payments, hauls, a building

Outcome Alone(const std::string& name) {
  Game g(name);
  for (int f = 0; f < kFrames; ++f) g.e.Step();
  return Read(g);
}

TEST(TwoEngines, SteppedInTurnEachPlaysAsOneAlone) {
  const Outcome alone = Alone("alone");
  ASSERT_GT(alone.coins, 0);
  ASSERT_GT(alone.hauled, 0);
  Game a("turn-a"), b("turn-b");
  for (int f = 0; f < kFrames; ++f) {
    a.e.Step();
    b.e.Step();
  }
  EXPECT_EQ(Read(a), alone);
  EXPECT_EQ(Read(b), alone);
}

TEST(TwoEngines, OnTwoThreadsEachPlaysAsOneAlone) {
  const Outcome alone = Alone("alone-threads");
  std::vector<Outcome> got(2);
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i)
    threads.emplace_back(
        [&got, i] { got[static_cast<size_t>(i)] = Alone("thread-" + std::to_string(i)); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(got[0], alone);
  EXPECT_EQ(got[1], alone);
}

TEST(TwoEngines, AWatchedVideoPaysOnlyTheGameThatShowedIt) {
  Game a("video-a"), b("video-b");
  // Both play until the level bar has run out and the reward waits on its panel.
  for (int f = 0; f < 60 * 70; ++f) {
    a.e.Step();
    b.e.Step();
  }
  Economy& econ_a = Economy::Instance(a.e);
  Economy& econ_b = Economy::Instance(b.e);
  ASSERT_TRUE(econ_a.rewardWaiting());
  ASSERT_TRUE(econ_b.rewardWaiting());
  const int level = econ_b.levelNo;
  const float coins = econ_b.coinsTotal;

  Tavlin::Ads* ads = Tavlin::ServingMediator(a.e);
  ASSERT_NE(ads, nullptr);
  auto* video = ads->gameObject().GetComponent<UnityAds::UnityAdv>();
  ASSERT_NE(video, nullptr);
  video->videoFinished.Emit();

  EXPECT_EQ(econ_a.levelNo, level + 1);
  EXPECT_FALSE(econ_a.rewardWaiting());
  EXPECT_EQ(econ_b.levelNo, level) << "the other game's reward is still its player's to claim";
  EXPECT_TRUE(econ_b.rewardWaiting());
  EXPECT_EQ(econ_b.coinsTotal, coins);
}

}  // namespace
