// The real play scene hands a speed purchase to each digger man through his own behaviour:
// bought in the middle of a stand, the man's animation takes the new pace at once and he stays
// standing until the stand ends, then walks at the new pace.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "content/scenes.h"
#include "digging/dig_manager.h"
#include "digging/digger_man_ai.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "progress/economy.h"

namespace {

namespace fs = std::filesystem;

TEST(PlayScenePace, ASpeedPurchaseInAStandKeepsTheManStanding) {
  const fs::path dir =
      fs::temp_directory_path() / ("digsite-dig-pace-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  {
    engine::Engine e;
    e.prefs().Open(dir / "prefs.sqlite3");
    e.set_fixed_step(1.0 / 60.0);
    content::RegisterScenes(e);
    e.LoadScene("GamePlay");
    e.Step();
    DigManager& dm = DigManager::instance(e);
    Economy& economy = Economy::Instance(e);
    engine::GameObject& man = *dm.diggerMan[0];
    auto& ai = *man.GetComponent<DiggerManAI>();
    auto& agent = *man.GetComponent<engine::NavMeshAgent>();
    // Until his rhythm has begun and he is a moment into a stand.
    while (e.time().timeExact() < 120 && !(ai.onceDig && ai.standing())) e.Step();
    ASSERT_TRUE(ai.standing()) << "the man never stood";
    for (int i = 0; i < 10; ++i) e.Step();
    ASSERT_TRUE(ai.standing());

    engine::Button* speed = nullptr;
    for (auto& o : e.objects())
      if (auto* b = o->GetComponent<engine::Button>())
        for (auto& binding : b->bindings())
          if (binding.operation == "AddSpeed") speed = b;
    ASSERT_NE(speed, nullptr);
    economy.coinsTotal = 1e6f;
    const float before = dm.diggerManSpeed;
    ASSERT_TRUE(speed->Press());
    ASSERT_GT(dm.diggerManSpeed, before) << "the purchase did not reach the dig site";
    EXPECT_EQ(man.GetComponent<engine::Animator>()->speed, dm.diggerManSpeed);
    EXPECT_EQ(agent.speed, 0.0f) << "the purchase set the man walking in his stand";
    while (e.time().timeExact() < 200 && ai.standing()) {
      EXPECT_EQ(agent.speed, 0.0f);
      e.Step();
    }
    EXPECT_EQ(agent.speed, dm.diggerManSpeed);
  }
  fs::remove_all(dir);
}

}  // namespace
