// The sound output: an SDL audio device fed by the mixer, and the drain of every active sound
// source's new plays each frame. Without a device the game runs silent.
#pragma once

#include <vector>

#include "frontend/sound_drain.h"
#include "frontend/synth.h"
#include "platform/engine.h"

namespace desktop {

class AudioOut : public frontend::SoundOutput {
 public:
  AudioOut() = default;
  ~AudioOut() override;
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Opens the default device; logs one warning and stays silent when there is none.
  void Open(engine::Log& log);
  bool open() const { return device_ != 0; }
  // Takes the sources' new plays: mixes the recent, audible ones, drops the rest. `volume` is
  // the listener's: 0 drops everything.
  void Drain(const std::vector<engine::AudioSource*>& sources, double now, float volume) override;
  frontend::Mixer& mixer() { return mixer_; }

 private:
  frontend::Mixer mixer_;
  frontend::ClipBank bank_;
  unsigned device_ = 0;
};

}  // namespace desktop
