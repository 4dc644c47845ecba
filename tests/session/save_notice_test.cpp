// The banner that tells the player in the window that progress is not being saved: once for a
// spell of failed saves, however many saves fail, gone when saving works again, back at the
// next spell.
#include "session/save_notice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "support/permissions.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

int Banners(engine::Engine& e) {
  int n = 0;
  for (auto& o : e.objects()) n += o->name() == "SaveNotice" && !o->destroyed() ? 1 : 0;
  return n;
}

TEST(SaveNotice, OnceForEachSpellOfFailedSaves) {
  test_support::NoPermissionOverride as_a_player;
  test_support::TempFolder dir("notice-test");
  const fs::path folder = dir.path() / "profile";
  fs::create_directories(folder);
  engine::Engine e;
  ASSERT_TRUE(e.prefs().Open(folder / "prefs.sqlite3"));
  session::SaveNotice notice;
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      e.prefs().SetInt("_levelNo", i);
      e.prefs().Flush();
      e.Step();
      notice.Tick(e);
    }
  };
  frames(30);
  EXPECT_EQ(Banners(e), 0);

  for (int spell = 0; spell < 2; ++spell) {
    SCOPED_TRACE("spell " + std::to_string(spell));
    fs::remove(folder / "prefs.sqlite3");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    frames(30);
    EXPECT_EQ(Banners(e), 1);
    EXPECT_TRUE(notice.showing());
    fs::permissions(folder, fs::perms::owner_all);
    frames(2);
    EXPECT_EQ(Banners(e), 0);
    EXPECT_FALSE(notice.showing());
  }
}

std::string BannerText(engine::Engine& e) {
  for (auto& o : e.objects())
    if (o->name() == "Text" && !o->destroyed())
      if (const auto* t = o->GetComponent<engine::Text>()) return t->text;
  return "";
}

// Where the store's file is kept can fail after a flush has written it (the page's browser
// storage): told as a failed save, not cleared by a flush that works, gone once kept again.
TEST(SaveNotice, AFileThatCannotBeKeptIsToldUntilItIsKeptAgain) {
  test_support::TempFolder dir("notice-keeping");
  engine::Engine e;
  ASSERT_TRUE(e.prefs().Open(dir.path() / "prefs.sqlite3"));
  session::SaveNotice notice;
  e.prefs().SetKeepingProblem("the browser's storage is full (QuotaExceededError)");
  for (int i = 0; i < 5; ++i) {
    e.prefs().SetInt("_levelNo", i);
    ASSERT_TRUE(e.prefs().Flush());
    e.Step();
    notice.Tick(e);
  }
  EXPECT_EQ(e.prefs().saveProblemCount(), 1);
  EXPECT_TRUE(notice.showing());
  EXPECT_NE(BannerText(e).find("disk is full"), std::string::npos) << BannerText(e);
  e.prefs().SetKeepingProblem("");
  e.Step();
  notice.Tick(e);
  EXPECT_FALSE(notice.showing());
  EXPECT_TRUE(e.prefs().saveProblem().empty());
}

// A save SQLite calls damaged is kept aside at start: the player is told once that a new game
// began, and the copy's name is there for whoever looks.
TEST(SaveNotice, ADamagedSaveKeptAsideIsToldOnce) {
  test_support::TempFolder dir("notice-damaged");
  const fs::path file = dir.path() / "prefs.sqlite3";
  {
    std::ofstream junk(file, std::ios::binary);
    for (int i = 0; i < 8192; ++i) junk.put(static_cast<char>((i * 37 + 11) & 0xff));
  }
  engine::Engine e;
  e.prefs().Open(file);
  ASSERT_FALSE(e.prefs().keptAside().empty());
  EXPECT_TRUE(fs::exists(e.prefs().keptAside()));
  session::SaveNotice notice;
  int shown_frames = 0;
  for (int i = 0; i < 60 * 20; ++i) {
    e.Step(1.0 / 60.0);
    notice.Tick(e);
    shown_frames += notice.showing() ? 1 : 0;
    if (i == 0) {
      EXPECT_NE(BannerText(e).find("could not be read"), std::string::npos);
    }
  }
  EXPECT_GT(shown_frames, 60 * 10);
  EXPECT_LT(shown_frames, 60 * 20) << "the banner goes after a while and does not come back";
  EXPECT_FALSE(notice.showing());
}

}  // namespace
