// Procedural limb poses for the worker figures.
#include "frontend/pose.h"

#include <cmath>

namespace frontend {

namespace {

constexpr float kTau = 6.28318530718f;

engine::Quat AboutX(float degrees) {
  return engine::Quat::AxisAngle({1, 0, 0}, degrees);
}

float Smooth(float t) {
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return t * t * (3 - 2 * t);
}

// Lift of a stroke over one clip: a slow wind-up to the top, a fast drive down that lands at
// `hit`, then an easy return.
float Stroke(float u, float top, float hit) {
  if (u < top) return Smooth(u / top);
  if (u < hit) return 1 - Smooth((u - top) / (hit - top));
  return 0.25f * Smooth((u - hit) / (1 - hit));
}

}  // namespace

Limb LimbFromName(std::string_view n) {
  if (n == "ArmL") return Limb::kArmL;
  if (n == "ArmR") return Limb::kArmR;
  if (n == "LegL") return Limb::kLegL;
  if (n == "LegR") return Limb::kLegR;
  if (n == "Tool") return Limb::kTool;
  return Limb::kNone;
}

engine::Quat LimbPose(std::string_view clip, float phase, Limb limb) {
  if (limb == Limb::kNone) return {};
  phase -= std::floor(phase);
  // A turn about the local X axis: negative swings a hanging limb forward (+Z).
  if (clip == "walk") {
    const float s = std::sin(phase * kTau);
    switch (limb) {
      case Limb::kLegL:
        return AboutX(30 * s);
      case Limb::kLegR:
        return AboutX(-30 * s);
      case Limb::kArmL:
        return AboutX(-24 * s);
      case Limb::kArmR:
        return AboutX(24 * s);
      case Limb::kTool:
        return {};
      default:
        return {};
    }
  }
  if (clip == "dig") {
    // The shovel bites at about 0.55 of the clip.
    const float lift = Stroke(phase, 0.42f, 0.56f);
    switch (limb) {
      case Limb::kArmL:
      case Limb::kArmR:
        return AboutX(-38 - 42 * lift);
      case Limb::kTool:
        return AboutX(25 * lift);
      case Limb::kLegL:
        return AboutX(-8 * lift);
      case Limb::kLegR:
        return AboutX(6 * lift);
      default:
        return {};
    }
  }
  if (clip == "hammer") {
    const float lift = Stroke(phase, 0.6f, 0.72f);
    switch (limb) {
      case Limb::kArmR:
        return AboutX(-40 - 90 * lift);
      case Limb::kArmL:
        return AboutX(-20);
      case Limb::kTool:
        return AboutX(50 + 30 * lift);
      default:
        return {};
    }
  }
  return {};
}

}  // namespace frontend
