// Sound synthesis and mixing.
#include "frontend/synth.h"

#include <initializer_list>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace frontend {

namespace {

constexpr float kTau = 6.28318530718f;

struct Rng {
  // The seed must not be 0: the shifts and xors below would then give 0 for ever. As it is fixed,
  // each new generator repeats the same noise, and a clip comes out the same every time.
  uint32_t s = 0x9E3779B9u;
  float Next() {  // -1..1
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // Dividing by 2^31 maps the 32-bit range to 0..2, and taking 1 away centres it on zero.
    return static_cast<float>(s) / 2147483648.0f - 1.0f;
  }
};

std::vector<float> Buffer(float seconds) {
  return std::vector<float>(static_cast<size_t>(seconds * kSampleRate), 0.0f);
}

float T(size_t i) {
  return static_cast<float>(i) / kSampleRate;
}

// Short fades at both ends so that no clip starts or stops with a click.
void Fade(std::vector<float>& b) {
  // At most 64 samples, about 1.5 ms, and never more than half the clip, so the two fades do not
  // overlap. An empty buffer gives n = 0 and skips the loop, where b.size() - 1 would wrap.
  const size_t n = std::min<size_t>(b.size() / 2, 64);
  for (size_t i = 0; i < n; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(n);
    b[i] *= f;
    b[b.size() - 1 - i] *= f;
  }
}

std::vector<float> Dig() {
  // Gravel: filtered noise in grains, over a dull thud of the blade going in.
  auto b = Buffer(0.24f);
  Rng rng;
  float lp = 0, grain = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const float t = T(i);
    // A new loudness between 0.45 and 1 every 220 samples, about 5 ms, breaks the steady noise
    // into grains.
    if (i % 220 == 0) grain = 0.45f + 0.55f * std::fabs(rng.Next());
    const float cut = 0.35f - 0.25f * (t / 0.24f);
    // A one-pole low-pass: lp moves a fraction `cut` of the way to each new noise value. The
    // fraction falls from 0.35 to 0.10 over the clip, so the noise grows duller as it fades.
    lp += cut * (rng.Next() - lp);
    const float env = std::exp(-t * 16.0f) * (1 - std::exp(-t * 400.0f));
    const float thud = std::sin(kTau * 85.0f * t) * std::exp(-t * 30.0f);
    b[i] = 0.75f * lp * grain * env + 0.45f * thud;
  }
  Fade(b);
  return b;
}

std::vector<float> Hammer() {
  // Metal on metal: inharmonic partials ringing down after a sharp click.
  auto b = Buffer(0.4f);
  Rng rng;
  // Each row is a frequency in Hz, a level and a decay rate per second. The higher partials have
  // the larger rates, so they die first and leave the low ring.
  const float partials[][3] = {
      {523, 1.0f, 18}, {1247, 0.6f, 24}, {2133, 0.4f, 32}, {3371, 0.25f, 45}};
  for (size_t i = 0; i < b.size(); ++i) {
    const float t = T(i);
    float s = 0;
    for (const auto& p : partials) s += p[1] * std::sin(kTau * p[0] * t) * std::exp(-t * p[2]);
    const float click = rng.Next() * std::exp(-t * 300.0f);
    b[i] = 0.3f * s + 0.5f * click;
  }
  Fade(b);
  return b;
}

std::vector<float> Click() {
  auto b = Buffer(0.05f);
  float phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const float t = T(i);
    // The phase is summed step by step because the pitch slides, from 1400 Hz to 1100 Hz at 0.05
    // s. Putting the changing frequency into sin(kTau * f * t) would bend the pitch about twice as
    // far.
    phase += kTau * (1400.0f - 6000.0f * t) / kSampleRate;
    b[i] = 0.5f * std::sin(phase) * std::exp(-t * 70.0f);
  }
  Fade(b);
  return b;
}

// A reedy tone: a few odd and even harmonics.
float Reed(float phase) {
  return std::sin(phase) + 0.5f * std::sin(2 * phase) + 0.33f * std::sin(3 * phase) +
         0.2f * std::sin(5 * phase);
}

std::vector<float> Horn() {
  // Two honks, the second a third lower.
  auto b = Buffer(0.75f);
  float phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const float t = T(i);
    const bool first = t < 0.33f;
    // Time within the current honk. The second starts at 0.38 s, so from 0.33 s to 0.38 s `local`
    // is negative and the buffer keeps its zeros as the gap.
    const float local = first ? t : t - 0.38f;
    if (!first && local < 0) continue;
    const float f = first ? 392.0f : 311.0f;
    phase += kTau * f / kSampleRate;
    const float len = first ? 0.33f : 0.37f;
    // Rises over 12.5 ms and falls over the last 25 ms of the honk. The second honk's 0.37 s ends
    // just at the buffer's 0.75 s.
    const float env = std::min(1.0f, local * 80.0f) * std::min(1.0f, (len - local) * 40.0f);
    b[i] = 0.2f * Reed(phase) * std::max(env, 0.0f);
  }
  Fade(b);
  return b;
}

std::vector<float> Siren() {
  auto b = Buffer(1.4f);
  float phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const float t = T(i);
    // Swings between 650 and 1150 Hz once every 0.7 s, so the 1.4 s clip holds two whole wails and
    // ends at the pitch it began with.
    const float f = 900.0f + 250.0f * std::sin(kTau * t / 0.7f);
    phase += kTau * f / kSampleRate;
    const float env = std::min(1.0f, t * 20.0f) * std::min(1.0f, (1.4f - t) * 8.0f);
    b[i] = 0.3f * (std::sin(phase) + 0.25f * std::sin(3 * phase)) * env;
  }
  Fade(b);
  return b;
}

