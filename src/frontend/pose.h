// Figure poses: the extra local rotation a limb of an animated figure gets at draw time, from the
// animator's clip name and how far into the clip it is. The engine's transforms stay untouched.
#pragma once

#include <string_view>

#include "platform/math.h"

namespace frontend {

enum class Limb { kNone, kArmL, kArmR, kLegL, kLegR, kTool };

// "ArmL", "ArmR", "LegL", "LegR", "Tool"; anything else is kNone.
Limb LimbFromName(std::string_view name);

// Clip "walk": legs and arms swing in opposition; "dig": both arms and the tool lift and drive
// down (the bite comes a little past the middle of the clip, where its event sits); "hammer":
// the right arm and the tool rise and strike; anything else ("idle") stands still.
// `phase` is the fraction of the clip played, 0..1. The tool is held in the right hand: its pose
// is relative to the right arm's, which the caller applies first.
engine::Quat LimbPose(std::string_view clip, float phase, Limb limb);

}  // namespace frontend
