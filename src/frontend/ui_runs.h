// The UI's triangles in draw order, gathered into runs of shapes and runs of glyphs so that
// each run is one draw with its own program. A text waits to join the next run of glyphs
// until a shape would cover it; then it is drawn first, as the UI's order says. No GL here.
#pragma once

#include <vector>

namespace frontend {

// A UI vertex as the GPU reads it: window pixels, the shape's local point or the glyph's atlas
// point, the colour, and the shape (half size and corner radius) or the glyph's edge and
// softness.
struct UiVertex {
  float x, y, lx, ly, r, g, b, a, s0, s1, s2, s3;
};

struct UiRun {
  int first;  // vertex
  int count;
  bool glyphs;
  int picture = -1;  // a picture's run: its index among the pictures the UI added
};

class UiRuns {
 public:
  void Clear();
  // One shape's triangles.
  void AddShape(const UiVertex* v, int count);
  // One text's triangles, glyph halos included.
  void AddText(const UiVertex* v, int count);
  // One picture's triangles, a run of its own drawn after everything added before it; `picture`
  // is the caller's index of its texture.
  void AddPicture(const UiVertex* v, int count, int picture);
  // Ends the last runs; call once all is added.
  void Finish();

  const std::vector<UiVertex>& vertices() const { return vertices_; }
  const std::vector<UiRun>& runs() const { return runs_; }

 private:
  struct Box {
    float x0, y0, x1, y1;
  };
  static Box Bounds(const UiVertex* v, int count);
  void Close();

  std::vector<UiVertex> vertices_;
  std::vector<UiRun> runs_;
  int shapes_from_ = 0;             // where the open run of shapes starts
  std::vector<UiVertex> waiting_;   // glyphs to follow that run
  std::vector<Box> waiting_boxes_;  // where each waiting text lies
};

}  // namespace frontend
