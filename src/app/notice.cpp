/*
 * Shows the player two kinds of trouble: a window of its own when the game cannot start, and a
 * banner over the running game when progress is not being saved. The refusal runs a small engine
 * and frame loop until it is closed, stopped or timed out. The banner is driven by a tick that
 * compares the preference store's problem and its count with what was last shown.
 */
#include "app/notice.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "content/kit.h"
#include "frontend/frontend.h"
#include "platform/engine.h"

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
    // Static, because the returned span only points at the array and is used after the call.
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
  // Made before the button, which binds to this component's "Close" operation.
  auto& closer = e.CreateObject("Closer").AddComponent<CloseRefusal>();
  content::UiButton(e, "BtnOk", bt, At({0.5f, 0.5f}, {0, -480}, {420, 150}), palette::kButtonBlue,
                    "OK", closer, "Close", 56);
}

}  // namespace

void ShowRefusalWindow(const Options& options, const std::string& text,
                       const volatile std::sig_atomic_t& stop_signal) {
  engine::Engine e;
  e.screen().SetSize(options.width, options.height);
  // The text is captured by reference; that holds because the engine is local and the caller's
  // string outlives this call.
  e.RegisterScene("Refusal", [&text](engine::Engine& en) { BuildRefusal(en, text); });
  e.LoadScene("Refusal");
  // A screenshot needs both a file name and a time.
  const bool screenshot = !options.screenshot_file.empty() && options.screenshot_at;
  frontend::Frontend window;
  frontend::WindowOptions wo;
  wo.width = options.width;
  wo.height = options.height;
  wo.vsync = !screenshot;
  wo.audio = false;
  std::string message;
  // Without a window there is nothing to show, so the call returns quietly.
  if (window.Open(e, wo, &message) != 0) return;
  // Thirty seconds of unscaled time close a window that nobody answers.
  while (!stop_signal && !e.app().quitRequested() && e.time().unscaledTime() < 30) {
    if (!window.PollEvents(e)) break;
    e.Step(1.0 / 60.0);
    window.Render(e);
    // The small tolerance makes up for rounding in the summed steps, which could otherwise delay
    // the picture by a frame.
    if (screenshot && e.time().timeExact() + 1e-9 >= *options.screenshot_at) {
      if (!window.SaveScreenshot(options.screenshot_file))
        std::fprintf(stderr, "digsite: cannot write the screenshot '%s'\n",
                     options.screenshot_file.c_str());
      return;
    }
    window.Present();
    window.Pace(e);
  }
}

void SaveNotice::Tick(engine::Engine& engine) {
  const engine::PrefStore& prefs = engine.prefs();
  const double now = engine.time().unscaledTime();
  // The banner goes as soon as the problem clears, or after its time is up.
  if (banner_ && (prefs.saveProblem().empty() || now - shown_at_ >= kSeconds)) {
    engine.Destroy(*banner_);
    banner_ = nullptr;
  }
  // Each count is announced once, so a banner that timed out returns only when the store counts
  // another problem.
  if (prefs.saveProblem().empty() || prefs.saveProblemCount() == told_) return;
  told_ = prefs.saveProblemCount();
  const std::string& why = prefs.saveProblem();
  // The cause is known only as text, so both the word "full" and the system's own message for a
  // full disk are looked for.
  const bool full =
      why.find("full") != std::string::npos || why.find(std::strerror(ENOSPC)) != std::string::npos;
  const std::string text = full
                               ? "Progress is not being saved:\nthe disk is full. Free some space\n"
                                 "and it is saved again."
                               : "Progress is not being saved:\nthe profile cannot be written.\n"
                                 "It is saved again once it can be.";
  // An older banner still on screen is replaced, never stacked.
  if (banner_) engine.Destroy(*banner_);
  auto& canvas = content::UiCanvas(engine, "SaveNotice", 90);
  // The banner must outlast a scene change, or banner_ would point at a destroyed object.
  engine.DontDestroyOnLoad(canvas);
  auto& box = content::UiImage(engine, "Banner", &canvas.transform(),
                               At({0.5f, 1}, {0, -330}, {1000, 230}), palette::kOrange, 30);
  content::UiText(engine, "Text", &box.transform(), Fill(30, 20, 30, 20), text, 38,
                  palette::kTextDark, engine::TextAlign::kCenter, true);
  banner_ = &canvas;
  shown_at_ = now;
}

}  // namespace app
