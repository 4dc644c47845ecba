// The banner that tells the player in the window that progress is not being saved: once for a
// spell of failed saves, however many saves fail, gone when saving works again, back at the
// next spell.
#include "session/save_notice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine.h"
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

}  // namespace
