// Sound in the page: the desktop's synthesised clips and mixer, played through Web Audio. The
// output starts suspended, as browsers require, and runs from the first touch, click or key.
#pragma once

#include <vector>

#include "frontend/sound_drain.h"
#include "frontend/synth.h"
#include "platform/engine.h"

namespace web {

class WebAudio : public frontend::SoundOutput {
 public:
  WebAudio();
  // Takes the sources' new plays: mixes the recent, audible ones at the listener's volume,
  // drops the rest; then hands the output what it plays next. Called every frame.
  void Drain(const std::vector<engine::AudioSource*>& sources, double now, float volume) override;
  frontend::Mixer& mixer() { return mixer_; }

 private:
  frontend::Mixer mixer_;
  frontend::ClipBank bank_;
  bool have_output_ = false;
};

}  // namespace web
