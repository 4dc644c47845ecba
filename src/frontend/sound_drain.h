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

// Where a frame's new plays go: the window's sound device or the page's Web Audio.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Takes the sources' new plays: mixes the recent, audible ones at the listener's `volume`,
  // drops the rest.
  virtual void Drain(const std::vector<engine::AudioSource*>& sources, double now,
                     float volume) = 0;
};

// Empties every source's new plays. Starts those at most kStalePlaySeconds old at the source's
// and the listener's `volume`, unless there is no `output`, the source is muted or the volume
// is 0.
void DrainPlays(const std::vector<engine::AudioSource*>& sources, double now, float volume,
                bool output, ClipBank& bank, Mixer& mixer);

}  // namespace frontend
