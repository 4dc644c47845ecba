// The main menu: panel switching with its click, the level buttons by unlock count, choosing a
// level, and the reset of all progress.
#include <gtest/gtest.h>

#include <vector>

#include "content/scenes.h"
#include "content/screens.h"
#include "platform/prefs.h"
#include "progress/preferences.h"
#include "screens/canvas_menu.h"
#include "screens/level_selection.h"
#include "screens/player_selection.h"
#include "support/scene_fixture.h"

namespace {

using scenes_test::Game;

// A menu with its three panels, its click and ten level buttons with padlocks.
struct MenuGame : Game {
  // These point into the loaded scene and are set by its builder, so tests read them only after
  // LoadScene.
  CanvasMenu* menu = nullptr;
  engine::AudioSource* source = nullptr;
  engine::GameObject *main = nullptr, *exit = nullptr, *levels = nullptr;
  std::vector<engine::Button*> buttons;

  // The builder captures this, so a MenuGame must stay where it was constructed.
  MenuGame() {
    Scene("MainMenu", [this](engine::Engine& e) {
      auto& canvas = e.CreateObject("Canvas");
      menu = &canvas.AddComponent<CanvasMenu>();
      source = &canvas.AddComponent<engine::AudioSource>();
      menu->buttonSound = engine::AudioClip::Make("click");
      main = &e.CreateObject("dailMainMenu", &canvas.transform());
      exit = &e.CreateObject("dailExit", &canvas.transform());
      levels = &e.CreateObject("dailLevelSelection", &canvas.transform());
      // All three panels start hidden. A test that finds the main panel showing after the first
      // step therefore knows that the menu itself opened it.
      main->SetActive(false);
      exit->SetActive(false);
      levels->SetActive(false);
      menu->dailMainMenu = main;
      menu->dailExit = exit;
      menu->dailLevelSelection = levels;
      // Each object is named after the operation it is bound to, and Press is given that
      // operation.
      for (const char* op :
           {"BtnPlay", "BtnExit", "BtnMainMenu", "BtnExitYes", "BtnExitNo", "RateNow", "MoreGames"})
        e.CreateObject(op, &canvas.transform()).AddComponent<engine::Button>().Bind(*menu, op);
      auto& selection = levels->AddComponent<LevelSelection>();
      // Building the scene again would otherwise leave pointers to the earlier buttons at the
      // front of the list.
      buttons.clear();
      for (int i = 0; i < 10; ++i) {
        auto& b = e.CreateObject("Level" + std::to_string(i + 1), &levels->transform());
        auto& wiring = b.AddComponent<LevelButton>();
        wiring.selection = &selection;
        // Levels count from 1 and the list from 0, so buttons[3] is level 4.
        wiring.levelNo = i + 1;
        auto& button = b.AddComponent<engine::Button>();
        // All ten buttons share one operation, so tests press them through the list and not by
        // operation name.
        button.Bind(wiring, "PressLevel");
        e.CreateObject("_lock", &b.transform());
        selection.Levels.push_back(&button);
        buttons.push_back(&button);
      }
    });
    // An empty scene is enough here: choosing a level needs somewhere to go, and the test checks
    // only that it got there.
    Scene("Loading", [](engine::Engine&) {});
  }

