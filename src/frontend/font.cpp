// Font loading, glyph distance fields and text layout.
#include "frontend/font.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace frontend {

namespace fs = std::filesystem;

// Turns text into textured quads. LayoutText decodes the string, breaks it into lines and asks
// Font::Get for every glyph; a glyph not yet cached is baked by stb_truetype, packed into the
// atlas and remembered. Fonts sharing an atlas stay in step through its generation counter: a font
// whose number differs drops its cached glyphs before the next lookup. Baking only reads the font
// and may run on several threads, while packing and caching stay on the calling thread.
std::vector<std::string> DefaultFontDirs() {
  std::vector<std::string> dirs = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype",
                                   "/usr/share/fonts/TTF", "/usr/share/fonts",
                                   "/usr/local/share/fonts"};
  if (const char* home = std::getenv("HOME"); home && *home) {
    dirs.push_back(std::string(home) + "/.local/share/fonts");
    dirs.push_back(std::string(home) + "/.fonts");
  }
  return dirs;
}

// File name outranks folder: DejaVu in the last folder wins over Liberation in the first. A folder
// that can't be opened only sets ec and is passed over.
std::optional<std::string> FindFontFile(bool bold, const std::vector<std::string>& dirs) {
  static const char* const kRegular[] = {"DejaVuSans.ttf", "LiberationSans-Regular.ttf",
                                         "FreeSans.ttf", "NotoSans-Regular.ttf"};
  static const char* const kBold[] = {"DejaVuSans-Bold.ttf", "LiberationSans-Bold.ttf",
                                      "FreeSansBold.ttf", "NotoSans-Bold.ttf"};
  std::error_code ec;
  for (const char* name : bold ? kBold : kRegular) {
    for (const std::string& dir : dirs) {
      const fs::path direct = fs::path(dir) / name;
      if (fs::is_regular_file(direct, ec)) return direct.string();
      // One folder down: fonts are usually grouped by family.
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory(ec)) continue;
        const fs::path p = it->path() / name;
        if (fs::is_regular_file(p, ec)) return p.string();
      }
      ec.clear();
    }
  }
  return std::nullopt;
}

// --- atlas ---

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
  // A one-texel gap is kept on every side, so the largest bitmap that fits is 1022 x 1022.
  if (w + 2 > kSize || h + 2 > kSize) return false;
  // With the pen at 1000, a bitmap 24 wide needs 1025 texels and moves on. A shelf at y 1 whose
  // tallest glyph is 40 puts the next one at y 42.
  if (shelf_x_ + w + 1 > kSize) {  // next shelf
    shelf_y_ += shelf_h_ + 1;
    shelf_x_ = 1;
    shelf_h_ = 0;
  }
  if (shelf_y_ + h + 1 > kSize) return false;
  x = shelf_x_;
  y = shelf_y_;
  shelf_x_ += w + 1;
  if (h > shelf_h_) shelf_h_ = h;
  return true;
}

void GlyphAtlas::Blit(int x, int y, int w, int h, const unsigned char* src) {
  for (int r = 0; r < h; ++r)
    std::copy(src + r * w, src + (r + 1) * w, pixels_.begin() + (y + r) * kSize + x);
  // An empty range is replaced, otherwise the two are merged: rows [1, 41) and [42, 80) become [1,
  // 80), covering the untouched row between them.
  if (dirty_min >= dirty_max) {
    dirty_min = y;
    dirty_max = y + h;
  } else {
    dirty_min = std::min(dirty_min, y);
    dirty_max = std::max(dirty_max, y + h);
  }
}

void GlyphAtlas::Reset() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  shelf_x_ = shelf_y_ = 1;
  shelf_h_ = 0;
  // Every row was cleared, so all of them must be uploaded again, not just those filled next.
  dirty_min = 0;
  dirty_max = kSize;
  ++generation;
}

// --- font ---

