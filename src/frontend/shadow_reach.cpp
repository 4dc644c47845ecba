#include "frontend/shadow_reach.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace frontend {

void ShadowReach::Clear() {
  top_.fill(-std::numeric_limits<float>::infinity());
}

bool ShadowReach::Span(const LightBox& b, int& x0, int& y0, int& x1, int& y1) {
  // NaN fails every comparison, so a caster with one is left out.
  if (!(b.x0 <= b.x1 && b.y0 <= b.y1 && b.x1 >= -1 && b.x0 <= 1 && b.y1 >= -1 && b.y0 <= 1))
    return false;
  const auto cell = [](float v) {
    return std::clamp(static_cast<int>(std::floor((v + 1) * 0.5f * kCells)), 0, kCells - 1);
  };
  x0 = cell(b.x0), x1 = cell(b.x1), y0 = cell(b.y0), y1 = cell(b.y1);
  return true;
}

void ShadowReach::AddCaster(const LightBox& b) {
  int x0, y0, x1, y1;
  if (!Span(b, x0, y0, x1, y1) || std::isnan(b.top)) return;
  for (int j = y0; j <= y1; ++j)
    for (int i = x0; i <= x1; ++i) {
      float& t = top_[static_cast<size_t>(j * kCells + i)];
      t = std::max(t, b.top);
    }
}

bool ShadowReach::Reaches(const LightBox& b) const {
  // A box with no sound numbers keeps the map, as if shadows might reach it.
  for (const float v : {b.x0, b.y0, b.x1, b.y1, b.bottom})
    if (std::isnan(v)) return true;
  int x0, y0, x1, y1;
  if (!Span(b, x0, y0, x1, y1)) return false;
  for (int j = y0; j <= y1; ++j)
    for (int i = x0; i <= x1; ++i)
      if (top_[static_cast<size_t>(j * kCells + i)] > b.bottom + kLevel) return true;
  return false;
}

}  // namespace frontend