  // Takes the index from 0. It reads the padlock's own flag, so the answer does not depend on
  // whether the panel around it is showing.
  bool Locked(int i) const {
    return buttons[static_cast<size_t>(i)]->transform().Find("_lock")->gameObject().activeSelf();
  }
};

// The flags are filled in by position, in the order main, levels, exit, quits, which is not the
// order in which the fixture creates the panels. BtnPlay's false, true, false, false means that
// only the level panel shows.
struct PanelCase {
  const char* op;
  bool main, levels, exit;  // panels afterwards, from the main panel shown alone
  bool quits;
};

class MenuPanels : public ::testing::TestWithParam<PanelCase> {};

TEST_P(MenuPanels, EachButtonClicksOnceThenSwitchesItsPanels) {
  const PanelCase& c = GetParam();
  MenuGame g;
  g.e().time().set_timeScale(0);  // as a paused play screen leaves it
  g.e().LoadScene("MainMenu");
  // The checks below rely on this first step: by its end the menu has opened its main panel and
  // set the time scale back to 1.
  g.e().Step();
  EXPECT_EQ(g.e().time().timeScale(), 1.0f);
  ASSERT_TRUE(g.main->activeSelf());
  ASSERT_TRUE(g.Press(c.op));
  // The click is due even from buttons that switch no panel, such as RateNow.
  EXPECT_EQ(g.source->playCount(), 1);
  EXPECT_EQ(g.main->activeSelf(), c.main);
  EXPECT_EQ(g.levels->activeSelf(), c.levels);
  EXPECT_EQ(g.exit->activeSelf(), c.exit);
  EXPECT_EQ(g.e().app().quitRequested(), c.quits);
}

// BtnMainMenu and BtnExitNo leave the main panel as they found it here; their way back from
// another panel is tested below. The operation becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ops, MenuPanels,
                         ::testing::Values(PanelCase{"BtnPlay", false, true, false, false},
                                           PanelCase{"BtnExit", false, false, true, false},
                                           PanelCase{"BtnMainMenu", true, false, false, false},
                                           PanelCase{"BtnExitNo", true, false, false, false},
                                           PanelCase{"BtnExitYes", true, false, false, true},
                                           PanelCase{"RateNow", true, false, false, false},
                                           PanelCase{"MoreGames", true, false, false, false}),
                         [](const auto& p) { return std::string(p.param.op); });

TEST(MenuPanels, TheWayThroughTheMenuAndBack) {
  MenuGame g;
  g.e().LoadScene("MainMenu");
  g.e().Step();
  g.Press("BtnPlay");
  g.Press("BtnMainMenu");
  EXPECT_TRUE(g.main->activeSelf());
  EXPECT_FALSE(g.levels->activeSelf());
  g.Press("BtnExit");
  g.Press("BtnExitNo");
  EXPECT_TRUE(g.main->activeSelf());
  EXPECT_FALSE(g.exit->activeSelf());
  // Four presses, four clicks. The results of Press are not checked above, so this count also
  // shows that every press arrived.
  EXPECT_EQ(g.source->playCount(), 4);
}

// The number open is the stored count plus one, at most ten: 3 opens 4, 9 opens 10 and 25 still
// opens 10. A missing key opens the first button alone.
struct UnlockCase {
  const char* name;
  int stored;  // -1: no key
  bool dev_build;
  int open;          // buttons 0 .. open-1 are open
  int stored_after;  // the unlock count in the store afterwards, -1: still no key
};

class LevelButtons : public ::testing::TestWithParam<UnlockCase> {};

TEST_P(LevelButtons, OpenUpToTheUnlockCountAndLockTheRest) {
  const UnlockCase& c = GetParam();
  MenuGame g;
  // A fresh install has no key at all, so -1 is left out of the store and not written as a value.
  if (c.stored >= 0) g.prefs().SetInt("_LevelUnlock", c.stored);
  g.e().app().isDevelopmentBuild = c.dev_build;
  g.e().LoadScene("MainMenu");
  g.e().Step();
  // The selection sets its buttons up when its panel is first shown.
  ASSERT_TRUE(g.Press("BtnPlay"));
  g.e().Step();
  for (int i = 0; i < 10; ++i) {
    const bool open = i < c.open;
    EXPECT_EQ(g.buttons[static_cast<size_t>(i)]->interactable, open) << "button " << i;
    EXPECT_EQ(g.Locked(i), !open) << "button " << i;
  }
  // Showing the panel must not create the key. HasKey is asked because a value read back could not
  // tell a missing key from a stored default.
  if (c.stored_after < 0)
    EXPECT_FALSE(g.prefs().HasKey("_LevelUnlock"));
  else
    EXPECT_EQ(g.prefs().GetInt("_LevelUnlock"), c.stored_after);
  // A closed button does not react.
  if (c.open < 10) {
    // The open count is also the index of the first closed button: with 4 open that is buttons[3].
    // With all ten open there is no such element, hence the condition.
    EXPECT_FALSE(g.buttons[static_cast<size_t>(c.open)]->Press());
    EXPECT_EQ(g.scene(), "MainMenu");
  }
}

