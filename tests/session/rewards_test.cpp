// Nothing the player earned or paid for is lost: the DIGGER card at a full crew (MAX, a tap by
// pointer buys and costs nothing, the bot leaves it), the TIME BONUS left on screen offered
// again after a quit or a scene change and paid once, and the upgrade cards' texts inside their
// cards from a fresh game to far past any player's.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/bot.h"
#include "content/scenes.h"
#include "frontend/font.h"
#include "frontend/ui_layout.h"
#include "platform/engine.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "progress/town.h"
#include "session/game_session.h"
#include "support/frame_settings.h"
#include "support/hud.h"
#include "support/scene_fixture.h"
#include "support/temp_folder.h"

using test_support::View;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The economy of a player some way in, written as a store the next start reads.
struct Seed {
  int digger_lvl = 1;
  int digger_men = 0;  // the dig site's count of men bought after the first
  float coins = 0;
  float speed_price = 1, digger_price = 1, earning_price = 1;
  float income = 0.1f;
  int speed_lvl = 1, earning_lvl = 1, level_no = 1;
  int diamonds = 0;
};

void WriteSeed(const test_support::TempFolder& dir, const Seed& s) {
  engine::Engine e;
  ASSERT_TRUE(e.prefs().Open(dir.path() / "prefs.sqlite3"));
  auto& p = e.prefs();
  p.SetInt(keys::kOncePrefs, 1);
  p.SetInt(keys::kLevelNo, s.level_no);
  p.SetFloat(keys::kCoinsTotal, s.coins);
  p.SetFloat(keys::kSpeedCoins, s.speed_price);
  p.SetFloat(keys::kDiggerWorkerCoins, s.digger_price);
  p.SetFloat(keys::kEarningCoins, s.earning_price);
  p.SetFloat(keys::kRateOfCurrentWorkDoing, s.income);
  p.SetInt(keys::kSpeedLvl, s.speed_lvl);
  p.SetInt(keys::kDiggerLvl, s.digger_lvl);
  p.SetInt(keys::kEarningLvl, s.earning_lvl);
  p.SetFloat(keys::kTimeToCompleteLevel, 55);
  p.SetInt(keys::kDiggerManCount, s.digger_men);
  if (s.diamonds > 0) p.SetInt(keys::kDiamondsTotal, s.diamonds);
  ASSERT_TRUE(p.Flush());
}

// The play scene through a session, as a host runs it, on a frame clock.
struct Play {
  test_support::TempFolder dir{"rewards-test"};
  engine::Engine e;
  session::GameSession game{e};
  std::shared_ptr<engine::MemoryLogSink> log = std::make_shared<engine::MemoryLogSink>();

  void Open(int width = 540, int height = 960) {
    session::Settings s = test_support::FrameSettings(dir.path(), "GamePlay", width, height);
    std::string error;
    ASSERT_TRUE(game.Open(s, &error)) << error;
    e.log().AddSink(log);
    game.Start();
  }
  void Run(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += kFrame) game.Step(kFrame);
  }
  std::vector<frontend::UiItem> Layout() {
    std::vector<frontend::UiItem> ui;
    frontend::LayoutUi(e, e.screen(), e.time().unscaledTime(), ui);
    return ui;
  }
  // A tap at the middle of the button bound to `op` as laid out, by window pixel from the
  // top-left, as a host's pointer gives it.
  bool Tap(const char* op) {
    const std::vector<frontend::UiItem> ui = Layout();
    const engine::Button* b = frontend::FindBoundButton(ui, op);
    EXPECT_NE(b, nullptr) << "no button on screen for " << op;
    for (const frontend::UiItem& u : ui) {
      if (u.button != b || !u.hit_target) continue;
      const float x = u.rect.x + u.rect.width / 2;
      const float y = static_cast<float>(e.screen().height) - (u.rect.y + u.rect.height / 2);
      return game.Press(x, y);
    }
    return false;
  }
};

