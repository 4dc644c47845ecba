// The game's sounds, synthesised in code by clip name, and a small mixer that layers one-shot
// clips. Mono float samples at 44.1 kHz. The mixer is driven by the audio device's thread and
// fed from the game's; it locks briefly on both sides.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace frontend {

inline constexpr int kSampleRate = 44100;

using Samples = std::shared_ptr<const std::vector<float>>;

// "dig" a crunchy burst, "hammer" a metallic knock, "click" a short blip, "horn" a two-tone
// truck horn, "siren" a rising and falling wail; any other name a soft blip.
std::vector<float> SynthesizeClip(std::string_view name);

// Clips made once per name.
class ClipBank {
 public:
  Samples Get(const std::string& name);

 private:
  std::unordered_map<std::string, Samples> clips_;
};

class Mixer {
 public:
  static constexpr int kVoices = 8;

  // Starts a clip; when every voice is busy the one nearest its end makes room.
  void Play(Samples clip, float gain);
  // Mixes the next `n` samples into `out` (overwriting it).
  void Mix(float* out, int n);
  int activeVoices() const;

 private:
  struct Voice {
    Samples clip;
    size_t pos = 0;
    float gain = 0;
  };
  mutable std::mutex mu_;
  Voice voices_[kVoices];
};

}  // namespace frontend
