// A browser page's canvas in the game's terms, worked out without a browser so that the rules
// can be tested on the desktop: the canvas's device pixels, the safe area from the page's
// env(safe-area-inset-*), and where a touch given in CSS pixels lands in the window.
#pragma once

#include "platform/math.h"

namespace frontend {

// The page's safe-area insets in CSS pixels.
struct CssInsets {
  double top = 0, right = 0, bottom = 0, left = 0;
};

struct CanvasSize {
  int width = 0, height = 0;  // device pixels; 0 while the page has no layout yet
};

// Device pixels per CSS pixel as the game uses it: the browser's, or 1 when it gives nothing
// usable (0, negative, not a number).
double UsablePixelRatio(double dpr);

// The canvas's size in device pixels for its CSS size, rounded to whole pixels.
CanvasSize CanvasPixels(double css_width, double css_height, double dpr);

// The UI's safe area (window pixels from the lower-left corner, as the UI lays out) for the
// insets. Insets that make no sense (negative, not a number) count as 0, and insets larger than
// the canvas leave an empty area at the canvas's middle rather than a negative one.
engine::Rect SafeArea(const CssInsets& insets, double dpr, CanvasSize canvas);

// A point given in CSS pixels from the canvas's top-left, in window pixels from the lower-left.
engine::Vec2 WindowPoint(double css_x, double css_y, double dpr, CanvasSize canvas);

}  // namespace frontend
