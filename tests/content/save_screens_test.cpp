// SAVES in the real play scene, pressed through its own buttons from the pause dialog: the
// exported code is the store's; refused codes say why and change nothing, not even a backup;
// a code kept or refused at the comparison; one used replaces the town through the store path of
// `digsite save import` (the old town kept as "previous") and starts the play scene anew; a
// backup restored through the same comparison; and back stepping out of each screen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "platform/engine.h"
#include "platform/prefs_backup.h"
#include "platform/save_format.h"
#include "platform/save_transfer.h"
#include "progress/keys.h"
#include "screens/back_button.h"
#include "screens/save_screens.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Screen = SaveScreens::Screen;

struct Game {
  explicit Game(const fs::path& dir) : profile(dir) {
    e.prefs().Open(dir / "prefs.sqlite3");
    e.set_fixed_step(1.0 / 60.0);
    content::RegisterScenes(e);
  }
  void Play(double seconds) {
    for (int i = 0; i < std::lround(seconds * 60); ++i) e.Step();
  }
  engine::Button* ButtonFor(const std::string& op) {
    for (auto& o : e.objects())
      if (auto* b = o->GetComponent<engine::Button>())
        for (auto& binding : b->bindings())
          if (binding.operation == op && !o->destroyed() && o->activeInHierarchy()) return b;
    return nullptr;
  }
  // Presses the button bound to `op` once it is on screen and takes taps; false when it never
  // came.
  bool Press(const std::string& op) {
    for (int frame = 0; frame < 600; ++frame) {
      engine::Button* b = ButtonFor(op);
      if (b && b->Press()) {
        e.Step();
        return true;
      }
      e.Step();
    }
    return false;
  }
  SaveScreens& Saves() { return *e.FindObjectOfType<SaveScreens>(); }
  // Into play, then the pause dialog, the settings and SAVES.
  void OpenSaves() {
    e.LoadScene("GamePlay");
    Play(1);
    ASSERT_TRUE(Press("BtnPause"));
    ASSERT_TRUE(Press("SettingBtn"));
    ASSERT_TRUE(Press("OpenSaves"));
    ASSERT_EQ(Saves().screen(), Screen::kMenu);
  }
  void Paste(const std::string& code) {
    e.app().CopyText(code);
    ASSERT_TRUE(Press("OpenImport"));
    ASSERT_TRUE(Press("PasteCode"));
  }
  fs::path profile;
  engine::Engine e;
};

// Another device's town: a code of these values.
std::vector<engine::PrefStore::Entry> OtherTown(int level) {
  std::vector<engine::PrefStore::Entry> v = {
      {std::string(keys::kCoinsTotal), false, 98765.5},
      {std::string(keys::kCurrentBuilding), true, 7},
      {std::string(keys::kLevelNo), true, static_cast<double>(level)},
      {std::string(keys::kOncePrefs), true, 1},
      {std::string(keys::kSpeedLvl), true, 12},
  };
  std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.key < b.key; });
  return v;
}

std::string CodeOf(const std::vector<engine::PrefStore::Entry>& values) {
  engine::SaveImage image;
  image.format = engine::kSaveFormat;
  image.game_version = "1.4.0";
  image.made_at = 1798761600;
  image.values = values;
  return engine::EncodeTransferCode(image);
}

TEST(SaveScreens, ExportCopiesTheStoresOwnCode) {
  test_support::TempFolder dir("save-screens-export");
  Game g(dir.path());
  g.OpenSaves();
  ASSERT_TRUE(g.Press("OpenExport"));
  ASSERT_TRUE(g.Press("CopyCode"));
  ASSERT_TRUE(g.e.app().AskForText(engine::AppServices::TextSource::kClipboard));
  const auto copied = g.e.app().TakeText();
  ASSERT_TRUE(copied.has_value());
  EXPECT_EQ(*copied, g.Saves().code());
  const engine::DecodedCode d = engine::DecodeTransferCode(*copied);
  ASSERT_TRUE(d.ok) << d.why;
  EXPECT_EQ(d.image.values, g.e.prefs().Values());
  EXPECT_EQ(d.image.format, engine::kSaveFormat);
}

