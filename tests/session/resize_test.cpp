// A size change in play, as a phone's address bar or a turn to landscape makes it: the UI, the
// banner advert's band among it, is laid out again exactly as a fresh start at the new size
// lays it out at the same game moment, and the balance stays clear of the banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/prefs.h"
#include "progress/keys.h"
#include "session/game_session.h"
#include "session/ui_dump.h"
#include "support/dump_box.h"
#include "support/frame_settings.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::ordered_json;

struct Size {
  int w, h;
  float dpi = 160;
  engine::Rect safe{};  // empty: the whole screen
};

constexpr double kFrame = 1.0 / 60;
constexpr int kFramesBeforeChange = 3 * 60;  // the banner is up by then
constexpr int kFramesAfterChange = 5;

// One run of the play scene on a profile of its own, consented so that the banner shows.
class Play {
 public:
  explicit Play(Size size) {
    session::Settings s = test_support::FrameSettings(dir_.path(), "GamePlay", size.w, size.h);
    std::string error;
    EXPECT_TRUE(game_.Open(s, &error)) << error;
    Resize(size);
    engine_.prefs().SetInt(keys::kPrivacy, 1);
    engine_.prefs().SetInt(keys::kLevel, 1);
    game_.Start();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) game_.Step(kFrame);
  }
  void Resize(Size size) {
    engine_.screen().SetSize(size.w, size.h);
    engine_.screen().dpi = size.dpi;
    if (size.safe.width > 0) engine_.screen().safeArea = size.safe;
  }
  ordered_json Dump() { return session::UiDump(engine_); }

 private:
  test_support::TempFolder dir_{"resize-test"};
  engine::Engine engine_;
  session::GameSession game_{engine_};
};

using Box = test_support::DumpBox;

// The pieces of the HUD and of the banner's band, in drawing order.
std::vector<const ordered_json*> Layout(const ordered_json& dump) {
  std::vector<const ordered_json*> out;
  for (const auto& e : dump["elements"])
    if (e["canvas"] == "HUD" || e["canvas"] == "Test Banner") out.push_back(&e);
  return out;
}

const ordered_json* Find(const ordered_json& dump, const std::string& name) {
  for (const auto& e : dump["elements"])
    if (e["name"] == name) return &e;
  return nullptr;
}

// The same pieces at the same rectangles, within a pixel.
void ExpectSameLayout(const ordered_json& resized, const ordered_json& fresh) {
  const auto a = Layout(resized), b = Layout(fresh);
  ASSERT_EQ(a.size(), b.size()) << "a different set of pieces on screen";
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string path = (*a[i])["path"];
    ASSERT_EQ(path, (*b[i])["path"].get<std::string>());
    const Box ra = Box::Of(*a[i]), rb = Box::Of(*b[i]);
    EXPECT_TRUE(std::fabs(ra.x - rb.x) <= 1 && std::fabs(ra.y - rb.y) <= 1 &&
                std::fabs(ra.w - rb.w) <= 1 && std::fabs(ra.h - rb.h) <= 1)
        << path << ": " << ra.Show() << " after the change, " << rb.Show() << " from a fresh start";
  }
}

TEST(Resize, LaysTheUiOutAsAFreshStartAtTheNewSize) {
  struct Case {
    const char* name;
    Size start;
    std::vector<Size> changes;
  };
  const Case cases[] = {
      {"shorter window", {540, 960}, {{540, 860}}},
      {"to landscape and back", {540, 960}, {{960, 540}, {540, 960}}},
      {"phone's address bar", {390, 844}, {{390, 760}}},
      {"phone's address bar at two device pixels a point", {780, 1688, 320}, {{780, 1520, 320}}},
      // A notch above and a home bar below, then at the left and a bar at the right.
      {"phone with a notch turned and back",
       {540, 1170, 160, {0, 34, 540, 1070}},
       {{1170, 540, 160, {34, 0, 1070, 540}}, {540, 1170, 160, {0, 34, 540, 1070}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fresh starts first, each on its own: the advert mediator is one for the process, and
    // a game started while another runs gets none.
    std::vector<ordered_json> fresh;
    int frames = kFramesBeforeChange;
    for (const Size& to : c.changes) {
      frames += kFramesAfterChange;
      Play start(to);
      start.Frames(frames);
      fresh.push_back(start.Dump());
    }
    Play resized(c.start);
    resized.Frames(kFramesBeforeChange);
    ASSERT_NE(Find(resized.Dump(), "Banner"), nullptr) << "no banner showing before the change";
    for (size_t i = 0; i < c.changes.size(); ++i) {
      const Size to = c.changes[i];
      SCOPED_TRACE(std::to_string(to.w) + "x" + std::to_string(to.h));
      resized.Resize(to);
      resized.Frames(kFramesAfterChange);
      const ordered_json after = resized.Dump();
      ASSERT_EQ(after["frame"], fresh[i]["frame"]);
      ExpectSameLayout(after, fresh[i]);
      const ordered_json* banner = Find(after, "Banner");
      const ordered_json* balance = Find(after, "CoinsText");
      ASSERT_NE(banner, nullptr);
      ASSERT_NE(balance, nullptr);
      EXPECT_FALSE(Box::Of(*balance).Meets(Box::Of(*banner)))
          << "the balance at " << Box::Of(*balance).Show() << " under the banner at "
          << Box::Of(*banner).Show();
    }
  }
}

}  // namespace
