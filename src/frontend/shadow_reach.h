// Where the sun's shadows can fall: a coarse grid over the shadow map's square holding, for
// each cell, the highest top of the casters the sun sees there. The sun shines from above, so a
// piece of the world lying wholly above every caster in the cells it covers is in no shadow,
// and can be drawn without sampling the map (the costliest part of the world shader on a
// software rasteriser) and look exactly the same. No GL here.
#pragma once

#include <array>

namespace frontend {

// A box's footprint in the map (x0..x1, y0..y1 in the map's -1..1 units) and its height in
// the world, lowest to highest point.
struct LightBox {
  float x0, y0, x1, y1;
  float bottom, top;
};

class ShadowReach {
 public:
  static constexpr int kCells = 64;  // per side, over the map's -1..1 in x and y
  // Surfaces this close in height (a street on the ground) do not shadow each other: the map's
  // depth bias keeps them lit.
  static constexpr float kLevel = 0.05f;

  ShadowReach() { Clear(); }
  void Clear();
  void AddCaster(const LightBox& b);
  // Whether some caster's footprint meets the box's with its top above the box's bottom.
  // Nothing outside the map's square is ever in shadow; a box with a NaN in it may be.
  bool Reaches(const LightBox& b) const;

 private:
  // The cells a footprint covers, clamped to the grid; false when it lies wholly outside.
  static bool Span(const LightBox& b, int& x0, int& y0, int& x1, int& y1);
  std::array<float, kCells * kCells> top_;
};

}  // namespace frontend