TEST(SaveScreens, ARefusedCodeSaysWhyAndChangesNothing) {
  std::string good = CodeOf(OtherTown(3));
  std::string damaged = good;
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string code;
    const char* reason;  // a piece of what the screen says
  };
  const Case cases[] = {
      {"damaged", damaged, "refused"},
      {"cut short", good.substr(0, good.size() - 9), "refused"},
      {"a level of 0", CodeOf(OtherTown(0)), "_levelNo"},
      {"not a code", "hello", "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder dir("save-screens-refused");
    Game g(dir.path());
    g.OpenSaves();
    g.e.prefs().Flush();
    const auto before = g.e.prefs().Values();
    g.Paste(c.code);
    EXPECT_EQ(g.Saves().screen(), Screen::kImport);
    ASSERT_NE(g.Saves().importNote, nullptr);
    EXPECT_NE(g.Saves().importNote->text.find("refused"), std::string::npos)
        << g.Saves().importNote->text;
    EXPECT_NE(g.Saves().importNote->text.find(c.reason), std::string::npos)
        << g.Saves().importNote->text;
    EXPECT_EQ(g.e.prefs().Values(), before);
    EXPECT_FALSE(fs::exists(engine::BackupFile(dir.path(), "previous")));
  }
}

TEST(SaveScreens, TheComparisonShowsBothTownsAndKeepsOrUses) {
  test_support::TempFolder dir("save-screens-import");
  Game g(dir.path());
  g.e.prefs().SetFloat(keys::kCoinsTotal, 321.0f);
  g.OpenSaves();
  const auto other = OtherTown(4);
  g.Paste(CodeOf(other));
  ASSERT_EQ(g.Saves().screen(), Screen::kCompare);
  EXPECT_NE(g.Saves().compareHere->text.find("THIS DEVICE"), std::string::npos);
  EXPECT_NE(g.Saves().compareHere->text.find("$ 321.00"), std::string::npos)
      << g.Saves().compareHere->text;
  EXPECT_NE(g.Saves().compareThere->text.find("$ 98765.50"), std::string::npos)
      << g.Saves().compareThere->text;
  EXPECT_NE(g.Saves().compareLabels->text.find("towns founded"), std::string::npos);
  EXPECT_EQ(g.Saves().useLabel->text, "USE THE CODE");

  // Kept: nothing changes.
  const auto before = g.e.prefs().Values();
  ASSERT_TRUE(g.Press("KeepThisDevice"));
  EXPECT_EQ(g.e.prefs().Values(), before);
  EXPECT_FALSE(fs::exists(engine::BackupFile(dir.path(), "previous")));

  // Used: the old town kept first, the code's in the store, the play scene anew.
  g.Paste(CodeOf(other));
  ASSERT_EQ(g.Saves().screen(), Screen::kCompare);
  ASSERT_TRUE(g.Press("UseOther"));
  g.Play(0.5);
  // The play scene anew: in play, no settings or pause dialog over it.
  EXPECT_EQ(g.Saves().screen(), Screen::kClosed);
  EXPECT_EQ(g.ButtonFor("Steering"), nullptr);
  EXPECT_EQ(g.ButtonFor("BtnResume"), nullptr);
  EXPECT_EQ(g.e.prefs().GetInt(keys::kLevelNo), 4);
  EXPECT_EQ(g.e.prefs().GetInt(keys::kCurrentBuilding), 7);
  EXPECT_EQ(g.e.prefs().GetInt(keys::kSpeedLvl), 12);
  engine::SaveImage kept;
  std::string why;
  ASSERT_TRUE(engine::ReadSaveFile(engine::BackupFile(dir.path(), "previous"), &kept, &why)) << why;
  EXPECT_EQ(kept.values, before);
  // Written to the file, not only in memory.
  engine::Log log;
  engine::PrefStore reread(log);
  reread.Open(dir.path() / "prefs.sqlite3");
  EXPECT_EQ(reread.GetInt(keys::kLevelNo), 4);
}