// The game's two faces, for laying texts out as the renderer does; empty without a system font.
struct Faces {
  frontend::GlyphAtlas atlas;
  std::unique_ptr<frontend::Font> regular, bold;
  Faces() {
    const auto r = frontend::FindFontFile(false, frontend::DefaultFontDirs());
    const auto b = frontend::FindFontFile(true, frontend::DefaultFontDirs());
    if (r) regular = frontend::Font::Load(*r, atlas);
    if (b) bold = frontend::Font::Load(*b, atlas);
  }
  // Where each glyph of a laid-out text lands, as the renderer draws it.
  std::vector<frontend::GlyphQuad> Glyphs(const frontend::UiItem& u) {
    std::vector<frontend::GlyphQuad> quads;
    frontend::Font& f = u.text->bold && bold ? *bold : *regular;
    frontend::LayoutText(f, u.text->text, u.text->fontSize * u.scale, u.rect, u.text->align, quads);
    return quads;
  }
};

bool Inside(const frontend::GlyphQuad& q, const engine::Rect& r, float slack = 0) {
  return q.x0 >= r.x - slack && q.x1 <= r.x + r.width + slack && q.y0 >= r.y - slack &&
         q.y1 <= r.y + r.height + slack;
}

// The DIGGER card as the men it has brought: one short of a full crew it sells the last man and
// shows MAX after; at a full crew (and on an older save that bought past it) it shows MAX, and a
// tap there changes neither the balance nor any stored count.
TEST(DiggerCard, ShowsMaxAtAFullCrewAndATapThereBuysNothing) {
  struct Case {
    const char* name;
    int digger_lvl, digger_men;
    bool sells;  // the first tap buys the last man
  };
  const Case cases[] = {
      {"nine men", 9, 8, true},
      {"ten men", 10, 9, false},
      {"a save that bought past the last man", 13, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play play;
    WriteSeed(play.dir, {.digger_lvl = c.digger_lvl,
                         .digger_men = c.digger_men,
                         .coins = 100000,
                         .speed_price = 5000,
                         .digger_price = 5000,
                         .earning_price = 5000,
                         .level_no = 20});
    play.Open();
    // Before the first man arrives (5 s): no stroke pays meanwhile.
    play.Run(3);
    Economy& econ = *Economy::Instance.get(play.game.engine());
    EXPECT_EQ(View(econ).diggerWorkerTxt->text, c.sells ? "$ 5K" : "MAX");
    EXPECT_EQ(View(econ).diggerGainTxt->text, c.sells ? "+1 digger" : "full crew");
    if (c.sells) {
      ASSERT_TRUE(play.Tap("AddDiggerWorker"));
      play.Run(kFrame);
      EXPECT_EQ(econ.coinsTotal, 95000.0f);
      EXPECT_EQ(play.e.prefs().GetInt(keys::kDiggerLvl), c.digger_lvl + 1);
      EXPECT_EQ(play.e.prefs().GetInt(keys::kDiggerManCount), c.digger_men + 1);
      EXPECT_EQ(View(econ).diggerWorkerTxt->text, "MAX");
      EXPECT_EQ(View(econ).diggerGainTxt->text, "full crew");
    }
    const float coins = econ.coinsTotal;
    const int level = play.e.prefs().GetInt(keys::kDiggerLvl);
    const int men = play.e.prefs().GetInt(keys::kDiggerManCount);
    play.log->Clear();
    for (int tap = 0; tap < 3; ++tap) {
      play.Tap("AddDiggerWorker");
      play.Run(0.5);
    }
    EXPECT_EQ(econ.coinsTotal, coins);
    EXPECT_EQ(play.e.prefs().GetFloat(keys::kCoinsTotal), coins);
    EXPECT_EQ(play.e.prefs().GetInt(keys::kDiggerLvl), level);
    EXPECT_EQ(play.e.prefs().GetInt(keys::kDiggerManCount), men);
    EXPECT_EQ(play.log->Count("Active Bulldozer here or do something else - digger 10 Completed"),
              0);
    EXPECT_EQ(View(econ).diggerWorkerTxt->text, "MAX");
    EXPECT_EQ(View(econ).diggerLvlTxt->text, "Digger Level " + std::to_string(level));
  }
}

// The greedy bot never pays for a digger at a full crew, however cheap its price.
TEST(DiggerCard, TheGreedyBotLeavesAFullCrewAlone) {
  Play play;
  WriteSeed(play.dir, {.digger_lvl = 10,
                       .digger_men = 9,
                       .coins = 1000,
                       .speed_price = 1e9f,
                       .digger_price = 1,
                       .earning_price = 1e9f});
  play.Open();
  app::Bot bot(app::BotMode::kGreedy);
  play.game.set_driver([&bot](engine::Engine& e) { bot.Tick(e); });
  play.Run(4);
  EXPECT_EQ(Economy::Instance(play.game.engine()).coinsTotal, 1000.0f);
  EXPECT_EQ(play.e.prefs().GetInt(keys::kDiggerLvl), 10);
  EXPECT_EQ(bot.presses(), 0);
}

// The upgrade cards' texts at every stage of a game: each glyph of the title, the price, what the
// step gives and the level stays inside its card, on a phone page and in the window.
TEST(UpgradeCards, TextsStayInsideTheirCards) {
  Faces faces;
  if (!faces.regular) GTEST_SKIP() << "no system font (Debian: " << frontend::kFontPackage << ")";
  struct Case {
    const char* name;
    Seed seed;
  };
  // The three-hour and eight-hour rows are the balance run's at those hours.
  const Case cases[] = {
      {"fresh", {}},
      {"three hours",
       {.digger_lvl = 10,
        .digger_men = 9,
        .coins = 18027.94f,
        .speed_price = 38400,
        .digger_price = 44100,
        .earning_price = 50800,
        .income = 0.221396f,
        .speed_lvl = 32,
        .earning_lvl = 7,
        .level_no = 197}},
      {"eight hours",
       {.digger_lvl = 13,
        .digger_men = 12,
        .coins = 96230.5f,
        .speed_price = 100000,
        .digger_price = 117300,
        .earning_price = 132960,
        .income = 0.246389f,
        .speed_lvl = 49,
        .earning_lvl = 8,
        .level_no = 524}},
      {"far past any player",
       {.digger_lvl = 5,
        .digger_men = 4,
        .coins = 8.8e9f,
        .speed_price = 9.99e9f,
        .digger_price = 1.23e9f,
        .earning_price = 7.77e12f,
        .income = 9.87e8f,
        .speed_lvl = 99999,
        .earning_lvl = 2,
        .level_no = 2000000000}},
      {"an income no game reaches", {.income = 3.3e37f, .earning_lvl = 3}},
      {"an income of a thousand trillions", {.income = 2.5e15f, .earning_lvl = 3}},
      {"an income of hundreds of trillions", {.income = 9.9e14f, .earning_lvl = 2}},
      {"a small income late", {.income = 0.1f, .earning_lvl = 99999}},
  };
  for (const Case& c : cases) {
    for (const auto& [w, h] : {std::pair{360, 640}, {540, 960}, {1280, 1024}}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(w) + "x" + std::to_string(h));
      Play play;
      WriteSeed(play.dir, c.seed);
      play.Open(w, h);
      play.Run(1);
      int texts = 0;
      for (const frontend::UiItem& u : play.Layout()) {
        if (!u.text || u.text->text.empty()) continue;
        const std::string card = u.button ? u.button->gameObject().name() : "";
        if (card != "BtnSPEED" && card != "BtnDIGGER" && card != "BtnEARNING") continue;
        engine::Rect box{};
        for (const frontend::UiItem& b : play.Layout())
          if (b.object == &u.button->gameObject()) box = b.rect;
        ASSERT_GT(box.width, 0);
        ++texts;
        for (const frontend::GlyphQuad& q : faces.Glyphs(u)) {
          EXPECT_TRUE(Inside(q, box)) << card << " '" << u.text->text << "' leaves its card";
          // One line each: a wrapped text would run into the next one.
          EXPECT_TRUE(Inside(q, u.rect, 2)) << card << " '" << u.text->text << "' leaves its line";
        }
      }
      EXPECT_EQ(texts, 12) << "each card shows a title, a price, what it gives and a level";
    }
  }
}