// Only a development build changes the stored count, raising a missing or low one to 10. Otherwise
// it stays as it was, even the 25 that exceeds the buttons.
INSTANTIATE_TEST_SUITE_P(Cases, LevelButtons,
                         ::testing::Values(UnlockCase{"FreshInstall", -1, false, 1, -1},
                                           UnlockCase{"UnlockThree", 3, false, 4, 3},
                                           UnlockCase{"UnlockNine", 9, false, 10, 9},
                                           UnlockCase{"AtTheButtonCount", 10, false, 10, 10},
                                           UnlockCase{"PastTheButtonCount", 25, false, 10, 25},
                                           UnlockCase{"DevelopmentBuild", -1, true, 10, 10},
                                           UnlockCase{"DevelopmentBuildRaisesALowCount", 2, true,
                                                      10, 10}),
                         scenes_test::CaseName());

TEST(LevelButtons, PressLevelStoresTheLevelAndLoadsTheLoadingScene) {
  MenuGame g;
  g.prefs().SetInt("_LevelUnlock", 5);
  g.e().LoadScene("MainMenu");
  g.e().Step();
  g.Press("BtnPlay");
  g.e().Step();
  // A stored count of 5 opens six buttons, so level 4 can be pressed. The scene name is read
  // straight afterwards, without a step between.
  ASSERT_TRUE(g.buttons[3]->Press());
  EXPECT_EQ(g.scene(), "Loading");
  EXPECT_EQ(g.prefs().GetInt("_Level"), 4);
  // The choice must be in the settings object as well as in the store.
  EXPECT_EQ(Preferences::Instance(g.e()).Level(), 4);
  // The settings object saves its four values together.
  EXPECT_TRUE(g.prefs().HasKey("_sound"));
  EXPECT_TRUE(g.prefs().HasKey("_score"));
  // As the four are saved together, choosing a level writes the unlock count too, and it must come
  // out unchanged.
  EXPECT_EQ(g.prefs().GetInt("_LevelUnlock"), 5);
  EXPECT_FALSE(g.Errors());
}

TEST(PlayerSelection, AChoiceSwapsThePanelForTheLoadingPanel) {
  Game g;
  PlayerSelection* ps = nullptr;
  g.Scene("S", [&](engine::Engine& e) {
    ps = &e.CreateObject("Selection").AddComponent<PlayerSelection>();
    ps->dailPlayerSelection = &e.CreateObject("dailPlayerSelection");
    ps->loading = &e.CreateObject("loading");
    // Hidden beforehand, so that finding it active afterwards is the work of the press.
    ps->loading->SetActive(false);
    e.CreateObject("Player").AddComponent<engine::Button>().Bind(*ps, "PressPlayer");
  });
  // The fixture's only registered scene here is loaded by its index, 0.
  g.e().LoadScene(0);
  g.e().Step();
  ASSERT_TRUE(g.Press("PressPlayer"));
  EXPECT_FALSE(ps->dailPlayerSelection->activeSelf());
  EXPECT_TRUE(ps->loading->activeSelf());
}

TEST(PreferencesObject, StartsFromTheStoreAndSavesAllFourOnEveryChange) {
  Game g;
  Preferences& fresh = Preferences::Instance(g.e());
  EXPECT_EQ(fresh.Sound(), 0);
  EXPECT_EQ(fresh.Level(), 0);
  EXPECT_EQ(fresh.UnlockLevel(), 0);
  EXPECT_EQ(fresh.Score(), 0);
  // Reading the settings writes nothing; the keys appear with the first change.
  EXPECT_FALSE(g.prefs().HasKey("_Level"));
  fresh.set_Score(7);
  for (const char* key : {"_sound", "_Level", "_LevelUnlock", "_score"})
    EXPECT_TRUE(g.prefs().HasKey(key)) << key;
  EXPECT_EQ(g.prefs().GetInt("_score"), 7);
  EXPECT_EQ(&Preferences::Instance(g.e()), &fresh);

  // Written to the store past the settings object. After the restart Instance is asked again,
  // since fresh was obtained from the earlier engine, and the new object must read this 6 beside
  // the 7 saved before.
  g.prefs().SetInt("_Level", 6);
  g.Restart();
  EXPECT_EQ(Preferences::Instance(g.e()).Level(), 6);
  EXPECT_EQ(Preferences::Instance(g.e()).Score(), 7);
}

