// Web Audio output: a script processor pulls mono samples from the mixer.
#include "web/web_audio.h"

#include <emscripten.h>

#include "frontend/sound_drain.h"

namespace {

frontend::Mixer* g_mixer = nullptr;

// clang-format off
EM_JS(int, js_open_audio, (int rate), {
  const Ctx = window.AudioContext || window.webkitAudioContext;
  if (!Ctx) return 0;
  let ctx;
  try { ctx = new Ctx({sampleRate: rate}); } catch (e) { ctx = new Ctx(); }
  const frames = 1024;
  const node = ctx.createScriptProcessor(frames, 0, 1);
  const buf = _malloc(frames * 4);
  node.onaudioprocess = (ev) => {
    const out = ev.outputBuffer.getChannelData(0);
    _digsite_mix(buf, out.length);
    out.set(HEAPF32.subarray(buf >> 2, (buf >> 2) + out.length));
  };
  node.connect(ctx.destination);
  Module.digsiteAudio = ctx;
  return 1;
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void digsite_mix(float* out, int n) {
  if (g_mixer)
    g_mixer->Mix(out, n);
  else
    for (int i = 0; i < n; ++i) out[i] = 0;
}

namespace web {

WebAudio::WebAudio() {
  g_mixer = &mixer_;
  have_output_ = js_open_audio(frontend::kSampleRate) != 0;
}

void WebAudio::Drain(const std::vector<engine::AudioSource*>& sources, double now, float volume) {
  frontend::DrainPlays(sources, now, volume, have_output_, bank_, mixer_);
}

}  // namespace web