// What the EARNING card promises is what the next step pays per stroke.
TEST(UpgradeCards, TheEarningCardSaysWhatTheNextStepAdds) {
  Play play;
  WriteSeed(play.dir, {.coins = 1000, .earning_price = 1, .income = 0.1f, .earning_lvl = 1});
  play.Open();
  play.Run(3);
  Economy& econ = *Economy::Instance.get(play.game.engine());
  EXPECT_EQ(View(econ).speedGainTxt->text, "+2.5 % dig speed");
  EXPECT_EQ(View(econ).earningGainTxt->text, "+$0.0151 per stroke");
  const float before = econ.rateOfCurrentWorkDoing;
  const float promised = econ.NextIncome();
  ASSERT_TRUE(play.Tap("AddBuilderWorker"));
  play.Run(kFrame);
  EXPECT_EQ(econ.rateOfCurrentWorkDoing, promised);
  EXPECT_GT(promised, before);
}

// With diamonds a stroke pays more than its rate, and the card's promise counts them.
TEST(UpgradeCards, TheEarningCardCountsTheDiamondsBonus) {
  Play play;
  WriteSeed(play.dir, {.coins = 1000, .income = 0.1f, .diamonds = 10});
  play.Open();
  play.Run(3);
  Economy& econ = *Economy::Instance.get(play.game.engine());
  ASSERT_EQ(econ.diamondsTotal, 10);
  ASSERT_FLOAT_EQ(town::PaymentFactor(10), 2.0f) << "ten diamonds double every payment";
  EXPECT_EQ(View(econ).earningGainTxt->text, "+$0.0301 per stroke") << "twice the 0.01505 of none";
}

