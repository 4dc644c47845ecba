// EXPORT SAVE's QR picture in the real play scene, pressed through from the pause dialog: QR
// shows a picture a camera reads back as the very code COPY gives; BACK returns to EXPORT SAVE;
// the picture is made again only when the code has changed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "content/scenes.h"
#include "platform/engine.h"
#include "progress/keys.h"
#include "screens/save_screens.h"
#include "support/qr_read.h"
#include "support/temp_folder.h"

namespace {

using Screen = SaveScreens::Screen;

struct Game {
  explicit Game(const std::filesystem::path& dir) {
    e.prefs().Open(dir / "prefs.sqlite3");
    e.set_fixed_step(1.0 / 60.0);
    content::RegisterScenes(e);
  }
  // Presses the active button bound to `op` once it takes taps; false when it never came.
  bool Press(const std::string& op) {
    for (int frame = 0; frame < 600; ++frame) {
      for (auto& o : e.objects())
        if (auto* b = o->GetComponent<engine::Button>())
          for (auto& binding : b->bindings())
            if (binding.operation == op && !o->destroyed() && o->activeInHierarchy() &&
                b->Press()) {
              e.Step();
              return true;
            }
      e.Step();
    }
    return false;
  }
  SaveScreens& Saves() { return *e.FindObjectOfType<SaveScreens>(); }
  engine::Engine e;
};

TEST(SaveQr, TheQrPictureReadsBackAsTheCode) {
  test_support::TempFolder dir("save-qr");
  Game g(dir.path());
  g.e.LoadScene("GamePlay");
  for (int i = 0; i < 60; ++i) g.e.Step();
  ASSERT_TRUE(g.Press("BtnPause"));
  ASSERT_TRUE(g.Press("SettingBtn"));
  ASSERT_TRUE(g.Press("OpenSaves"));
  ASSERT_TRUE(g.Press("OpenExport"));
  ASSERT_TRUE(g.Press("ShowQr"));
  SaveScreens& s = g.Saves();
  ASSERT_EQ(s.screen(), Screen::kQr);
  ASSERT_TRUE(s.qrImage && s.qrImage->picture);
  const std::shared_ptr<const engine::Picture> first = s.qrImage->picture;
  const auto read = test_support::ReadQr(*first, dir.path());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, s.code());

  // BACK: EXPORT SAVE again; the same code keeps the same picture.
  ASSERT_TRUE(g.Press("SavesBack"));
  ASSERT_EQ(s.screen(), Screen::kExport);
  ASSERT_TRUE(g.Press("SavesBack"));
  ASSERT_TRUE(g.Press("OpenExport"));
  EXPECT_EQ(s.qrImage->picture, first);

  // A changed town: a new code, a new picture that reads back as it.
  g.e.prefs().SetFloat(keys::kCoinsTotal, 123456.5f);
  ASSERT_TRUE(g.Press("SavesBack"));
  ASSERT_TRUE(g.Press("OpenExport"));
  ASSERT_TRUE(g.Press("ShowQr"));
  ASSERT_NE(s.qrImage->picture, first);
  const auto again = test_support::ReadQr(*s.qrImage->picture, dir.path());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, s.code());
}

}  // namespace
