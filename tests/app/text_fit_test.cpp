// Every text of the play scene stays inside its box at every amount a save can hold: the
// balance, the prices, the reward and the earnings while away at each power of ten up to the
// largest float, with every level at the largest int; and the game's own panels say amounts
// in the short form, at most two decimals.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "progress/keys.h"
#include "session/ui_dump.h"
#include "support/dump_box.h"
#include "support/scene_fixture.h"

namespace {

using nlohmann::ordered_json;
using Box = test_support::DumpBox;

// 1, 10, ... 1e38 and the largest float.
std::vector<float> Amounts() {
  std::vector<float> out;
  for (int p = 0; p <= 38; ++p) out.push_back(static_cast<float>(std::pow(10.0, p)));
  out.push_back(FLT_MAX);
  return out;
}

// A save at that amount everywhere: balance, prices, the earnings offered while away; every
// level at its largest; the timed bonus due at once, so that its panel is up too.
void SaveAt(engine::PrefStore& prefs, float amount) {
  prefs.SetInt(keys::kPrivacy, 1);
  prefs.SetInt(keys::kLevel, 1);
  prefs.SetInt(keys::kOncePrefs, 1);
  for (auto key : {keys::kLevelNo, keys::kSpeedLvl, keys::kDiggerLvl, keys::kEarningLvl})
    prefs.SetInt(key, INT_MAX);
  prefs.SetInt(keys::kDiamondsTotal, INT_MAX);
  for (auto key : {keys::kCoinsTotal, keys::kSpeedCoins, keys::kDiggerWorkerCoins,
                   keys::kEarningCoins, keys::kAwayCoins})
    prefs.SetFloat(key, amount);
  prefs.SetFloat(keys::kRateOfCurrentWorkDoing, 0.1f);
  prefs.SetFloat(keys::kTimeToCompleteLevel, 2.0f);
  prefs.SetInt(keys::kAwaySeconds, 7200);
}

const ordered_json* Named(const ordered_json& dump, const std::string& path) {
  for (const auto& e : dump["elements"])
    if (e["path"] == path) return &e;
  return nullptr;
}

TEST(TextFit, EveryTextStaysInItsBoxAtEveryAmount) {
  const std::regex short_form(R"(\$ -?\d{1,3}(\.\d{1,2})?([A-Z][a-z]?)?)");
  for (const float amount : Amounts()) {
    for (const auto& size : {std::pair{360, 640}, std::pair{960, 540}}) {
      SCOPED_TRACE(std::to_string(amount) + " at " + std::to_string(size.first) + "x" +
                   std::to_string(size.second));
      scenes_test::Game g;
      content::RegisterScenes(g.e());
      g.e().screen().SetSize(size.first, size.second);
      SaveAt(g.prefs(), amount);
      g.e().LoadScene("GamePlay");
      // First the earnings while away over the HUD, then the timed bonus over both.
      g.Run(1.0);
      const ordered_json welcome = session::UiDump(g.e());
      g.Run(1.5);
      const ordered_json bonus = session::UiDump(g.e());
      for (const ordered_json* dump : {&welcome, &bonus}) {
        int texts = 0;
        for (const auto& e : (*dump)["elements"]) {
          if (e["kind"] != "text") continue;
          ASSERT_TRUE(e.contains("textBox")) << "no font to measure with";
          ++texts;
          const Box box = Box::Of(e);
          const auto& t = e["textBox"];
          const Box lines{t["x"].get<double>(), t["y"].get<double>(), t["w"].get<double>(),
                          t["h"].get<double>()};
          EXPECT_TRUE(lines.Inside(box))
              << e["path"].get<std::string>() << " '" << e["text"].get<std::string>()
              << "': lines at " << lines.Show() << " in a box at " << box.Show();
        }
        EXPECT_GT(texts, 15);
      }
      const ordered_json* earned = Named(welcome, "WelcomeBack/pnWelcomeBack/Window/Amount");
      ASSERT_NE(earned, nullptr) << "the earnings while away are not shown";
      EXPECT_TRUE(std::regex_match((*earned)["text"].get<std::string>(), short_form))
          << (*earned)["text"];
      EXPECT_NE(Named(bonus, "HUD/pnLevelComplete/Window/RewardText"), nullptr)
          << "the timed bonus is not shown";
    }
  }
}

}  // namespace
