/*
 * Passes each source's queued plays on to the mixer or drops them, emptying the queue either way,
 * so that sounds held back now cannot burst out later.
 */
#include "frontend/sound_drain.h"

namespace frontend {

void DrainPlays(const std::vector<engine::AudioSource*>& sources, double now, float volume,
                bool output, ClipBank& bank, Mixer& mixer) {
  for (engine::AudioSource* s : sources) {
    auto& plays = s->newPlays();
    if (plays.empty()) continue;
    if (output && !s->mute && volume > 0)
      for (const auto& p : plays) {
        if (!p.clip || now - p.time > kStalePlaySeconds) continue;
        mixer.Play(bank.Get(p.clip->name), p.volume * s->volume * volume);
      }
    plays.clear();
  }
}

}  // namespace frontend
