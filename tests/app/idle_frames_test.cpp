// Frames only when needed: a screen where nothing moves is not drawn again, a change is drawn at
// once, and a paused game shows its few clock-free movements once a second. Counts drawn
// frames under a fixed frame step, so the figures do not depend on the machine. Needs a display:
// without one the test runs itself again under xvfb-run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../frontend/process.h"
#include "app/options.h"
#include "app/run.h"
#include "desktop/window.h"
#include "frontend/ui_layout.h"
#include "platform/engine.h"
#include "session/game_session.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct Window {
  test_support::TempFolder profile{"idle-test"};
  engine::Engine engine;
  session::GameSession game{engine};
  desktop::Window window;

  // Opens the window on a fresh profile at the named scene; false (with a failure) when not.
  bool Open(const std::string& scene) {
    app::Options o;
    o.profile_dir = profile.path().string();
    std::string error;
    if (!app::Prepare(engine, o, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    engine.LoadScene(scene);
    desktop::WindowOptions wo;
    wo.vsync = false;
    wo.audio = false;
    if (window.Open(game, wo, &error) != 0) {
      ADD_FAILURE() << error;
      return false;
    }
    return true;
  }

  // Runs frames of 1/60 s; returns how many were drawn.
  int Frames(int n) {
    int drawn = 0;
    for (int i = 0; i < n; ++i) {
      window.PollEvents(game);
      engine.Step(1.0 / 60.0);
      window.Render(game);
      window.Present(game);
      drawn += game.stats().drawn ? 1 : 0;
    }
    return drawn;
  }

  engine::Button* Bound(const char* operation) {
    std::vector<frontend::UiItem> ui;
    frontend::LayoutUi(engine, engine.screen(), engine.time().unscaledTime(), ui);
    return frontend::FindBoundButton(ui, operation);
  }
};

// Under a display, runs the body; without one, the same test in a child under xvfb-run.
bool NeedsVirtualDisplay(const char* test) {
  if (std::getenv("DISPLAY")) return false;
  if (!testproc::OnPath("xvfb-run")) {
    ADD_FAILURE() << "xvfb-run is not installed (Debian: xvfb)";
    return true;
  }
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const auto r = testproc::Run({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", self,
                                std::string("--gtest_filter=") + test},
                               {}, {"LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"}, 240);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
  return true;
}

TEST(IdleFrames, StillMenuIsNotDrawnAgainUntilItChanges) {
  if (NeedsVirtualDisplay("IdleFrames.StillMenuIsNotDrawnAgainUntilItChanges")) return;
  Window w;
  if (!w.Open("MainMenu")) return;
  EXPECT_GT(w.Frames(180), 0) << "the first frame is drawn";
  EXPECT_EQ(w.Frames(120), 0) << "nothing on the menu moves";
  // A change to the UI shows on the next frame, and only then.
  engine::Text* text = w.engine.FindObjectOfType<engine::Text>();
  ASSERT_NE(text, nullptr);
  text->text += "!";
  EXPECT_EQ(w.Frames(1), 1);
  EXPECT_EQ(w.Frames(60), 0);
}

TEST(IdleFrames, PausedGameIsDrawnOnceASecond) {
  if (NeedsVirtualDisplay("IdleFrames.PausedGameIsDrawnOnceASecond")) return;
  Window w;
  if (!w.Open("GamePlay")) return;
  EXPECT_EQ(w.Frames(180), 180) << "the running game is drawn every frame";
  engine::Button* pause = w.Bound("BtnPause");
  ASSERT_NE(pause, nullptr);
  ASSERT_TRUE(pause->Press());
  ASSERT_EQ(w.engine.time().timeScale(), 0);
  w.Frames(120);  // the pause dialog comes in
  // The bulldozers' wheels turn by the frame even now: shown once a second.
  const int drawn = w.Frames(180);
  EXPECT_GE(drawn, 2);
  EXPECT_LE(drawn, 4);
  engine::Button* resume = w.Bound("BtnResume");
  ASSERT_NE(resume, nullptr);
  ASSERT_TRUE(resume->Press());
  w.Frames(60);  // the dialog goes
  EXPECT_EQ(w.Frames(60), 60) << "back to every frame";
}

}  // namespace
