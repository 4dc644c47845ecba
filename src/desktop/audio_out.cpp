// SDL audio output.
#include "desktop/audio_out.h"

#include "frontend/sound_drain.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace desktop {

namespace {

void Callback(void* user, Uint8* stream, int len) {
  static_cast<frontend::Mixer*>(user)->Mix(reinterpret_cast<float*>(stream),
                                           len / static_cast<int>(sizeof(float)));
}

}  // namespace

AudioOut::~AudioOut() {
  if (device_) SDL_CloseAudioDevice(device_);
}

namespace {

// Whether this machine has anything to play sound on: a sound card, a sound server, or a driver
// the player chose. Probing with none of them fills the terminal with the sound library's errors.
bool MayHaveSound() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
  if (fs::exists("/dev/snd", ec)) return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
    for (const char* socket : {"pulse/native", "pipewire-0"})
      if (fs::exists(fs::path(run) / socket, ec)) return true;
  return false;
}

}  // namespace

void AudioOut::Open(engine::Log& log) {
  if (!MayHaveSound()) {
    log.Warning("no audio device, the game runs silent: no sound card or sound server found");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log.Warning(std::string("no audio device, the game runs silent: ") + SDL_GetError());
    return;
  }
  SDL_AudioSpec want{};
  want.freq = frontend::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = Callback;
  want.userdata = &mixer_;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device plays.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    log.Warning(std::string("no audio device, the game runs silent: ") + SDL_GetError());
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

void AudioOut::Drain(const std::vector<engine::AudioSource*>& sources, double now, float volume) {
  frontend::DrainPlays(sources, now, volume, device_ != 0, bank_, mixer_);
}

}  // namespace desktop