struct Font::Impl {
  // The font file, mapped read-only where the system can: then only the tables and glyph
  // outlines actually read take memory, not the whole file. Else read in whole.
  const unsigned char* data = nullptr;
  size_t size = 0;
  // Non-null only when the file is mapped; `data` then points into the mapping, otherwise into
  // `read`. `info` keeps pointers into the same bytes, so they must live as long as it does.
  void* mapped = nullptr;
  std::vector<unsigned char> read;
  stbtt_fontinfo info{};

  bool Open(const std::string& path);
  Impl() = default;
  // A copy would unmap the same memory a second time.
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (mapped) munmap(mapped, size);
  }
};

bool Font::Impl::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    // mmap refuses a length of zero, so an empty file isn't mapped.
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
      void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        mapped = p;
        size = static_cast<size_t>(st.st_size);
        data = static_cast<const unsigned char*>(p);
      }
    }
    ::close(fd);
    // The mapping outlives the closed descriptor. If mapping failed, the file is read through a
    // stream instead.
    if (mapped) return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  read.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  data = read.data();
  size = read.size();
  return size > 0;
}

// Defined here because unique_ptr can delete Impl only where the type is complete.
Font::~Font() = default;

// Gives nullptr for a file that can't be read or parsed. The font keeps a pointer to the atlas,
// which must outlive it.
std::unique_ptr<Font> Font::Load(const std::string& path, GlyphAtlas& atlas) {
  auto impl = std::make_unique<Impl>();
  if (!impl->Open(path)) return nullptr;
  const int offset = stbtt_GetFontOffsetForIndex(impl->data, 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data, offset)) return nullptr;
  std::unique_ptr<Font> f(new Font());
  // Font units become pixels at the bake size: with 2048 units per em the scale is 40 / 2048, so
  // an advance of 1024 units is 20 pixels.
  f->scale_ = stbtt_ScaleForMappingEmToPixels(&impl->info, kBakeEm);
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl->info, &asc, &desc, &gap);
  f->ascent_ = static_cast<float>(asc) * f->scale_;
  f->descent_ = static_cast<float>(desc) * f->scale_;
  f->line_gap_ = static_cast<float>(gap) * f->scale_;
  f->impl_ = std::move(impl);
  f->atlas_ = &atlas;
  f->generation_ = atlas.generation;
  return f;
}

// A glyph's distance field as stb_truetype bakes it; the slow part of a new glyph, and one that
// reads the font only, so several can be baked at once.
struct Font::Baked {
  uint32_t cp = 0;
  int advance = 0, w = 0, h = 0, xoff = 0, yoff = 0;
  unsigned char* sdf = nullptr;  // stb's, freed by Place
};

Font::Baked Font::Bake(uint32_t cp) const {
  const stbtt_fontinfo* info = &impl_->info;
  int gi = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
  // Index 0 means the font lacks the character, so '?' stands in; if that is lacking too, the
  // font's own missing-glyph shape is used.
  if (gi == 0 && cp != '?') gi = stbtt_FindGlyphIndex(info, '?');
  Baked b;
  b.cp = cp;
  int lsb = 0;
  stbtt_GetGlyphHMetrics(info, gi, &b.advance, &lsb);
  // The outline gets value 128 and each pixel away changes it by 128 / 6, about 21.3, reaching 0
  // six pixels outside. A glyph without an outline, such as a space, yields null.
  b.sdf = stbtt_GetGlyphSDF(info, scale_, gi, kSdfPadding, 128, 128.0f / kSdfPadding, &b.w, &b.h,
                            &b.xoff, &b.yoff);
  return b;
}

