// Small fixtures for the scene and menu tests: an engine with a store in a fresh folder of its
// own, a memory log, scenes registered from lambdas, and helpers to step and to find buttons.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "support/temp_folder.h"

namespace scenes_test {

namespace fs = std::filesystem;

// One run of the game on a store that outlives it: Restart() is a second launch of the app.
class Game {
 public:
  Game() { Launch(); }

  engine::Engine& e() { return *engine_; }
  engine::PrefStore& prefs() { return engine_->prefs(); }
  double now() const { return engine_->time().timeExact(); }
  const std::string& scene() const { return engine_->activeSceneName(); }
  fs::path storeFile() const { return folder_.path() / "prefs.sqlite3"; }

  // Ends this launch (writing the store out, as the app does on quit) and starts another.
  void Restart() {
    engine_->prefs().Flush();
    engine_.reset();
    Launch();
  }

  void Scene(const std::string& name, engine::SceneBuilder builder) {
    engine_->RegisterScene(name, std::move(builder));
  }

  double realNow() const { return engine_->time().unscaledTime(); }

  // Steps frames for `seconds` of real time (a paused game keeps stepping), calling `each`
  // after every one.
  void Run(double seconds, const std::function<void()>& each = {}) {
    const double end = realNow() + seconds - 1e-9;
    while (realNow() < end) {
      engine_->Step();
      if (each) each();
    }
  }
  // Steps frames until `done` holds or `limit` seconds of real time have passed; returns `done`.
  bool RunUntil(const std::function<bool()>& done, double limit) {
    const double end = realNow() + limit;
    while (!done() && realNow() < end) engine_->Step();
    return done();
  }

  // The first button bound to this operation, active or not.
  engine::Button* ButtonFor(std::string_view op) {
    for (auto& o : engine_->objects())
      if (auto* b = o->GetComponent<engine::Button>())
        for (auto& binding : b->bindings())
          if (binding.operation == op) return b;
    return nullptr;
  }
  // Presses the button bound to `op` as a player would; fails the test when there is none.
  bool Press(std::string_view op) {
    engine::Button* b = ButtonFor(op);
    EXPECT_NE(b, nullptr) << "no button for " << op;
    return b && b->Press();
  }
  bool Errors() const { return log->Contains(engine::LogLevel::kError, ""); }

  std::shared_ptr<engine::MemoryLogSink> log;

 private:
  void Launch() {
    engine_ = std::make_unique<engine::Engine>();
    log = std::make_shared<engine::MemoryLogSink>();
    engine_->log().AddSink(log);
    engine_->prefs().Open(storeFile());
    engine_->set_fixed_step(1.0 / 60);
  }

  // Outlives every engine, whose store writes there until it closes.
  test_support::TempFolder folder_{"scenes-test"};
  std::unique_ptr<engine::Engine> engine_;
};

inline constexpr double kFrame = 1.0 / 60;

// Names table cases after their `name` field.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return info.param.name;
  }
};

}  // namespace scenes_test
