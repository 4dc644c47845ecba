/*
 * Each tick first takes down an outdated banner, then decides whether there is news, which Show
 * puts on a fresh canvas. The store's problem text tells whether saving fails now; its problem
 * count, compared with told_, tells whether that failure was already announced.
 */
#include "session/save_notice.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "content/kit.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"

namespace session {

using content::At;
using content::Fill;
namespace palette = content::palette;

void SaveNotice::Tick(engine::Engine& engine) {
  const engine::PrefStore& prefs = engine.prefs();
  const double now = engine.time().unscaledTime();
  // A failure banner goes once the problem text is empty; the kept-copy one ignores that text and
  // waits out its time unless replaced.
  if (banner_ &&
      ((!about_kept_copy_ && prefs.saveProblem().empty()) || now - shown_at_ >= kSeconds)) {
    engine.Destroy(*banner_);
    banner_ = nullptr;
  }
  // A save SQLite called damaged was kept aside at start and the game began anew: said once.
  if (!told_kept_copy_ && !prefs.keptAside().empty()) {
    told_kept_copy_ = true;
    Show(engine,
         "Your saved game could not be read.\nA copy of it is kept aside,\nand a new game has "
         "begun.",
         true);
    return;
  }
  // With told_ and the count both 1, a timed-out banner stays away; a count of 2 brings it back.
  if (prefs.saveProblem().empty() || prefs.saveProblemCount() == told_) return;
  told_ = prefs.saveProblemCount();
  const std::string& why = prefs.saveProblem();
  // Matches either the word "full" or the system's own text for ENOSPC.
  const bool full =
      why.find("full") != std::string::npos || why.find(std::strerror(ENOSPC)) != std::string::npos;
  Show(engine,
       full ? "Progress is not being saved:\nthe disk is full. Free some space\n"
              "and it is saved again."
            : "Progress is not being saved:\nthe profile cannot be written.\n"
              "It is saved again once it can be.",
       false);
}

void SaveNotice::Show(engine::Engine& engine, const std::string& text, bool kept_copy) {
  if (banner_) engine.Destroy(*banner_);
  auto& canvas = content::UiCanvas(engine, "SaveNotice", 90);
  // Keeps the canvas through scene loads, so banner_ stays valid for the later Destroy.
  engine.DontDestroyOnLoad(canvas);
  auto& box = content::UiImage(engine, "Banner", &canvas.transform(),
                               At({0.5f, 1}, {0, -330}, {1000, 230}), palette::kOrange, 30);
  content::UiText(engine, "Text", &box.transform(), Fill(30, 20, 30, 20), text, 38,
                  palette::kTextDark, engine::TextAlign::kCenter, true);
  banner_ = &canvas;
  shown_at_ = engine.time().unscaledTime();
  about_kept_copy_ = kept_copy;
}

}  // namespace session