// Caches the glyph under the code point asked for, even if '?' was drawn, so it isn't baked again.
// The returned reference holds until the cache is cleared.
const Glyph& Font::Place(Baked& b) {
  Glyph g{};
  g.advance = static_cast<float>(b.advance) * scale_;
  g.empty = true;
  if (b.sdf && b.w > 0 && b.h > 0) {
    const int w = b.w, h = b.h;
    int x = 0, y = 0;
    if (!atlas_->Place(w, h, x, y)) {
      // Full: start over; glyphs already handed out this frame are redrawn next frame.
      atlas_->Reset();
      glyphs_.clear();
      // Taking over the new number keeps the next Get from discarding the glyphs placed since the
      // reset.
      generation_ = atlas_->generation;
      atlas_->Place(w, h, x, y);
    }
    atlas_->Blit(x, y, w, h, b.sdf);
    const float inv = 1.0f / GlyphAtlas::kSize;
    g.u0 = static_cast<float>(x) * inv;
    g.v0 = static_cast<float>(y) * inv;
    g.u1 = static_cast<float>(x + w) * inv;
    g.v1 = static_cast<float>(y + h) * inv;
    // stb's offsets are y down from the baseline; ours go up.
    g.x0 = static_cast<float>(b.xoff);
    g.x1 = static_cast<float>(b.xoff + w);
    // An offset of -30 with height 42 gives a top of 30 and a bottom of -12, below the baseline.
    g.y1 = static_cast<float>(-b.yoff);
    g.y0 = static_cast<float>(-b.yoff - h);
    g.empty = false;
  }
  if (b.sdf) stbtt_FreeSDF(b.sdf, nullptr);
  b.sdf = nullptr;
  return glyphs_.insert_or_assign(b.cp, g).first->second;
}

const Glyph& Font::Get(uint32_t cp) {
  // Another font may have reset the atlas, leaving these cached coordinates pointing at cleared or
  // reused texels.
  if (generation_ != atlas_->generation) {
    glyphs_.clear();
    generation_ = atlas_->generation;
  }
  if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
  Baked b = Bake(cp);
  return Place(b);
}

void Font::BakeAhead(uint32_t first, uint32_t last, int threads) {
  if (generation_ != atlas_->generation) {
    glyphs_.clear();
    generation_ = atlas_->generation;
  }
  std::vector<Baked> baked;
  for (uint32_t cp = first; cp <= last; ++cp)
    if (!glyphs_.count(cp)) baked.push_back({cp});
  const size_t n = baked.size();
  const auto workers = static_cast<size_t>(std::clamp(threads, 1, 16));
  // Plain threads joined here: the browser build's library has no std::jthread (and a page
  // without threads asks for one worker, so none is started there).
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread takes share 0 itself.
  for (size_t t = 1; t < workers; ++t)
    pool.emplace_back([&, t] {
      // Worker t takes every workers-th entry: with 4 workers, number 3 bakes 3, 7, 11 and so on.
      // No entry has two writers and the vector isn't resized meanwhile, so no lock is needed.
      for (size_t i = t; i < n; i += workers) baked[i] = Bake(baked[i].cp);
    });
  for (size_t i = 0; i < n; i += workers) baked[i] = Bake(baked[i].cp);
  // Placing reads all the results, so every worker must be finished first.
  for (std::thread& t : pool) t.join();
  // In code order, so the atlas comes out as if each had been asked for in turn.
  for (Baked& b : baked) Place(b);
}

float Font::Kern(uint32_t a, uint32_t b) const {
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a),
                                                          static_cast<int>(b))) *
         scale_;
}

// --- layout ---

