// TrueType text: finding a font on the system, glyphs rendered as signed distance fields into
// one shared atlas on demand (sharp at every size, and the HUD's outline comes free), and text
// layout into glyph quads. No GL here: the renderer uploads the atlas when it changes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/ui.h"

namespace frontend {

// Folders searched for a font, most likely first.
std::vector<std::string> DefaultFontDirs();
// The first known sans font found in `dirs` (or one folder below them). Bold falls back to
// nothing: the caller uses the regular face then.
std::optional<std::string> FindFontFile(bool bold, const std::vector<std::string>& dirs);
// The Debian package that provides the fonts this game looks for.
inline constexpr const char* kFontPackage = "fonts-dejavu-core";

// Single-channel atlas that glyphs are packed into, row by row.
class GlyphAtlas {
 public:
  static constexpr int kSize = 1024;
  GlyphAtlas() : pixels_(static_cast<size_t>(kSize * kSize), 0) {}
  // Finds room for a w x h bitmap; false when the atlas is full.
  bool Place(int w, int h, int& x, int& y);
  void Blit(int x, int y, int w, int h, const unsigned char* src);
  void Reset();
  const unsigned char* pixels() const { return pixels_.data(); }
  // Rows touched since the last upload, [dirty_min, dirty_max); empty when min >= max.
  int dirty_min = 0, dirty_max = kSize;
  unsigned generation = 1;  // bumped on Reset: cached glyphs are gone

 private:
  std::vector<unsigned char> pixels_;
  int shelf_x_ = 1, shelf_y_ = 1, shelf_h_ = 0;
};

struct Glyph {
  float u0, v0, u1, v1;  // atlas coordinates
  float x0, y0, x1, y1;  // quad at the bake size, y up, relative to the pen on the baseline
  float advance;         // at the bake size
  bool empty;            // nothing to draw (space)
};

class Font {
 public:
  // Glyphs are baked at this em size in pixels; their distance field spans kSdfPadding pixels.
  static constexpr float kBakeEm = 40;
  static constexpr int kSdfPadding = 6;
  // How many distance-field units one baked pixel is (value 0.5 is the outline).
  static constexpr float kSdfPerPixel = 128.0f / kSdfPadding / 255.0f;

  static std::unique_ptr<Font> Load(const std::string& path, GlyphAtlas& atlas);
  ~Font();

  const Glyph& Get(uint32_t codepoint);
  // Has the glyphs of codepoints first to last ready, their distance fields worked out on
  // `threads` threads at once; the atlas holds them just as if each had been asked for in turn.
  void BakeAhead(uint32_t first, uint32_t last, int threads);
  float Kern(uint32_t a, uint32_t b) const;  // at the bake size
  float ascent() const { return ascent_; }   // at the bake size
  float descent() const { return descent_; }
  float lineGap() const { return line_gap_; }

 private:
  Font() = default;
  struct Baked;
  Baked Bake(uint32_t codepoint) const;
  const Glyph& Place(Baked& baked);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  GlyphAtlas* atlas_ = nullptr;
  std::unordered_map<uint32_t, Glyph> glyphs_;
  unsigned generation_ = 0;
  float scale_ = 1, ascent_ = 0, descent_ = 0, line_gap_ = 0;
};

struct GlyphQuad {
  float x0, y0, x1, y1;  // window pixels, y up
  float u0, v0, u1, v1;
};

// Lays out `text` (UTF-8, "\n" breaks lines, long lines wrap at spaces) at `em` pixels inside
// `rect`, aligned horizontally as asked and centred vertically. Appends the glyph quads and
// returns the box the lines take (each line's pen width, the lines' heights), window pixels.
// With TextFit::kShrink no line wraps and the size comes down from `em` until that box fits
// inside `rect`: the one place where a text is made to fit, for every panel. With
// `fit_wrapped`, wrapped lines that would leave `rect` are drawn smaller until they fit too (a
// player's longer language or larger text); without, they are drawn at `em` whatever their room.
engine::Rect LayoutText(Font& font, std::string_view text, float em, const engine::Rect& rect,
                        engine::TextAlign align, std::vector<GlyphQuad>& out,
                        engine::TextFit fit = engine::TextFit::kWrap, bool fit_wrapped = false);

}  // namespace frontend
