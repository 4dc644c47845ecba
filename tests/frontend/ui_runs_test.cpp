// The UI's draws: texts share runs of glyphs, yet whatever overlaps is drawn in the UI's order
// (a dialog's dim wash over the HUD's numbers must cover them, not be written over by them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/ui_runs.h"

namespace {

using frontend::UiRuns;
using frontend::UiVertex;

struct Piece {
  bool text;
  float x0, y0, x1, y1;
};

// Two triangles over the piece's rectangle, its index in the colour so it can be found again.
std::vector<UiVertex> Quad(const Piece& p, int id) {
  auto v = [&](float x, float y) {
    return UiVertex{x, y, 0, 0, static_cast<float>(id), 0, 0, 1, 0, 0, 0, 0};
  };
  return {v(p.x0, p.y0), v(p.x1, p.y0), v(p.x1, p.y1), v(p.x0, p.y0), v(p.x1, p.y1), v(p.x0, p.y1)};
}

bool Overlap(const Piece& a, const Piece& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

struct Case {
  std::string name;
  std::vector<Piece> pieces;
  size_t runs;
};

TEST(UiRuns, TextsShareRunsAndOverlapsKeepTheirOrder) {
  const Piece top_bar{false, 0, 900, 540, 960}, money{true, 200, 910, 340, 950},
      card{false, 20, 20, 170, 150}, price{true, 40, 60, 150, 100}, dim{false, 0, 0, 540, 960},
      panel{false, 60, 250, 480, 700}, title{true, 90, 600, 450, 660},
      button{false, 130, 400, 410, 470}, label{true, 220, 415, 320, 455};
  const std::vector<Case> cases = {
      {"a lone text", {money}, 1},
      {"shapes alone", {top_bar, card}, 1},
      // The HUD: no shape covers a text drawn before it, so all texts go in one run at the end.
      {"the HUD", {top_bar, money, card, price}, 2},
      // A dialog over the HUD: its dim wash covers the HUD's texts, which go first.
      {"a dialog over the HUD", {top_bar, money, card, price, dim, panel, title, button, label}, 4},
      // A shape over the text just before it, then another text: three runs of each kind.
      {"text, cover, text", {money, top_bar, money, top_bar}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiRuns runs;
    runs.AddShape(nullptr, 0);  // nothing: no run
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      const std::vector<UiVertex> q = Quad(c.pieces[i], static_cast<int>(i));
      if (c.pieces[i].text)
        runs.AddText(q.data(), static_cast<int>(q.size()));
      else
        runs.AddShape(q.data(), static_cast<int>(q.size()));
    }
    runs.Finish();
    EXPECT_EQ(runs.runs().size(), c.runs);

    // Every piece drawn once, whole, by a run of its own kind; the runs cover every vertex.
    std::vector<int> drawn_at(c.pieces.size(), -1);
    int next = 0, order = 0;
    for (const frontend::UiRun& r : runs.runs()) {
      ASSERT_EQ(r.first, next);
      next += r.count;
      for (int v = r.first; v < r.first + r.count; v += 6) {
        const auto id = static_cast<size_t>(runs.vertices()[static_cast<size_t>(v)].r);
        ASSERT_LT(id, c.pieces.size());
        EXPECT_EQ(c.pieces[id].text, r.glyphs);
        EXPECT_EQ(drawn_at[id], -1) << "piece " << id << " drawn twice";
        drawn_at[id] = order++;
      }
    }
    EXPECT_EQ(static_cast<size_t>(next), runs.vertices().size());
    for (size_t i = 0; i < c.pieces.size(); ++i) EXPECT_GE(drawn_at[i], 0) << "piece " << i;
    // Whatever overlaps is drawn in the order it was added.
    for (size_t i = 0; i < c.pieces.size(); ++i)
      for (size_t j = i + 1; j < c.pieces.size(); ++j)
        if (Overlap(c.pieces[i], c.pieces[j])) {
          EXPECT_LT(drawn_at[i], drawn_at[j]) << "pieces " << i << " and " << j;
        }

    // A new frame starts empty.
    runs.Clear();
    runs.Finish();
    EXPECT_TRUE(runs.runs().empty());
    EXPECT_TRUE(runs.vertices().empty());
  }
}

}  // namespace