namespace {

// Decodes UTF-8; a malformed byte reads as U+FFFD.
std::vector<uint32_t> Decode(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = c;
    if (c >= 0x80) {
      // The lead byte tells how many continuation bytes follow, and each adds six bits: C3 A9
      // starts as 3 and becomes 0xE9.
      if ((c >> 5) == 6) {
        n = 1, cp = c & 0x1F;
      } else if ((c >> 4) == 14) {
        n = 2, cp = c & 0x0F;
      } else if ((c >> 3) == 30) {
        n = 3, cp = c & 0x07;
      } else {
        out.push_back(0xFFFD);
        ++i;
        continue;
      }
    }
    bool ok = i + n < s.size();
    for (size_t k = 1; ok && k <= n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc >> 6) == 2;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Only the lead byte is skipped, so a valid character right after a broken sequence is still
    // read.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

}  // namespace

engine::Rect LayoutText(Font& font, std::string_view text, float em, const engine::Rect& rect,
                        engine::TextAlign align, std::vector<GlyphQuad>& out, engine::TextFit fit,
                        bool fit_wrapped) {
  if (em <= 0) return {rect.x + rect.width / 2, rect.y + rect.height / 2, 0, 0};
  const std::vector<uint32_t> cps = Decode(text);
  const bool wrap = fit == engine::TextFit::kWrap;
  // At the bake size; every length below scales with the size drawn.
  auto advance = [&](size_t i) {
    float a = font.Get(cps[i]).advance;
    if (i + 1 < cps.size() && cps[i + 1] != '\n') a += font.Kern(cps[i], cps[i + 1]);
    return a;
  };
  // Break into lines: hard breaks, then (when wrapping) at the last space that fits.
  struct Line {
    size_t begin, end;
    float width;  // at the bake size
  };
  std::vector<Line> lines;
  const float line_units = font.ascent() - font.descent() + font.lineGap();
  const float k_asked = em / Font::kBakeEm;
  const auto break_lines = [&](float k_try) {
    lines.clear();
    const float room = (rect.width + 0.5f) / k_try;
    size_t start = 0;
    while (start <= cps.size()) {
      size_t i = start, last_space = std::string::npos;
      float w = 0, w_at_space = 0;
      bool wrapped = false;
      for (; i < cps.size() && cps[i] != '\n'; ++i) {
        const float a = advance(i);
        if (cps[i] == ' ') {
          last_space = i;
          w_at_space = w;
        } else if (wrap && w + a > room && last_space != std::string::npos) {
          lines.push_back({start, last_space, w_at_space});
          start = last_space + 1;
          wrapped = true;
          break;
        }
        w += a;
      }
      if (wrapped) continue;
      lines.push_back({start, i, w});
      start = i + 1;
    }
  };
  break_lines(k_asked);
  float k = k_asked;
  if (wrap && fit_wrapped) {
    // Wrapped lines that run out of the box below (a longer language, larger text) are drawn
    // smaller until they fit, as a shrinking text is; a text that fits is drawn as asked.
    const auto fits = [&] {
      float widest = 0;
      for (const Line& line : lines) widest = std::max(widest, line.width);
      const float block = line_units * static_cast<float>(lines.size()) - font.lineGap();
      return block * k <= rect.height + 0.5f && widest * k <= rect.width + 0.5f;
    };
    for (int tries = 0; tries < 24 && !fits(); ++tries) {
      k *= 0.94f;
      break_lines(k);
    }
  }
  const float block_units = line_units * static_cast<float>(lines.size()) - font.lineGap();
  if (!wrap) {
    // Sizes scale every length alike, so one division finds the size that fits; a hair under
    // it keeps the box inside after rounding.
    float widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.width);
    if (widest * k > rect.width) k = std::max(0.0f, rect.width / widest * 0.999f);
    if (block_units * k > rect.height) k = std::max(0.0f, rect.height / block_units * 0.999f);
  }
  const float line_h = line_units * k;
  const float block_h = block_units * k;
  // The first baseline: the block centred in the rectangle.
  const float top = rect.y + rect.height / 2 + block_h / 2;
  float baseline = top - font.ascent() * k;
  float left = rect.x + rect.width, right = rect.x;
  for (const Line& line : lines) {
    const float width = line.width * k;
    float x = rect.x;
    if (align == engine::TextAlign::kCenter) x = rect.x + (rect.width - width) / 2;
    if (align == engine::TextAlign::kRight) x = rect.x + rect.width - width;
    left = std::min(left, x);
    right = std::max(right, x + width);
    for (size_t i = line.begin; i < line.end; ++i) {
      const Glyph& g = font.Get(cps[i]);
      if (!g.empty && k > 0)
        out.push_back({x + g.x0 * k, baseline + g.y0 * k, x + g.x1 * k, baseline + g.y1 * k, g.u0,
                       g.v1, g.u1, g.v0});
      x += advance(i) * k;
    }
    baseline -= line_h;
  }
  if (right < left) left = right = rect.x + rect.width / 2;
  return {left, top - block_h, right - left, block_h};
}

}  // namespace frontend