// Every subsystem's keys, as a play of the real game leaves them, and the reset from the menu.
TEST(ProgressReset, BringsBackTheFreshInstallInEverySubsystem) {
  Game g;
  content::RegisterScenes(g.e());
  g.prefs().SetInt("_privacy", 1);
  Preferences::Instance(g.e()).set_Level(3);
  Preferences::Instance(g.e()).set_UnlockLevel(4);
  g.e().LoadScene("GamePlay");
  // Two minutes of play give the economy time to store its own keys. The asserts that follow
  // matter because a key that was never written would pass the check after the reset for nothing.
  g.Run(120);
  ASSERT_EQ(g.log->Count(" once setting prefs"), 1);
  for (const char* key : {"_oncePrefs", "_coinsTotal", "currentDigTargets", "_privacy", "_Level"})
    ASSERT_TRUE(g.prefs().HasKey(key)) << key;

  // The app writes the store out at every scene change.
  g.prefs().Flush();
  // Opens the file through a second store, so it sees what was written out and not what the game
  // holds in memory. The separate log keeps its messages out of the fixture's counts. A file that
  // fails to open also gives false, so the check before the reset first shows that a key can be
  // found this way.
  auto in_file = [&](const char* key) {
    engine::Log quiet;
    engine::PrefStore file(quiet);
    return file.Open(g.storeFile()) && file.HasKey(key);
  };
  ASSERT_TRUE(in_file("_oncePrefs"));

  g.e().LoadScene("MainMenu");
  g.e().Step();
  ASSERT_TRUE(g.Press("BtnReset"));
  engine::GameObject* ask = g.e().Find("dailReset");
  ASSERT_NE(ask, nullptr);
  // Changing one's mind keeps everything.
  ASSERT_TRUE(g.Press("BtnResetNo"));
  EXPECT_FALSE(ask->activeSelf());
  EXPECT_TRUE(g.prefs().HasKey("_oncePrefs"));

  ASSERT_TRUE(g.Press("BtnReset"));
  ASSERT_TRUE(g.Press("BtnResetYes"));
  // Checked straight after the press, before a step in which the next scene could store anything.
  for (const char* key :
       {"_oncePrefs", "_coinsTotal", "_levelNo", "currentDigTargets", "diggerManSpeed",
        "_currentBuilding", "_privacy", "_sound", "_Level", "_LevelUnlock", "_score"})
    EXPECT_FALSE(g.prefs().HasKey(key)) << key;
  // The object in memory must be cleared as well as the store: its next change saves all four
  // values and would bring old ones back.
  Preferences& prefs = Preferences::Instance(g.e());
  EXPECT_EQ(prefs.Level(), 0);
  EXPECT_EQ(prefs.UnlockLevel(), 0);
  EXPECT_EQ(prefs.Sound(), 0);
  EXPECT_EQ(prefs.Score(), 0);
  // Written out at once: the file itself, read beside the game, is empty.
  EXPECT_FALSE(in_file("_oncePrefs"));
  EXPECT_FALSE(in_file("_privacy"));

  // The reset has started over at the consent scene, whose question comes back...
  EXPECT_EQ(g.e().activeSceneIndex(), 0);
  // With the stored consent gone, ten seconds must not carry the game past this scene.
  g.Run(10);
  EXPECT_EQ(g.scene(), content::kPrivacyScene);
  engine::GameObject* panel = g.e().Find("pnPrivacy");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->activeSelf());
  // ...and the next play scene starts the economy afresh.
  g.e().LoadScene("GamePlay");
  g.e().Step();
  // The same log has run since the start: one first-time setup before the reset and one after it.
  EXPECT_EQ(g.log->Count(" once setting prefs"), 2);
  EXPECT_EQ(g.prefs().GetInt("_levelNo"), 1);
  EXPECT_EQ(g.prefs().GetInt("currentDigTargets"), 0);
  EXPECT_FALSE(g.Errors());
}

// The short way, with no play beforehand. Consent is stored at the start, so the question can come
// back only because the reset removed it.
TEST(ProgressReset, AConfirmedResetStartsOverAtTheFirstScene) {
  Game g;
  content::RegisterScenes(g.e());
  g.prefs().SetInt("_privacy", 1);
  g.e().LoadScene("MainMenu");
  g.e().Step();
  ASSERT_TRUE(g.Press("BtnReset"));
  ASSERT_TRUE(g.Press("BtnResetYes"));
  EXPECT_EQ(g.e().activeSceneIndex(), 0);
  // The scene has already changed at the press; the panel is looked up only after the new scene
  // has had a step.
  g.e().Step();
  engine::GameObject* panel = g.e().Find("pnPrivacy");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->activeSelf());
}

}  // namespace
