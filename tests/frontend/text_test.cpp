// Fonts on the system and text layout: alignment, line breaks and wrapping inside a rectangle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "frontend/font.h"

namespace {

namespace fs = std::filesystem;

TEST(FontFiles, FoundOneFolderDownAndNotInEmptyFolders) {
  const fs::path root = fs::temp_directory_path() / ("digsite-fonts-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "empty");
  EXPECT_FALSE(frontend::FindFontFile(false, {(root / "empty").string(), "/nonexistent"}));

  const auto system = frontend::FindFontFile(false, frontend::DefaultFontDirs());
  if (!system) GTEST_SKIP() << "no system font (Debian: " << frontend::kFontPackage << ")";
  fs::create_directories(root / "fonts" / "dejavu");
  fs::copy_file(*system, root / "fonts" / "dejavu" / "DejaVuSans.ttf");
  const auto found =
      frontend::FindFontFile(false, {(root / "empty").string(), (root / "fonts").string()});
  ASSERT_TRUE(found);
  EXPECT_EQ(fs::path(*found), root / "fonts" / "dejavu" / "DejaVuSans.ttf");
  // No bold face there: the caller falls back to the regular one.
  EXPECT_FALSE(frontend::FindFontFile(true, {(root / "fonts").string()}));
  fs::remove_all(root);
}

// A file that is no font loads as nothing; a font keeps working once its file is gone (it is
// mapped, not read, where the system can).
TEST(FontFiles, LoadRefusesWhatIsNoFontAndOutlivesItsFile) {
  const fs::path root = fs::temp_directory_path() / ("digsite-load-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  std::ofstream(root / "empty.ttf").close();
  std::ofstream(root / "text.ttf") << "not a font at all, just some words in a file";
  frontend::GlyphAtlas atlas;
  for (const char* name : {"missing.ttf", "empty.ttf", "text.ttf"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(frontend::Font::Load((root / name).string(), atlas), nullptr);
  }

  const auto system = frontend::FindFontFile(false, frontend::DefaultFontDirs());
  if (!system) GTEST_SKIP() << "no system font (Debian: " << frontend::kFontPackage << ")";
  fs::copy_file(*system, root / "copy.ttf");
  auto font = frontend::Font::Load((root / "copy.ttf").string(), atlas);
  ASSERT_NE(font, nullptr);
  fs::remove_all(root);
  const frontend::Glyph& g = font->Get('g');
  EXPECT_FALSE(g.empty);
  EXPECT_GT(g.advance, 0);
}

class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto path = frontend::FindFontFile(false, frontend::DefaultFontDirs());
    if (!path) GTEST_SKIP() << "no system font (Debian: " << frontend::kFontPackage << ")";
    font_ = frontend::Font::Load(*path, atlas_);
    ASSERT_NE(font_, nullptr);
  }
  std::vector<frontend::GlyphQuad> Lay(const std::string& text, engine::TextAlign align,
                                       engine::Rect rect = {100, 200, 400, 100}, float em = 40) {
    std::vector<frontend::GlyphQuad> q;
    frontend::LayoutText(*font_, text, em, rect, align, q);
    return q;
  }
  static float Left(const std::vector<frontend::GlyphQuad>& q) {
    float v = 1e9f;
    for (const auto& g : q) v = std::min(v, g.x0);
    return v;
  }
  static float Right(const std::vector<frontend::GlyphQuad>& q) {
    float v = -1e9f;
    for (const auto& g : q) v = std::max(v, g.x1);
    return v;
  }
  frontend::GlyphAtlas atlas_;
  std::unique_ptr<frontend::Font> font_;
};

TEST_F(TextLayout, AlignsInsideTheRectangle) {
  const engine::Rect r{100, 200, 400, 100};
  // Glyph quads carry the distance field's padding, a few pixels beyond the ink.
  const float pad = frontend::Font::kSdfPadding + 4;
  const auto left = Lay("Level 12", engine::TextAlign::kLeft);
  EXPECT_NEAR(Left(left), r.x, pad);
  const auto right = Lay("Level 12", engine::TextAlign::kRight);
  EXPECT_NEAR(Right(right), r.x + r.width, pad);
  const auto centre = Lay("Level 12", engine::TextAlign::kCenter);
  EXPECT_NEAR((Left(centre) + Right(centre)) / 2, r.x + r.width / 2, 3);
  // Same text, same width wherever it is aligned.
  EXPECT_NEAR(Right(left) - Left(left), Right(right) - Left(right), 0.01f);
  // Centred vertically: the glyphs sit around the rectangle's middle.
  float lo = 1e9f, hi = -1e9f;
  for (const auto& g : centre) lo = std::min(lo, g.y0), hi = std::max(hi, g.y1);
  EXPECT_NEAR((lo + hi) / 2, r.y + r.height / 2, 10);
}

TEST_F(TextLayout, SizeScalesTheText) {
  const auto small = Lay("$ 1.5K", engine::TextAlign::kLeft, {0, 0, 1000, 100}, 20);
  const auto big = Lay("$ 1.5K", engine::TextAlign::kLeft, {0, 0, 1000, 100}, 60);
  const float ink_small = Right(small) - Left(small) - 2 * frontend::Font::kSdfPadding * 0.5f;
  const float ink_big = Right(big) - Left(big) - 2 * frontend::Font::kSdfPadding * 1.5f;
  EXPECT_NEAR(ink_big / ink_small, 3.0f, 0.15f);
}

// Rows of glyphs, top first, by where their quads end below (capitals only: no descenders).
std::vector<float> Rows(const std::vector<frontend::GlyphQuad>& q) {
  std::vector<float> rows;
  for (const auto& g : q) {
    bool known = false;
    for (float r : rows) known |= std::fabs(r - g.y0) < 5;
    if (!known) rows.push_back(g.y0);
  }
  return rows;
}

TEST_F(TextLayout, LineBreaksStackLinesDownward) {
  const float one = Rows(Lay("ONE", engine::TextAlign::kLeft)).size();
  EXPECT_EQ(one, 1);
  const auto two = Rows(Lay("ONE\nTWO", engine::TextAlign::kLeft));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_GT(two[0], two[1]);
  const float line = two[0] - two[1];
  EXPECT_NEAR(line, 40 * 1.16f, 4);  // about the font's line height at 40 px
  // An empty line keeps its place.
  const auto gap = Rows(Lay("ONE\n\nTHREE", engine::TextAlign::kLeft));
  ASSERT_EQ(gap.size(), 2u);
  EXPECT_NEAR(gap[0] - gap[1], 2 * line, 1);
}

TEST_F(TextLayout, LongLinesWrapAtSpacesWithinTheWidth) {
  const float width = 220;
  const auto q = Lay("A LONG LINE THAT CANNOT FIT", engine::TextAlign::kLeft, {0, 0, width, 300});
  EXPECT_GE(Rows(q).size(), 3u);
  for (const auto& g : q) EXPECT_LE(g.x1, width + frontend::Font::kSdfPadding + 1);
  // One word wider than the rectangle stays whole on its line.
  EXPECT_EQ(Rows(Lay("UNBREAKABLE", engine::TextAlign::kLeft, {0, 0, 20, 300})).size(), 1u);
}

// A text that shrinks to fit keeps to one line (per hard break) and comes down in size just
// enough for its lines to stay inside the rectangle, whichever side is short; one that fits
// already is drawn at its size. The box returned is where the lines went.
TEST_F(TextLayout, ShrinkToFitKeepsOneLineInsideTheRectangle) {
  struct Case {
    const char* name;
    std::string text;
    engine::Rect rect;
    size_t rows;
  };
  const Case cases[] = {
      {"a long amount in a narrow box",
       "$ 340282346638528859811704183484517376.00",
       {10, 20, 420, 100},
       1},
      {"words that would wrap", "A LONG LINE THAT CANNOT FIT", {0, 0, 220, 100}, 1},
      {"two lines in a low box", "LEVEL COMPLETION REWARD\nX2", {0, 0, 800, 40}, 2},
      {"one word wider than the box", "UNBREAKABLE", {0, 0, 20, 300}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<frontend::GlyphQuad> q;
    const engine::Rect box = frontend::LayoutText(
        *font_, c.text, 40, c.rect, engine::TextAlign::kCenter, q, engine::TextFit::kShrink);
    EXPECT_EQ(Rows(q).size(), c.rows);
    EXPECT_GE(box.x, c.rect.x - 0.01f);
    EXPECT_GE(box.y, c.rect.y - 0.01f);
    EXPECT_LE(box.x + box.width, c.rect.x + c.rect.width + 0.01f);
    EXPECT_LE(box.y + box.height, c.rect.y + c.rect.height + 0.01f);
    // Just enough: the lines fill the short side to within a percent.
    EXPECT_GT(std::max(box.width / c.rect.width, box.height / c.rect.height), 0.99f);
    // Wrapping, the same text leaves the rectangle.
    std::vector<frontend::GlyphQuad> wrapped;
    const engine::Rect spilt =
        frontend::LayoutText(*font_, c.text, 40, c.rect, engine::TextAlign::kCenter, wrapped);
    EXPECT_TRUE(spilt.width > c.rect.width + 0.5f || spilt.height > c.rect.height + 0.5f);
  }
  // What fits is laid out exactly as it would be wrapping.
  std::vector<frontend::GlyphQuad> fit, wrap;
  frontend::LayoutText(*font_, "$ 1.5K", 40, {0, 0, 400, 100}, engine::TextAlign::kLeft, fit,
                       engine::TextFit::kShrink);
  frontend::LayoutText(*font_, "$ 1.5K", 40, {0, 0, 400, 100}, engine::TextAlign::kLeft, wrap);
  ASSERT_EQ(fit.size(), wrap.size());
  for (size_t i = 0; i < fit.size(); ++i) {
    EXPECT_FLOAT_EQ(fit[i].x0, wrap[i].x0);
    EXPECT_FLOAT_EQ(fit[i].y1, wrap[i].y1);
  }
}

TEST_F(TextLayout, MalformedUtf8DrawsAReplacementNotACrash) {
  const auto q = Lay(std::string("ok\xff\xc3"), engine::TextAlign::kLeft);
  EXPECT_GE(q.size(), 2u);
  const auto accented = Lay("Caf\xc3\xa9", engine::TextAlign::kLeft);
  EXPECT_EQ(accented.size(), 4u);
}

// Glyphs baked ahead on several threads land in the atlas exactly as when asked for one by one,
// and a glyph already there is left where it is.
TEST_F(TextLayout, GlyphsBakedAheadMatchThoseBakedInTurn) {
  const auto path = frontend::FindFontFile(false, frontend::DefaultFontDirs());
  ASSERT_TRUE(path);
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    frontend::GlyphAtlas ahead_atlas, turn_atlas;
    auto ahead = frontend::Font::Load(*path, ahead_atlas);
    auto turn = frontend::Font::Load(*path, turn_atlas);
    ASSERT_TRUE(ahead && turn);
    ahead->Get('W');
    turn->Get('W');
    ahead->BakeAhead(32, 126, threads);
    for (uint32_t c = 32; c <= 126; ++c) turn->Get(c);
    for (uint32_t c = 32; c <= 126; ++c) {
      const frontend::Glyph a = ahead->Get(c), t = turn->Get(c);
      const float af[] = {a.u0, a.v0, a.u1, a.v1, a.x0, a.y0, a.x1, a.y1, a.advance};
      const float tf[] = {t.u0, t.v0, t.u1, t.v1, t.x0, t.y0, t.x1, t.y1, t.advance};
      EXPECT_EQ(std::memcmp(af, tf, sizeof af), 0) << "glyph " << c;
      EXPECT_EQ(a.empty, t.empty) << "glyph " << c;
    }
    EXPECT_EQ(std::memcmp(ahead_atlas.pixels(), turn_atlas.pixels(),
                          frontend::GlyphAtlas::kSize * frontend::GlyphAtlas::kSize),
              0);
    EXPECT_EQ(ahead_atlas.dirty_max, turn_atlas.dirty_max);
  }
}

}  // namespace