std::vector<float> Blip() {
  auto b = Buffer(0.09f);
  for (size_t i = 0; i < b.size(); ++i) {
    const float t = T(i);
    b[i] = 0.3f * std::sin(kTau * 660.0f * t) * std::exp(-t * 35.0f);
  }
  Fade(b);
  return b;
}

// Bell-like notes: each a sine with a soft octave, one after the other at `step` seconds.
std::vector<float> Notes(std::initializer_list<float> freqs, float step, float ring, float gain) {
  // Room for each note's start plus a tail: Coin's two notes give 2 * 0.05 + 0.18 = 0.28 s. The
  // last note starts one step before the tail, at 0.05 s, and so has 0.23 s to sound.
  auto b = Buffer(step * static_cast<float>(freqs.size()) + ring);
  int n = 0;
  for (float f : freqs) {
    const float start = step * static_cast<float>(n++);
    for (size_t i = 0; i < b.size(); ++i) {
      const float t = T(i) - start;
      if (t < 0) continue;
      // The decay is scaled by `ring`: after that many seconds a note is down to exp(-7), about a
      // thousandth, so the end of the buffer cuts off nothing audible.
      const float env = std::min(1.0f, t * 400.0f) * std::exp(-t * 7.0f / ring);
      // Added rather than assigned, since earlier notes are still ringing when the next one
      // starts.
      b[i] += gain * (std::sin(kTau * f * t) + 0.3f * std::sin(kTau * 2 * f * t)) * env;
    }
  }
  Fade(b);
  return b;
}

// A soft coin: two high notes, quick.
std::vector<float> Coin() {
  return Notes({1568, 2093}, 0.05f, 0.18f, 0.12f);
}

// A purchase: a bright rising triad.
std::vector<float> Buy() {
  return Notes({784, 988, 1319}, 0.06f, 0.25f, 0.14f);
}

// "No": a short low buzz falling a semitone.
std::vector<float> No() {
  auto b = Buffer(0.22f);
  float phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const float t = T(i);
    phase += kTau * (t < 0.1f ? 196.0f : 185.0f) / kSampleRate;
    const float env = std::min(1.0f, t * 200.0f) * std::min(1.0f, (0.22f - t) * 30.0f);
    b[i] = 0.18f * Reed(phase) * std::max(env, 0.0f);
  }
  Fade(b);
  return b;
}

// A celebration: an arpeggio up to the octave, ringing out.
std::vector<float> Fanfare() {
  return Notes({523, 659, 784, 1047}, 0.11f, 0.6f, 0.16f);
}

}  // namespace

std::vector<float> SynthesizeClip(std::string_view name) {
  if (name == "coin") return Coin();
  if (name == "buy") return Buy();
  if (name == "no") return No();
  if (name == "fanfare") return Fanfare();
  if (name == "dig") return Dig();
  if (name == "hammer") return Hammer();
  if (name == "click") return Click();
  if (name == "horn") return Horn();
  if (name == "siren") return Siren();
  return Blip();
}

// Entries are never evicted, so an unknown name costs one stored blip of its own. The map has no
// lock, unlike the mixer, so calls must not overlap between threads.
Samples ClipBank::Get(const std::string& name) {
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second;
  auto s = std::make_shared<const std::vector<float>>(SynthesizeClip(name));
  clips_.emplace(name, s);
  return s;
}

void Mixer::Play(Samples clip, float gain) {
  // Turning away empty clips keeps pos below the clip's size in every busy voice. The unsigned
  // subtractions here and in Mix rely on that.
  if (!clip || clip->empty() || gain <= 0) return;
  std::lock_guard<std::mutex> lock(mu_);
  Voice* slot = nullptr;
  for (Voice& v : voices_)
    if (!v.clip) {
      slot = &v;
      break;
    }
  if (!slot) {
    // Steal the voice with the least left to play.
    slot = &voices_[0];
    // Every voice holds a clip here, as the search above found no free one, so each can be
    // dereferenced.
    for (Voice& v : voices_)
      if (v.clip->size() - v.pos < slot->clip->size() - slot->pos) slot = &v;
  }
  slot->clip = std::move(clip);
  slot->pos = 0;
  slot->gain = gain;
}

void Mixer::Mix(float* out, int n) {
  std::fill(out, out + n, 0.0f);
  std::lock_guard<std::mutex> lock(mu_);
  for (Voice& v : voices_) {
    if (!v.clip) continue;
    const std::vector<float>& s = *v.clip;
    // `n` must not be negative, as the cast would turn it into a huge count. A clip shorter than
    // the block adds only what it has left.
    const size_t take = std::min(static_cast<size_t>(n), s.size() - v.pos);
    for (size_t i = 0; i < take; ++i) out[i] += s[v.pos + i] * v.gain;
    v.pos += take;
    // Dropping the clip is what marks the voice free for Play, and it releases this voice's share
    // of the samples.
    if (v.pos >= s.size()) v.clip.reset();
  }
  // Loud overlaps bend softly instead of clipping.
  for (int i = 0; i < n; ++i) {
    const float x = out[i];
    const float a = std::fabs(x);
    // Up to 0.8 samples pass unchanged; beyond it tanh squeezes the excess into the last 0.2, so
    // the output stays within 1. A sum of 1.0 becomes 0.8 + 0.2 * tanh(1), about 0.95. The curve
    // leaves 0.8 with slope 1, so there is no kink to hear.
    if (a > 0.8f) out[i] = std::copysign(0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f), x);
  }
}

int Mixer::activeVoices() const {
  std::lock_guard<std::mutex> lock(mu_);
  int n = 0;
  for (const Voice& v : voices_) n += v.clip ? 1 : 0;
  return n;
}

}  // namespace frontend