// The reset question says what goes and what stays, inside its box on a phone page and in the
// window.
TEST(ResetQuestion, SaysWhatGoesAndWhatStaysInsideItsBox) {
  Faces faces;
  if (!faces.regular) GTEST_SKIP() << "no system font (Debian: " << frontend::kFontPackage << ")";
  for (const auto& [w, h] : {std::pair{360, 640}, {540, 960}, {1280, 1024}, {960, 540}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    test_support::TempFolder dir("reset-question");
    engine::Engine e;
    session::GameSession game{e};
    session::Settings s = test_support::FrameSettings(dir.path(), "MainMenu", w, h);
    std::string error;
    ASSERT_TRUE(game.Open(s, &error)) << error;
    game.Start();
    for (int i = 0; i < 60; ++i) game.Step(kFrame);
    std::vector<frontend::UiItem> ui;
    frontend::LayoutUi(e, e.screen(), e.time().unscaledTime(), ui);
    const engine::Button* reset = frontend::FindBoundButton(ui, "BtnReset");
    ASSERT_NE(reset, nullptr);
    for (const frontend::UiItem& u : ui) {
      if (u.button == reset && u.hit_target) {
        ASSERT_TRUE(game.Press(u.rect.x + u.rect.width / 2,
                               static_cast<float>(h) - (u.rect.y + u.rect.height / 2)));
      }
    }
    for (int i = 0; i < 30; ++i) game.Step(kFrame);
    ui.clear();
    frontend::LayoutUi(e, e.screen(), e.time().unscaledTime(), ui);
    engine::Rect window{};
    const frontend::UiItem* warning = nullptr;
    for (const frontend::UiItem& u : ui) {
      if (u.object->name() == "Window" && u.object->transform().parent() &&
          u.object->transform().parent()->gameObject().name() == "dailReset")
        window = u.rect;
      if (u.text && u.object->name() == "Warning") warning = &u;
    }
    ASSERT_NE(warning, nullptr) << "the reset question is not on screen";
    ASSERT_GT(window.width, 0);
    const std::string& text = warning->text->text;
    for (const char* says :
         {"Coins", "upgrades", "buildings", "levels", "privacy", "NO ADS", "sound", "stay"})
      EXPECT_NE(text.find(says), std::string::npos) << says << " in '" << text << "'";
    const std::vector<frontend::GlyphQuad> glyphs = faces.Glyphs(*warning);
    ASSERT_FALSE(glyphs.empty());
    for (const frontend::GlyphQuad& q : glyphs) {
      EXPECT_TRUE(Inside(q, warning->rect, 2)) << "'" << text << "' leaves its box";
      EXPECT_TRUE(Inside(q, window)) << "'" << text << "' leaves the dialog";
    }
  }
}

// --- the TIME BONUS left on screen ---

enum class Leave { kQuit, kSceneChange };
enum class Claim { kPlain, kVideo };

// A reward on screen when the game stops or the scene is left comes back at the next start of
// the play scene: the same amount and text, the bar full, the balance as it was; either claim pays
// it once, and the start after that offers nothing.
TEST(TimeBonus, LeftOnScreenIsOfferedAgainAndPaidOnce) {
  struct Case {
    const char* name;
    Leave leave;
    Claim claim;
  };
  const Case cases[] = {
      {"quit, plain claim", Leave::kQuit, Claim::kPlain},
      {"quit, video claim", Leave::kQuit, Claim::kVideo},
      {"scene change, plain claim", Leave::kSceneChange, Claim::kPlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scenes_test::Game g;
    content::RegisterScenes(g.e());
    g.e().LoadScene("GamePlay");
    g.Run(56);
    Economy* econ = Economy::Instance.get(g.e());
    ASSERT_TRUE(test_support::LevelPanel(g.e()).activeSelf());
    const float reward = econ->rewardForLevelCompletion;
    const std::string text = View(*econ).rewardForLevelCompletionTxt->text;
    const int level = econ->levelNo;
    ASSERT_GT(reward, 0);
    if (c.leave == Leave::kQuit) {
      g.Restart();
      content::RegisterScenes(g.e());
    } else {
      g.e().LoadScene("MainMenu");
      g.Run(1);
    }
    const float coins = g.prefs().GetFloat(keys::kCoinsTotal);
    g.e().LoadScene("GamePlay");
    g.Run(1);
    econ = Economy::Instance.get(g.e());
    ASSERT_TRUE(test_support::LevelPanel(g.e()).activeInHierarchy())
        << "no TIME BONUS after the return";
    EXPECT_TRUE(test_support::LevelPanel(g.e()).GetComponent<engine::Dialog>()->shown());
    EXPECT_EQ(View(*econ).rewardForLevelCompletionTxt->text, text);
    EXPECT_EQ(econ->rewardForLevelCompletion, reward);
    EXPECT_EQ(econ->levelFillBar->fillAmount, 1.0f);
    EXPECT_EQ(econ->coinsTotal, coins);
    EXPECT_EQ(econ->levelNo, level);

    if (c.claim == Claim::kPlain)
      ASSERT_TRUE(g.Press("ClaimReward"));
    else
      econ->RewardThePlayer();  // a finished rewarded video
    const float paid = c.claim == Claim::kPlain ? reward : reward + reward;
    EXPECT_EQ(econ->coinsTotal, coins + paid);
    EXPECT_EQ(econ->levelNo, level + 1);
    EXPECT_LT(g.prefs().GetFloat(keys::kLevelReward, 0), 0) << "claimed in the same frame";
    EXPECT_FALSE(test_support::LevelPanel(g.e()).activeSelf());
    // A second claim, and the start after: nothing more.
    econ->ClaimReward();
    econ->RewardThePlayer();
    EXPECT_EQ(econ->coinsTotal, coins + paid);
    g.Restart();
    content::RegisterScenes(g.e());
    g.e().LoadScene("GamePlay");
    g.Run(1);
    EXPECT_FALSE(test_support::LevelPanel(g.e()).activeSelf());
    EXPECT_EQ(Economy::Instance(g.e()).coinsTotal, coins + paid);
    EXPECT_EQ(Economy::Instance(g.e()).levelNo, level + 1);
    EXPECT_FALSE(g.Errors());
  }
}

}  // namespace
