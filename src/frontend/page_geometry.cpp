/*
 * Converts a page's CSS-pixel measurements into device pixels and the window's upward y.
 * CanvasPixels comes first: SafeArea and WindowPoint take the canvas size already in device
 * pixels. The three pass the ratio through UsablePixelRatio, so an unusable one counts as 1 alike
 * in each, and no state is kept between calls.
 */
#include "frontend/page_geometry.h"

#include <algorithm>
#include <cmath>

namespace frontend {

namespace {

double UsableInset(double v) {
  return std::isfinite(v) && v > 0 ? v : 0;
}

}  // namespace

double UsablePixelRatio(double dpr) {
  return std::isfinite(dpr) && dpr > 0 ? dpr : 1;
}

CanvasSize CanvasPixels(double css_width, double css_height, double dpr) {
  const double k = UsablePixelRatio(dpr);
  auto px = [k](double css) {
    return std::isfinite(css) && css > 0 ? static_cast<int>(std::lround(css * k)) : 0;
  };
  return {px(css_width), px(css_height)};
}

engine::Rect SafeArea(const CssInsets& insets, double dpr, CanvasSize canvas) {
  const double k = UsablePixelRatio(dpr);
  const auto w = static_cast<double>(canvas.width), h = static_cast<double>(canvas.height);
  // Each pair of opposite insets shares the canvas: too much of both meets in the middle.
  auto span = [](double lo, double hi, double size, double* start) {
    // Opposite insets of 300 and 100 on a 200-pixel side start at 200 * 300 / 400 = 150, with zero
    // length.
    if (lo + hi > size) {
      *start = size * lo / (lo + hi);
      return 0.0;
    }
    *start = lo;
    return size - lo - hi;
  };
  double x = 0, y = 0;
  const double width = span(UsableInset(insets.left) * k, UsableInset(insets.right) * k, w, &x);
  // Bottom goes in as the low side because y grows upward from the lower edge.
  const double height = span(UsableInset(insets.bottom) * k, UsableInset(insets.top) * k, h, &y);
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
          static_cast<float>(height)};
}

engine::Vec2 WindowPoint(double css_x, double css_y, double dpr, CanvasSize canvas) {
  const double k = UsablePixelRatio(dpr);
  return {static_cast<float>(css_x * k), static_cast<float>(canvas.height - css_y * k)};
}

}  // namespace frontend
