// Layout rules over the UI dump, for every scene and dialog at phone, tablet and desktop window
// sizes: no two buttons a tap can reach overlap each other or a text, everything lies inside
// the window and its safe area, every text's lines stay inside its box, nothing of the game sits
// under the banner advert, and the reward panel's claims can be pressed whenever the panel is up.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "content/buildings.h"
#include "content/scenes.h"
#include "frontend/ui_layout.h"
#include "platform/prefs.h"
#include "progress/keys.h"
#include "screens/display_settings.h"
#include "session/ui_dump.h"
#include "support/dump_box.h"
#include "support/scene_fixture.h"

namespace {

using nlohmann::ordered_json;

struct Size {
  int w, h;
  engine::Rect safe{};  // empty: the whole window
  // The smallest button a finger can be asked to hit, in window pixels: 44 CSS pixels at the
  // page's device pixel ratio on a phone, 44 window pixels in a desktop window. 0 for windows
  // lower than the portrait column needs: the desktop's window is never made that low, and the
  // page covers a phone held sideways with its turn-to-portrait screen.
  double min_target = 44;
};
constexpr Size kSizes[] = {{540, 960},
                           {360, 640},
                           // The 360 x 640 phone at device pixel ratios 2 and 3.
                           {720, 1280, {}, 88},
                           {1080, 1920, {}, 132},
                           {960, 540, {}, 0},
                           {800, 960},
                           {540, 400, {}, 0},
                           // A phone with a notch above and a home bar below.
                           {540, 1170, {0, 34, 540, 1070}}};

using Box = test_support::DumpBox;

// A button a tap can reach: interactable, with no dialog's cover over it.
bool Reachable(const ordered_json& e) {
  return e["kind"] == "button" && e["interactable"].get<bool>() && !e["covered"].get<bool>();
}

bool UnderButton(const ordered_json& text, const ordered_json& button) {
  return text.contains("button") && text["button"] == button["name"];
}

std::string Describe(const ordered_json& e) {
  const Box b = Box::Of(e);
  return e["path"].get<std::string>() + " '" + e["text"].get<std::string>() + "' at " +
         std::to_string(static_cast<int>(b.x)) + "," + std::to_string(static_cast<int>(b.y)) + " " +
         std::to_string(static_cast<int>(b.w)) + "x" + std::to_string(static_cast<int>(b.h));
}

// Relative luminance of an sRGB colour, as contrast guidelines define it.
double Luminance(double r, double g, double b) {
  auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

struct Rgb {
  double r, g, b;
  Rgb Over(const ordered_json& rgba) const {  // an rgba colour laid over this one
    const double a = rgba[3].get<double>();
    return {rgba[0].get<double>() * a + r * (1 - a), rgba[1].get<double>() * a + g * (1 - a),
            rgba[2].get<double>() * a + b * (1 - a)};
  }
  double L() const { return Luminance(r, g, b); }
};

// Every text stands out from what is behind it by at least 4.5 : 1. Behind a text are the
// images drawn before it that hold its centre, over the 3D world (grass or road) or nothing.
// A text fading out (a payment number at the end of its rise, its own colour no longer
// opaque) is on its way off the screen, and is not held to it.
void CheckContrast(const ordered_json& dump) {
  const auto& elements = dump["elements"];
  const bool world = dump["scene"] == "GamePlay";
  const std::vector<Rgb> bases = world ? std::vector<Rgb>{{0.47, 0.70, 0.33}, {0.36, 0.37, 0.40}}
                                       : std::vector<Rgb>{{0, 0, 0}};
  for (size_t i = 0; i < elements.size(); ++i) {
    const auto& t = elements[i];
    if (t["kind"] != "text" || t["covered"].get<bool>() || t["canvas"] == "Test Banner") continue;
    if (t["text"].get<std::string>().find_first_not_of(" \n") == std::string::npos) continue;
    if (t["color"][3].get<double>() < 0.99 &&
        t["path"].get<std::string>().find("/PaymentNumber") != std::string::npos)
      continue;
    const Box tb = Box::Of(t);
    const double cx = tb.x + tb.w / 2, cy = tb.y + tb.h / 2;
    for (const Rgb& base : bases) {
      Rgb behind = base;
      for (size_t k = 0; k < i; ++k) {
        const auto& e = elements[k];
        if (e["kind"] == "text" || e["canvas"] == "Test Banner") continue;
        const Box b = Box::Of(e);
        if (cx >= b.x && cx < b.x + b.w && cy >= b.y && cy < b.y + b.h)
          behind = behind.Over(e["color"]);
      }
      if (t.contains("background")) behind = behind.Over(t["background"]);
      const Rgb ink = behind.Over(t["color"]);
      const double hi = std::max(ink.L(), behind.L()), lo = std::min(ink.L(), behind.L());
      EXPECT_GE((hi + 0.05) / (lo + 0.05), 4.5) << "text too faint: " << Describe(t);
    }
  }
}

// Every button a tap can reach is at least `min_target` window pixels each way.
void CheckTargets(const ordered_json& dump, double min_target) {
  for (const auto& e : dump["elements"]) {
    if (e["canvas"] == "Test Banner" || !Reachable(e)) continue;
    const Box b = Box::Of(e);
    EXPECT_TRUE(b.w >= min_target - 0.5 && b.h >= min_target - 0.5)
        << "smaller than " << min_target << " px: " << Describe(e);
  }
}

void CheckRules(const ordered_json& dump, double min_target) {
  CheckContrast(dump);
  CheckTargets(dump, min_target);
  const Box window{0, 0, dump["width"].get<double>(), dump["height"].get<double>()};
  const auto& sa = dump["safeArea"];
  const Box safe{sa["x"].get<double>(), sa["y"].get<double>(), sa["w"].get<double>(),
                 sa["h"].get<double>()};
  const auto& elements = dump["elements"];
  std::vector<const ordered_json*> buttons, texts, banners;
  for (const auto& e : elements) {
    if (e["canvas"] == "Test Banner") {
      if (e["kind"] == "image") banners.push_back(&e);
      continue;
    }
    if (Reachable(e)) {
      buttons.push_back(&e);
      EXPECT_TRUE(e["pressable"].get<bool>()) << "something lies over " << Describe(e);
      EXPECT_TRUE(Box::Of(e).Inside(safe)) << "outside the safe area: " << Describe(e);
    }
    if (e["kind"] == "text" && !e["covered"].get<bool>()) texts.push_back(&e);
    if (e["kind"] != "image") {
      EXPECT_TRUE(Box::Of(e).Inside(window)) << "outside the window: " << Describe(e);
    }
    // A text's lines stay inside its own box, as drawn.
    if (e.contains("textBox")) {
      const auto& t = e["textBox"];
      const Box lines{t["x"].get<double>(), t["y"].get<double>(), t["w"].get<double>(),
                      t["h"].get<double>()};
      EXPECT_TRUE(lines.Inside(Box::Of(e)))
          << "a text spills out of its box: " << Describe(e) << ", its lines at " << lines.Show();
    }
  }
  for (size_t i = 0; i < buttons.size(); ++i) {
    for (size_t j = i + 1; j < buttons.size(); ++j) {
      EXPECT_FALSE(Box::Of(*buttons[i]).Meets(Box::Of(*buttons[j])))
          << "buttons overlap: " << Describe(*buttons[i]) << " and " << Describe(*buttons[j]);
    }
    for (const ordered_json* t : texts) {
      if (UnderButton(*t, *buttons[i])) continue;
      EXPECT_FALSE(Box::Of(*buttons[i]).Meets(Box::Of(*t)))
          << "a button over a text: " << Describe(*buttons[i]) << " and " << Describe(*t);
    }
  }
  for (const ordered_json* b : banners) {
    for (const auto& e : elements) {
      if (e["canvas"] == "Test Banner" || e["kind"] == "image") continue;
      EXPECT_FALSE(Box::Of(*b).Meets(Box::Of(e))) << "under the banner advert: " << Describe(e);
    }
  }
  // Whenever the reward panel is up, both claims take a tap.
  for (const auto& d : dump["dialogs"]) {
    if (d["name"] != "pnLevelComplete") continue;
    EXPECT_TRUE(d["shown"].get<bool>()) << "the reward panel waits behind another dialog";
    int claims = 0;
    for (const auto& e : elements)
      if (e["name"] == "BtnClaim" || e["name"] == "BtnClaimX2") {
        ++claims;
        EXPECT_TRUE(e["pressable"].get<bool>()) << "cannot press " << Describe(e);
      }
    EXPECT_EQ(claims, 2);
  }
}

// One moment of the game to check: how to get there from a fresh launch.
struct Moment {
  const char* name;
  std::function<void(scenes_test::Game&)> reach;
};

// Presses the laid-out button bound to `op` and lets its dialog's tap guard pass.
void Press(scenes_test::Game& g, const char* op) {
  std::vector<frontend::UiItem> items;
  frontend::LayoutUi(g.e(), g.e().screen(), g.realNow(), items);
  engine::Button* b = frontend::FindBoundButton(items, op);
  ASSERT_NE(b, nullptr) << "no button on screen for " << op;
  ASSERT_TRUE(b->Press()) << op;
  g.Run(0.5);
}

// Consent given, so that adverts (the banner among them) are up as in a player's game.
void Play(scenes_test::Game& g, double seconds) {
  g.prefs().SetInt(keys::kPrivacy, 1);
  g.prefs().SetInt(keys::kLevel, 1);
  g.e().LoadScene("GamePlay");
  g.Run(seconds);
}

// A town three hours in, with a six-figure balance: long numbers and many upgrades on the HUD.
void LateGame(scenes_test::Game& g) {
  auto& p = g.prefs();
  p.SetInt(keys::kOncePrefs, 1);
  p.SetInt(keys::kLevelNo, 197);
  p.SetFloat(keys::kCoinsTotal, 654321.5f);
  p.SetInt(keys::kSpeedLvl, 32);
  p.SetFloat(keys::kSpeedCoins, 38400);
  p.SetInt(keys::kDiggerLvl, 11);
  p.SetFloat(keys::kDiggerWorkerCoins, 44100);
  p.SetInt(keys::kDiggerManCount, 10);
  p.SetInt(keys::kEarningLvl, 7);
  p.SetFloat(keys::kEarningCoins, 50800);
  p.SetFloat(keys::kRateOfCurrentWorkDoing, 0.22f);
  p.SetInt(keys::kCurrentBuilding, 42);
}

// SAVES, from the pause dialog and the settings.
void OpenSaves(scenes_test::Game& g) {
  Play(g, 3), Press(g, "BtnPause"), Press(g, "SettingBtn"), Press(g, "OpenSaves");
}
// This town's code copied and pasted back: the comparison of the town with itself.
void CopyAndPaste(scenes_test::Game& g) {
  Press(g, "OpenExport"), Press(g, "CopyCode"), Press(g, "SavesBack"), Press(g, "OpenImport"),
      Press(g, "PasteCode");
}

const Moment kMoments[] = {
    {"consent", [](auto& g) { g.e().LoadScene(0), g.Run(1); }},
    {"splash", [](auto& g) { g.e().LoadScene(1), g.Run(0.5); }},
    {"main menu", [](auto& g) { g.e().LoadScene("MainMenu"), g.Run(1); }},
    {"level selection",
     [](auto& g) { g.e().LoadScene("MainMenu"), g.Run(1), Press(g, "BtnPlay"); }},
    {"level selection, every level open",
     [](auto& g) {
       g.prefs().SetInt(keys::kLevelUnlock, 10);
       g.e().LoadScene("MainMenu"), g.Run(1), Press(g, "BtnPlay");
     }},
    {"exit dialog", [](auto& g) { g.e().LoadScene("MainMenu"), g.Run(1), Press(g, "BtnExit"); }},
    {"reset dialog", [](auto& g) { g.e().LoadScene("MainMenu"), g.Run(1), Press(g, "BtnReset"); }},
    {"main menu after play, banner up",
     [](auto& g) { Play(g, 3), g.e().LoadScene("MainMenu"), g.Run(1); }},
    {"loading", [](auto& g) { g.e().LoadScene("Loading"), g.Run(2); }},
    {"play at 3 s", [](auto& g) { Play(g, 3); }},
    {"play at 12 s", [](auto& g) { Play(g, 12); }},
    {"play at 56 s: the reward panel", [](auto& g) { Play(g, 56); }},
    {"play at 63 s: the reward panel and the finished building", [](auto& g) { Play(g, 63); }},
    {"play at 63 s, reward claimed: the building dialog",
     [](auto& g) { Play(g, 63), Press(g, "ClaimReward"); }},
    {"play in a finished town",
     [](auto& g) {
       g.prefs().SetInt(keys::kCurrentBuilding, content::kBuildingCount), Play(g, 3);
     }},
    {"the town complete",
     [](auto& g) {
       const content::BuildingDesign last = content::Design(content::kBuildingCount - 1);
       g.prefs().SetInt(keys::kCurrentBuilding, content::kBuildingCount - 1);
       g.prefs().SetInt(keys::TotalPartsHaveBuild(last.name),
                        static_cast<int>(last.parts.size()) - 1);
       Play(g, 0);
       ASSERT_TRUE(g.RunUntil(
           [&] {
             const engine::GameObject* dialog = g.e().Find("dialTownComplete");
             return dialog && dialog->activeSelf();
           },
           300));
       g.Run(0.5);
     }},
    {"late game: 3 h of play, a six-figure balance", [](auto& g) { LateGame(g), Play(g, 3); }},
    {"late game, pause", [](auto& g) { LateGame(g), Play(g, 3), Press(g, "BtnPause"); }},
    {"pause", [](auto& g) { Play(g, 3), Press(g, "BtnPause"); }},
    {"the privacy policy over the consent question",
     [](auto& g) { g.e().LoadScene(0), g.Run(1), Press(g, "VisitPolicy"); }},
    {"the privacy policy's second page over the settings",
     [](auto& g) {
       Play(g, 3), Press(g, "BtnPause"), Press(g, "SettingBtn"), Press(g, "Open"), Press(g, "Next");
     }},
    {"settings over pause",
     [](auto& g) { Play(g, 3), Press(g, "BtnPause"), Press(g, "SettingBtn"); }},
    {"the language screen",
     [](auto& g) {
       Play(g, 3), Press(g, "BtnPause"), Press(g, "SettingBtn"), Press(g, "OpenLanguage");
     }},
    {"the graphics screen, both switches on",
     [](auto& g) {
       Play(g, 3), Press(g, "BtnPause"), Press(g, "SettingBtn"), Press(g, "OpenGraphics");
       for (const char* op : {"ToggleAdaptiveResolution", "ToggleBatterySaver"}) Press(g, op);
     }},
    {"the display screen, every switch on",
     [](auto& g) {
       Play(g, 3), Press(g, "BtnPause"), Press(g, "SettingBtn"), Press(g, "OpenDisplay");
       for (const char* op : {"ToggleLargeText", "TogglePalette", "ToggleMotion"}) Press(g, op);
     }},
    {"play, a town to trade: the new-town button",
     [](auto& g) { g.prefs().SetInt(keys::kCurrentBuilding, 18), Play(g, 3); }},
    {"the new-town preview",
     [](auto& g) {
       g.prefs().SetInt(keys::kCurrentBuilding, 18), Play(g, 3), Press(g, "OfferNewTown");
     }},
    {"the new-town confirmation",
     [](auto& g) {
       g.prefs().SetInt(keys::kCurrentBuilding, 18), Play(g, 3), Press(g, "OfferNewTown"),
           Press(g, "PreviewYes");
     }},
    {"the new town's greeting",
     [](auto& g) {
       g.prefs().SetInt(keys::kCurrentBuilding, 18), Play(g, 3), Press(g, "OfferNewTown"),
           Press(g, "PreviewYes"), Press(g, "FoundNewTown"), g.Run(1);
     }},
    {"saves menu", [](auto& g) { OpenSaves(g); }},
    {"saves export", [](auto& g) { OpenSaves(g), Press(g, "OpenExport"); }},
    {"saves, a refused code",
     [](auto& g) {
       OpenSaves(g), g.e().app().CopyText("DS1-not-a-town"), Press(g, "OpenImport"),
           Press(g, "PasteCode");
     }},
    {"saves comparison", [](auto& g) { OpenSaves(g), CopyAndPaste(g); }},
    {"late game, saves export", [](auto& g) { LateGame(g), OpenSaves(g), Press(g, "OpenExport"); }},
    {"late game, saves comparison", [](auto& g) { LateGame(g), OpenSaves(g), CopyAndPaste(g); }},
    {"saves backups", [](auto& g) { OpenSaves(g), Press(g, "OpenBackups"); }},
    {"statistics", [](auto& g) { Play(g, 3), Press(g, "OpenStats"); }},
    {"achievements", [](auto& g) { Play(g, 3), Press(g, "OpenAchievements"); }},
    {"the cards at ten levels a tap", [](auto& g) { Play(g, 3), Press(g, "CycleBuyAmount"); }},
    {"late game, the cards at ten and at MAX",
     [](auto& g) {
       g.prefs().SetInt(keys::kBulkBuy, 1), LateGame(g), Play(g, 3), Press(g, "CycleBuyAmount");
     }},
    {"the keys over the settings",
     [](auto& g) {
       Play(g, 3), Press(g, "BtnPause"), Press(g, "SettingBtn"), Press(g, "OpenKeys");
     }},
    {"the foremen over the settings, one at work",
     [](auto& g) {
       g.prefs().SetInt(keys::kForemanClaimer, 1), Play(g, 3), Press(g, "BtnPause"),
           Press(g, "SettingBtn"), Press(g, "OpenForemen");
     }},
};

class LayoutRules : public testing::TestWithParam<Moment> {};

TEST_P(LayoutRules, HoldAtEveryWindowSize) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    scenes_test::Game g;
    content::RegisterScenes(g.e());
    // The size is set before the first scene, as the command line does.
    g.e().screen().SetSize(size.w, size.h);
    if (size.safe.width > 0) g.e().screen().safeArea = size.safe;
    GetParam().reach(g);
    g.Run(1.0 / 60);  // a frame for pins that follow the screen
    CheckRules(session::UiDump(g.e()), size.min_target);
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, LayoutRules, testing::ValuesIn(kMoments),
                         [](const testing::TestParamInfo<Moment>& p) {
                           std::string n;
                           for (const char* c = p.param.name; *c && *c != ':'; ++c)
                             n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return n;
                         });

// Every moment in each language and with larger text, on the two phone sizes: the same rules,
// and every text the player reads comes from the language's table.
struct Look {
  const char* language;
  float text_scale;
};
constexpr Look kLooks[] = {{"es", 1}, {"de", 1}, {"en", 1.3f}, {"de", 1.3f}};

class LayoutRulesIn : public testing::TestWithParam<Moment> {};

TEST_P(LayoutRulesIn, EveryLanguageAndLargerText) {
  for (const Look& look : kLooks)
    for (const Size& size : {kSizes[0], kSizes[1]}) {
      SCOPED_TRACE(std::string(look.language) + " x" + std::to_string(look.text_scale) + " " +
                   std::to_string(size.w) + "x" + std::to_string(size.h));
      scenes_test::Game g;
      content::RegisterScenes(g.e());
      // As the player's choice, stored, so that the screens' switches keep it.
      const int stored = std::string(look.language) == "es" ? 2 : look.language[0] == 'd' ? 3 : 1;
      g.prefs().SetInt(keys::kLanguage, stored);
      g.prefs().SetInt(keys::kLargeText, look.text_scale > 1 ? 1 : 0);
      ApplyDisplaySettings(g.e());
      ASSERT_EQ(g.e().display().language(), look.language);
      g.e().screen().SetSize(size.w, size.h);
      GetParam().reach(g);
      g.Run(1.0 / 60);
      const ordered_json dump = session::UiDump(g.e());
      CheckRules(dump, size.min_target);
      const engine::StringTable* table = g.e().display().Table(look.language);
      ASSERT_NE(table, nullptr);
      for (const auto& e : dump["elements"]) {
        if (e["kind"] != "text" || e["canvas"] == "Test Banner") continue;
        const std::string english = e.contains("source") ? e["source"] : e["text"];
        // A transfer code is data, not words.
        if (english.rfind("DS1-", 0) == 0) continue;
        bool found = false;
        table->Translate(english, &found);
        EXPECT_TRUE(found) << "no " << look.language << " text for " << ordered_json(english).dump()
                           << " at " << e["path"].get<std::string>();
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, LayoutRulesIn, testing::ValuesIn(kMoments),
                         [](const testing::TestParamInfo<Moment>& p) {
                           std::string n;
                           for (const char* c = p.param.name; *c && *c != ':'; ++c)
                             n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return n;
                         });

// A window resized (or a page turned) during play: the same rules as a fresh start at the new
// size, and the HUD and the banner where that fresh start has them.
TEST(LayoutRules, HoldAfterASizeChangeDuringPlay) {
  struct Change {
    Size from, to;
  } changes[] = {{{540, 960}, {360, 640}},
                 {{360, 640}, {1080, 1920, {}, 132}},
                 {{1080, 1920}, {540, 1170, {0, 34, 540, 1070}}},
                 {{540, 960}, {960, 540, {}, 0}},
                 {{960, 540}, {720, 1280, {}, 88}}};
  const auto start = [](scenes_test::Game& g, const Size& size) {
    g.e().screen().SetSize(size.w, size.h);
    if (size.safe.width > 0) g.e().screen().safeArea = size.safe;
  };
  const auto pieces = [](const ordered_json& dump) {
    std::vector<std::pair<std::string, Box>> out;
    for (const auto& e : dump["elements"]) {
      const std::string name = e["name"];
      if (e["canvas"] == "Test Banner" ? e["kind"] == "image"
                                       : (name == "BtnPause" || name == "BtnCamera" ||
                                          name == "CoinsText" || name == "LevelText"))
        out.emplace_back(e["path"].get<std::string>(), Box::Of(e));
    }
    return out;
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(std::to_string(c.from.w) + "x" + std::to_string(c.from.h) + " to " +
                 std::to_string(c.to.w) + "x" + std::to_string(c.to.h));
    // One game at a time: the ad mediator is one for the run.
    std::vector<std::pair<std::string, Box>> want;
    {
      scenes_test::Game fresh;
      content::RegisterScenes(fresh.e());
      start(fresh, c.to);
      Play(fresh, 12 + 1.0 / 60);
      want = pieces(session::UiDump(fresh.e()));
    }

    scenes_test::Game resized;
    content::RegisterScenes(resized.e());
    start(resized, c.from);
    Play(resized, 12);
    start(resized, c.to);
    resized.Run(1.0 / 60);
    const ordered_json after = session::UiDump(resized.e());
    CheckRules(after, c.to.min_target);
    const auto got = pieces(after);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_GE(want.size(), 5u) << "the HUD's four pieces and the banner";
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].first, want[i].first);
      const Box a = got[i].second, b = want[i].second;
      EXPECT_TRUE(std::abs(a.x - b.x) < 1 && std::abs(a.y - b.y) < 1 && std::abs(a.w - b.w) < 1 &&
                  std::abs(a.h - b.h) < 1)
          << want[i].first << ": " << a.Show() << " after the change, " << b.Show() << " fresh";
    }
  }
}

}  // namespace
