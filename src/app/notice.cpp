/*
 * Runs a tiny engine of its own to tell the player why the game did not start. One scene holds the
 * title, the reason and an OK button bound to a component that asks the application to quit. The
 * frame loop polls events, steps, renders and presents, and it reads that quit request at the top
 * of each round.
 */
#include "app/notice.h"

#include <cstdio>

#include "content/kit.h"
#include "desktop/window.h"
#include "platform/engine.h"
#include "session/game_session.h"

namespace app {
namespace {

using content::At;
using content::Fill;
namespace palette = content::palette;

// The OK button of the refusal screen.
class CloseRefusal : public engine::Component {
  ENGINE_COMPONENT(CloseRefusal)
 public:
  std::span<const engine::Operation> Operations() const override {
    static const engine::Operation ops[] = {engine::Op<&CloseRefusal::Close>("Close")};
    return ops;
  }
  void Close() { engine().app().Quit(); }
};

void BuildRefusal(engine::Engine& e, const std::string& text) {
  auto& canvas = content::UiCanvas(e, "Refusal");
  auto& back = content::UiImage(e, "Back", &canvas.transform(), Fill(), palette::kPanelSolid);
  auto* bt = &back.transform();
  content::UiText(e, "Title", bt, At({0.5f, 0.5f}, {0, 420}, {960, 120}), "DIG SITE CANNOT START",
                  64, palette::kGold, engine::TextAlign::kCenter, true);
  content::UiText(e, "Reason", bt, At({0.5f, 0.5f}, {0, 80}, {960, 480}), text, 48);
  content::UiText(e, "Safe", bt, At({0.5f, 0.5f}, {0, -230}, {960, 120}),
                  "Your saved progress is untouched.", 44, palette::kSteel);
  auto& closer = e.CreateObject("Closer").AddComponent<CloseRefusal>();
  content::UiButton(e, "BtnOk", bt, At({0.5f, 0.5f}, {0, -480}, {420, 150}), palette::kButtonBlue,
                    "OK", closer, engine::Ref<&CloseRefusal::Close>, 56);
}

}  // namespace

void ShowRefusalWindow(const Options& options, const std::string& text,
                       const volatile std::sig_atomic_t& stop_signal) {
  engine::Engine e;
  e.screen().SetSize(options.width, options.height);
  // The builder holds text by reference. That works because the engine is a local and is gone
  // before the caller's string can be.
  e.RegisterScene("Refusal", [&text](engine::Engine& en) { BuildRefusal(en, text); });
  e.LoadScene("Refusal");
  const bool screenshot = !options.screenshot_file.empty() && options.screenshot_at;
  session::GameSession refusal(e);
  // Declared after the engine and the session, so it is destroyed before them.
  desktop::Window window;
  desktop::WindowOptions wo;
  wo.width = options.width;
  wo.height = options.height;
  wo.vsync = !screenshot;
  wo.audio = false;
  std::string message;
  if (window.Open(refusal, wo, &message) != 0) return;
  while (!stop_signal && !e.app().quitRequested() && e.time().unscaledTime() < 30) {
    if (!window.PollEvents(refusal)) break;
    e.Step(1.0 / 60.0);
    window.Render(refusal);
    // Steps of 1/60 have no exact binary form, so their sum may fall a hair short of the wanted
    // moment; the allowance keeps the picture from coming a frame late. It is saved after Render
    // and before Present, and the loop ends here even if the file could not be written.
    if (screenshot && e.time().timeExact() + 1e-9 >= *options.screenshot_at) {
      if (!window.SaveScreenshot(refusal, options.screenshot_file))
        std::fprintf(stderr, "digsite: cannot write the screenshot '%s'\n",
                     options.screenshot_file.c_str());
      return;
    }
    window.Present(refusal);
    window.Pace(refusal);
  }
}

}  // namespace app
