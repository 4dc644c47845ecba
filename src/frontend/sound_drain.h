// The game's sounds on their way out, the same for the window's sound device and the page's
// Web Audio: each frame the sources' new plays are taken, the recent and audible ones started on
// the mixer, the rest dropped.
#pragma once

#include <vector>

#include "frontend/synth.h"
#include "platform/render.h"

namespace frontend {

// A play queued longer ago than this (while its object was hidden, or the page was) is stale.
inline constexpr double kStalePlaySeconds = 0.25;

// Empties every source's new plays. Starts those at most kStalePlaySeconds old at the source's
// and the listener's `volume`, unless there is no `output`, the source is muted or the volume
// is 0.
void DrainPlays(const std::vector<engine::AudioSource*>& sources, double now, float volume,
                bool output, ClipBank& bank, Mixer& mixer);

}  // namespace frontend