TEST(SaveScreens, ABackupIsRestoredThroughTheComparison) {
  test_support::TempFolder dir("save-screens-restore");
  engine::SaveImage day;
  day.format = engine::kSaveFormat;
  day.game_version = "1.4.0";
  day.values = OtherTown(6);
  std::string why;
  ASSERT_EQ(engine::RotateBackups(dir.path(), day, 1798761600, &why), 3) << why;
  Game g(dir.path());
  g.OpenSaves();
  ASSERT_TRUE(g.Press("OpenBackups"));
  ASSERT_EQ(g.Saves().screen(), Screen::kBackups);
  ASSERT_GE(g.Saves().backupTxts.size(), 3u);
  EXPECT_NE(g.Saves().backupTxts[0]->text.find("HOUR"), std::string::npos);
  EXPECT_NE(g.Saves().backupTxts[0]->text.find("7 buildings"), std::string::npos)
      << g.Saves().backupTxts[0]->text;
  EXPECT_FALSE(g.Saves().backupButtons[3]->activeSelf()) << "no \"previous\" yet";
  ASSERT_TRUE(g.Press("RestoreBackup1"));
  ASSERT_EQ(g.Saves().screen(), Screen::kCompare);
  EXPECT_EQ(g.Saves().useLabel->text, "USE THE BACKUP");
  // Back steps out to the list; the list's back to the menu.
  ASSERT_TRUE(g.e.FindObjectOfType<BackButton>()->Back());
  EXPECT_EQ(g.Saves().screen(), Screen::kBackups);
  ASSERT_TRUE(g.Press("RestoreBackup1"));
  ASSERT_TRUE(g.Press("UseOther"));
  g.Play(0.5);
  EXPECT_EQ(g.e.prefs().GetInt(keys::kLevelNo), 6);
  EXPECT_TRUE(fs::exists(engine::BackupFile(dir.path(), "previous")));
}

// A browser answers a paste after the frame; an answer to a paste the player walked away from
// is not the next paste's.
TEST(SaveScreens, ALateAnswerToAnEarlierPasteIsNotTheNextOne) {
  test_support::TempFolder dir("save-screens-late-answer");
  Game g(dir.path());
  int asked = 0;
  g.e.app().set_clipboard([](const std::string&) {},
                          [&asked](engine::AppServices::TextSource) { return ++asked, true; },
                          false);
  g.OpenSaves();
  ASSERT_TRUE(g.Press("OpenImport"));
  ASSERT_TRUE(g.Press("PasteCode"));
  ASSERT_TRUE(g.Press("SavesBack"));
  g.e.app().GiveText("DS1-what-the-clipboard-held-then");
  ASSERT_TRUE(g.Press("OpenImport"));
  ASSERT_TRUE(g.Press("PasteCode"));
  g.Play(0.1);
  EXPECT_EQ(g.Saves().screen(), Screen::kImport);
  EXPECT_EQ(g.Saves().importNote->text.find("refused"), std::string::npos)
      << g.Saves().importNote->text;
  g.e.app().GiveText(CodeOf(OtherTown(3)));
  g.Play(0.1);
  EXPECT_EQ(g.Saves().screen(), Screen::kCompare);
  EXPECT_EQ(asked, 2);
}

TEST(SaveScreens, BackStepsOutOfEachScreen) {
  test_support::TempFolder dir("save-screens-back");
  Game g(dir.path());
  g.OpenSaves();
  auto back = [&] {
    g.Play(0.5);
    return g.e.FindObjectOfType<BackButton>()->Back();
  };
  for (const char* op : {"OpenExport", "OpenImport", "OpenBackups"}) {
    SCOPED_TRACE(op);
    ASSERT_TRUE(g.Press(op));
    ASSERT_TRUE(back());
    EXPECT_EQ(g.Saves().screen(), Screen::kMenu);
  }
  g.Paste(CodeOf(OtherTown(2)));
  ASSERT_EQ(g.Saves().screen(), Screen::kCompare);
  ASSERT_TRUE(back());
  EXPECT_EQ(g.Saves().screen(), Screen::kImport);
  ASSERT_TRUE(back());
  ASSERT_TRUE(back());
  EXPECT_EQ(g.Saves().screen(), Screen::kClosed);
  EXPECT_FALSE(g.Saves().panel->activeSelf());
  // The settings are under it, and the next back closes them.
  ASSERT_TRUE(g.ButtonFor("Steering") != nullptr);
}

}  // namespace
