// Every registered scene checks its own wiring: the operations its buttons are bound to (by
// member pointer, so that a renamed function fails the build), the animation events of its
// clips, and the delayed calls and messages its components make all reach an operation of a
// component that will receive them, and nothing logs a warning or an error while the scene
// starts and plays its first minute and a half.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/bot.h"
#include "content/scenes.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "support/temp_folder.h"

namespace {

// Live components of the loaded scene (and of objects kept across loads).
std::set<const engine::Component*> LiveComponents(const engine::Engine& e) {
  std::set<const engine::Component*> live;
  for (const auto& o : e.objects())
    if (!o->destroyed())
      for (const auto& c : o->components()) live.insert(c.get());
  return live;
}

// What in the scene's wiring names an operation nothing answers, one line each.
std::vector<std::string> WiringFaults(const engine::Engine& e) {
  std::vector<std::string> faults;
  const auto live = LiveComponents(e);
  for (const auto& o : e.objects()) {
    if (o->destroyed()) continue;
    if (const auto* button = o->GetComponent<engine::Button>()) {
      for (const auto& b : button->bindings()) {
        const std::string where = "button '" + o->name() + "' -> " + b.operation;
        if (!b.target || !live.count(b.target))
          faults.push_back(where + ": its component is not in the scene");
        else if (!b.target->FindOperation(b.operation))
          faults.push_back(where + ": " + std::string(b.target->ClassName()) +
                           " has no such operation");
        else if (!b.op)
          faults.push_back(where + ": bound by name; bind it by member pointer (engine::Ref)");
      }
    }
    if (const auto* animator = o->GetComponent<engine::Animator>();
        animator && animator->controller)
      for (const auto& state : animator->controller->states) {
        if (!state.clip) continue;
        for (const auto& ev : state.clip->events) {
          bool answered = false;
          for (const auto& c : o->components())
            answered = answered || c->FindOperation(ev.operation);
          if (!answered)
            faults.push_back("clip '" + state.clip->name + "' of '" + o->name() + "' -> event " +
                             ev.operation + ": no component of the object has it");
        }
      }
  }
  return faults;
}

std::vector<std::string> WarningsAndErrors(const engine::MemoryLogSink& log) {
  std::vector<std::string> out;
  for (const auto& l : log.lines())
    if (l.level != engine::LogLevel::kInfo) out.push_back(l.text);
  return out;
}

class SceneCheck : public testing::TestWithParam<int> {};

TEST_P(SceneCheck, WiringResolvesAndTheSceneStartsQuietly) {
  test_support::TempFolder folder("scene-check");
  engine::Engine e;
  auto log = std::make_shared<engine::MemoryLogSink>();
  e.log().AddSink(log);
  e.prefs().Open(folder.path() / "prefs.sqlite3");
  e.set_fixed_step(1.0 / 60.0);
  content::RegisterScenes(e);
  ASSERT_LT(GetParam(), e.sceneCount());
  const std::string scene = e.SceneName(GetParam());
  SCOPED_TRACE(scene);

  e.LoadScene(GetParam());
  e.StartLoadedScene();
  e.Step();
  for (const std::string& f : WiringFaults(e)) ADD_FAILURE() << f;
  EXPECT_EQ(WarningsAndErrors(*log), std::vector<std::string>{}) << "while starting";

  // Delayed calls and messages are named when they are made: play on, pressing what a player
  // presses first, and nothing may be refused. Scenes that lead on to others are checked
  // there too.
  app::Bot bot(app::BotMode::kGreedy);
  for (int f = 0; f < 90 * 60; ++f) {
    e.Step();
    bot.Tick(e);
  }
  EXPECT_EQ(WarningsAndErrors(*log), std::vector<std::string>{}) << "while playing";
  for (const std::string& f : WiringFaults(e))
    ADD_FAILURE() << "in " << e.activeSceneName() << ": " << f;
}

std::string SceneName(const testing::TestParamInfo<int>& info) {
  engine::Engine e;
  content::RegisterScenes(e);
  std::string name = e.SceneName(info.param);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// One case per registered scene.
int RegisteredScenes() {
  engine::Engine e;
  content::RegisterScenes(e);
  return e.sceneCount();
}

INSTANTIATE_TEST_SUITE_P(Every, SceneCheck, testing::Range(0, RegisteredScenes()), SceneName);

}  // namespace
