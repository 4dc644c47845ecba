// A rectangle of the UI dump (window pixels from the top-left), for layout checks.
#pragma once

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

namespace test_support {

struct DumpBox {
  double x, y, w, h;
  static DumpBox Of(const nlohmann::ordered_json& element) {
    const auto& r = element["rect"];
    return {r["x"].get<double>(), r["y"].get<double>(), r["w"].get<double>(), r["h"].get<double>()};
  }
  // Overlap deeper than half a pixel, so that neighbours that touch do not count.
  bool Meets(const DumpBox& o) const {
    const double dx = std::min(x + w, o.x + o.w) - std::max(x, o.x);
    const double dy = std::min(y + h, o.y + o.h) - std::max(y, o.y);
    return dx > 0.5 && dy > 0.5;
  }
  bool Inside(const DumpBox& o) const {
    return x >= o.x - 0.5 && y >= o.y - 0.5 && x + w <= o.x + o.w + 0.5 && y + h <= o.y + o.h + 0.5;
  }
  std::string Show() const {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
           std::to_string(h);
  }
};

}  // namespace test_support
